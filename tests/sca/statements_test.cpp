// The statements of single records and the text forms they are made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "asm/BGLAsm.h"
#include "bgl/BGLStatement.h"
#include "bgl/BGLStr.h"
#include "sca/SourceText.h"

namespace zarc::test {
namespace {

// Pins the source text that single records turn into, and the bytes that text assembles to. The
// first tests pass hand-made records to the writers through the helpers of SourceText, which write
// to a temp file and read its lines back for comparison with literal text. The later ones turn to
// the way back: numbers are read with the assembler's own functions, and KnownBytes writes random
// records to a held file and assembles the text again. The number format set by Format and the
// nesting depth in Run() are shared state that the writers read, so a test sets them before it
// writes.
class Statements : public SourceText {};

// Digits come in pairs, as many as the value needs and not as many as the field could hold: 0x7C
// in two bytes stays 0x7C, while 0x338 becomes 0x0338 and 0x12345 becomes 0x012345. A negative
// value is first cut to the width of its field, so -4 gives 0xFFFC in two bytes and -2 gives 0xFE
// in one.
TEST_F(Statements, HexFieldsKeepTheirBitsInTheFieldsWidth) {
  struct Case {
    int64_t value;
    size_t bytes;
    bool is_signed;
    std::string text;
  };
  const Case cases[] = {
      {0x338, 2, false, "0x0338"}, {0x7C, 2, false, "0x7C"},      {0, 2, true, "0x00"},
      {-4, 2, true, "0xFFFC"},     {-1, 4, true, "0xFFFFFFFF"},    {-2, 1, true, "0xFE"},
      {0x8000, 2, false, "0x8000"}, {0x12345, 4, true, "0x012345"},
  };
  for (const Case& c : cases) EXPECT_EQ(SCA_Hex(c.value, c.bytes, c.is_signed), c.text) << c.value;
}

// Reals are formatted in integers where that gives the nearest text; the result is that of
// the program's real format for every width and number of decimals.
TEST_F(Statements, RealsAsTheProgramsFormatWritesThem) {
  // A xorshift generator with a fixed seed: the values are the same in each run, so a failure can
  // be repeated. The seed must not be 0, since shifts and xors of 0 stay 0.
  uint64_t state = 0x9E3779B97F4A7C15ull;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Picked for ties, signs and size: 0.125 lies exactly between two texts of two decimals and 2.5
  // between two of none, while 1.005 has no exact binary form. The huge ones go past what a 64-bit
  // integer can hold, and 199.9f brings its 32-bit error along into the double.
  std::vector<double> values = {0,      -0.0,     0.5,     -0.5,   1.005,  2.5,     -2.5,
                                0.125,  -0.125,   0.0049,  -0.0049, 1e14,  -1e15,   1e300,
                                199.9f, 200.9f,   0.1f,    -0.3f,  1.0 / 3, 65536.0 / 3};
  for (int i = 0; i < 20000; ++i) {
    const uint64_t r = next();
    // Four families of values: multiples of 1/1024 that passed through a float, numbers of four
    // decimals between -1 and 1, eighths, which are often exact ties, and doubles with random
    // mantissas.
    switch (i % 4) {
      case 0: values.push_back(double(float(int64_t(r % 2000001) - 1000000) / 1024.0f)); break;
      case 1: values.push_back(double(int64_t(r % 20001) - 10000) / 10000.0); break;
      case 2: values.push_back(double(int64_t(r % 200001) - 100000) / 8.0); break;
      default: {
        double d;
        // The mask keeps the sign and the 52 mantissa bits of r and clears the exponent, which is
        // then set to 1000 to 1059. With the bias of 1023 that means magnitudes from 2^-23 to just
        // under 2^37, so neither infinity nor NaN can come out.
        uint64_t bits = (r & 0x800FFFFFFFFFFFFFull) | (uint64_t(1000 + r % 60) << 52);
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
      }
    }
  }
  // The pairs include no width and no decimals at all, and {3, 9}, where the number is longer than
  // its width.
  for (auto [width, decimals] : {std::pair{8, 2}, {10, 4}, {0, 0}, {6, 1}, {12, 6}, {3, 9}}) {
    // SCA_Real takes its width and decimals from the shared format, RealStr gets them as
    // arguments; both must be given the same pair for the comparison to mean anything.
    Format(uint8_t(width), uint8_t(decimals));
    for (double v : values) ASSERT_EQ(SCA_Real(v), RealStr(v, width, decimals)) << v;
  }
}

TEST_F(Statements, BranchTargetsLabelsIndentAndVersions) {
  // The offset counts from the position of the record: 0x1000 + 12 gives the label of 0x100C. Zero
  // and negative offsets are written as the bare number in brackets instead and name no label.
  EXPECT_EQ(SCA_Label(0x1000, 12), ":L00100C");
  EXPECT_EQ(SCA_Label(0x1000, -24), ":[-24]");  // no blanks inside, as the assembler reads it
  EXPECT_EQ(SCA_Label(0x1000, 0), ":[0]");
  EXPECT_EQ(bgl_Label(0x12), ":L000012");
  EXPECT_EQ(bgl_Label(0xA3C), ":L000A3C");
  EXPECT_EQ(bgl_Label(0x123456), ":L123456");
  // Six blanks for each level, held at 255: depth 42 gives 252 blanks, and depth 50 would give 300
  // but stops at the limit.
  for (auto [depth, blanks] : {std::pair{0, 0}, {3, 18}, {42, 252}, {50, 255}}) {
    zarc::Run().nest_index = uint16_t(depth);
    EXPECT_EQ(SCA_Indent(), std::string(size_t(blanks), ' ')) << depth;
  }
  // The array index is the version code that is passed in. Codes 0, 6 and 7 share 0x800 with code
  // 9, which lies outside the array.
  const uint16_t fsvers[] = {0x800, 0x610, 0x50, 0x650, 0x700, 0x732, 0x800, 0x800};
  for (uint16_t v = 0; v < 8; ++v) EXPECT_EQ(SCA_FSVer(v), fsvers[v]) << v;
  EXPECT_EQ(SCA_FSVer(9), 0x800);
}

TEST_F(Statements, TextFromTheFileIsMadeSafe) {
  // A double quote would end the quoted text early, so it becomes an apostrophe; control bytes and
  // 0x7F become dots. The literal is split after \x01 because the C that follows is a hex digit
  // and would be read as part of the escape.
  EXPECT_EQ(SCA_Quoted("A\"B\x01" "C\x7F"), "A'B.C.");
  // In a comment a quote does no harm and stays, but a line break must go: the rest of the text
  // would otherwise start a line of its own and be read as a statement.
  EXPECT_EQ(SCA_Comment("x\ny\"z"), "x.y\"z");
  // NaN and infinity have no number the source could hold, so both are written as zero in the
  // usual width.
  EXPECT_EQ(SCA_Real(std::numeric_limits<double>::quiet_NaN()), "    0.00");
  EXPECT_EQ(SCA_Real(std::numeric_limits<double>::infinity()), "    0.00");
  EXPECT_EQ(SCA_Real(-1.5), "   -1.50");
}

TEST_F(Statements, SimpleStatementsFromTheirFields) {
  BGL_SETWRD setvar{0x26, 0x338, -1};
  // The variable is an offset and goes out in hex, the value assigned to it as a signed decimal.
  EXPECT_EQ(Statement(0x26, setvar), "SetVar( 0x0338 -1 )");
  BGL_MOVE_L2G l2g{0x4D, 0x280, -4};
  EXPECT_EQ(Statement(0x4D, l2g), "Var2Low64k( 0x0280 0xFFFC )");
  BGL_IFIN1 ifin{0x24, -10, 0x7C, 0, 1};
  // A backward branch keeps its relative form: -10 is written in brackets and not turned into the
  // label of 0x0FF6.
  EXPECT_EQ(Statement(0x24, ifin), "IfVarRange( :[-10] 0x7C 0 1 )");
  BGL_JUMP jump{0x0D, 12};
  EXPECT_EQ(Statement(0x0D, jump), "Jump( :L00100C )");
  BGL_CALL shadow{0x3F, 4};
  EXPECT_EQ(Statement(0x3F, shadow), "ShadowCall( :L001004  )");
  BGL_IFINBOXP box{0x73, 16, -1, 1, -2, 2, -3, 3};
  EXPECT_EQ(Statement(0x73, box), "Monitor3d( :L001010 -1 1 -2 2 -3 3  )");
  BGL_TEXTURE bitmap{0x18, 1, 2, 3, 4, {}};
  std::memcpy(bitmap.name.data(), "  AB C.BMP", 10);
  // Blanks that belong to the name keep it quoted, so that it reads back as the same bytes.
  EXPECT_EQ(Statement(0x18, bitmap), "Bitmap( \"  AB C.BMP\" 1 2 3 4 )");
  // All ten bytes are copied, the three zeros included, to wipe the rest of the longer name set
  // before. Without blanks in it the name is written without quotes.
  std::memcpy(bitmap.name.data(), "ABC.BMP\0\0\0", 10);
  EXPECT_EQ(Statement(0x18, bitmap), "Bitmap( ABC.BMP 1 2 3 4 )");
  // Colour bytes FF F0 80 40 on file: r, a, g, b.
  BGL_SCOLOR24 color{0x2D, int32_t(0x4080F0FF)};
  // The second byte on file, F0, is written first and in hex; the other three follow as the
  // decimals 255, 128 and 64.
  EXPECT_EQ(Statement(0x2D, color), "RGBSColor( F0 255 128 64 )");
  // The same record is passed with another opcode: the keyword follows the opcode argument, not
  // the opcode field in the record, which still says 0x2D.
  EXPECT_EQ(Statement(0x2E, color), "RGBLColor( F0 255 128 64 )");
  BGL_TEXTURE2 load{0x43, 60, 1, 2, 0, int32_t(0x4080F0FF), {}};
  std::memcpy(load.name.data(), "A\"B.BMP", 7);
  EXPECT_EQ(Statement(0x43, load), "LoadBitMap( 1 2 F0 255 128 64 \"A'B.BMP\" )");
  BGL_SCOLOR shaded{0x50, 0x1234};
  // One 16-bit field gives two arguments, low byte first: 0x1234 becomes 0x34 0x12.
  EXPECT_EQ(Statement(0x50, shaded), "ShadedColor( 0x34 0x12 )");
  BGL_SPRITE_VICALL sprite{0xA7, 8, {1, 2, 3}, {4, 5, 6}, 7, 8, 9};
  // The last two numbers of the first triple change places, 1 2 3 being written as 1 3 2, while
  // the second triple keeps the order of the record.
  EXPECT_EQ(Statement(0xA7, sprite), "RotateToAircraft( :L001008 1 3 2 4 5 6 7 8 9 )");
  BGL_BEGIN begin{0xBC, 0x800};
  // The version has four hex digits without the 0x prefix that other hex arguments carry.
  EXPECT_EQ(Statement(0xBC, begin), "BGLVersion( 0800 )");
  BGL_LIBRARY_CALL lib{0x63, 0, {0x11111111, 0x22, int32_t(0xAABBCCDD), 0}};
  // The four parts of the library id keep their full eight digits, leading zeros too, unlike the
  // variable offsets, which are shortened to pairs.
  EXPECT_EQ(Statement(0x63, lib), "CallLibObj( 0 0x11111111 0x00000022 0xAABBCCDD 0x00000000 )");
  BGL_SEPARATION_PLANE plane{0x25, 14, {0, 1, 0}, 32767};
  // The last field is a fraction in integer form: 32767 stands for 1.00.
  EXPECT_EQ(Statement(0x25, plane), "VectorJump( :L00100E m 0 1 0     1.00 )");
  BGL_VPOSITION refpoint{0x3A, 12, 5, 6, 0, -2};
  // The last field of the record, -2, is written as a hex word ahead of v1 and v2, which come
  // earlier in the record.
  EXPECT_EQ(Statement(0x3A, refpoint), "RefPoint( nsi :L00100C 0xFFFE v1= 5 v2= 6 )");
  BGL_SHADOW_VPOSITION shadow_pos{0x40, -4, 0, 0, 0, 0};
  // Here the negative offset is written as a 16-bit hex word and not in the bracket form that
  // branches use.
  EXPECT_EQ(Statement(0x40, shadow_pos), "ShadowPosInd( 0xFFFC )");
  BGL_OVERRIDE override_base{0x9F, -16};
  EXPECT_EQ(Statement(0x9F, override_base), "VarBaseOverride( 0xFFFFFFF0 )");
  OBSOLETE_0x81 smoothing{0x81, 1};
  EXPECT_EQ(Statement(0x81, smoothing), "Smoothing( 1 )");
  BGL_ADDCAT layer{0x74, 12, 52};
  EXPECT_EQ(Statement(0x74, layer), "LayerCall( :L00100C 52 )");
  BGL_JUMP32 jump32{0x88, -6};
  EXPECT_EQ(Statement(0x88, jump32), "Jump32( :[-6] )");
  BGL_SET_MATERIAL material{0xB8, 1, -1};
  EXPECT_EQ(Statement(0xB8, material), "SetMaterial( 1 -1 )");
  BGL_OPCODE_REC bare{0x7D};
  EXPECT_EQ(Statement(0x7D, bare), "POverride");
  // A record that consists of its opcode alone gives just the keyword, without brackets. The one
  // record serves for both opcodes, since the argument decides.
  EXPECT_EQ(Statement(0x38, bare), "ConcavePoly");
}

TEST_F(Statements, UnsignedOffsetsAreLabelsWheneverNotZero) {
  // The offset 0x8000 is unsigned here, so the target is 0x1000 + 0x8000 = 0x9000. Read as a
  // signed word it would be -32768 and come out in brackets.
  BGL_LANDING_LIGHTS_VICALL beam{0x4A, 0x8000, 0x3E, 1, 2, 3};
  EXPECT_EQ(Statement(0x4A, beam), "LightBeamCall( :L009000 0x3E 1 2 3 )");
  BGL_CRASH_START crash{0x96, 0, 7};
  EXPECT_EQ(Statement(0x96, crash), "CrashStart( :[0] 7 )");
}

TEST_F(Statements, VariableCallsAndAnglesInDegrees) {
  // Angles are 16-bit parts of a circle, 65536 to 360 degrees: 16384 is 90.00, and 49152 wraps to
  // -16384 and is written as -90.00. The variable beside each angle is in hex, so -2 shows as
  // 0xFFFE.
  BGL_POINT_VICALL vicall{0x46, 22, 1, 2, 3, 16384, 0, 0, -2, 49152, 0x7C};
  EXPECT_EQ(Statement(0x46, vicall),
            "TransformCall( :L001016 1 2 3    90.00 0x00     0.00 0xFFFE   -90.00 0x7C )");
  // Only variables above 0 get a remark.
  std::vector<std::string> remarks =
      Lines([&](TextFile& f) { Remark_SCA_POINT_VICALL(f, vicall); });
  // The record names three variables, 0, -2 and 0x7C; the first two are not above 0, which leaves
  // one remark.
  EXPECT_EQ(remarks, std::vector<std::string>{";uName: prop_pos  uOffset: 0x7C"});
  BGL_POINT_VICALL none{0x46, 22, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(Lines([&](TextFile& f) { Remark_SCA_POINT_VICALL(f, none); }).empty());
  // The documented rotated call: pitch, bank and heading in degrees.
  BGL_INSTANCE rotated{0x33, 10, {16384, 0, -16384}};
  EXPECT_EQ(Statement(0x33, rotated), "RotatedCall( :L00100A    90.00     0.00   -90.00 )");
  // The angles are the last triple and are turned into degrees, 8192 being an eighth of a circle
  // or 45.00; the two triples before them stay plain integers.
  BGL_IFIN_INSTANCED_BOX_PLANE a9{0xA9, 22, {1, 2, 3}, {4, 5, 6}, {-16384, 0, 8192}};
  EXPECT_EQ(Statement(0xA9, a9),
            "I_A9( :L001016 1 2 3 4 5 6   -90.00     0.00    45.00  )");
  BGL_IFIN3 range3{0x21, 22, 0x7C, 0, 1, 0x7E, 2, 3, 0x80, -1, 5};
  EXPECT_EQ(Statement(0x21, range3), "IfVarRange3( :L001016 0x7C 0 1 0x7E 2 3 0x80 -1 5 )");
}

TEST_F(Statements, Fs2000RecordsWithRealsAndHexValues) {
  BGL_ANIMATE animate{0xAD, 30, 0x7BC, -1, 12, 1.5f, 0, -1};
  // The second variable field is 32 bits wide, so its -1 fills eight digits; the target is 0x1000
  // + 30 = 0x101E.
  EXPECT_EQ(Statement(0xAD, animate),
            "Animate( :L00101E 0x07BC 0xFFFFFFFF 0x0C     1.50     0.00    -1.00 )");
  BGL_INTERPOLATE interp{0x9E, 20, 0x7C, 0, 0x100, 24, 0};
  EXPECT_EQ(Statement(0x9E, interp), "Interpolate( :L001014 0x7C 0 0x0100 24 0x00 )");
  BGL_IFINF1 inf{0xB3, 16, 0x338, -0.5f, std::numeric_limits<float>::infinity()};
  // The infinite upper limit is written as 0.00, so the text of such a record does not assemble
  // back to the same bytes.
  EXPECT_EQ(Statement(0xB3, inf), "IfInF( :L001010 0x0338    -0.50     0.00 )");
  BGL_LIGHT light{0xB2, 1, 1, 2, 3, -7, 0, 0, int32_t(0x4080F0FF), 0, 0, 1};
  EXPECT_EQ(Statement(0xB2, light),
            "Light( m 1     1.00     2.00     3.00 -7     0.00     0.00 F0 255 128 64     0.00"
            "     0.00     1.00 )");
  BGL_CRASH_BOX crash{0x98, 22, {1, 2, 3}, {4, 5, 6}, {-7, 8, 9}};
  EXPECT_EQ(Statement(0x98, crash), "CrashBox( :L001016 1 2 3 4 5 6 -7 8 9 )");
  BGL_TEXTURE_SIZE size{0xB4, -1};
  EXPECT_EQ(Statement(0xB4, size), "TextureSize( -1 )");
}

TEST_F(Statements, StatementsWithLinesOfTheirOwn) {
  BGL_RETURN ret{0x22};
  // Return is followed by an empty line, which sets the next part of the source apart.
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_Record(f, 0x22, ret); }),
            (std::vector<std::string>{"Return", ""}));
  // Depth 3 means 18 blanks in front of TransformEnd. The comment lines checked below are written
  // at the same depth but still begin in the first column.
  zarc::Run().nest_index = 3;
  BGL_TRANSFORM_END end{0xAE};
  EXPECT_EQ(Statement(0xAE, end), std::string(18, ' ') + "TransformEnd");
  // The FS2004 records are comment lines; texts from the file are made safe.
  BGL_0xB1 b1{0xB1, {}};
  std::memcpy(b1.partname.data(), "a\"b\x01", 4);
  EXPECT_EQ(Statement(0xB1, b1), ";Scasm_0xB1( \"a'b.\" )");
  EXPECT_EQ(Statement(0xBF, BGL_0xBF{0xBF}), ";Scasm_0xBF(  )");
  BGL_0xC0 c0{0xC0, -3};
  EXPECT_EQ(Statement(0xC0, c0), ";Scasm_0xC0( -3 )");
}

TEST_F(Statements, RecordsWithoutAStatementOrOfAnotherTypeWriteNothing) {
  BGL_OPCODE_REC rec{0x05};
  for (uint16_t op : {0x00, 0x05, 0x09, 0x14, 0x2F, 0x31, 0x3C, 0x56, 0x57, 0x68, 0xBB, 0x1A}) {
    // Two things are held here for each opcode: its kind is not a statement of plain fields, and
    // the general writer leaves no line for it.
    EXPECT_NE(SCA_Statement_Kind(op), sca_statement::fields) << op;
    EXPECT_TRUE(Lines([&](TextFile& f) { Put_SCA_Record(f, op, rec); }).empty()) << op;
  }
  // A record of another size than the opcode's layout.
  EXPECT_TRUE(Lines([&](TextFile& f) { Put_SCA_Record(f, 0x24, rec); }).empty());
  EXPECT_EQ(SCA_Statement_Kind(0x300), sca_statement::none);
  // A runway record of another length than the Runway( ) statement gives writes nothing (the
  // walk keeps it as data).
  const std::vector<uint8_t> short_runway = {0xAA, 0, 4, 0};
  // Starts as true so that the false expected below can come from nowhere but the writer's return
  // value.
  bool written = true;
  EXPECT_TRUE(Lines([&](TextFile& f) { written = Put_SCA_NEW_RUNWAY(f, short_runway); }).empty());
  EXPECT_FALSE(written);
}

// Every opcode with a keyword in the name table has a statement of some kind, and every
// statement of fields uses the keyword of its row unless the row has none or another.
TEST_F(Statements, EveryOpcodeOfTheListHasItsStatement) {
  // Rows without an opcode, with one above 0xFF or with an empty keyword are passed over. For the
  // rest a kind must exist, and where the kind is fields the keyword must match the table; 0x7D is
  // exempt because it is written with a keyword of its own.
  for (const bgl_str_row& row : bgl_str_table) {
    if (!row.opcode || *row.opcode > 0xFF || row.str->keyword.empty()) continue;
    const uint16_t op = *row.opcode;
    SCOPED_TRACE(row.str->name);
    // EndA closes the block, the record itself writes nothing; a point list writes only the
    // part remark.
    if (op == 0x00 || op == 0xBB) continue;
    EXPECT_NE(SCA_Statement_Kind(op), sca_statement::none) << op;
    if (SCA_Statement_Kind(op) == sca_statement::fields && op != 0x7D) {
      EXPECT_EQ(SCA_Keyword(op), row.str->keyword);
    }
  }
  EXPECT_EQ(SCA_Keyword(0x7D), "POverride");
  EXPECT_EQ(SCA_Keyword(0x26), "SetVar");
  EXPECT_EQ(SCA_Keyword(0x7E), "SetVar7E");
  EXPECT_EQ(SCA_Keyword(0x99), "SetCrashCode");
}

TEST_F(Statements, PointListsRightAlignTheirCoordinates) {
  // The width of 6 applies to the integer coordinates too: each is right-aligned in six columns
  // behind a blank, so 300 takes up seven characters.
  Format(6, 2);
  BGL_RESLIST points;
  points.opcode = 0x1A;
  points.count = 3;
  points.vertex = {{1, -2, 300}, {-40, 5, 6}, {0, 0, 0}};
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_RESLIST(f, points); }),
            (std::vector<std::string>{"Points( 0", "           1     -2    300  ;0",
                                      "         -40      5      6  ;1",
                                      "           0      0      0  ;2", " )"}));
  BGL_GRESLIST vectors;
  vectors.opcode = 0x29;
  // The starting index goes into the opening line only; the remarks behind the rows count from 0
  // all the same, so this single row is ;0 and not ;4.
  vectors.starting_index = 4;
  vectors.count = 1;
  vectors.vertex = {{1, 2, 3, -4, 5, 6}};
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_GRESLIST(f, vectors); }),
            (std::vector<std::string>{"VecPoints( m 4",
                                      "           1      2      3      -4      5      6  ;0",
                                      " )"}));
}

TEST_F(Statements, PolygonsOnOneLine) {
  BGL_GFACET poly;
  poly.count = 3;
  poly.nx = 0;
  poly.ny = 1;
  poly.nz = 0;
  // The reference value uses the same scale as that of VectorJump, so -32767 is written as -1.00.
  poly.dot_ref = -32767;
  poly.vertices = {0, 1, 2};
  EXPECT_EQ(Line([&](TextFile& f) { Put_SCA_FACET(f, poly); }),
            "Poly( m 0 1 0    -1.00 0 1 2 )");
  EXPECT_EQ(Line([&](TextFile& f) { Put_SCA_GFACET(f, poly); }),
            "ShadedPoly( m 0 1 0    -1.00  0 1 2 )");
  BGL_GFACET empty = poly;
  // The count and the list are emptied together, as the two have to agree. A polygon without
  // vertices still gets its brackets and its head.
  empty.count = 0;
  empty.vertices.clear();
  EXPECT_EQ(Line([&](TextFile& f) { Put_SCA_FACET(f, empty); }), "Poly( m 0 1 0    -1.00  )");
  BGL_GFACET_TMAP tex;
  tex.count = 2;
  tex.vertices = {{0, 1, 2}, {3, -4, 5}};
  EXPECT_EQ(Line([&](TextFile& f) { Put_SCA_FACET_TMAP(f, tex); }),
            "TexPoly( m 0 0 0     0.00  0 1 2  3 -4 5 )");
  // The same record as above, but this keyword takes no m in front of the normal, whereas the
  // three other polygon statements do.
  EXPECT_EQ(Line([&](TextFile& f) { Put_SCA_GFACET_TMAP(f, tex); }),
            "ShadedTexPoly( 0 0 0     0.00  0 1 2  3 -4 5 )");
}

TEST_F(Statements, ScaledReferencePointWithSignedPositions) {
  BGL_SCALE_AGL rec{};
  rec.opcode = 0x77;
  rec.fail = 32;
  rec.range = 5;
  rec.size = 6;
  // The scale is a divisor, so 0 needs a case of its own and is written as 0.00. Below, 32768
  // gives 65536 / 32768 = 2.00.
  rec.scale = 0;  // no division by a zero scale
  // -45 degrees of latitude, -90 of longitude: 2^48 units for a full circle.
  const int64_t lat = -(int64_t(1) << 45), lon = -(int64_t(1) << 46);
  // Spreads each position over six bytes, lowest first. The cast to unsigned keeps the two's
  // complement bits: -2^45 ends in the byte 0xE0, and the writer has to take the sign from the top
  // bit of that sixth byte to arrive at S and W.
  for (int i = 0; i < 6; ++i) {
    rec.lla.lat[size_t(i)] = uint8_t(uint64_t(lat) >> (8 * i));
    rec.lla.lon[size_t(i)] = uint8_t(uint64_t(lon) >> (8 * i));
  }
  EXPECT_EQ(Line([&](TextFile& f) { Put_SCA_SCALE_AGL(f, rec, 0x1000); }),
            "RefPoint( rel :L001020     0.00 S45:00:00 W90:00:00 v1= 5 v2= 6 )");
  rec.scale = 32768;
  for (int i = 0; i < 6; ++i) {
    rec.lla.lat[size_t(i)] = uint8_t(uint64_t(-lat) >> (8 * i));
    rec.lla.lon[size_t(i)] = uint8_t(uint64_t(-lon) >> (8 * i));
  }
  EXPECT_EQ(Line([&](TextFile& f) { Put_SCA_SCALE_AGL(f, rec, 0x1000); }),
            "RefPoint( rel :L001020     2.00 N45:00:00 E90:00:00 v1= 5 v2= 6 )");
}

TEST_F(Statements, TransformMatrixAtItsDepth) {
  // At depth 1 the keyword stands six blanks in and the rows twelve. The closing bracket lines up
  // with the rows, not with the keyword.
  zarc::Run().nest_index = 1;
  BGL_TRANSFORM_MATRIX m{0xAF, 1, 2, 3, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}};
  const std::string in(6, ' ');
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_TRANSFORM_MATRIX(f, m); }),
            (std::vector<std::string>{
                in + "Transform_Mat( ", in + in + "    1.00     2.00     3.00",
                in + in + "    1.00     0.00     0.00", in + in + "    0.00     1.00     0.00",
                in + in + "    0.00     0.00     1.00", in + in + " )"}));
}

TEST_F(Statements, InterpolationTablesAsDataWords) {
  struct Case {
    std::vector<int16_t> words;
    std::vector<std::string> lines;
  };
  // With at least seven words, the first six share a line, the seventh stands alone in hex and the
  // rest follow in pairs: eleven words give 6, 1, 2 and 2. With fewer than seven there is no such
  // head and the words go in pairs from the start.
  const Case cases[] = {
      {{1, -2, 3, 4}, {"Dwd( 1 -2 )", "Dwd( 3 4 )"}},
      {{1, 2, 3, 4, 5, 6, -4}, {"Dwd( 1 2 3 4 5 6 )", "Dwx( 0xFFFC )"}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
       {"Dwd( 1 2 3 4 5 6 )", "Dwx( 0x07 )", "Dwd( 8 9 )", "Dwd( 10 11 )"}},
      // Odd counts below 7 end with their last word alone.
      {{5}, {"Dwd( 5 )"}},
      {{1, 2, -3}, {"Dwd( 1 2 )", "Dwd( -3 )"}},
  };
  for (const Case& c : cases) {
    Interpolation_Table t;
    // The count field has to match the number of words held, since a table carries both.
    t.rows = uint16_t(c.words.size());
    t.entry = c.words;
    std::vector<std::string> expected{";Interpolation Table"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_Interpolation_Table(f, t); }), expected)
        << c.words.size();
  }
}

TEST_F(Statements, AnimationTablesWithOrWithoutTheirOwnLabel) {
  Translation_Table t;
  t.ANIM_TRANS = 1;
  t.frame_previous = -1;
  t.rows = 1;
  t.entry = {{200, 1, 2, 3}};
  // Ten lines for one row: the label of position 0x40, the remark, the head of the table, the row
  // count at index 8 and the row at index 9.
  std::vector<std::string> lines = Lines([&](TextFile& f) { Put_SCA_Translation_Table(f, t, 0x40); });
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], ":L000040");
  EXPECT_EQ(lines[1], ";Translation Table");
  EXPECT_EQ(lines[2], "Dwx( 0x01 )");
  EXPECT_EQ(lines[3], "Dr4(    -1.00 )");
  EXPECT_EQ(lines[8], "Dwd( 1 )");
  EXPECT_EQ(lines[9], "Dr4(   200.00     1.00     2.00     3.00 )");
  Rotation_Table r;
  r.ANIM_QUAT = 3;
  r.rows = 2;
  r.entry = {{0, 0, 0, 0, 1}};  // the second row was not held: zeros keep the length
  // The last argument leaves out the label line, for a table whose label is already written; a
  // second line would define it twice. That makes room for two rows in ten lines: the one held and
  // one of zeros, so the table still has the length its count of 2 promises.
  lines = Lines([&](TextFile& f) { Put_SCA_Rotation_Table(f, r, 0x40, false); });
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], ";Rotation Table");
  EXPECT_EQ(lines[1], "Dwx( 0x03 )");
  EXPECT_EQ(lines[9], "Dr4(     0.00     0.00     0.00     0.00     0.00 )");
}

TEST_F(Statements, Fs2002ListsWithIndicesAndOctants) {
  BGL_VERTEX_LIST v;
  v.count = 2;
  // The remark behind a vertex gives its number and an octant taken from the signs of its
  // position: (1, -1, -1) is PH8 and (-1, 1, 1) is PH2.
  v.vertex_list = {{1, -1, -1, 0, 0, 1, 0.5f, 0.25f}, {-1, 1, 1, 0, 0, 0, 0, 0}};
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_VERTEX_LIST(f, v); }),
            (std::vector<std::string>{
                "VertexList( 0",
                "          1.00    -1.00    -1.00      0.00     0.00     1.00      0.50     0.25"
                "    ;0  PH8",
                "         -1.00     1.00     1.00      0.00     0.00     0.00      0.00     0.00"
                "    ;1  PH2",
                "       )"}));
  BGL_DRAW_TRIANGLE_LIST t;
  t.vertex_start = 0;
  t.vertex_count = 3;
  t.index_count = 3;
  t.indexes = {{0, 1, 2}};
  // The third index names vertex 2, but the list holds just 0 and 1. Such a vertex gets PH0 in the
  // remark and is not looked up.
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_DRAW_TRIANGLE_LIST(f, t, v); }),
            (std::vector<std::string>{"DrawTriList( 0", "      0 1 2    ;    PH8 PH2 PH0",
                                      "       )"}));
  // With a first vertex other than 0 the remark adds the absolute numbers: the indices 0 1 0 from
  // vertex 1 on are 1 2 1, so the octants are those of vertex 1, of the absent vertex 2 and of
  // vertex 1 again. The fourth index makes no whole triangle and is not written.
  t.vertex_start = 1;
  t.vertex_count = 2;
  t.index_count = 4;  // one triangle and an index left over
  t.indexes = {{0, 1, 0}};
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_DRAW_TRIANGLE_LIST(f, t, v); }),
            (std::vector<std::string>{"DrawTriList( 1", "      0 1 0    ;1 2 1    PH2 PH0 PH2",
                                      "       )"}));
  BGL_DRAW_LINE_LIST l;
  l.vertex_start = 2;
  // The highest index is 4, so five vertices are what the indices imply and the count is left out
  // of the opening line.
  l.vertex_count = 5;
  l.index_count = 2;
  l.lindexes = {{3, 4}};
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_DRAW_LINE_LIST(f, l); }),
            (std::vector<std::string>{"DrawLineList( 2", "      3 4", "       )"}));
  // A vertex count other than the one the indices give follows the first vertex.
  l.vertex_count = 9;
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_DRAW_LINE_LIST(f, l); }),
            (std::vector<std::string>{"DrawLineList( 2 9", "      3 4", "       )"}));
  BGL_TEXTURE_LIST tl;
  tl.count = 1;
  tl.texture_list.resize(1);
  tl.texture_list[0].cat = -1;
  tl.texture_list[0].color = int32_t(0x4080F0FF);
  tl.texture_list[0].texture_size = 1;
  std::memcpy(tl.texture_list[0].tname.data(), "SKIN\".BMP", 9);
  EXPECT_EQ(Lines([&](TextFile& f) { Put_SCA_TEXTURE_LIST(f, tl); }),
            (std::vector<std::string>{"TextureList( 0",
                                      "      -1 F0 255 128 64 0     1.00 \"SKIN'.BMP\"",
                                      "       )"}));
}

}  // namespace
}  // namespace zarc::test

namespace zarc::test {
namespace {

// The numbers of a statement line, after its keyword.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string inside = line.substr(line.find('(') + 1);
  // Cuts at the last closing bracket. The label of a branch counts as the first word, so the
  // fields of the record begin at index 1.
  inside = inside.substr(0, inside.rfind(')'));
  std::istringstream in(inside);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A real that would not read back as its value gets the decimals it needs; one exact at the
// default decimals keeps its text; a negative zero keeps its sign.
TEST_F(Statements, RealsGetTheDecimalsTheyNeedToReadBack) {
  // Three cases side by side: 0.5 is exact at the two default decimals, 0.123457f needs six, and
  // the negative zero must not lose its sign.
  BGL_ANIMATE animate{0xAD, 0, 0x7BC, 0, 0, 0.5f, 0.123457f, -0.0f};
  const std::vector<std::string> w = Words(Statement(0xAD, animate));
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[4], "0.50");
  EXPECT_EQ(w[6], "-0.00");
  double x = 0;
  ASSERT_TRUE(Asm_Number(w[5], x)) << w[5];
  EXPECT_EQ(Asm_Float(x), 0.123457f) << w[5];
  EXPECT_EQ(w[5].size(), std::string("0.123457").size()) << "no more decimals than needed";
  // Angles and dot references read back through the assembler's own conversions.
  BGL_INSTANCE rotated{0x33, 10, {1, int16_t(0x8001), -1}};
  const std::vector<std::string> r = Words(Statement(0x33, rotated));
  ASSERT_EQ(r.size(), 4u);
  const uint16_t want[3] = {1, 0x8001, 0xFFFF};
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(Asm_Number(r[i + 1], x)) << r[i + 1];
    EXPECT_EQ(Asm_Angle16(x), want[i]) << r[i + 1];
  }
  // 12345 / 32767 is about 0.3768; rounded to 0.38 it would come back as roughly 12451.
  BGL_SEPARATION_PLANE plane{0x25, 4, {0, 1, 0}, 12345};
  const std::vector<std::string> p = Words(Statement(0x25, plane));
  ASSERT_EQ(p.size(), 6u);
  ASSERT_TRUE(Asm_Number(p[5], x)) << p[5];
  EXPECT_EQ(Asm_Dot(x), 12345) << p[5];
}

}  // namespace
}  // namespace zarc::test

namespace zarc::test {
namespace {

// The list statements that know the bytes they assemble to, written to a held file from
// records of random values: the bytes they leave are those the assembler makes of their text,
// and a value whose text cannot read back leaves none.
class KnownBytes : public SourceText {
 protected:
  // A fixed seed, and a new fixture object for each test: a test draws the same values whether it
  // runs alone or after others. The state must not become 0, or Next would return 0 from then on.
  uint64_t state_ = 0x2545F4914F6CDD1Dull;
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  s16 Short() { return s16(uint16_t(Next())); }
  float Real() {
    switch (Next() % 5) {
      case 0: return float(int64_t(Next() % 2000001) - 1000000) / 1024.0f;
      case 1: return Next() % 2 ? -0.0f : 0.0f;
      // Clearing bit 30 removes the top bit of the exponent, which keeps the exponent from being
      // all ones. What is left is finite and smaller than 2 in magnitude.
      case 2: return std::bit_cast<float>(uint32_t(Next()) & 0xBFFFFFFFu);  // finite
      case 3: return float(double(int64_t(Next() % 200001) - 100000) / 7.0);
      // Below 0x00800000 the exponent bits are all 0, so the value is zero or a positive
      // subnormal. These need the longest texts.
      default: return std::bit_cast<float>(uint32_t(Next() % 0x00800000u));  // subnormal
    }
  }
  // Writes the statement to a held file and checks what it leaves; true when bytes are known.
  bool Check(const std::function<void(TextFile&)>& write, const std::string& what) {
    TextFile f;
    f.Create(dir_.file("KNOWN.SCA"));
    // The writers note their bytes for a held file, whose text can still be asked for with Since.
    // The mark is where the statement will begin.
    const size_t mark = f.Hold();
    // Drops the note of an earlier statement, which would otherwise pass for one made by this
    // write.
    Clear_SCA_Known();
    write(f);
    const SCA_Known_Bytes& known = SCA_Known();
    // No file in the note means the writer claims no bytes, so there is nothing to compare. The
    // caller decides whether that was allowed.
    if (known.file == nullptr) return false;
    EXPECT_EQ(known.file, &f) << what;
    EXPECT_EQ(known.from, mark) << what;
    // The note must span the whole text of the statement, from the mark to its end, so that the
    // bytes can stand for it without a piece left over.
    EXPECT_EQ(known.to, mark + f.Since(mark).size()) << what;
    std::vector<uint8_t> again;
    // Assembles at position 0, the same position the callers give to Put_SCA_Record, so a label in
    // the text leads back to the offset it was made from.
    EXPECT_TRUE(Assemble_SCA_Record(f.Since(mark), 0, again)) << what;
    EXPECT_EQ(again, known.bytes) << what << "\n" << f.Since(mark);
    f.Release();
    Clear_SCA_Known();
    return true;
  }
};

TEST_F(KnownBytes, ListStatementsKnowWhatTheyAssembleTo) {
  // 140 is the least common multiple of 4, 5 and 7, so the choices made below by round % 4, % 5
  // and % 7 meet in all their combinations.
  for (int round = 0; round < 140; ++round) {
    Format(round % 3 == 0 ? 8 : 0, int(round % 7));
    const std::string what = "round " + std::to_string(round);
    BGL_VERTEX_LIST vl;
    vl.count = uint16_t(Next() % 6);
    // In every fourth round the list holds one vertex more than its count says. Counts of 0 occur
    // as well.
    for (size_t i = 0; i < vl.count + (round % 4 == 0 ? 1u : 0u); ++i)
      vl.vertex_list.push_back({Real(), Real(), Real(), Real(), Real(), Real(), Real(), Real()});
    // Without decimals a negative zero is "-0", an integer to the assembler: no bytes known.
    const bool known = Check([&](TextFile& f) { Put_SCA_VERTEX_LIST(f, vl); }, what + " vertices");
    EXPECT_TRUE(known || round % 7 == 0) << what;

    BGL_DRAW_TRIANGLE_LIST tl;
    tl.vertex_start = uint16_t(Next());
    const size_t n = Next() % 5;
    // The highest index plus one, which is the vertex count the statement may leave out.
    uint16_t top = 0;
    for (size_t i = 0; i < n; ++i) {
      index t{uint16_t(Next() % 40), uint16_t(Next() % 40), uint16_t(Next() % 40)};
      top = std::max({top, uint16_t(t.p1 + 1), uint16_t(t.p2 + 1), uint16_t(t.p3 + 1)});
      tl.indexes.push_back(t);
    }
    // In every fifth round two indices are left over that make no whole triangle.
    tl.index_count = uint16_t(3 * n + (round % 5 == 0 ? 2 : 0));
    // Odd rounds use the count that follows from the indices, even rounds a free one, so that both
    // forms of the opening line are assembled.
    tl.vertex_count = round % 2 ? top : uint16_t(Next() % 50);
    EXPECT_TRUE(Check([&](TextFile& f) { Put_SCA_DRAW_TRIANGLE_LIST(f, tl, vl); },
                      what + " triangles"));

    BGL_RESLIST pts;
    BGL_GRESLIST vpts;
    pts.starting_index = vpts.starting_index = uint16_t(Next());
    pts.count = vpts.count = uint16_t(Next() % 4);
    for (size_t i = 0; i < pts.count; ++i) {
      pts.vertex.push_back({Short(), Short(), Short()});
      vpts.vertex.push_back({Short(), Short(), Short(), Short(), Short(), Short()});
    }
    EXPECT_TRUE(Check([&](TextFile& f) { Put_SCA_RESLIST(f, pts); }, what + " points"));
    EXPECT_TRUE(Check([&](TextFile& f) { Put_SCA_GRESLIST(f, vpts); }, what + " vecpoints"));

    BGL_GFACET g;
    BGL_GFACET_TMAP t;
    // Both records begin with the same head, so one loop fills the two through their base type.
    for (BGL_FACET_HEAD* h : {static_cast<BGL_FACET_HEAD*>(&g), static_cast<BGL_FACET_HEAD*>(&t)}) {
      h->nx = Short();
      h->ny = Short();
      h->nz = Short();
      // Every third round stays within -32767 to 32767, a fraction from -1 to 1; the others take
      // any 32-bit value, which may not survive the way through the text.
      h->dot_ref = round % 3 ? int32_t(Next()) : int32_t(Next() % 65535) - 32767;
      h->count = uint16_t(Next() % 5);
    }
    for (size_t i = 0; i < g.count; ++i) g.vertices.push_back(Short());
    for (size_t i = 0; i < t.count; ++i) t.vertices.push_back({Short(), Short(), Short()});
    // The results of the four polygon calls are not tested, because a random reference value may
    // rightly leave no bytes. Where bytes are claimed, Check still compares them.
    Check([&](TextFile& f) { Put_SCA_FACET(f, g); }, what + " poly");
    Check([&](TextFile& f) { Put_SCA_GFACET(f, g); }, what + " shaded poly");
    Check([&](TextFile& f) { Put_SCA_FACET_TMAP(f, t); }, what + " texpoly");
    Check([&](TextFile& f) { Put_SCA_GFACET_TMAP(f, t); }, what + " shaded texpoly");
  }
}

// A statement of the record's own fields knows its bytes when each field reads back: those
// are the bytes the assembler makes of its text, for every such statement of the opcode list
// and records of random bytes.
TEST_F(KnownBytes, FieldStatementsKnowWhatTheyAssembleTo) {
  size_t claimed = 0, statements = 0;
  for (int round = 0; round < 24; ++round) {
    Format(round % 3 == 0 ? 8 : 0, round % 5);
    for (uint16_t op = 0; op < 256; ++op) {
      const statement::Statement& s = BGL_Statement(op);
      if (s.kind != sca_statement::fields) continue;
      ++statements;
      std::vector<uint8_t> rec(s.record_size);
      // Fills the record without regard to its fields, so integers, offsets and angles take on any
      // value their width allows.
      for (uint8_t& b : rec) b = uint8_t(Next());
      // Reals of a few sizes, some of them small whole numbers.
      for (size_t i = 0; i < s.count; ++i) {
        const statement::Arg& a = s.args[i];
        // Random bits would often make reals that are huge, tiny or not numbers. Four-byte reals
        // are therefore replaced, in odd rounds by the mixed values of Real and in even ones by
        // whole numbers from -100 to 99.
        if (a.form == statement::Form::real && a.is_float && a.size == 4) {
          const float f = round % 2 ? Real() : float(int(Next() % 200) - 100);
          std::memcpy(rec.data() + a.offset, &f, 4);
        }
      }
      const std::string what = "opcode " + std::to_string(op) + " round " + std::to_string(round);
      if (Check([&](TextFile& f) { Put_SCA_Record(f, op, rec.data(), rec.size(), 0); }, what))
        ++claimed;
    }
  }
  // A writer that never claims bytes would pass each comparison above. At least a quarter of the
  // statements must claim them for the test to count.
  EXPECT_GT(claimed, statements / 4) << "of " << statements;
}

TEST_F(KnownBytes, NoneWhereAValueDoesNotReadBackOrTheFileIsNotHeld) {
  BGL_VERTEX_LIST vl;
  vl.count = 1;
  // NaN is written as zero, so the text reads back as another value; one such field is enough to
  // leave the whole statement without known bytes.
  vl.vertex_list.push_back({1, 2, std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0});
  EXPECT_FALSE(Check([&](TextFile& f) { Put_SCA_VERTEX_LIST(f, vl); }, "NaN"));
  vl.vertex_list[0].z = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(Check([&](TextFile& f) { Put_SCA_VERTEX_LIST(f, vl); }, "infinity"));
  // Not held: the text goes out as it is written.
  TextFile f;
  f.Create(dir_.file("FREE.SCA"));
  Clear_SCA_Known();
  BGL_RESLIST pts;
  // Even an empty list, which has no value that could fail, leaves no note when the file is not
  // held.
  Put_SCA_RESLIST(f, pts);
  EXPECT_EQ(SCA_Known().file, nullptr);
}

}  // namespace
}  // namespace zarc::test

namespace zarc::test {
namespace {

// Every real of a vertex list has the fewest decimals, from the default on, whose text reads
// back as the same 32-bit real: one decimal less (the nearest text of it) reads back as
// another.
TEST_F(KnownBytes, RealsOfAListHaveTheFewestDecimalsThatReadBack) {
  for (int decimals : {0, 2, 4}) {
    Format(10, decimals);
    BGL_VERTEX_LIST vl;
    vl.count = 400;
    for (size_t i = 0; i < vl.count; ++i)
      vl.vertex_list.push_back({Real(), Real(), Real(), Real(), Real(), Real(), Real(), Real()});
    const std::vector<std::string> lines = Lines([&](TextFile& f) { Put_SCA_VERTEX_LIST(f, vl); });
    // One line for each vertex between the opening line and the closing bracket, hence the row of
    // vertex i is lines[i + 1].
    ASSERT_EQ(lines.size(), vl.count + 2);
    for (size_t i = 0; i < vl.count; ++i) {
      std::istringstream row(lines[i + 1]);
      const vertex_rec& v = vl.vertex_list[i];
      for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv}) {
        std::string w;
        row >> w;
        double x = 0;
        ASSERT_TRUE(Asm_Number(w, x)) << w;
        // Compares bits and not values, since -0.0 == 0.0 would hide a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(float(x)), std::bit_cast<uint32_t>(f)) << w;
        const size_t dot = w.find('.');
        const int d = dot == std::string::npos ? 0 : int(w.size() - dot - 1);
        // A text at the default number of decimals may not be made shorter, so there is nothing
        // more to check.
        if (d <= decimals) continue;
        // Large enough for any 32-bit real in fixed form: at most 39 digits before the point and
        // 149 decimals.
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, double(f), std::chars_format::fixed,
                                     d - 1);
        double y = 0;
        ASSERT_TRUE(Asm_Number(std::string_view(buf, size_t(r.ptr - buf)), y));
        // The nearest text with one decimal less is the best candidate of that length, and it must
        // miss the value.
        EXPECT_NE(std::bit_cast<uint32_t>(float(y)), std::bit_cast<uint32_t>(f)) << w;
      }
    }
  }
}


// Reals at the edges of their steps: powers of two (whose step below is half the one above),
// their neighbours, values a hair from a decimal of the default, and halves. Each is written
// with the nearest text of the fewest decimals, from the default on, that reads back.
TEST_F(KnownBytes, RealsAtTheEdgesOfTheirStepsTakeTheFewestDecimals) {
  std::vector<float> values;
  // From 2^-12 to 2^34. At the upper end neighbouring floats lie 2048 apart above the power and
  // 1024 below it, so the text must also be right where the step is far larger than 1.
  for (int e = -12; e <= 34; ++e) {
    const float p = std::ldexp(1.0f, e);
    for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, 2 * p), 1.5f * p})
      values.insert(values.end(), {v, -v});
  }
  for (double t : {0.1, 0.25, 0.3, 0.5, 0.7, 1.0001, 2.00005, 123.45675, 8388607.5, 0.0125}) {
    const float f = float(t);
    values.insert(values.end(), {f, std::nextafter(f, 0.0f), std::nextafter(f, 10.0f)});
  }
  const auto nearest = [](float f, int d) {
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, double(f), std::chars_format::fixed, d);
    return std::string(buf, r.ptr);
  };
  const auto reads_back = [](const std::string& w, float f) {
    double x = 0;
    return Asm_Number(w, x) && std::bit_cast<uint32_t>(float(x)) == std::bit_cast<uint32_t>(f);
  };
  for (int decimals : {0, 4, 9}) {
    Format(0, decimals);
    BGL_VERTEX_LIST vl;
    // Packs eight values into each vertex and fills the last one up with zeros. The slots follow
    // the order in which the values are read back below.
    for (size_t i = 0; i < values.size(); i += 8) {
      vertex_rec v{};
      float* slot[8] = {&v.x, &v.y, &v.z, &v.nx, &v.ny, &v.nz, &v.tu, &v.tv};
      for (size_t k = 0; k < 8; ++k) *slot[k] = i + k < values.size() ? values[i + k] : 0.0f;
      vl.vertex_list.push_back(v);
    }
    vl.count = uint16_t(vl.vertex_list.size());
    const std::vector<std::string> lines = Lines([&](TextFile& f) { Put_SCA_VERTEX_LIST(f, vl); });
    ASSERT_EQ(lines.size(), vl.count + 2u);
    for (size_t i = 0; i < vl.count; ++i) {
      std::istringstream row(lines[i + 1]);
      const vertex_rec& v = vl.vertex_list[i];
      for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv}) {
        std::string w;
        row >> w;
        EXPECT_TRUE(reads_back(w, f)) << w;
        const size_t dot = w.find('.');
        const int d = dot == std::string::npos ? 0 : int(w.size() - dot - 1);
        EXPECT_GE(d, decimals) << w;
        // Halves round away from zero, which the nearest text of the library does not.
        const double scaled = std::fabs(double(f)) * std::pow(10.0, d);
        // Leaves exact ties out. For example 2^-12 = 0.000244140625 needs 11 decimals and lies
        // halfway there: the library gives ...062, rounding to the even digit, and the writer
        // ...063. Both read back as the same float.
        if (scaled - std::floor(scaled) != 0.5) {
          EXPECT_EQ(w, nearest(f, d)) << f;
        }
        // Tries all shorter lengths, not just the next one. At a power of two the step below is
        // half the one above, so a text further off on the upper side can read back where a nearer
        // one on the lower side does not.
        for (int fewer = decimals; fewer < d; ++fewer)
          EXPECT_FALSE(reads_back(nearest(f, fewer), f)) << w << " at " << fewer;
      }
    }
  }
}
}  // namespace
}  // namespace zarc::test
