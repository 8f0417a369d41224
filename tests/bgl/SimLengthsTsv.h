// The FS98 simulator's opcode length table as the shared reference file gives it, read at
// run time, and a walk over drawing code by those lengths alone: what the tests compare the
// program's own table and its scan with.
#pragma once
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zarc::test {

struct TsvLengthRow {
  unsigned opcode = 0;
  int base = 0, mul = 0, at = 0;
  std::string rule;  // in words
};

inline std::string SimLengthsTsvPath() {
  return std::string(ZARC_SOURCE_DIR) + "/../shared/reference/fs98-opcode-lengths.tsv";
}

// The rows in file order; nothing when the file is not there.
inline std::vector<TsvLengthRow> ReadSimLengthsTsv() {
  std::vector<TsvLengthRow> rows;
  std::ifstream in(SimLengthsTsvPath());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("opcode\t", 0) == 0) continue;
    std::istringstream cols(line);
    std::string op, base, mul, at, rule;
    std::getline(cols, op, '\t');
    std::getline(cols, base, '\t');
    std::getline(cols, mul, '\t');
    std::getline(cols, at, '\t');
    std::getline(cols, rule, '\t');
    rows.push_back({unsigned(std::stoul(op, nullptr, 16)), std::stoi(base), std::stoi(mul),
                    std::stoi(at), rule});
  }
  return rows;
}

// The length the table gives the record at pos of code (words past the end read as zero),
// or nothing for a word the table has no row for.
inline std::optional<int64_t> TsvLength(const std::vector<TsvLengthRow>& rows,
                                        const std::vector<uint8_t>& code, int64_t pos) {
  auto word = [&](int64_t p) -> int64_t {
    auto byte = [&](int64_t q) -> int64_t {
      return q >= 0 && q < int64_t(code.size()) ? code[size_t(q)] : 0;
    };
    return byte(p) | (byte(p + 1) << 8);
  };
  const int64_t op = word(pos);
  if (op >= int64_t(rows.size()) || rows[size_t(op)].opcode != op) return std::nullopt;
  const TsvLengthRow& r = rows[size_t(op)];
  int64_t n = r.base;
  if (r.mul != 0) n += (word(pos + r.at) * r.mul + 1) / 2 * 2;
  if (op == 0x15) n += (word(pos + 2) + 1) * (word(pos + 4) + 1) * 4;
  return n;
}

// The record starts of a walk from start to end by the table alone; it stops at the first
// word without a row or with a length of zero (none is met in well-formed code).
struct TsvWalk {
  std::vector<int64_t> starts;
  int64_t end = 0;  // where the walk stopped
};
inline TsvWalk WalkByTsv(const std::vector<TsvLengthRow>& rows, const std::vector<uint8_t>& file,
                         int64_t start, int64_t end) {
  TsvWalk w;
  int64_t p = start;
  while (p < end) {
    const std::optional<int64_t> n = TsvLength(rows, file, p);
    if (!n || *n <= 0) break;
    w.starts.push_back(p);
    p += *n;
  }
  w.end = p;
  return w;
}

}  // namespace zarc::test
