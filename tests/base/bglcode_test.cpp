// Text forms of BGL values, generated names, vertex segments, the run state.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>

#include "base/BGLCode.h"

namespace zarc {
namespace {

// The bytes are read as one little-endian number, so the last byte supplies the first two digits:
// 0xF0 at b[7] opens the Hex64 text. Leading zeros stay, which gives fixed widths of 8 and 16
// digits.
TEST(HexForms, Hex32Hex64MostSignificantByteFirst) {
  const uint8_t b[8] = {1, 2, 3, 4, 0xAB, 0, 0, 0xF0};
  EXPECT_EQ(Hex32(b), "04030201");
  EXPECT_EQ(Hex64(b), "F00000AB04030201");
  const uint8_t zero[8] = {};
  EXPECT_EQ(Hex32(zero), "00000000");
  EXPECT_EQ(Hex64(zero), "0000000000000000");
}

TEST(HexForms, HexSINT64IsTheReverseOfHex64) {
  struct Case { const char* text; std::array<uint8_t, 8> bytes; } cases[] = {
      {"1", {1, 0, 0, 0, 0, 0, 0, 0}},
      {"FFFFFFFF80000000", {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"123456789ABCDEF0", {0xF0, 0xDE, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12}},
      {"", {}}};
  for (const auto& c : cases) {
    std::array<uint8_t, 8> got;
    // The 0xEE fill makes a byte left unwritten visible: "1" and the empty text must still set all
    // eight bytes.
    got.fill(0xEE);
    HexSINT64(c.text, got.data());
    EXPECT_EQ(got, c.bytes) << c.text;
    // Hex64 gives 16 digits whatever the value, so the input text is padded with zeros on the left
    // before the two are compared.
    EXPECT_EQ(Hex64(got.data()), FillZStr(c.text, 16));
  }
}

// The byte at index 5 weighs 2^40. All ones is 2^48 - 1, which needs 48 significant bits; a float
// holds 24, so the value rounds up to 2^48.
TEST(HexForms, Single48bitIsUnsignedLittleEndianInSinglePrecision) {
  const uint8_t one[6] = {1, 0, 0, 0, 0, 0};
  const uint8_t top[6] = {0, 0, 0, 0, 0, 1};
  const uint8_t all[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Single_48bit(one), 1.0f);
  EXPECT_EQ(Single_48bit(top), std::ldexp(1.0f, 40));
  EXPECT_EQ(Single_48bit(all), std::ldexp(1.0f, 48));  // low digits are lost
}

// One unit is a full circle divided by 2^n, so 90 degrees in 16 bits is 65536 / 4 = 16384, and 45
// degrees in 32 bits is 2^32 / 8 = 536870912.
TEST(Angles, UnitsPerCode) {
  EXPECT_EQ(bgl_DegUnit(deg_16bit), 360.0 / 65536);
  EXPECT_EQ(bgl_DegUnit(deg_32bit), 360.0 / 4294967296.0);
  EXPECT_EQ(bgl_DegUnit(deg_48bit), 360.0 / std::ldexp(1.0, 48));
  EXPECT_EQ(bgl_AngBit(90, deg_16bit), 16384);
  EXPECT_EQ(bgl_AngBit(45, deg_32bit), 536870912.0);
}

// The result lies in a half-open range: 179.5 stays, while 180 itself becomes -180. Larger angles
// lose a full turn, so 190 gives -170 and 359 gives -1.
TEST(Angles, DegBitWrapsAt180ToTheSameAngle) {
  struct Case { double degrees; int n; double expect; } cases[] = {
      {190, deg_32bit, -170}, {190, deg_16bit, -170}, {180, deg_32bit, -180},
      {270, deg_32bit, -90},  {179.5, deg_32bit, 179.5}, {0, deg_16bit, 0},
      {359, deg_16bit, -1},   {-10, deg_32bit, -10}};
  for (const auto& c : cases) {
    double units = c.degrees / bgl_DegUnit(c.n);
    EXPECT_NEAR(bgl_DegBit(units, c.n), c.expect, 1e-9) << c.degrees << " n=" << c.n;
  }
}

// Truncation is towards zero and comes before the wrap. 200 degrees is 2386092942.2 units, cut to
// 2386092942; less 2^32 that is -1908874354. Wrapping first and cutting afterwards would give
// -1908874353.
TEST(Angles, AngUnitsTruncateAndWrapToTheFieldWidth) {
  struct Case { double degrees; int n; int32_t units; } cases[] = {
      {47.5, deg_32bit, 566697073},  {45, deg_32bit, 536870912},
      {-45, deg_32bit, -536870912},  {-47.5, deg_32bit, -566697073},
      {180, deg_32bit, INT_MIN},     {-180, deg_32bit, INT_MIN},
      {200, deg_32bit, -1908874354}, {360, deg_32bit, 0}, {540, deg_32bit, INT_MIN},
      {90, deg_16bit, 16384},        {180, deg_16bit, -32768},
      {200, deg_16bit, -29128},      {-90, deg_16bit, -16384}, {720.5, deg_16bit, 91}};
  for (const auto& c : cases) {
    EXPECT_EQ(bgl_AngUnits(c.degrees, c.n), c.units) << c.degrees << " n=" << c.n;
  }
  // Converting NaN or an out-of-range double straight to an integer is undefined in C++, so both
  // inputs need a defined result. A double near 1e300 is a whole multiple of 2^32, hence its low
  // 32 bits are 0.
  EXPECT_EQ(bgl_AngUnits(std::nan(""), deg_32bit), 0);
  EXPECT_EQ(bgl_AngUnits(1e300, deg_32bit), 0);  // far beyond: some wrapped value, no trap
}

TEST(Angles, MetresLatitudeAndPackedValues) {
  EXPECT_DOUBLE_EQ(bgl_DegMet(10001750), 90);
  EXPECT_DOUBLE_EQ(bgl_DegMet(-5000875), -45);
  // The second argument fills the top byte and the first the low 16 bits, with a zero byte between
  // them. -1 becomes 0xFF there, and 0xFFFF does not spread its sign upwards.
  EXPECT_EQ(lla_ANGL32(0x1234, -1), int32_t(0xFF001234u));
  EXPECT_EQ(lla_ANGL32(0xFFFF, 0x7F), 0x7F00FFFF);
  // The divisor is 32767, not 32768, so that both ends of the range give exactly 1 and -1.
  EXPECT_EQ(vertex_normal(32767), 1.0f);
  EXPECT_EQ(vertex_normal(-32767), -1.0f);
  EXPECT_EQ(vertex_normal(0), 0.0f);
}

// The last field counts ten-thousandths of a second. 0.999999999 degrees is 59.99999994 minutes,
// then 59.9999964 seconds, then 9999.96 parts; rounding any step would produce a 60 or a 10000. A
// negative angle carries its sign into the minutes too, and a degree value too large for the field
// stops at 32767 with the rest zero.
TEST(DegreeStrings, UnpackDegreeTruncatesEveryStep) {
  struct Case { double x; int16_t d, m, s, f; } cases[] = {
      {47.5, 47, 30, 0, 0}, {0, 0, 0, 0, 0}, {122.25, 122, 15, 0, 0},
      {0.999999999, 0, 59, 59, 9999},  // just below a whole degree: nothing carries
      {-1.5, -1, -30, 0, 0}, {1e9, 32767, 0, 0, 0}};
  for (const auto& c : cases) {
    int16_t d, m, s, f;
    UnpackDegree(c.x, d, m, s, f);
    EXPECT_EQ(d, c.d) << c.x;
    EXPECT_EQ(m, c.m) << c.x;
    EXPECT_EQ(s, c.s) << c.x;
    EXPECT_EQ(f, c.f) << c.x;
  }
}

TEST(DegreeStrings, StrDegreeAndTheValueForms) {
  EXPECT_EQ(StrDegree(47, 5, 9, 0), "47:05:09");
  // The fraction is padded to four digits, so 125 means 0.0125 seconds; a zero fraction is left
  // out together with its point.
  EXPECT_EQ(StrDegree(8, 30, 0, 125), "08:30:00.0125");
  EXPECT_EQ(StrDegree(122, 0, 0, 0), "122:00:00");
  EXPECT_EQ(StrDegree(0, 0, 0, 0), "00:00:00");
  EXPECT_EQ(PackDegree(47, 30, 0, 0), 47.5);
  EXPECT_DOUBLE_EQ(PackDegree(0, 0, 36, 0), 0.01);
  EXPECT_EQ(bgl_DegMetStr(10001750), "90:00:00");
  EXPECT_EQ(bgl_DegMetStr(-5000875), "45:00:00");  // the sign is the caller's letter
  EXPECT_EQ(bgl_DegBitStr(3221225472.0, deg_32bit), "90:00:00");  // 270 degrees: -90
  EXPECT_EQ(bgl_DegBitStr(16384, deg_16bit), "90:00:00");
}

// A range error sets err but the parsed numbers are still handed back, as 47:60:00 shows. 360 is
// the highest degree value accepted here. Text that is no number counts as 0 without an error, and
// missing fields are 0.
TEST(DegreeStrings, ValDegree) {
  struct Case { const char* text; int16_t d, m, s, f; int err; } cases[] = {
      {"47:30:15", 47, 30, 15, 0, 0},   {"47:30:15.25", 47, 30, 15, 2500, 0},
      {"122:18:36.5", 122, 18, 36, 5000, 0}, {"47:30", 47, 30, 0, 0, 0},
      {"400:00:00", 400, 0, 0, 0, 1},   {"47:60:00", 47, 60, 0, 0, 1},
      {"47:30:60", 47, 30, 60, 0, 1},   {"x:30:00", 0, 30, 0, 0, 0},
      {"360:00:00", 360, 0, 0, 0, 0},   {"-1:00:00", -1, 0, 0, 0, 1},
      {"", 0, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    // The -9 start values prove that every output is written, even for empty text.
    int16_t d = -9, m = -9, s = -9, f = -9;
    int err = -9;
    ValDegree(c.text, d, m, s, f, err);
    EXPECT_EQ(d, c.d) << c.text;
    EXPECT_EQ(m, c.m) << c.text;
    EXPECT_EQ(s, c.s) << c.text;
    EXPECT_EQ(f, c.f) << c.text;
    EXPECT_EQ(err, c.err) << c.text;
  }
}

// S and W negate the value, in lower case as well for s. A leading minus applies to the whole
// angle: -1:30:00 is -1.5, not -1 + 0.5.
TEST(DegreeStrings, StrDegWithHemisphere) {
  struct Case { const char* text; double value; } cases[] = {
      {"N47:30:00", 47.5}, {"W122:18:36.5", -(122 + (18 + 36.5 / 60) / 60)},
      {"s10:00:00", -10},  {"E0:30:00", 0.5}, {"-1:30:00", -1.5}, {"47:30:00", 47.5},
      {"", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(bgl_StrDeg(c.text), c.value) << c.text;
}

// The first three groups are little-endian numbers, so bytes 0 to 3 print as 03020100; the last
// eight bytes print in storage order. Reading accepts lower-case digits, writing gives upper case.
TEST(Guid, TextFormAndBack) {
  uint8_t b[16];
  for (int i = 0; i < 16; ++i) b[i] = uint8_t(i);
  const std::string text = "{03020100-0504-0706-0809-0A0B0C0D0E0F}";
  EXPECT_EQ(guidParam_str(b), text);
  uint8_t back[16];
  Get_guidParam(text, back);
  EXPECT_EQ(std::memcmp(back, b, 16), 0);
  Get_guidParam("{03020100-0504-0706-0809-0a0b0c0d0e0f}", back);
  EXPECT_EQ(std::memcmp(back, b, 16), 0);
}

TEST(Guid, MalformedTextGivesZeros) {
  const char* bad[] = {"03020100-0504-0706-0809-0A0B0C0D0E0F",  // no braces
                       "{03020100-0504-0706-0809-0A0B0C0D0E0}",  // a digit missing
                       "{0302010G-0504-0706-0809-0A0B0C0D0E0F}",  // not a digit
                       ""};
  for (const char* s : bad) {
    uint8_t b[16];
    // The buffer starts non-zero, so the comparison passes only if the failed parse really cleared
    // all 16 bytes.
    std::memset(b, 0xAA, sizeof b);
    Get_guidParam(s, b);
    const uint8_t zero[16] = {};
    EXPECT_EQ(std::memcmp(b, zero, 16), 0) << s;
  }
}

// The position in names is the type code, so both arrays must keep the same order.
TEST(DictTypes, NamesAndLengths) {
  const char* names[] = {"ANGL16", "FLOAT32", "UINT32", "STRING", "UINT16",
                         "GUID", "FLAGS16", "CHAR[12]", "CHAR[40]"};
  const int lens[] = {0, 4, 4, 4, 2, 4, 2, 12, 40};
  for (int t = 0; t < 9; ++t) {
    EXPECT_EQ(uType_str(t), names[t]);
    int32_t code = -1, len = -1;
    Get_uType_uLen(names[t], code, len);
    EXPECT_EQ(code, t);
    EXPECT_EQ(len, lens[t]);
  }
  // A code outside the table is printed as its decimal number.
  EXPECT_EQ(uType_str(9), "9");
  EXPECT_EQ(uType_str(-1), "-1");
  int32_t code = -1, len = -1;
  // An unknown name overwrites both outputs with 0, the same pair that ANGL16 gives.
  Get_uType_uLen("float32", code, len);  // case matters
  EXPECT_EQ(code, 0);
  EXPECT_EQ(len, 0);
}

TEST(CharFields, FillCleanMatchIndex) {
  const char raw[] = {'A', 0, 'B'};
  EXPECT_EQ(CharStrN(raw, 3), std::string(raw, 3));
  char out[8];
  StrCharZ("abc", out);
  EXPECT_STREQ(out, "abc");
  EXPECT_EQ(FillZStr("12", 5), "00012");
  // The width is a minimum: longer text comes back whole.
  EXPECT_EQ(FillZStr("123456", 3), "123456");
  EXPECT_EQ(FillZero(7, 3), "007");
  // The count of 11 takes in the literal's own terminating zero after its ten characters. With the
  // zero appended, twelve characters go in, and each of the nine control characters becomes one
  // dot.
  EXPECT_EQ(SClean(std::string("A\tB\rC\x1B\x1A\x07\x08\n", 11) + std::string(1, '\0')),
                   "A.B.C.......");
  EXPECT_EQ(Uncond(std::string("A\tB\0C", 5)), "A B C");
}

// The pattern may stand anywhere in the text. One character after it is skipped as the separator,
// whatever it is, so KEY5 gives 0 because the 5 is skipped. Without a match, or with an empty
// pattern, n keeps its old value.
TEST(CharFields, MatchGivesTheDigitAfterTheSeparator) {
  struct Case { const char* pattern; const char* s; bool found; int n; } cases[] = {
      {"KEY", "KEY=5", true, 5},  {"KEY", "XKEY=7 y", true, 7}, {"KEY", "KEY=x", true, 0},
      {"KEY", "ABCKEY", true, 0}, {"KEY", "KEY=", true, 0},     {"KEY", "KEY5", true, 0},
      {"KEY", "key=5", false, -1}, {"", "KEY=5", false, -1}};
  for (const auto& c : cases) {
    int n = -1;
    EXPECT_EQ(Match(c.pattern, c.s, n), c.found) << c.s;
    EXPECT_EQ(n, c.n) << c.s;
  }
}

TEST(CharFields, FIndexNumbersAFileName) {
  // The whole name is kept, so the numbered files of two models never share a name.
  EXPECT_EQ(FIndex("C:\\SCN\\AIRPORTS.BGL", 5), "C:\\SCN\\AIRPORTS_005.BGL");
  EXPECT_EQ(FIndex("AB.X", 255), "AB_255.X");
  EXPECT_EQ(FIndex("/tmp/dir/plane", 0), "/tmp/dir/plane_000");
  EXPECT_NE(FIndex("PLANE1.DXF", 1), FIndex("PLANE2.DXF", 1));
}

// Names count from zero while indexes count from one, so index 12 gives 000011. Index 0 stays at
// 000000 instead of wrapping round, and so shares its name with index 1.
TEST(GeneratedNames, SixDigitsFromZero) {
  EXPECT_EQ(object_name(0), "Object000000");
  EXPECT_EQ(object_name(1), "Object000000");
  EXPECT_EQ(model_name(1), "Model000000");
  EXPECT_EQ(part_name(12), "Part000011");
  EXPECT_EQ(library_name(65535), "Library065534");
  EXPECT_EQ(indexed_name(4, 3), "Label000002");
  // Labels use the value itself in hexadecimal, without subtracting one; six digits are the
  // minimum and larger values widen the name.
  EXPECT_EQ(bgl_Label(0x1A2B), ":L001A2B");
  EXPECT_EQ(bgl_Label(0), ":L000000");
  EXPECT_EQ(bgl_Label(0x12345678), ":L12345678");
}

// Vertices, segments and positions count from one: segment = (i - 1) / 16382 + 1. Vertex 16383 is
// therefore segment 2, position 1, and 65535 falls in segment 5. Vertex 0 has segment 0.
TEST(VertexSegments, SegmentsOf16382) {
  EXPECT_EQ(VertexSeg(0), 0);
  EXPECT_EQ(VertexSeg(1), 1);
  EXPECT_EQ(VertexSeg(16382), 1);
  EXPECT_EQ(VertexSeg(16383), 2);
  EXPECT_EQ(VertexSeg(65535), 5);
  EXPECT_EQ(VertexOfs(16383, 2), 1);
  EXPECT_EQ(VertexOfs(16382, 1), 16382);
  EXPECT_EQ(VertexOfs(32764, 2), 16382);
  EXPECT_EQ(VertexOfs(1, 1), 1);
  // The packed form holds the segment in the high word and the position in the low word: (2 - 1) *
  // 16382 + 1 = 16383.
  EXPECT_EQ(VertexIndex((2u << 16) | 1), 16383u);
  EXPECT_EQ(VertexIndex((1u << 16) | 16382), 16382u);
  // Both arguments are advanced in place. Position 16382 is still valid in segment 1; the next
  // step moves to position 1, not 0, of segment 2.
  uint16_t seg = 1, pos = 16381;
  NextVertexIndex(seg, pos);
  EXPECT_EQ(seg, 1); EXPECT_EQ(pos, 16382);
  NextVertexIndex(seg, pos);
  EXPECT_EQ(seg, 2); EXPECT_EQ(pos, 1);
  // every vertex maps to its segment and position and back
  for (uint32_t i = 1; i <= 4u * 16382; i += 97) {
    // The loop ends at 4 * 16382 = 65528, which fits 16 bits, so the casts lose nothing.
    uint16_t s = VertexSeg(uint16_t(i));
    uint16_t p = VertexOfs(uint16_t(i), s);
    if (i > 0xFFFF) break;
    EXPECT_EQ(VertexIndex((uint32_t(s) << 16) | p), i);
  }
}

TEST(Colours, ArgbSplit) {
  uint8_t b[4];
  Get_Color_Argb(0x11223344, b);
  // The output order is green, blue, red, alpha, which matches neither the packed value nor its
  // reverse.
  EXPECT_EQ(b[0], 0x33); EXPECT_EQ(b[1], 0x44); EXPECT_EQ(b[2], 0x22); EXPECT_EQ(b[3], 0x11);
}

// Phases 1 to 4 run counter-clockwise from the positive x and y quadrant for z at or above zero; 5
// to 8 repeat this below zero. Negative zero counts as positive, so a test of the sign bit would
// fail the last case.
TEST(Phase, OctantsWithZeroAsPositive) {
  struct Case { float x, y, z; int phase; } cases[] = {
      {1, 1, 1, 1},  {-1, 1, 1, 2}, {-1, -1, 1, 3}, {1, -1, 1, 4},
      {1, 1, -1, 5}, {-1, 1, -1, 6}, {-1, -1, -1, 7}, {1, -1, -1, 8},
      {0, 0, 0, 1},  {0, -1, 0, 4}, {-1, 0, 0, 2}, {0, 0, -1, 5}, {-0.0f, -0.0f, -0.0f, 1}};
  for (const auto& c : cases) EXPECT_EQ(Phase(c.x, c.y, c.z), c.phase) << c.x << c.y << c.z;
}

TEST(Compare, Bytes) {
  EXPECT_TRUE(Compare("abc", "abd", 2));
  EXPECT_FALSE(Compare("abc", "abd", 3));
  // With length 0 there is nothing to compare, so null pointers are accepted and count as equal.
  EXPECT_TRUE(Compare(nullptr, nullptr, 0));
}

TEST(RunState, ProductNameIs40WithAZeroLast) {
  ResetRunState();
  const std::string& p = zarc::Run().product_name;
  // The size is asserted first because back() on an empty string is undefined. The text fills 39
  // characters, leaving the fortieth for the zero.
  ASSERT_EQ(p.size(), product_length);
  EXPECT_EQ(p.back(), '\0');
  EXPECT_EQ(p.substr(0, 39), "ZARC Version Beta117 by the ZARC author");
}

TEST(RunState, ResetClearsEverythingButTheProductLine) {
  zarc::Run().ScaFileOutput = true;
  zarc::Run().MdlPath = "X.MDL";
  zarc::Run().mdl_index = 7;
  zarc::Run().stop_run = true;
  zarc::Run().exit_status = 1;
  SetModelIndex(9);
  EXPECT_EQ(zarc::Run().mdl_index, 9);
  Reset_BGLCode();
  EXPECT_FALSE(zarc::Run().ScaFileOutput);
  EXPECT_TRUE(zarc::Run().MdlPath.empty());
  EXPECT_EQ(zarc::Run().mdl_index, 0);
  EXPECT_FALSE(zarc::Run().stop_run);
  EXPECT_EQ(zarc::Run().exit_status, 0);
  EXPECT_EQ(zarc::Run().product_name.size(), product_length);
}

// The 101-character path guards against a fixed-length buffer cutting the directory. The result
// ends in a slash even when the directory set is empty.
TEST(RunState, ProgDirStrIsTheWholeDirectory) {
  const std::string deep = "/" + std::string(100, 'p');
  SetProgramDir(deep);
  EXPECT_EQ(ProgDirStr(), deep + "/");
  SetProgramDir("/opt/zarc");
  EXPECT_EQ(ProgDirStr(), "/opt/zarc/");
  SetProgramDir("");
  EXPECT_EQ(ProgDirStr().back(), '/');
}

}  // namespace
}  // namespace zarc
