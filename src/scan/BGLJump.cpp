#include "scan/BGLJump.h"

#include <algorithm>
#include <array>
#include <limits>

#include "base/OS.h"
#include "scan/BGLScan.h"

namespace zarc {

namespace {

int32_t ClampToInt32(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

// Number of records whose start lies before x.
size_t StartsBefore(const JUMP_regs& list, int64_t x) {
  auto it = std::partition_point(list.JUMP.begin(), list.JUMP.end(),
                                 [x](const JUMP_rec& r) { return r.JUMP_start < x; });
  return size_t(it - list.JUMP.begin());
}

// Number of records whose end lies at or before x.
size_t EndsAtOrBefore(const JUMP_regs& list, int64_t x) {
  auto it = std::partition_point(list.JUMP.begin(), list.JUMP.end(),
                                 [x](const JUMP_rec& r) { return r.JUMP_end <= x; });
  return size_t(it - list.JUMP.begin());
}

// Sum of records [first, last) (0-based) of a running-sum vector.
int64_t SumRange(const std::vector<int64_t>& sums, size_t first, size_t last) {
  if (last <= first || last >= sums.size()) return 0;
  return sums[last] - sums[first];
}

// Total length of the ranges lying wholly inside [lo, hi].
int64_t LengthWithin(const JUMP_regs& list, int64_t lo, int64_t hi) {
  return SumRange(list.length_sum, StartsBefore(list, lo), EndsAtOrBefore(list, hi));
}

// Total growth of the ranges that end after lo and at or before hi.
int64_t GrowthEndingWithin(const JUMP_regs& list, int64_t lo, int64_t hi) {
  return SumRange(list.extend_sum, EndsAtOrBefore(list, lo), EndsAtOrBefore(list, hi));
}

// Reads a file in blocks for a forward word search; bytes outside the file read as zero.
class WordReader {
 public:
  explicit WordReader(std::string_view path) : path_(path) {}
  uint16_t At(int64_t p) {
    if (p < block_pos_ || p + 2 > block_pos_ + int64_t(block_.size())) Load(p);
    size_t i = size_t(p - block_pos_);
    return uint16_t(block_[i] | (block_[i + 1] << 8));
  }

 private:
  void Load(int64_t p) {
    block_.fill(0);
    block_pos_ = p;
    if (p < 0) {
      // Nothing of the file lies before its start; only the part from 0 on is read.
      int64_t skip = std::min<int64_t>(-p, int64_t(block_.size()));
      if (skip < int64_t(block_.size()))
        ReadAt(path_, 0, block_.data() + skip, int32_t(block_.size() - size_t(skip)));
      return;
    }
    if (p > std::numeric_limits<int32_t>::max()) return;
    ReadAt(path_, int32_t(p), block_.data(), int32_t(block_.size()));
  }
  std::string_view path_;
  std::array<uint8_t, 4096> block_{};
  int64_t block_pos_ = std::numeric_limits<int64_t>::min() / 2;
};

// The forward search of Jump_BGL_opcode: the position of the next word in set after start
// (in steps of 2), or -1 when none follows within size.
int64_t FindWord(std::string_view path, const opcode_set& set, int64_t start, int64_t size) {
  WordReader words(path);
  for (int64_t p = start + 2; p + 2 <= size; p += 2) {
    if (opcode_valid(words.At(p), set)) return p;
  }
  return -1;
}

}  // namespace

JUMP_regs& FS9_jump() { return Scan_Run().FS9_jump; }
JUMP_regs& MDT_jump() { return Scan_Run().MDT_jump; }
JUMP_regs& MDR_jump() { return Scan_Run().MDR_jump; }

// The lists grow as ranges are added: most runs add none, and taking room for thousands up
// front cost every run more than the growth costs the few that need it.
void GetMem_JUMP_regs(JUMP_regs& list) { FreeMem_JUMP_regs(list); }

void FreeMem_JUMP_regs(JUMP_regs& list) {
  list.JUMP_count = 0;
  list.JUMP = {};
  list.length_sum = {};
  list.extend_sum = {};
}

bool Get_JUMP_regs(JUMP_regs& list, int32_t start, int32_t end) {
  if (list.JUMP.size() >= max_JUMP_count || end < start) return false;
  if (!list.JUMP.empty() && start < list.JUMP.back().JUMP_end) return false;
  if (list.length_sum.empty()) list.length_sum.push_back(0);
  if (list.extend_sum.empty()) list.extend_sum.push_back(0);
  list.JUMP.push_back({start, end, 0});
  list.length_sum.push_back(list.length_sum.back() + (int64_t(end) - start));
  list.extend_sum.push_back(list.extend_sum.back());
  list.JUMP_count = uint16_t(list.JUMP.size());
  return true;
}

void Ext_JUMP_regs(JUMP_regs& list, int32_t extend) {
  if (list.JUMP.empty()) return;
  list.JUMP.back().JUMP_extend = extend;
  size_t n = list.JUMP.size();
  list.extend_sum[n] = list.extend_sum[n - 1] + extend;
}

int32_t JUMP_offset(const JUMP_regs& list, int32_t pos, int32_t off) {
  int64_t target = int64_t(pos) + off;
  if (off >= 0) return ClampToInt32(LengthWithin(list, pos, target));
  return ClampToInt32(-LengthWithin(list, target, pos));
}

int32_t JUMP_extended(const JUMP_regs& list, int32_t pos, int32_t off) {
  int64_t target = int64_t(pos) + off;
  if (off >= 0) return ClampToInt32(GrowthEndingWithin(list, pos, target));
  return ClampToInt32(-GrowthEndingWithin(list, target, pos));
}

int32_t JUMP_length(const JUMP_regs& list) {
  return list.length_sum.empty() ? 0 : ClampToInt32(list.length_sum.back());
}

void Jump_BGL_opcode(std::string_view path, const opcode_set& set, int32_t& pos) {
  int64_t found = FindWord(path, set, pos, FileSizeOf(path));
  if (found >= 0) pos = int32_t(found);
}

void JumpSearch::Find(std::string_view path, const opcode_set& set, int32_t& pos) {
  int parity = pos & 1;
  bool covered =
      valid_[parity] && pos >= from_[parity] && (found_[parity] < 0 || pos < found_[parity]);
  if (!covered) {
    int64_t found = FindWord(path, set, pos, FileSizeOf(path));
    valid_[parity] = true;
    from_[parity] = pos;
    found_[parity] = found >= 0 ? int32_t(found) : -1;
  }
  if (found_[parity] >= 0) pos = found_[parity];
}

void Reset_BGLJump() {
  FreeMem_JUMP_regs(FS9_jump());
  FreeMem_JUMP_regs(MDT_jump());
  FreeMem_JUMP_regs(MDR_jump());
}

}  // namespace zarc
