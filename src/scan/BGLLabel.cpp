/*
 * Keeps a label list and a hash set of the same positions in step: each append goes to both, and
 * freeing the list empties both, so a lookup in the set answers as a search of the list would.
 */
#include "scan/BGLLabel.h"

#include <algorithm>
#include <bit>

namespace zarc {

void LabelSet::clear() { *this = LabelSet(); }

void LabelSet::Grow() {
  // Room for twice the positions held (16 slots at least), so that the table stays at most
  // half full after this insertion.
  const size_t capacity = std::max<size_t>(16, std::bit_ceil(4 * (count_ + 1)));
  std::vector<int32_t> old = std::move(slots_);
  slots_.assign(capacity, kFree);
  mask_ = capacity - 1;
  shift_ = 32u - unsigned(std::countr_zero(capacity));
  for (int32_t v : old) {
    if (v == kFree) continue;
    size_t i = Slot(v);
    while (slots_[i] != kFree) i = (i + 1) & mask_;
    slots_[i] = v;
  }
}

void LabelSet::insert(int32_t pos) {
  if (contains(pos)) return;
  lowest_ = std::min(lowest_, pos);
  highest_ = std::max(highest_, pos);
  // The table cannot store the free-slot marker as a position, so a flag stands for it.
  if (pos == kFree) {
    has_free_value_ = true;
    ++count_;
    return;
  }
  // Growing first leaves a free slot for the probe to stop at. With 16 slots, the ninth position
  // gives 18 > 16 and a table of 64.
  if (2 * (count_ + 1) > slots_.size()) Grow();
  size_t i = Slot(pos);
  while (slots_[i] != kFree) i = (i + 1) & mask_;
  slots_[i] = pos;
  ++count_;
}

void GetMem_LABEL(LABEL_regs& list) { FreeMem_LABEL(list); }

void FreeMem_LABEL(LABEL_regs& list) {
  list.LABEL_count = 0;
  list.LAB = {};
  list.present.clear();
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

}  // namespace zarc
