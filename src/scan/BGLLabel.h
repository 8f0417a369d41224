// Label lists: code positions that the walk remembers so that it writes a label line when it
// reaches them (targets of jumps and calls, expected positions of scenery headers).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarc {

inline constexpr uint16_t max_LABEL_count = 16383;

// The distinct positions of a label list, for the lookup the walk makes at every record: a
// flat table with open addressing (linear probing), at most half full, so that a lookup is
// one or two probes into one block of memory. Positions outside [lowest, highest] are
// answered without a probe.
class LabelSet {
 public:
  void clear();
  void insert(int32_t pos);
  bool contains(int32_t pos) const {
    if (count_ == 0 || pos < lowest_ || pos > highest_) return false;
    if (pos == kFree) return has_free_value_;
    for (size_t i = Slot(pos);; i = (i + 1) & mask_) {
      const int32_t v = slots_[i];
      if (v == pos) return true;
      if (v == kFree) return false;
    }
  }
  size_t size() const { return count_; }

 private:
  // The value that marks a free slot; the position itself is kept beside the table.
  static constexpr int32_t kFree = INT32_MIN;
  size_t Slot(int32_t pos) const {
    return size_t((uint32_t(pos) * 0x9E3779B1u) >> shift_) & mask_;
  }
  void Grow();
  std::vector<int32_t> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 32;
  size_t count_ = 0;  // distinct positions held, the free-slot value included
  bool has_free_value_ = false;
  int32_t lowest_ = INT32_MAX, highest_ = INT32_MIN;
};

// Entries in the order they were appended, duplicates kept: entry i (1-based) is LAB[i - 1],
// LABEL_count == LAB.size() <= max_LABEL_count. The set beside the list answers LABEL_exist
// in constant time with the same result as a search of the list.
struct LABEL_regs {
  uint16_t LABEL_count = 0;
  std::vector<int32_t> LAB;
  LabelSet present;
};

void GetMem_LABEL(LABEL_regs& list);   // an empty list
void FreeMem_LABEL(LABEL_regs& list);  // releases the entries
void Renew_LABEL(LABEL_regs& list);    // the list becomes empty
// Appends pos; a full list (max_LABEL_count entries) takes no more and returns false.
bool Get_LABEL_regs(LABEL_regs& list, int32_t pos);
inline bool LABEL_exist(const LABEL_regs& list, int32_t pos) { return list.present.contains(pos); }

}  // namespace zarc
