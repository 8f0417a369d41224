// Edited byte ranges of the converters and the correction of relative offsets across them.
//
// A converter removes byte ranges from a model (the FS2004 records of the MD8 conversion) or
// enlarges them (the animation tables and texture lists of the MDT and MDR patches). Every
// relative offset that spans an edited range changes by the bytes removed or inserted there.
// The lists are filled in file order by the first scan and read by the second scan and the
// converters.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "bgl/BGLClass.h"

namespace zarc {

// As many ranges as the count can number: a conversion must be able to cut every FS2004
// record of a large model, not only its first 2048.
inline constexpr uint16_t max_JUMP_count = 65535;

struct JUMP_rec {
  int32_t JUMP_start = 0;   // first byte of the edited range in the input
  int32_t JUMP_end = 0;     // position just after the range
  int32_t JUMP_extend = 0;  // bytes the range grows by in the output (0: removed)
};

// The records in use, sorted by position and never overlapping: record i (1-based) is
// JUMP[i - 1]. JUMP_count == JUMP.size() <= max_JUMP_count.
struct JUMP_regs {
  uint16_t JUMP_count = 0;
  std::vector<JUMP_rec> JUMP;
  // Running sums over records 1..i (index i - 1) of the lengths and of the growths, so that a
  // correction costs two binary searches whatever the number of records.
  std::vector<int64_t> length_sum;
  std::vector<int64_t> extend_sum;
};

JUMP_regs& FS9_jump();  // FS2004 records that the MD8 conversion removes
JUMP_regs& MDT_jump();  // animation tables that the MDT patch extends
JUMP_regs& MDR_jump();  // texture lists that the MDR patch extends

void GetMem_JUMP_regs(JUMP_regs& list);   // an empty list
void FreeMem_JUMP_regs(JUMP_regs& list);  // releases the records

// Appends the range [start, end). Refused (false, nothing changes) when the list is full,
// when end < start, or when the range would begin before the end of the last record: the
// list stays sorted and free of overlaps, which every correction below relies on.
bool Get_JUMP_regs(JUMP_regs& list, int32_t start, int32_t end);
// Sets the growth of the last record (nothing for an empty list).
void Ext_JUMP_regs(JUMP_regs& list, int32_t extend);

// Bytes removed between a record at pos and its target pos + off: the total length of the
// ranges lying wholly between them. Negative for a backward offset, so that the corrected
// offset is always off - JUMP_offset(list, pos, off).
int32_t JUMP_offset(const JUMP_regs& list, int32_t pos, int32_t off);
// Bytes inserted between a record at pos and its target: the growth of every range that ends
// after the nearer of the two positions and at or before the farther one. Negative for a
// backward offset, so that the corrected offset is always off + JUMP_extended(list, pos, off).
int32_t JUMP_extended(const JUMP_regs& list, int32_t pos, int32_t off);
// Total length of all ranges; 0 for an empty list.
int32_t JUMP_length(const JUMP_regs& list);

// Moves pos forward, in steps of 2 bytes, to the next word that is in set; leaves it where it
// was when no later word of the file is.
void Jump_BGL_opcode(std::string_view path, const opcode_set& set, int32_t& pos);

// The same search with a memory of the last one, for a caller that searches the same file
// with the same set again and again from positions that only move forward (the scan's
// interpolation-table probe). A search from a position that the last search of the same
// parity already covered is answered without reading the file again, so that a run of probes
// over a stretch of data costs one pass over it.
class JumpSearch {
 public:
  void Reset() { valid_[0] = valid_[1] = false; }
  void Find(std::string_view path, const opcode_set& set, int32_t& pos);

 private:
  // Per parity of the start: the search started at from_ and ended at found_ (or found
  // nothing when found_ < 0).
  bool valid_[2] = {false, false};
  int32_t from_[2] = {0, 0};
  int32_t found_[2] = {0, 0};
};

void Reset_BGLJump();

}  // namespace zarc
