// The simulator variables that the code tests or animates, listed at the end of the source.
#pragma once
#include <cstdint>
#include <vector>

#include "base/OS.h"

namespace zarc {

inline constexpr uint16_t max_Animate_key_count = 128;

// Keys 1 .. Animate_index are keys[0 .. size - 1]; at most max_Animate_key_count.
struct Animate_key_list {
  std::vector<int32_t> keys;
};

Animate_key_list& AKL();  // the key list of the run

bool Animate_key_exist(const Animate_key_list& list, int32_t key);
// Appends key unless it is there already; a full list takes no more.
void Ins_Animate_key_list(Animate_key_list& list, int32_t key);
// Sorts the keys in ascending order of their signed value.
void Sort_Animate_key_list(Animate_key_list& list);
// Sorts the list and writes its table of offsets and names; nothing for an empty list.
void Put_Animate_key_list(TextFile& F, Animate_key_list& list);
void Reset_BGLAnim();

}  // namespace zarc
