// Record checks, scale, variable names and the end of a run of jumps.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "base/OS.h"
#include "bgl/BGLFS60.h"
#include "builder/Builder.h"
#include "builder/Classic.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

// In both tables each row after the valid one breaks one condition, so a failing row names the
// check that was lost.
TEST(ClassicChecks, TextureRecords) {
  struct Case {
    const char* what;
    uint16_t opcode, index;
    const char* name;
    bool valid;
  };
  for (const Case& c : {Case{"valid", 0x18, 0, "A.BMP", true}, Case{"opcode", 0x43, 0, "A", false},
                        Case{"index", 0x18, 1, "A", false}, Case{"no name", 0x18, 0, "", false}}) {
    BGL_TEXTURE t;
    t.opcode = c.opcode;
    t.index = c.index;
    // Only the characters are copied, without a terminator, so the rest of the name keeps what the
    // record was constructed with. For the empty name nothing is copied at all.
    std::copy_n(c.name, std::char_traits<char>::length(c.name), t.name.begin());
    EXPECT_EQ(BGL_TEXTURE_Valid(t), c.valid) << c.what;
  }
  struct Case2 {
    const char* what;
    uint16_t opcode;
    int16_t length;
    uint16_t index;
    uint8_t checksum;
    char first;
    bool valid;
  };
  // The length is signed, so zero and negative values are separate rows: a test for zero alone
  // would let -4 through. Of the name only the first character matters here, and a zero there
  // means no name.
  for (const Case2& c : {Case2{"valid", 0x43, 24, 0, 0, 'W', true},
                         Case2{"opcode", 0x18, 24, 0, 0, 'W', false},
                         Case2{"zero length", 0x43, 0, 0, 0, 'W', false},
                         Case2{"negative length", 0x43, -4, 0, 0, 'W', false},
                         Case2{"index", 0x43, 24, 2, 0, 'W', false},
                         Case2{"checksum", 0x43, 24, 0, 1, 'W', false},
                         Case2{"no name", 0x43, 24, 0, 0, 0, false}}) {
    BGL_TEXTURE2 t;
    t.opcode = c.opcode;
    t.length = c.length;
    t.index = c.index;
    t.checksum = c.checksum;
    t.name[0] = c.first;
    EXPECT_EQ(BGL_TEXTURE2_Valid(t), c.valid) << c.what;
  }
  BGL_TEXTURE2 t;
  t.length = -4;
  EXPECT_EQ(BGL_TEXTURE2_Length(t), -4);  // sign-extended; the check above rejects it
}

TEST(ClassicChecks, SuperScale) {
  struct Case {
    uint16_t super_scale;
    double metres;
  };
  // Values up to 31 are exponents, and from 32 on the value itself is the divisor. So 18 gives
  // 65536 / 2^18 = 0.25, while 64 gives 65536 / 64 = 1024. The rows 31 and 32 stand on either side
  // of that switch, and 2^31 does not fit a signed 32-bit integer, so the divisor must not be
  // computed as one.
  for (const Case& c : {Case{0, 65536}, Case{15, 2}, Case{16, 1}, Case{18, 0.25},
                        Case{31, 65536.0 / 2147483648.0}, Case{32, 2048}, Case{64, 1024},
                        Case{65535, 65536.0 / 65535.0}}) {
    BGL_SUPER_SCALE s;
    s.super_scale = c.super_scale;
    EXPECT_DOUBLE_EQ(BGL_SUPER_SCALE_Meter(s), c.metres) << c.super_scale;
  }
  struct Valid {
    uint16_t opcode;
    int16_t fail;
    uint16_t range;
    bool valid;
  };
  // The fail distance may have either sign but must not be zero, and the range must be zero.
  for (const Valid& c : {Valid{0x34, 10, 0, true}, Valid{0x34, -10, 0, true},
                         Valid{0x34, 0, 0, false}, Valid{0x34, 10, 1, false},
                         Valid{0x77, 10, 0, false}}) {
    BGL_SUPER_SCALE s;
    s.opcode = c.opcode;
    s.fail = c.fail;
    s.range = c.range;
    EXPECT_EQ(BGL_SUPER_SCALE_Valid(s), c.valid) << c.fail << " " << c.range;
  }
}

TEST(ClassicChecks, VariableNames) {
  EXPECT_EQ(VarTable_str(0x0000), "Always");
  EXPECT_EQ(VarTable_str(0x0026), "Aircraft Heading");
  EXPECT_EQ(VarTable_str(0x005E), "Propeller Movement Speed #4");
  EXPECT_EQ(VarTable_str(0x006C), "Flaps Up/ Down");
  EXPECT_EQ(VarTable_str(0x007E), "Interior/ Exterior View");
  EXPECT_EQ(VarTable_str(0x028C), "Time");
  int named = 0;
  // The counter is wider than 16 bits because a uint16_t would wrap to 0 after 0xFFFF and the loop
  // would not end. The total catches an entry added or lost anywhere in the table, which the spot
  // checks above cannot. Numbers without a name give an empty string.
  for (uint32_t v = 0; v <= 0xFFFF; ++v) named += !VarTable_str(uint16_t(v)).empty();
  EXPECT_EQ(named, 23);
  EXPECT_EQ(VarTable_str(0x0070), "");
  EXPECT_EQ(VarTable_str(0x0027), "");
}

class JumpEnd : public ::testing::Test {
 protected:
  std::string Write(const Bytes& b) { return dir_.write("J" + std::to_string(n_++) + ".BGL", b); }
  // TearDown runs before the fixture's members are destroyed, so the files are closed while the
  // temporary directory still exists.
  void TearDown() override { CloseAllFiles(); }
  TempDir dir_;
  int n_ = 0;
};

TEST_F(JumpEnd, FarthestForwardTargetInsideTheFile) {
  struct Case {
    const char* what;
    std::vector<std::pair<size_t, int16_t>> jumps;  // position and distance
    size_t size;
    int32_t pos;
    int32_t end;
  };
  // A target is the jump's own position plus its signed distance: 10 + 20 = 30, and 20 - 10 = 10.
  // The greatest target wins, wherever its jump stands, and 0 means none was found. A target equal
  // to the file size counts (10 + 30 = 40), one byte more does not. In the last row the search
  // resumes at 4 + 5 = 9, so the jump at 8 is missed and 14 stands instead of 28.
  const Case cases[] = {
      {"no jump", {}, 40, 0, 0},
      {"one jump", {{10, 20}}, 40, 0, 30},
      {"target at the end of the file", {{10, 30}}, 40, 0, 40},
      {"target past the end", {{10, 31}}, 40, 0, 0},
      {"backward jump", {{20, -10}}, 40, 0, 10},
      {"a nearer later target", {{4, 30}, {12, 2}}, 40, 0, 34},
      {"a farther later target", {{4, 10}, {20, 16}}, 40, 0, 36},
      {"jump at pos is not looked at", {{0, 20}}, 40, 0, 0},
      {"start before the file", {{0, 20}}, 40, -1000, 20},
      {"start past the file", {{10, 20}}, 40, 100, 0},
      // After a qualifying jump the search goes on five bytes further: a jump that follows
      // it directly is passed over.
      {"adjacent jumps", {{4, 10}, {8, 20}}, 40, 0, 14},
  };
  for (const Case& c : cases) {
    Bytes b;
    // The filler must not contain 0x0D, or the background itself could form jumps.
    b.fill(c.size, 0x11);
    for (auto [at, d] : c.jumps) {
      b.data()[at] = 0x0D;
      b.data()[at + 1] = 0x00;
      // The distance is stored low byte first. Going through uint16_t keeps the two's complement
      // bits, so -10 becomes F6 FF.
      b.data()[at + 2] = uint8_t(uint16_t(d) & 0xFF);
      b.data()[at + 3] = uint8_t(uint16_t(d) >> 8);
    }
    EXPECT_EQ(BGL_JUMP_End(Write(b), c.pos), c.end) << c.what;
  }
  EXPECT_EQ(BGL_JUMP_End(dir_.file("NONE.BGL"), 0), 0);
  Bytes tiny;
  tiny.u8(0x0D);
  EXPECT_EQ(BGL_JUMP_End(Write(tiny), 0), 0);
}

// The scan asks for this on every model: one pass, however large the file.
TEST_F(JumpEnd, LargeFileInOnePass) {
  constexpr size_t size = 24u << 20;
  Bytes b;
  b.fill(size, 0);
  // The step is odd, so the decoys fall on even and odd offsets alike. Each has 0x01 as its second
  // byte, where a jump has 0x00.
  for (size_t i = 0; i + 1 < size; i += 97) {  // 0x0D bytes, none of them a jump
    b.data()[i] = 0x0D;
    b.data()[i + 1] = 0x01;
  }
  // The one real jump is written after the decoys, so that none of them can overwrite it. Its
  // target is size - 100 + 60 = size - 40.
  b.data()[size - 100] = 0x0D;
  b.data()[size - 99] = 0x00;
  b.data()[size - 98] = 60;
  b.data()[size - 97] = 0;
  const std::string path = Write(b);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(BGL_JUMP_End(path, 0), int32_t(size - 40));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_LT(s, 20.0);  // a per-word reopen or a quadratic search would take minutes
}

}  // namespace
}  // namespace zarc
