// Following the records of a builder-made model into a converted file: where each record lands,
// whether every jump, call, variable base and animation still reaches the record it reached in
// the input, and what a table or texture list holds there.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/PatchModels.h"

namespace zarc::test {

inline int32_t LE32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}
inline uint16_t LE16(const std::vector<uint8_t>& b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return uint16_t(b[at] | b[at + 1] << 8);
}
inline float F32(const std::vector<uint8_t>& b, size_t at) {
  const int32_t v = LE32(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
inline std::string Text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  if (at + n > b.size()) return {};
  return std::string(b.begin() + std::ptrdiff_t(at), b.begin() + std::ptrdiff_t(at + n));
}

// Where the records of the input's code stand in the output: the code moved from in_start to
// out_start, and each grown range (its end in the input, its growth) pushes what follows it.
struct Relayout {
  int32_t in_start = 0, out_start = 0;
  std::vector<std::pair<int32_t, int32_t>> grown;
  int32_t map(int32_t p) const {
    int32_t g = 0;
    for (const auto& [end, extend] : grown)
      if (end <= p) g += extend;
    return p - in_start + out_start + g;
  }
};

// Every flow record of the model, read in the output, reaches the mapped position of its
// target, and the record there begins with the same opcode word as in the input.
inline ::testing::AssertionResult FlowsLand(const PatchModel& pm, const std::vector<uint8_t>& in,
                                            const std::vector<uint8_t>& out, const Relayout& l) {
  std::string failures;
  for (const Flow& f : pm.flows) {
    const int32_t from = l.map(pm.model[f.from]);
    const int32_t to = l.map(pm.model[f.to]);
    int32_t reached = 0;
    if (f.kind == FlowKind::animate) {
      reached = l.map(pm.model[f.base]) + LE32(out, size_t(from) + 14);
    } else {
      reached = from + LE32(out, size_t(from) + 2);
    }
    std::ostringstream why;
    if (reached != to) {
      why << f.from << " reaches 0x" << std::hex << reached << " instead of " << f.to << " at 0x"
          << to << "\n";
    } else if (LE16(out, size_t(to)) != LE16(in, size_t(pm.model[f.to]))) {
      why << f.to << " holds another record in the output\n";
    }
    failures += why.str();
  }
  if (failures.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << failures;
}

// The first and the last frame of the table at pos of a file.
struct Frames {
  uint16_t rows = 0;
  float first = 0, last = 0;
};
inline Frames TableFrames(const std::vector<uint8_t>& b, int32_t pos, bool rotation) {
  Frames f;
  f.rows = LE16(b, size_t(pos) + 70);
  const size_t row = rotation ? 20 : 16;
  f.first = F32(b, size_t(pos) + 72);
  if (f.rows > 0) f.last = F32(b, size_t(pos) + 72 + row * (f.rows - 1));
  return f;
}

}  // namespace zarc::test
