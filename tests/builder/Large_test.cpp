// The large-model generators: every record lies where the previous one ends, every flow
// target is the start of a record ahead, and the containers carry what identification reads.
#include "builder/Large.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace zarc::test {
namespace {

uint16_t W(const Bytes& f, size_t at) { return uint16_t(f[at] | f[at + 1] << 8); }
uint32_t L(const Bytes& f, size_t at) {
  return uint32_t(f[at]) | uint32_t(f[at + 1]) << 8 | uint32_t(f[at + 2]) << 16 |
         uint32_t(f[at + 3]) << 24;
}

// An independent walk over the code: the record lengths of the opcodes the generators use.
struct Walk {
  uint64_t records = 0;
  size_t end = 0;
  // No opcode used here has this value, so a walk that found no record cannot pass the end check.
  uint16_t last = 0xFFFF;
  std::set<size_t> starts;
  std::vector<std::pair<size_t, int64_t>> targets;  // record, target
  std::string fault;
};

// Reads straight on from record to record without following jumps, so tables, dead code and
// subroutines are covered too. A length that disagrees with the generator throws the walk out of
// step and usually shows as a fault or a wrong end.
Walk WalkCode(const Bytes& f, size_t start, size_t end) {
  Walk w;
  size_t p = start;
  while (p < end && w.fault.empty()) {
    uint16_t op = W(f, p);
    w.starts.insert(p);
    ++w.records;
    w.last = op;
    size_t len = 0;
    switch (op) {
      case 0x00: case 0x02: case 0x22: case 0x76: case 0xAE: case 0xBD: len = 2; break;
      // Offsets are read as signed and kept relative to the record's first byte.
      case 0x0D: w.targets.push_back({p, int16_t(W(f, p + 2))}); len = 4; break;
      case 0x0F: case 0x10: case 0x52: case 0x8E: case 0xC0: len = 4; break;
      case 0x2D: case 0x2E: case 0x89: case 0xB8: case 0xBC: len = 6; break;
      case 0x88: case 0x8A: w.targets.push_back({p, int32_t(L(f, p + 2))}); len = 6; break;
      case 0x06: case 0x07: case 0x37: len = 8; break;
      case 0x24: case 0x34: w.targets.push_back({p, int16_t(W(f, p + 2))}); len = 10; break;
      case 0x3A: w.targets.push_back({p, int16_t(W(f, p + 2))}); len = 12; break;
      case 0xC1: len = 16; break;
      case 0xB1: len = 22; break;
      case 0xC2: len = 26; break;
      case 0xAD: len = 30; break;
      case 0xAF: len = 50; break;
      case 0x1A: len = 6 + 6 * size_t(W(f, p + 4)); break;
      case 0x2A: case 0x3E: len = 14 + 2 * size_t(W(f, p + 2)); break;
      case 0x20: case 0x7A: len = 14 + 6 * size_t(W(f, p + 2)); break;
      case 0xB5: len = 8 + 32 * size_t(W(f, p + 2)); break;
      case 0xB6: len = 8 + 68 * size_t(W(f, p + 2)); break;
      case 0xB7: len = 8 + 80 * size_t(W(f, p + 2)); break;
      // The count is of indices, three of 2 bytes to a triangle: 180 of them make 8 + 360 = 368
      // bytes.
      case 0xB9: len = 8 + 6 * size_t(W(f, p + 6) / 3); break;
      case 0xBA: len = 8 + 4 * size_t(W(f, p + 6) / 2); break;
      case 0xBB: len = 8 + 2 * size_t(W(f, p + 6)); break;
      // The row count is the last field of the 72-byte header, at 70.
      case 0x01: len = 72 + 16 * size_t(W(f, p + 70)); break;
      case 0x03: len = 72 + 20 * size_t(W(f, p + 70)); break;
      case 0xBF:  // the data words up to the next vertex list are no records
        len = 2;
        while (p + len + 2 <= end && W(f, p + len) != 0xB5) len += 2;
        break;
      // The length stays 0 here, so p does not move; the fault text ends the loop.
      default: w.fault = "unexpected opcode " + std::to_string(op) + " at " + std::to_string(p);
    }
    p += len;
  }
  w.end = p;
  return w;
}

// An ASSERT that fails leaves only this function; the calling test goes on with its next check.
void ExpectSoundCode(const LargeModel& m) {
  ASSERT_EQ(size_t(m.bgl_end), m.file.size());
  Walk w = WalkCode(m.file, size_t(m.bgl_start), size_t(m.bgl_end));
  ASSERT_EQ(w.fault, "");
  EXPECT_EQ(w.end, size_t(m.bgl_end)) << "the last record runs past the end of the code";
  EXPECT_EQ(w.records, m.records);
  EXPECT_EQ(w.last, 0x00) << "the code ends with BGL_EOF";
  size_t forward = 0;
  for (auto [rec, off] : w.targets) {
    int64_t target = int64_t(rec) + off;
    // A reference that does not lead ahead is left out of the count, so it shows as a mismatch
    // with m.labels, which counts each hole written.
    if (off > 0 && target > int64_t(rec) + 2) {
      ++forward;
      EXPECT_TRUE(w.starts.count(size_t(target))) << "target " << target << " of " << rec;
    }
  }
  EXPECT_EQ(forward, m.labels);
  EXPECT_LT(m.labels, 16383u);
}

TEST(LargeModels, SmallVariantsAreSoundCode) {
  for (const LargeModel& m : {MakeSmallClassicFS98(), MakeSmallRiffFS2002(), MakeSmallRiffFS2004()}) {
    // Tells in a failure message which model was being checked.
    SCOPED_TRACE(m.file.size());
    ExpectSoundCode(m);
    EXPECT_GE(m.objects, 1u);
    EXPECT_GE(m.parts, 2u);
  }
}

TEST(LargeModels, ClassicContainer) {
  LargeModel m = MakeSmallClassicFS98();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m.file.data()[0x83C])), "MDL610.MOD");
  EXPECT_EQ(m.bgl_start, 0x1204);
  // The length lies at 0x1204 - 8 and counts from the start of the code to the end of the file.
  EXPECT_EQ(L(m.file, 0x11FC), m.file.size() - 0x1204);
  EXPECT_EQ(W(m.file, 0x1204), 0x76);  // BGL_BGL, BGL_VPOSITION: the classic start
  EXPECT_EQ(W(m.file, 0x1206), 0x3A);
}

TEST(LargeModels, RiffContainer) {
  for (bool fs2004 : {false, true}) {
    LargeModel m = fs2004 ? MakeSmallRiffFS2004() : MakeSmallRiffFS2002();
    const Bytes& f = m.file;
    EXPECT_EQ(std::memcmp(&f.data()[0], "RIFF", 4), 0);
    EXPECT_EQ(L(f, 4), f.size() - 8);
    EXPECT_EQ(std::memcmp(&f.data()[52], "DICT", 4), 0);
    // The RIFF header of 12 bytes and the MDLH section of 40 put DICT at 52; its length at 56
    // gives e = 172 for four entries.
    size_t e = 52 + 8 + L(f, 56);  // end of the DICT section
    EXPECT_EQ(std::memcmp(&f.data()[e], "BBOX", 4), 0);
    // 52 is the BBOX section, 8 + 36, plus the 8-byte head of ISFT.
    std::string text52(reinterpret_cast<const char*>(&f.data()[e + 52]));
    EXPECT_EQ(text52.rfind("MakeMDL", 0), 0u);
    EXPECT_EQ(text52.find("FS90") != std::string::npos, fs2004);
    // From here on the stored lengths are followed, so this also checks that the sections adjoin.
    size_t isft = e + 8 + L(f, e + 4);
    size_t bgls = isft + 8 + L(f, isft + 4);
    EXPECT_EQ(std::memcmp(&f.data()[bgls], "BGL ", 4), 0);
    EXPECT_EQ(size_t(m.bgl_start), bgls + 8);
    EXPECT_EQ(L(f, bgls + 4), size_t(m.bgl_end - m.bgl_start));
    EXPECT_EQ(W(f, size_t(m.bgl_start) + 12), 0x8E);  // VPOSITION, then VFILE_MARKER
  }
}

// The sizes the benchmarks promise; the classic model's labels stay below the capacity.
TEST(LargeModels, BenchmarkSizes) {
  LargeModel classic = MakeLargeClassicFS98();
  EXPECT_GE(classic.records, 1'000'000u);
  ExpectSoundCode(classic);
  LargeModel fs2002 = MakeLargeRiffFS2002();
  EXPECT_GE(fs2002.file.size(), size_t(20) << 20);
  // Objects hold equal numbers of parts, so the average is the count of each.
  EXPECT_LE(fs2002.parts / fs2002.objects, 2048u);
}

}  // namespace
}  // namespace zarc::test
