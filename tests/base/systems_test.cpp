// Numbers, strings, real arithmetic and path splitting.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "base/HexCode.h"
#include "base/Systems.h"

namespace zarc {
namespace {

// Pins the number, text, real-number and path helpers to literal expected results, so a change in
// rounding, padding or parsing shows up as one named case. Many tests loop over a local table and
// print the failing input; the others call the helpers directly. The text-to-number conversions
// share one rule: text that is not wholly a number gives 0 and no error. The default real format
// is state kept between calls, so the test that sets it also resets it.
TEST(Hex, EvenDigitCountUpperCaseNegativeAsZero) {
  // Digits are padded to an even count with one leading zero: 256 is 100 in hexadecimal and
  // becomes "0100", and the five digits of 0xABCDE become six. Negative input gives "00", the same
  // text as zero, so the result cannot be turned back into the number.
  struct Case { int32_t n; const char* text; } cases[] = {
      {0, "00"}, {255, "FF"}, {256, "0100"}, {-1, "00"}, {0x123, "0123"},
      {0x1234, "1234"}, {0xABCDE, "0ABCDE"}, {INT_MAX, "7FFFFFFF"}, {INT_MIN, "00"}};
  for (const auto& c : cases) EXPECT_EQ(Hex(c.n), c.text) << c.n;
}

TEST(IntStr, DecimalWithSign) {
  EXPECT_EQ(IntStr(0), "0");
  EXPECT_EQ(IntStr(-42), "-42");
  // INT_MIN has no positive counterpart in 32 bits, so code that negates first and then prints the
  // digits would overflow here.
  EXPECT_EQ(IntStr(INT_MIN), "-2147483648");
}

TEST(StrInt, DecimalAndDollarHexOnlyWhenWholeTextIsANumber) {
  // Leading spaces are skipped, but a leading tab or a trailing space spoils the whole text.
  // Leading zeros do not count towards the eight hexadecimal digits: "$00000000FF" is 255, while
  // "$100000000" needs a 33rd bit and gives 0. A result of 0 therefore does not tell a real zero
  // from bad or overflowing text.
  struct Case { const char* text; int32_t value; } cases[] = {
      {"12", 12}, {"  12", 12}, {"$1F", 31}, {"$1f", 31}, {"+7", 7}, {"-5", -5},
      {"12A", 0}, {"12 ", 0}, {"", 0}, {"   ", 0}, {"-", 0}, {"$", 0}, {"$1G", 0},
      {"1.5", 0}, {"\t12", 0}, {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
      {"2147483648", 0}, {"-2147483649", 0}, {"99999999999999999999", 0},
      // up to eight hexadecimal digits are the 32-bit pattern
      {"$FFFFFFFF", -1}, {"$80000000", INT_MIN}, {"$7FFFFFFF", INT_MAX},
      {"$00000000FF", 255}, {"$100000000", 0}};
  // The quotes make leading and trailing spaces, and the empty text, visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(StrInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(HexDec, ReadsHexDigitsWithoutPrefix) {
  EXPECT_EQ(HexDec("FF"), 255);
  EXPECT_EQ(HexDec("ffffffff"), -1);
  // The value does not fit a positive int32_t, so the bits are kept and the result is -1073741824.
  EXPECT_EQ(HexDec("C0000000"), int32_t(0xC0000000u));
  EXPECT_EQ(HexDec(""), 0);
  EXPECT_EQ(HexDec("XY"), 0);
  // StrInt needs the dollar sign to read hexadecimal; here the same sign makes the text invalid.
  EXPECT_EQ(HexDec("$FF"), 0);
}

TEST(StrReal, DecimalTextElseZero) {
  // Forms that the C library's strtod accepts, such as "0x10", "inf" and "nan", must give 0 here,
  // and "1e999" gives 0 instead of infinity. As in StrInt, leading spaces are accepted and
  // trailing ones are not.
  struct Case { const char* text; double value; } cases[] = {
      {"1.5", 1.5}, {"  -2.25E2", -225}, {"3", 3}, {"+0.5e-1", 0.05}, {".5", 0.5},
      {"abc", 0}, {"1.5x", 0}, {"", 0}, {"1e", 0}, {"1.5 ", 0}, {"-", 0}, {"0x10", 0},
      {"inf", 0}, {"nan", 0}, {"1e999", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(StrReal(c.text), c.value) << c.text;
}

TEST(RealStr, FixedPointRightAlignedNearestValue) {
  // Rounding looks at the exact binary value, and true ties go away from zero: 0.125 is stored
  // exactly and becomes 0.13, while 2.675 is stored slightly low and becomes 2.67. The width is a
  // minimum and never cuts digits. A negative value that rounds to zero loses its sign, so -0.001
  // with two decimals prints as 0.00.
  struct Case { double x; int width, decimals; const char* text; } cases[] = {
      {1.5, 8, 3, "   1.500"}, {-1.5, 0, 2, "-1.50"}, {1.5, 0, 0, "2"},
      {123456.0, 3, 1, "123456.0"},  // needs more room than the width
      {2.5, 0, 0, "3"}, {-2.5, 0, 0, "-3"}, {0.5, 0, 0, "1"}, {9.5, 3, 0, " 10"},
      {0.125, 0, 2, "0.13"}, {-0.125, 0, 2, "-0.13"}, {9.995, 0, 2, "9.99"},  // 9.995 is below
      {2.675, 0, 2, "2.67"}, {99.96, 0, 1, "100.0"}, {1.0 / 3, 0, 6, "0.333333"},
      {-0.001, 6, 2, "  0.00"}, {-0.0, 0, 1, "0.0"}, {0.0, 5, 0, "    0"},
      {-0.5, 0, 0, "-1"}, {1e15, 0, 0, "1000000000000000"}};
  for (const auto& c : cases) {
    EXPECT_EQ(RealStr(c.x, c.width, c.decimals), c.text)
        << c.x << " " << c.width << ":" << c.decimals;
  }
}

TEST(RealStr, DefaultFormatFromFormat) {
  // RealStr with one argument takes its width and decimals from here: -3.1416 has seven
  // characters, so three spaces fill the width of 10.
  Format(10, 4);
  EXPECT_EQ(FormatWidth(), 10);
  EXPECT_EQ(FormatDecimals(), 4);
  EXPECT_EQ(RealStr(-3.14159265), "   -3.1416");
  // The reset brings back width 0 and no decimals. Without it the format would stay set for later
  // tests in the same process.
  Reset_Systems();
  EXPECT_EQ(FormatWidth(), 0);
  EXPECT_EQ(RealStr(2.4), "2");
}

TEST(Strings, UpperSpaceDuplicTrimCut) {
  EXPECT_EQ(UpperCase("abz AZ09 \xE4"), "ABZ AZ09 \xE4");
  EXPECT_EQ(Space(3), "   ");
  // The count wraps at 256: 256 gives no spaces and 258 gives two.
  EXPECT_EQ(Space(256), "");
  EXPECT_EQ(Space(258), "  ");
  EXPECT_EQ(Duplic("ab", 3), "ababab");
  EXPECT_EQ(Duplic("x", 0), "");
  // 200 copies would be 600 characters; the result stops at 255, which is 85 whole copies.
  EXPECT_EQ(Duplic("abc", 200).size(), 255u);
  // Inner spaces go too, not just those at the ends.
  EXPECT_EQ(Trim("A B  C"), "ABC");
  EXPECT_EQ(Trim("  "), "");
  EXPECT_EQ(CutStr("abcdef", 3), "abc");
  EXPECT_EQ(CutStr("ab", 3), "ab");
}

TEST(CharStr, UpToFirstZeroAtMost255AndCapacity) {
  // The array holds eight bytes, including the zero in the middle and the one at the end, so the
  // first call must stop at the inner zero and not at the capacity.
  const char a[] = "abc\0def";
  EXPECT_EQ(CharStr(a, sizeof a), "abc");
  EXPECT_EQ(CharStr(a, 2), "ab");
  std::string big(300, 'x');
  EXPECT_EQ(CharStr(big.data(), big.size()), std::string(255, 'x'));
  EXPECT_EQ(CharStr(nullptr, 5), "");
}

TEST(RealArithmetic, Mechanical) {
  EXPECT_EQ(Max(2, -3), 2);
  EXPECT_EQ(Min(2, -3), -3);
  EXPECT_EQ(Confine(5, 0, 3), 3);
  EXPECT_EQ(Confine(-1, 0, 3), 0);
  EXPECT_EQ(Confine(1, 0, 3), 1);
  EXPECT_TRUE(InRange(3, 0, 3));
  EXPECT_FALSE(InRange(3.0001, 0, 3));
  // The lower bound is 1, not 0, so the result for a limit of 10 lies in 1 to 10.
  EXPECT_EQ(Limit(0, 10), 1);
  EXPECT_EQ(Limit(11, 10), 10);
  EXPECT_EQ(Limit(5, 10), 5);
  EXPECT_EQ(Sgn(-0.1), -1);
  EXPECT_EQ(Sgn(0), 0);
  EXPECT_EQ(Sgn(7), 1);
  EXPECT_DOUBLE_EQ(Pow10(3), 1000);
  EXPECT_DOUBLE_EQ(Pow10(-2), 0.01);
}

TEST(Pow, WholePowersOfTwoAndSixteenAreExact) {
  for (int k = -64; k <= 64; ++k) {
    // The comparison is exact on purpose. A power computed through logarithms could be off in the
    // last bit and would fail here, while ldexp only sets the exponent.
    EXPECT_EQ(Pow(2, k), std::ldexp(1.0, k)) << "2^" << k;
    if (std::abs(k) <= 16) {
      EXPECT_EQ(Pow(16, k), std::ldexp(1.0, 4 * k)) << "16^" << k;
    }
  }
  EXPECT_EQ(Pow(2, 29), 536870912.0);
  EXPECT_EQ(Pow(0, 3), 0);
  EXPECT_NEAR(Pow(2, 0.5), std::sqrt(2.0), 1e-15);
}

TEST(PackDeg, PartsAndBack) {
  EXPECT_DOUBLE_EQ(PackDeg(1, 30, 0, 0), 1.5);
  // 36 seconds are 36/3600 of a degree, which is 0.01.
  EXPECT_DOUBLE_EQ(PackDeg(0, 0, 36, 0), 0.01);
  uint16_t d, m, s, hs;
  UnpackDeg(1.5, d, m, s, hs);
  EXPECT_EQ(d, 1); EXPECT_EQ(m, 30); EXPECT_EQ(s, 0); EXPECT_EQ(hs, 0);
  UnpackDeg(12.75, d, m, s, hs);
  EXPECT_EQ(d, 12); EXPECT_EQ(m, 45); EXPECT_EQ(s, 0); EXPECT_EQ(hs, 0);
  UnpackDeg(-5, d, m, s, hs);  // no negative parts: they are unsigned
  EXPECT_EQ(d, 0);
}

TEST(Exchange, SwapsBytes) {
  int a[3] = {1, 2, 3}, b[3] = {4, 5, 6};
  // The size is in bytes, not elements; passing 3 would swap only part of the first int.
  Exchange(a, b, sizeof a);
  EXPECT_EQ(a[0], 4); EXPECT_EQ(a[2], 6);
  EXPECT_EQ(b[0], 1); EXPECT_EQ(b[2], 3);
}

TEST(HexCodeChr, ControlCharactersBecomeDots) {
  for (int b = 0; b < 256; ++b) {
    // Only these eight codes are replaced. Other control codes, such as 1 or 11, come back
    // unchanged.
    bool dot = b == 0 || b == 7 || b == 8 || b == 9 || b == 10 || b == 13 || b == 26 || b == 27;
    EXPECT_EQ(HexCodeChr(uint8_t(b)), dot ? '.' : char(b)) << b;
  }
}

// A name keeps all its characters; the extension is what follows its last dot.
TEST(PathSplit, DirectoryNameExtensionUncut) {
  // In each row the three parts joined together give the path again. A colon ends the directory
  // just as a slash does, a dot inside a directory is ignored, and a leading dot belongs to the
  // name, so ".hidden" has no extension.
  struct Case { const char* path; const char* dir; const char* name; const char* ext; } cases[] = {
      {"C:\\MODELS\\PLANE.MDL", "C:\\MODELS\\", "PLANE", ".MDL"},
      {"C:PLANE.MDL", "C:", "PLANE", ".MDL"},
      {"/tmp/a.b/file.tar.gz", "/tmp/a.b/", "file.tar", ".gz"},
      {"LONGFILENAME.MDL", "", "LONGFILENAME", ".MDL"},
      {"PLANE", "", "PLANE", ""},
      {"dir/", "dir/", "", ""},
      {".hidden", "", ".hidden", ""},
      {"A.MDLX", "", "A", ".MDLX"},
      {"", "", "", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(FDir(c.path), c.dir) << c.path;
    EXPECT_EQ(FName(c.path), c.name) << c.path;
    EXPECT_EQ(FExtPart(c.path), c.ext) << c.path;
  }
  const std::string deep = "/" + std::string(80, 'd') + "/x";
  EXPECT_EQ(FDir(deep), deep.substr(0, 82));
}

TEST(FExt, ReplaceOrAddExtension) {
  // With replace false an extension is added only where there is none. With replace true an empty
  // extension removes the old one.
  struct Case { const char* path; const char* ext; bool replace; const char* result; } cases[] = {
      {"C:\\MODELS\\PLANE.MDL", ".SCA", true, "C:\\MODELS\\PLANE.SCA"},
      {"PLANE", ".MDL", false, "PLANE.MDL"},
      {"PLANE.X", ".MDL", false, "PLANE.X"},
      {"PLANE.X", ".MDL", true, "PLANE.MDL"},
      {"MYBIGMODEL.MDL", ".SCA", true, "MYBIGMODEL.SCA"},  // never cut to eight characters
      {"PLANE.V2.MDL", ".SCA", true, "PLANE.V2.SCA"},      // nor to the first dot
      {"/tmp/zt_ab/plane.mdl", ".LOG", true, "/tmp/zt_ab/plane.LOG"},
      {"A.MDL", ".ABCDEF", true, "A.ABCDEF"},
      {"A.MDL", "", true, "A"}};
  for (const auto& c : cases) EXPECT_EQ(FExt(c.path, c.ext, c.replace), c.result) << c.path;
}

TEST(FExt, ALongPathKeepsEveryCharacter) {
  const std::string path =
      "/HOME/USER/FLIGHTSIM/AIRCRAFT/CLASSIC/COLLECTION/SOPWITH_CAMEL/MODEL/SOPWITH.MDL";
  // Guards the sample itself: if someone shortened the path, the test would no longer cover long
  // paths.
  ASSERT_GT(path.size(), 79u);
  EXPECT_EQ(FExt(path, ".SCA", true), path.substr(0, path.size() - 4) + ".SCA");
  const std::string dir = "/" + std::string(300, 'd') + "/";
  EXPECT_EQ(FExt(dir + "ABCDEFGHIJKLMNOP", ".MDL", false), dir + "ABCDEFGHIJKLMNOP.MDL");
}

}  // namespace
}  // namespace zarc
