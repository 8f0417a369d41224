// The assembler on source text: the two real sources compiled by Scenery Assembler 2.96
// give its bytes again, and every line it cannot take is an error that names its line.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "asm/BGLAsm.h"
#include "bgl/BGLStr.h"
#include "builder/Builder.h"
#include "driver/RunHelper.h"

namespace zarc::test {
namespace {

// The bytes in which our scenery file differs from the one Scenery Assembler 2.96 made of
// the same source, each with why:
// - 0x80 to 0x9F: the assembler's own name and version, "Scenery Assembler Vers. 2.96",
//   which this assembler does not write as its own (they stay zero);
// - the 10 bytes after the area list: a trailer of that assembler's own, the same in both
//   files although their sources differ, so nothing of the source;
// - 0x0A: the low byte of the east bound -79.00, one unit (2^-32 of a turn) above the
//   truncated value, where -80.00 is truncated: the last bit of that assembler's arithmetic;
// - YYZ05 0xCC and 0xD3: the runway's latitude (1/256 m) and longitude (2^-32 turn), one unit
//   apart in the same way, where YYZ06L's agree;
// - YYZ06L 0x105: the far end's approach lights, 5 in the file where the source says AprLF 02;
//   YYZ05 shows that this byte is the pair's value as written (02 there), so this file was
//   made from another version of the source.
struct Real {
  const char* name;
  std::vector<size_t> differ;
};

TEST(Assembler, RealSourcesGiveTheBytesOfScasm296) {
  const Real reals[] = {{"YYZ05", {0x0A, 0xCC, 0xD3}}, {"YYZ06L", {0x0A, 0x105}}};
  for (const Real& real : reals) {
    SCOPED_TRACE(real.name);
    const std::string source = ReadFileText(RealData(std::string("sources/") + real.name + ".sca"));
    const std::vector<uint8_t> theirs =
        ReadFileBytes(RealData(std::string("scenery/") + real.name + ".BGL"));
    ASSERT_FALSE(source.empty());
    const AsmResult r = Assemble_SCA(source);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.error;
    EXPECT_FALSE(r.raw);
    ASSERT_EQ(r.bytes.size() + 10, theirs.size());
    for (size_t i = 0; i < r.bytes.size(); ++i) {
      const bool named = (i >= 0x80 && i < 0xA0) ||
                         std::find(real.differ.begin(), real.differ.end(), i) != real.differ.end();
      if (named) {
        EXPECT_NE(r.bytes[i], theirs[i]) << "byte 0x" << std::hex << i << " is the same now";
      } else {
        EXPECT_EQ(r.bytes[i], theirs[i]) << "byte 0x" << std::hex << i;
      }
    }
  }
}

// Code of a RAW source, or the error.
std::string Error(std::string_view text) {
  const AsmResult r = Assemble_SCA(text);
  if (r.ok) return "ok";
  EXPECT_TRUE(r.bytes.empty());
  return std::to_string(r.line) + ": " + r.error;
}

TEST(Assembler, LabelsTargetsAndTheirErrors) {
  // A forward label, a backward number, ":" for the end of the block.
  const AsmResult r = Assemble_SCA(
      "Set( RAW 1 )\nArea( R )\n:top\nJump( :end )\nCall( :[-4] )\nJump32( : )\n:end\n"
      "Return\nEndA\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.raw);
  EXPECT_EQ(r.bytes, (std::vector<uint8_t>{0x0D, 0, 14, 0, 0x23, 0, 0xFC, 0xFF, 0x88, 0, 8, 0,
                                           0, 0, 0x22, 0}));
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Set( RAW 1 )\nArea( R )\nJump( :nowhere )\nEndA\n", "3: Jump: label :nowhere is not defined"},
      {"Set( RAW 1 )\nArea( R )\n:a\n:a\nEndA\n", "4: label :a is defined twice"},
      {"Set( RAW 1 )\nArea( R )\nJump( :far )\nDwx( 0 )\nEndA\nArea( R )\n:far\nEndA\n",
       "3: Jump: label :far is not defined"},
      {"Set( RAW 1 )\nArea( R )\nJump( :[40000] )\nEndA\n",
       "3: Jump: branch out of range (40000 bytes)"},
      {"Set( RAW 1 )\nArea( R )\nFly( 1 )\nEndA\n", "3: unknown statement 'Fly'"},
      {"Set( RAW 1 )\nArea( R )\nMoveTo( 1 2 )\nEndA\n", "3: MoveTo: argument 3 is missing"},
      {"Set( RAW 1 )\nArea( R )\nMoveTo( 1 2 x )\nEndA\n",
       "3: MoveTo: integer number expected for argument 3, not 'x'"},
      {"Set( RAW 1 )\nArea( R )\nMoveTo( 1 2 3 4 )\nEndA\n", "3: MoveTo: too many arguments ('4')"},
      {"Set( RAW 1 )\nArea( R )\nMoveTo( 1 2 70000 )\nEndA\n", "3: MoveTo: argument 3 70000 is out of range"},
      {"Set( RAW 1 )\nArea( R )\nReturn\n", "3: EndA is missing at the end of the source"},
      {"Set( RAW 1 )\nArea( R )\nPoints( 0\n 1 2 3\n", "3: Points( is not closed by ')'"},
      {"Set( RAW 1 )\nArea( R )\nBitmap( \"a.bmp 1 2 3 4 )\nEndA\n", "3: a quoted text is not closed on its line"},
      {"Set( RAW 1 )\nArea( R )\nRunway( 43 -79 Markers 1 )\nEndA\n",
       "3: Runway: Markers other than 0: its place in the record is not known"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.text), c.error) << c.text;
}

// Reals of fixed decimals, of integers and of exponents read as the nearest value, whatever
// the way the assembler reads them.
TEST(Assembler, RealsReadAsTheirNearestValue) {
  const std::vector<std::string> reals = {"0.1", "-2.675", "123456.789012345", "-0.0",
                                          "3", "1e-3", "0.1234567890123456789", "-7.5000"};
  std::string text = "Set( RAW 1 )\nArea( R )\nDr4(";
  for (const std::string& r : reals) text += " " + r;
  text += " )\nEndA\n";
  const AsmResult r = Assemble_SCA(text);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.bytes.size(), 4 * reals.size());
  for (size_t i = 0; i < reals.size(); ++i) {
    const float want = float(std::strtod(reals[i].c_str(), nullptr));
    uint32_t bits = 0;
    for (int k = 3; k >= 0; --k) bits = bits << 8 | r.bytes[4 * i + size_t(k)];
    EXPECT_EQ(bits, std::bit_cast<uint32_t>(want)) << reals[i];
  }
}

// The list statements read their plain numbers in one sweep; a value of another form in the
// middle (a hexadecimal word, a real with an exponent) and the values at the ends of a word's
// range give the same bytes, and a bad value the same error, as each read on its own.
TEST(Assembler, ListsOfMixedValuesAndTheirErrors) {
  const auto code = [](std::string_view list) {
    const AsmResult r = Assemble_SCA("Set( RAW 1 )\nArea( R )\n" + std::string(list) + "\nEndA\n");
    EXPECT_TRUE(r.ok) << list << ": " << r.error;
    return r.bytes;
  };
  EXPECT_EQ(code("Points( 0 1 -32768 0x10 65535 2 3 )"),
            (std::vector<uint8_t>{0x1A, 0, 0, 0, 2, 0, 1, 0, 0x00, 0x80, 0x10, 0, 0xFF, 0xFF, 2, 0, 3, 0}));
  EXPECT_EQ(code("DrawTriList( 0 1 0x5 2 )"),
            (std::vector<uint8_t>{0xB9, 0, 0, 0, 6, 0, 3, 0, 1, 0, 5, 0, 2, 0}));
  const std::vector<uint8_t> v = code("VertexList( 0 1 2 3 4 5 6 7 1e-3\n 0.5 0.25 -1 0 0 0 0 0 )");
  ASSERT_EQ(v.size(), 8u + 16 * 4);
  EXPECT_EQ((std::vector<uint8_t>(v.begin(), v.begin() + 8)), (std::vector<uint8_t>{0xB5, 0, 2, 0, 0, 0, 0, 0}));
  const float want[16] = {1, 2, 3, 4, 5, 6, 7, 1e-3f, 0.5f, 0.25f, -1, 0, 0, 0, 0, 0};
  for (size_t i = 0; i < 16; ++i) {
    float f = 0;
    std::memcpy(&f, v.data() + 8 + 4 * i, 4);
    EXPECT_EQ(std::bit_cast<uint32_t>(f), std::bit_cast<uint32_t>(want[i])) << i;
  }
  const struct {
    const char* list;
    const char* error;
  } cases[] = {
      {"Points( 0 1 2 65536 )", "3: Points: a coordinate 65536 is out of range"},
      {"Points( 0 1 2 -32769 )", "3: Points: a coordinate -32769 is out of range"},
      {"Points( 0 1 2 x )", "3: Points: integer number expected for a coordinate, not 'x'"},
      {"DrawTriList( 0 1 2 y )", "3: DrawTriList: integer number expected for an index, not 'y'"},
      {"VertexList( 0 1 2 3 4 5 6 x 8 )", "3: VertexList: real number expected for a value, not 'x'"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Error("Set( RAW 1 )\nArea( R )\n" + std::string(c.list) + "\nEndA\n"), c.error) << c.list;
}

// The list statements are read straight from the text while every argument is a plain number;
// anything else sends the statement the ordinary way. Both ways give the same bytes, or the
// same error on the same line, for lists of every kind made of numbers of every form (at the
// ends of a word's range, 16 to 19 digits, reals of 15 and 16 digits, -0, hexadecimal,
// exponents, bare signs and points), blanks, line ends of every kind, comments, Ctrl-Z,
// quoted texts and words, in lines long and short, so that numbers straddle every place of
// the blocks the text is read in.
TEST(Assembler, ListsReadStraightFromTheTextAgreeWithTokens) {
  // Each list with the numbers of one entry.
  const std::vector<std::pair<std::string, size_t>> keywords = {
      {"Points( 0", 3},          {"VecPoints( m 0", 6},         {"Poly( m 1 2 3 0.5", 1},
      {"ShadedPoly( a -1 -2 -3 1", 1}, {"TexPoly( 1 2 3 -0.25", 3}, {"ShadedTexPoly( M 4 5 6 2.75", 3},
      {"DrawTriList( 7", 3},     {"DrawLineList( 8", 2},        {"DrawPointList( 9", 1},
      {"VertexList( 0", 8},      {"MaterialList( 0", 17},       {"points( 1", 3},
      {"DRAWTRILIST( 0", 3},     {"Poly( 0 0 0", 1},            {"VertexList( x", 8},
      {"DrawTriList( 65536", 3}};
  const std::vector<std::string> numbers = {
      "0", "1", "7", "12", "255", "-1", "-0", "32767", "-32768", "65535", "65536", "-32769",
      "00012", "1234567890123456", "12345678901234567", "123456789012345678",
      "1234567890123456789", "0.5", "-0.125", "1.0000", "0.70922005", "-0.082099974",
      "123456.789012345", "1234567.89012345", "0.000000000000001", "-0.0", "3.14159265358979"};
  const std::vector<std::string> rare = {"0x10", "+5", "1e3", "-", "5.", ".5", "-.5", "1-2",
                                         "x", "\"q\"", "(", "0.5.5", "--1", "\x1A", "12a"};
  const std::vector<std::string> gaps = {" ", " ", " ", "  ", "      ", "\t", "\n", "\r\n",
                                         "\r", " ;0\n", " ;c 1 2 ( \" x\r\n", "\f", "\n\n ",
                                         "                                  "};
  uint32_t seed = 12345;
  const auto pick = [&](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return size_t(seed >> 8) % n;
  };
  int differ = 0, quick_ok = 0;
  for (int round = 0; round < 1500 && differ < 5; ++round) {
    std::string text = "Set( RAW 1 )\nArea( R )\n";
    // Text before the list moves it across the blocks.
    text += std::string(pick(70), ' ');
    const size_t lists = 1 + pick(3);
    for (size_t l = 0; l < lists; ++l) {
      const auto& [keyword, per] = keywords[pick(keywords.size())];
      text += keyword;
      const size_t count = pick(5) == 0 ? pick(40) : per * pick(12) + (pick(4) == 0 ? 1 : 0);
      const bool clean = pick(3) != 0;
      for (size_t k = 0; k < count; ++k) {
        text += gaps[pick(gaps.size())];
        text += !clean && pick(12) == 0 ? rare[pick(rare.size())]
                                        : numbers[pick(clean || pick(2) ? 8 : numbers.size())];
      }
      text += pick(8) == 0 ? "" : gaps[pick(gaps.size())];
      text += pick(40) == 0 ? "" : ")\n";
    }
    // A list near the end of the text, or not.
    text += pick(2) ? "EndA\n" : "EndA\n" + std::string(pick(100), ' ');
    const AsmResult quick = Assemble_SCA(text), plain = Assemble_SCA_Plain(text);
    quick_ok += quick.ok;
    const bool same = quick.ok == plain.ok && quick.bytes == plain.bytes && quick.line == plain.line &&
                      quick.error == plain.error;
    if (!same) {
      ++differ;
      ADD_FAILURE() << "round " << round << ": " << quick.line << ": " << quick.error << " / " << plain.line
                    << ": " << plain.error << "\n" << text;
    }
  }
  EXPECT_GT(quick_ok, 200);  // the cases assemble often enough to compare bytes
}

// The statements of integers alone (decimal, hexadecimal, colours, bytes of a word) are read
// straight from the text as well: the same bytes or the same error as read as tokens, for
// arguments of every form, too few and too many, with and without parentheses.
TEST(Assembler, StatementsOfIntegersReadStraightFromTheTextAgreeWithTokens) {
  const std::vector<std::pair<std::string, std::string>> statements = {
      {"SurfaceColor", "hh"}, {"RGBSColor", "hddd"}, {"RGBLColor", "hddd"}, {"DrawToPt", "d"},
      {"MoveToPt", "d"},      {"Dot", "ddd"},        {"MoveTo", "ddd"},     {"DrawTo", "ddd"},
      {"Return", ""},         {"Nop", ""},           {"surfacecolor", "hh"}, {"Jump", "t"}};
  const std::vector<std::string> decimals = {"0", "1", "-1", "255", "256", "-0", "32767", "-32768",
                                             "65535", "65536", "-32769", "00012", "12345678901234567"};
  const std::vector<std::string> hexes = {"0x00", "0xF0", "0x96", "FF", "0xff", "0x100", "0x", "0xG1",
                                          "7", "0x0000000000000001", "0x10000000000000000"};
  const std::vector<std::string> rare = {"x", "\"q\"", "(", "1.5", "+5", "\x1A", ":L1", "-"};
  const std::vector<std::string> gaps = {" ", "  ", "\t", "\n", "\r\n", " ;c\n", "\r"};
  uint32_t seed = 777;
  const auto pick = [&](size_t n) {
    seed = seed * 1103515245u + 12345u;
    return size_t(seed >> 8) % n;
  };
  int differ = 0, quick_ok = 0;
  for (int round = 0; round < 2000 && differ < 5; ++round) {
    std::string text = "Set( RAW 1 )\nArea( R )\n";
    const size_t count = 1 + pick(6);
    for (size_t l = 0; l < count; ++l) {
      const auto& [keyword, forms] = statements[pick(statements.size())];
      text += keyword;
      const bool parens = !forms.empty() ? pick(10) != 0 : pick(4) == 0;
      if (parens) text += pick(2) ? "( " : " (";
      size_t args = forms.size();
      if (pick(8) == 0) args = pick(args + 2);
      for (size_t k = 0; k < args; ++k) {
        const char form = k < forms.size() ? forms[k] : 'd';
        text += gaps[pick(gaps.size())];
        if (pick(15) == 0) text += rare[pick(rare.size())];
        else if (form == 'h') text += hexes[pick(pick(2) ? 4 : hexes.size())];
        else if (form == 't') text += ":L1";
        else text += decimals[pick(pick(2) ? 4 : decimals.size())];
      }
      if (parens && pick(30) != 0) text += " )";
      text += pick(2) ? "\n" : " ";
    }
    text += ":L1\nEndA\n";
    const AsmResult quick = Assemble_SCA(text), plain = Assemble_SCA_Plain(text);
    quick_ok += quick.ok;
    if (quick.ok != plain.ok || quick.bytes != plain.bytes || quick.line != plain.line ||
        quick.error != plain.error) {
      ++differ;
      ADD_FAILURE() << "round " << round << ": " << quick.line << ": " << quick.error << " / " << plain.line
                    << ": " << plain.error << "\n" << text;
    }
  }
  EXPECT_GT(quick_ok, 200);
}

// A plain -0 is the real -0.0, as "-0.0" is: its float keeps the sign.
TEST(Assembler, MinusZeroKeepsItsSign) {
  for (const char* list : {"Dr4( -0 -0.0 0 )", "VertexList( 0 -0 -0.0 0 1 1 1 1 1 )"}) {
    const AsmResult r = Assemble_SCA("Set( RAW 1 )\nArea( R )\n" + std::string(list) + "\nEndA\n");
    ASSERT_TRUE(r.ok) << list << ": " << r.error;
    const size_t at = r.bytes.size() == 12 ? 0 : 8;
    EXPECT_EQ((std::vector<uint8_t>(r.bytes.begin() + at, r.bytes.begin() + at + 12)),
              (std::vector<uint8_t>{0, 0, 0, 0x80, 0, 0, 0, 0x80, 0, 0, 0, 0}))
        << list;
  }
}

TEST(Assembler, CompileErrorsNameTheLineAndLeaveNoScenery) {
  ZarcEnv env;
  env.dir().write_text("PLANE.SCA", "Set( RAW 1 )\nArea( R )\n\nJump( :gone )\nEndA\n");
  const RunResult r = env.Run({"/m", env.path("PLANE.SCA")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.has_line(optionA_builtin_str)) << r.console;
  EXPECT_TRUE(r.has_line("PLANE.SCA(4): Jump: label :gone is not defined")) << r.console;
  EXPECT_FALSE(HostFileExists(env.path("PLANE.BGL")));
}

}  // namespace
}  // namespace zarc::test
