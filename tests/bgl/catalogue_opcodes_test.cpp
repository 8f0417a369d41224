// The opcode sets, the class of a model, the name table and the catalogue of lengths.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bgl/BGLClass.h"
#include "bgl/BGLStr.h"
#include "builder/Builder.h"
#include "builder/Classic.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

// Checks how an opcode word is sorted and measured, from bit sets up to records in a file. Version
// and tool numbers give a class from 0 to 3, the class gives the union of its opcode sets, and the
// catalogue ties an opcode to its set, its name row and a length rule. The set sizes asserted at
// the start return as sums in the class and catalogue tests, so a change to a set has to be
// carried through them. The last test reads the length from temporary files, where the count
// fields have to be found at their own offsets.
TEST(OpcodeSet, MembersAreBitsOfTheirByteLeastSignificantFirst) {
  opcode_set s{0x00, 0x09, 0xFF};
  // The high five bits of an opcode pick the byte and the low three the bit: 0x09 is bit 1 of byte
  // 1, hence 0x02, and 0xFF is bit 7 of byte 31, hence 0x80.
  EXPECT_EQ(s.bits[0], 0x01);
  EXPECT_EQ(s.bits[1], 0x02);
  EXPECT_EQ(s.bits[31], 0x80);
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(opcodes_FS60.size(), 61u);
  EXPECT_EQ(opcodes_FS70.size(), 22u);
  EXPECT_EQ(opcodes_FS80.size(), 10u);
  EXPECT_EQ(opcodes_FS90.size(), 6u);  // with 0xC4 of the MDL9 code
  // The four generations never share an opcode.
  for (unsigned op = 0; op < 256; ++op) {
    int owners = opcodes_FS60.contains(uint8_t(op)) + opcodes_FS70.contains(uint8_t(op)) +
                 opcodes_FS80.contains(uint8_t(op)) + opcodes_FS90.contains(uint8_t(op));
    // At most one rather than exactly one, because the sets hold 61 + 22 + 10 + 6 = 99 of the 256
    // values and the rest have no owner.
    EXPECT_LE(owners, 1) << op;
  }
}

// The low bytes matter here: 0x0100 ends in 0x00, a member in each class, and 0x01B4 ends in 0xB4,
// a member from class 2 on. Cutting the word to a byte before the lookup would accept both.
TEST(OpcodeSet, WordsWithAHighByteAreNeverValid) {
  for (uint16_t cls = 0; cls <= 3; ++cls) {
    const opcode_set set = Get_bgl_opcodes(cls);
    for (uint16_t word : {0x0100, 0x01B4, 0xFFFF, 0x0F00})
      EXPECT_FALSE(opcode_valid(word, set)) << word << " class " << cls;
    EXPECT_TRUE(opcode_valid(0x00, set));
    EXPECT_TRUE(opcode_valid(0x88, set));  // JUMP32 is of the oldest set
    EXPECT_FALSE(opcode_valid(0x57, set));  // SET_WEATHER is in no set
  }
}

TEST(OpcodeSet, EachClassAddsItsGeneration) {
  struct Case {
    uint16_t cls;
    bool fs70, fs80, fs90;
  };
  for (const Case& c : {Case{0, false, false, false}, Case{1, true, false, false},
                        Case{2, true, true, false}, Case{3, true, true, true}}) {
    const opcode_set set = Get_bgl_opcodes(c.cls);
    EXPECT_EQ(opcode_valid(0x01, set), c.fs70) << c.cls;
    EXPECT_EQ(opcode_valid(0xB3, set), c.fs70) << c.cls;
    // These ten opcodes are the whole FS80 set, and the six of the next loop the whole FS90 set.
    for (uint16_t op = 0xB4; op <= 0xBD; ++op) EXPECT_EQ(opcode_valid(op, set), c.fs80) << c.cls;
    for (uint16_t op : {0xB1, 0xBF, 0xC0, 0xC1, 0xC2, 0xC4})
      EXPECT_EQ(opcode_valid(op, set), c.fs90) << c.cls;
    // The flags count as 0 or 1, so class 2 has 61 + 22 + 10 = 93 members and class 3 has 99. The
    // exact size also catches an opcode that slipped in from a later set.
    EXPECT_EQ(set.size(), 61u + 22u * c.fs70 + 10u * c.fs80 + 6u * c.fs90);
  }
}

TEST(BglClass, FromVersionAndTool) {
  struct Case {
    uint16_t fs, ds, cls;
  };
  // The last two pairs reduce to pairs listed above them: 0x0107/0x0208 to 7/8, class 3, and
  // 0xFF00/0x0100 to 0/0, class 2.
  const Case cases[] = {
      {7, 8, 3},  {7, 3, 1},  {6, 8, 2},  {4, 0, 1},  {0, 0, 2},  {0, 6, 3},
      {0, 10, 3}, {0, 9, 2},  {7, 10, 3}, {5, 7, 2},  {5, 1, 1},  {1, 0, 1},
      {8, 0, 0},  {8, 2, 1},  {8, 8, 0},  {0, 4, 1},  {7, 5, 2},  {3, 11, 1},
      // Only the low bytes count.
      {0x0107, 0x0208, 3}, {0xFF00, 0x0100, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get_bgl_class(c.fs, c.ds), c.cls) << c.fs << "/" << c.ds;
    // 99 is no class, so an overload that left its output unwritten would fail.
    uint16_t out = 99;
    Get_bgl_class(c.fs, c.ds, out);
    EXPECT_EQ(out, c.cls);
  }
}

TEST(OpcodeStr, PrefixedHexInParentheses) {
  EXPECT_EQ(opcode_str(0xB4, 1), " (0xB4)");
  EXPECT_EQ(opcode_str(0xB4, 2), " (0xB4)");
  EXPECT_EQ(opcode_str(0x05, 1), " (0x05)");
  // A high byte of 0xFF is a marker, not part of the number: it drops the 0x prefix and leaves two
  // digits. Other high bytes are printed, as in 0x0123.
  EXPECT_EQ(opcode_str(0xFF05, 1), " (05)");
  EXPECT_EQ(opcode_str(0xFF00, 1), " (00)");
  EXPECT_EQ(opcode_str(0x0123, 1), " (0x0123)");
  EXPECT_EQ(opcode_str(0x05, 0), "");
  EXPECT_EQ(opcode_str(0x05, 3), "");
  EXPECT_EQ(opcode_str(0x05, -1), "");
}

TEST(NameTable, EveryRowInSummaryOrder) {
  ASSERT_EQ(bgl_str_table.size(), 101u);
  EXPECT_EQ(bgl_str_table[0].str, &bgl_FH_str);
  EXPECT_EQ(bgl_str_table[4].str, &bgl_FLH_str);
  EXPECT_EQ(bgl_str_table[5].str, &bgl_0x00_str);
  EXPECT_EQ(bgl_str_table[99].str, &bgl_0xC2_str);
  EXPECT_EQ(bgl_str_table[100].str, &bgl_0xC4_str);
  EXPECT_EQ(bgl_str_row_index(bgl_0x55_str), 49);
  EXPECT_EQ(bgl_str_row_index(bgl_0000_str), 71);
  EXPECT_EQ(bgl_str_row_index(bgl_0001_str), 78);
  EXPECT_EQ(bgl_str_row_index(bgl_0003_str), 79);
  EXPECT_EQ(bgl_str_row_index(bgl_0xB1_str), 95);

  std::set<const bgl_str_array*> seen;
  for (size_t i = 0; i < bgl_str_table.size(); ++i) {
    const bgl_str_row& row = bgl_str_table[i];
    // Uniqueness is by address, so two rows may share a text but not an array. Messages count rows
    // from 1, the indexes from 0.
    EXPECT_TRUE(seen.insert(row.str).second) << "row " << i + 1 << " twice";
    EXPECT_LE(row.str->name.size(), bgl_str_length);
    EXPECT_LE(row.str->keyword.size(), bgl_str_length);
    EXPECT_EQ(row.opcode.has_value(), i >= 5) << i + 1;
    EXPECT_EQ(row.counted, i != 49) << i + 1;
    // Opcodes with a high byte are passed over here; the rows at 71, 78 and 79, whose opcodes
    // print without 0x, are checked one by one after the loop.
    if (row.opcode && (*row.opcode >> 8) == 0) {
      // An opcode row carries the opcode's log name, which ends in its hexadecimal form.
      const std::string tail = opcode_str(*row.opcode, 1).substr(1);
      EXPECT_TRUE(row.str->name.ends_with(tail)) << row.str->name;
    }
  }
  EXPECT_EQ(opcode_str(*bgl_str_table[71].opcode, 1), " (00)");
  EXPECT_EQ(opcode_str(*bgl_str_table[78].opcode, 1), " (01)");
  EXPECT_EQ(opcode_str(*bgl_str_table[79].opcode, 1), " (03)");
  EXPECT_EQ(bgl_0x05_str[0], "BGL_SURFACE (0x05)");
  EXPECT_EQ(bgl_0x05_str[1], "");
  EXPECT_EQ(bgl_0x74_str[1], "LayerCall");
}

TEST(Catalogue, EveryOpcodeOnceWithItsSetAndRow) {
  std::set<unsigned> seen;
  for (const opcode_info& e : opcode_catalogue) {
    EXPECT_TRUE(seen.insert(e.opcode).second);
    // Compares addresses: the lookup must return the catalogue's own row, not a copy or another
    // row for the same opcode.
    EXPECT_EQ(Get_opcode_info(e.opcode), &e);
    const opcode_set* sets[] = {&opcodes_FS60, &opcodes_FS70, &opcodes_FS80, &opcodes_FS90};
    if (e.cls == bgl_class_none) {
      EXPECT_EQ(e.opcode, 0x57);
      EXPECT_EQ(e.rule, length_rule::not_accepted);
    } else {
      // Fatal on purpose, since the class indexes the four-element array on the next line.
      ASSERT_LE(e.cls, 3);
      EXPECT_TRUE(sets[e.cls]->contains(e.opcode)) << int(e.opcode);
    }
    if (e.row != nullptr) {
      EXPECT_EQ(e.name, e.row->name);
      // Rows 0 to 4 of the name table carry no opcode, so no catalogue entry may point at them.
      EXPECT_GE(bgl_str_row_index(*e.row), 5);
    } else {
      EXPECT_FALSE(e.keyword.has_value()) << e.name;
    }
    // Two bytes is the opcode word itself, the least a record can take.
    EXPECT_GE(e.bytes, 2) << e.name;
  }
  // 99 set members plus 0x57. As the entries are distinct and the sets share nothing, this total
  // means that no set member lacks an entry.
  EXPECT_EQ(seen.size(), 100u);
  EXPECT_EQ(Get_opcode_info(0x04), nullptr);
  EXPECT_EQ(Get_opcode_info(0x0100), nullptr);
  // Rows without a keyword and opcodes without a row.
  EXPECT_FALSE(Get_opcode_info(0x01)->keyword.has_value());
  EXPECT_EQ(Get_opcode_info(0x01)->row, &bgl_0001_str);
  EXPECT_EQ(*Get_opcode_info(0x05)->keyword, "");
  EXPECT_EQ(Get_opcode_info(0x09)->name, "BGL_GSURF (0x09)");
  EXPECT_EQ(Get_opcode_info(0x2E)->layout, "BGL_SCOLOR24");
  EXPECT_EQ(Get_opcode_info(0x74)->layout, "BGL_ADDCAT");
  // 0x4A takes its later form from version index 4 on.
  EXPECT_EQ(Get_opcode_info(0x4A, 3)->bytes, 12);
  EXPECT_EQ(Get_opcode_info(0x4A, 4)->name, "OBSOLETE (0x4A)");
  EXPECT_EQ(Get_opcode_info(0x4A, 7)->bytes, 22);
}

// A count of 0xFFFF gives a reslist 6 + 6 * 65535 = 393216 bytes, which is 6 * 65536 and would
// wrap to 0 in 16 bits.
TEST(Catalogue, RuleLengthsUse32BitArithmetic) {
  struct Case {
    length_rule rule;
    uint16_t field;
    int32_t length;
  };
  using R = length_rule;
  // Triangle and line lists count whole primitives only: 7 indexes make two triangles, 8 + 2 * 6 =
  // 20, and 5 make two lines, 8 + 2 * 4 = 16. For texture2 and runway the field is the length
  // itself, taken as unsigned.
  const Case cases[] = {
      {R::reslist, 3, 24},          {R::reslist, 0xFFFF, 6 + 6 * 65535},
      {R::greslist, 2, 30},         {R::gfacet, 4, 22},
      {R::facet_tmap, 4, 38},       {R::facet_tmap, 0xFFFF, 14 + 6 * 65535},
      {R::texture2_length, 0xFFFF, 65535}, {R::runway_length, 40, 40},
      {R::translation_rows, 201, 72 + 16 * 201}, {R::rotation_rows, 0xFFFF, 72 + 20 * 65535},
      {R::vertex_list, 0xFFFF, 8 + 32 * 65535}, {R::material_list, 2, 144},
      {R::texture_list, 0xFFFF, 8 + 80 * 65535}, {R::triangle_list, 7, 20},
      {R::line_list, 5, 16},        {R::point_list, 3, 14},
      {R::to_vertex_list, 9, 0},    {R::not_accepted, 9, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(opcode_rule_length(c.rule, 0, c.field), c.length) << int(c.rule);
  // A fixed rule returns the second argument, which the variable rules above are given as 0.
  EXPECT_EQ(opcode_rule_length(R::fixed, 22, 0), 22);
}

// The length of a record read from a file, for the variable rules and the special cases.
TEST(Catalogue, LengthOfTheRecordAtAPosition) {
  TempDir dir;
  struct Case {
    const char* what;
    Bytes record;
    uint16_t fsver;
    int32_t length;
  };
  auto words = [](std::initializer_list<uint16_t> ws) {
    Bytes b;
    for (uint16_t w : ws) b.u16(w);
    return b;
  };
  // The opcode word and 68 zero bytes put the row count at +70, so the rows begin at +72 and three
  // of them take 48 bytes.
  Bytes tt = words({0x0001});
  tt.zeros(68).u16(3);  // rows at +70
  Bytes rt = words({0x0003});
  rt.zeros(68).u16(2);
  Bytes rl;
  test::reslist(rl, 1, {{1, 2, 3}, {4, 5, 6}});
  // The 0xBF cases search word by word from the record's start for 0x00B5, and the first match
  // ends the record: at +6 in the first case, at +2 in the second. In the third the bytes B5 00
  // lie at +3, between two words, so the search finds nothing and the length is 0.
  Case cases[] = {
      {"reslist", rl, 0, 18},
      {"gfacet", words({0x2A, 3}), 0, 20},
      {"texture2", words({0x43, 0x20}), 0, 0x20},
      {"texture2 long", words({0x43, 0x8000}), 0, 0x8000},
      {"runway", words({0xAA, 0x30}), 0, 0x30},
      {"translation", tt, 0, 72 + 48},
      {"rotation", rt, 0, 72 + 40},
      {"vertex list", words({0xB5, 2, 0, 0}), 0, 72},
      {"triangle list", words({0xB9, 0, 0, 7}), 0, 20},
      {"line list", words({0xBA, 0, 0, 3}), 0, 12},
      {"point list", words({0xBB, 0, 0, 3}), 0, 14},
      {"0x2F unread", words({0x2F}), 0, 10},
      {"0x4A before FS2000", words({0x4A}), 3, 12},
      {"0x4A later", words({0x4A}), 4, 22},
      {"0xBF up to 0xB5", words({0xBF, 0x1234, 0x00B4, 0x00B5, 0x00B5}), 0, 6},
      {"0xBF right before 0xB5", words({0xBF, 0x00B5}), 0, 2},
      {"0xBF without 0xB5", words({0xBF, 0xB500, 0x0000}), 0, 0},  // only at an odd offset
      {"0x57", words({0x57, 1, 2, 3, 4, 5}), 0, 0},
      {"unknown", words({0x04, 1}), 0, 0},
      {"high byte", words({0x0100, 1}), 0, 0},
  };
  // Three filler bytes put the record at an odd file position, so offsets must be taken from the
  // record and not from the start of the file.
  for (Case& c : cases) {
    Bytes file;
    file.fill(3, 0xEE).append(c.record);
    // The index keeps the names apart where the first three letters agree, as with the texture2
    // cases, so no case reads a path used before.
    const std::string path = dir.write(std::string(c.what).substr(0, 3) + "_" +
                                           std::to_string(&c - cases) + ".BGL",
                                       file);
    EXPECT_EQ(Get_opcode_length(path, 3, c.fsver), c.length) << c.what;
  }
}

}  // namespace
}  // namespace zarc
