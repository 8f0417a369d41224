// Label lists: code positions that the walk remembers so that it writes a label line when it
// reaches them (targets of jumps and calls, expected positions of scenery headers).
#pragma once
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace zarc {

inline constexpr uint16_t max_LABEL_count = 16383;

// Entries in the order they were appended, duplicates kept: entry i (1-based) is LAB[i - 1],
// LABEL_count == LAB.size() <= max_LABEL_count. The set beside the list answers LABEL_exist
// in constant time with the same result as a search of the list.
struct LABEL_regs {
  uint16_t LABEL_count = 0;
  std::vector<int32_t> LAB;
  std::unordered_set<int32_t> present;
};

void GetMem_LABEL(LABEL_regs& list);   // an empty list
void FreeMem_LABEL(LABEL_regs& list);  // releases the entries
void Renew_LABEL(LABEL_regs& list);    // the list becomes empty
// Appends pos; a full list (max_LABEL_count entries) takes no more and returns false.
bool Get_LABEL_regs(LABEL_regs& list, int32_t pos);
bool LABEL_exist(const LABEL_regs& list, int32_t pos);

}  // namespace zarc
