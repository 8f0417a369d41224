#include "scan/BGLLabel.h"

namespace zarc {

void GetMem_LABEL(LABEL_regs& list) { FreeMem_LABEL(list); }

void FreeMem_LABEL(LABEL_regs& list) {
  list.LABEL_count = 0;
  list.LAB = {};
  list.present = {};
}

void Renew_LABEL(LABEL_regs& list) {
  FreeMem_LABEL(list);
  GetMem_LABEL(list);
}

bool Get_LABEL_regs(LABEL_regs& list, int32_t pos) {
  if (list.LAB.size() >= max_LABEL_count) return false;
  list.LAB.push_back(pos);
  list.present.insert(pos);
  list.LABEL_count = uint16_t(list.LAB.size());
  return true;
}

bool LABEL_exist(const LABEL_regs& list, int32_t pos) { return list.present.count(pos) != 0; }

}  // namespace zarc
