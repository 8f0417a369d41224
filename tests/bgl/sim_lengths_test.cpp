// The FS98 simulator's opcode length table: the same as the shared reference file row by
// row, its rules, and where the catalogue's own lengths differ from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgl/BGLClass.h"
#include "bgl/BGLSimLen.h"
#include "bgl/SimLengthsTsv.h"
#include "builder/Builder.h"
#include "ident/BGLVers.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

TEST(SimLengths, EveryRowIsTheReferenceTablesRow) {
  const std::vector<test::TsvLengthRow> tsv = test::ReadSimLengthsTsv();
  if (tsv.empty()) GTEST_SKIP() << test::SimLengthsTsvPath() << " not found";
  ASSERT_EQ(tsv.size(), sim_opcode_lengths.size());
  for (size_t i = 0; i < tsv.size(); ++i) {
    const test::TsvLengthRow& t = tsv[i];
    const sim_length_rule& r = sim_opcode_lengths[i];
    SCOPED_TRACE(t.rule);
    EXPECT_EQ(t.opcode, i);
    EXPECT_EQ(r.opcode, t.opcode);
    EXPECT_EQ(r.base, t.base);
    EXPECT_EQ(r.mul, t.mul);
    EXPECT_EQ(r.at, t.at);
    EXPECT_EQ(r.moves, t.rule.find("retail hangs") == std::string::npos);
  }
}

TEST(SimLengths, RulesFromTheRecordsWords) {
  struct Case {
    const char* what;
    Bytes record;
    int64_t length;
  };
  const Case cases[] = {
      {"fixed", Bytes{}.u16(0x66).u16(0x40), 4},
      {"three bytes", Bytes{}.u16(0x86).u8(0), 3},
      {"count at +2", Bytes{}.u16(0x60).u16(3), 16 + 18},
      {"count at +4", Bytes{}.u16(0x62).u16(9).u16(5), 6 + 10},
      {"count at +14", Bytes{}.u16(0x36).zeros(12).u16(7), 16 + 14},
      {"odd count rounded down to even", Bytes{}.u16(0x90).u16(5), 15 + 6},
      {"even count", Bytes{}.u16(0x90).u16(4), 15 + 4},
      {"grid", Bytes{}.u16(0x15).u16(2).u16(3), 18 + 3 * 4 * 4},
      {"largest grid, no overflow", Bytes{}.u16(0x15).u16(0xFFFF).u16(0xFFFF),
       18 + int64_t(65536) * 65536 * 4},
      {"fields past the end read as zero", Bytes{}.u16(0x60), 16},
      {"above 0x93", Bytes{}.u16(0x94), 0},
      {"a word with a high byte", Bytes{}.u16(0x0166), 0},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.write("REC.BIN", Bytes{}.zeros(4).append(c.record));
    ForgetFile(path);
    EXPECT_EQ(Get_sim_opcode_length(path, 4), c.length);
  }
}

TEST(SimLengths, SteppedOverAreTheOpcodesTheCatalogueLacks) {
  std::vector<unsigned> stepped;
  for (unsigned op = 0; op <= 0xFFFF; ++op)
    if (sim_steps_over(uint16_t(op))) stepped.push_back(op);
  EXPECT_EQ(stepped.size(), 77u);
  for (unsigned op : stepped) {
    EXPECT_LE(op, 0x93u);
    EXPECT_EQ(Get_opcode_info(uint16_t(op)), nullptr) << op;
  }
  // Those of the stock aircraft.
  for (uint16_t op : {0x08, 0x60, 0x66}) EXPECT_TRUE(sim_steps_over(op)) << op;
  // The simulator never moves past 0x4B and 0x59; 0x57 has a catalogue row; 0x00 and 0x01
  // are catalogue opcodes.
  for (uint16_t op : {0x4B, 0x59, 0x57, 0x00, 0x01, 0x2F, 0x94, 0x100})
    EXPECT_FALSE(sim_steps_over(op)) << op;
}

// Where the catalogue holds an opcode its own length stands (later simulators use these
// numbers differently); these are the opcodes whose catalogue length, as "catalogue/simulator",
// is not the simulator's, for a record whose words are all 3.
TEST(SimLengths, CatalogueLengthsThatDifferFromTheSimulators) {
  TempDir dir;
  for (uint16_t fsver : {fs_FSIM, fs_FS2J}) {
    SCOPED_TRACE(fsver);
    std::vector<std::string> differ;
    for (uint16_t op = 0; op <= sim_last_opcode; ++op) {
      if (Get_opcode_info(op, fsver) == nullptr) continue;
      Bytes rec;
      rec.u16(op);
      for (int i = 0; i < 40; ++i) rec.u16(3);
      const std::string path = dir.write("REC.BIN", rec);
      ForgetFile(path);
      const int64_t catalogue = Get_opcode_length(path, 0, fsver);
      const int64_t simulator = Get_sim_opcode_length(path, 0);
      if (catalogue != simulator) {
        differ.push_back(Hex(op) + ": " + std::to_string(catalogue) + "/" +
                         std::to_string(simulator));
      }
    }
    std::vector<std::string> expected = {
        "01: 120/2",   // translation table; the simulator's 0x01 hangs
        "03: 132/14",  // rotation table; the simulator's 0x03 is a case table
        "2F: 10/32",   // skipped unread by the scan
        "40: 12/4",    // the scan goes on by the record's own offset
        "43: 3/2",     // the catalogue's length field
        "57: 0/10",    // accepted by no class
        "63: 20/10",   // the library call with its whole id
        "88: 6/4",     // a 32-bit jump in the catalogue
    };
    // From FS2000 on, 0x4A is the 22-byte obsolete form.
    if (fsver >= 4) expected.insert(expected.begin() + 5, "4A: 22/12");
    EXPECT_EQ(differ, expected);
  }
}

}  // namespace
}  // namespace zarc
