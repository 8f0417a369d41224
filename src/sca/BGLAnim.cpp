#include "sca/BGLAnim.h"

#include <algorithm>

namespace zarc {

Animate_key_list& AKL() {
  static Animate_key_list list;
  return list;
}

bool Animate_key_exist(const Animate_key_list& list, int32_t key) {
  return std::find(list.keys.begin(), list.keys.end(), key) != list.keys.end();
}

void Ins_Animate_key_list(Animate_key_list& list, int32_t key) {
  if (list.keys.size() >= max_Animate_key_count || Animate_key_exist(list, key)) return;
  list.keys.push_back(key);
}

void Put_Animate_key_list(TextFile&, Animate_key_list&) {}

void Reset_BGLAnim() { AKL().keys.clear(); }

}  // namespace zarc
