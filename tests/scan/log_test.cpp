// The count summary in its two forms and the fixed texts of the log lines.
#include <gtest/gtest.h>

#include "base/BGLCode.h"
#include "bgl/BGLStr.h"
#include "builder/Builder.h"
#include "scan/BGLLog.h"

namespace zarc::test {
namespace {

// Writes the summary to a real file and reads it back as lines. Form 0 is the wording of the log
// and form 1 that of the source; the file is closed before it is read.
std::vector<std::string> Summary(int form, const BGL_count_regs& counts) {
  TempDir dir;
  std::string path = dir.file("SUMMARY.TXT");
  TextFile file;
  file.Create(path);
  Put_Count_Summary(file, form, counts);
  file.Close();
  return SplitLines(ReadFileText(path));
}

TEST(CountSummary, ListsTheRowsAboveZeroInTableOrder) {
  BGL_count_regs c;
  // The counters are set out of order on purpose: RL comes first here but third in the output,
  // since the table decides the order.
  c.RL_count = 12;
  c.FH_count = 1;
  c.SURFAC_count = 2;   // a row without a keyword
  c.IT_count = 1;       // the tables print their leading word without 0x
  c.TT_count = 3;
  c.SURFTP_count = 9;   // the one row the summary leaves out
  c.SETWRD_count = 4;   // counters without a row are never printed
  c.INVALID_count = 65535;
  c.UNKNOWN_count = 5;
  // Counts are right-aligned to five places, which 65535 fills. The literal is split between its
  // question marks because two of them followed by a closing bracket form a trigraph.
  const std::vector<std::string> log = {
      "",
      ";    1 FILE_HEADER found.",
      ";    2 BGL_SURFACE (0x05) found.",
      ";   12 BGL_RESLIST (0x1A) found.",
      ";    1 Interpolation Table found.",
      ";    3 Translation Table (01) found.",
      "",
      ";65535 Invalid BGL Opcodes (0x?" "?) found.",
      ";    5 Unknown BGL Opcodes (0x?" "?) found.",
      "",
  };
  EXPECT_EQ(Summary(0, c), log);
  const std::vector<std::string> source = {
      "",
      ";    1 Header found.",
      ";    2  (0x05) found.",
      ";   12 Points (0x1A) found.",
      ";    1 Interpolation Table (00) found.",
      ";    3 Translation Table (01) found.",
      "",
      ";65535 Invalid BGL Opcodes (0x?" "?) found.",
      ";    5 Unknown BGL Opcodes (0x?" "?) found.",
      "",
  };
  EXPECT_EQ(Summary(1, c), source);
}

TEST(CountSummary, NothingCountedLeavesThreeEmptyLines) {
  EXPECT_EQ(Summary(0, {}), (std::vector<std::string>{"", "", ""}));
}

TEST(CountSummary, EveryRowHasACounterExceptSurfaceType) {
  for (size_t row = 0; row < bgl_str_table.size(); ++row) {
    SCOPED_TRACE(bgl_str_table[row].str->name);
    // Row 49 is the only row allowed to have no counter.
    EXPECT_EQ(Summary_Counter(row) == nullptr, row == 49);
  }
  // Each counter is printed by exactly one row.
  for (size_t row = 0; row < bgl_str_table.size(); ++row) {
    if (Summary_Counter(row) == nullptr) continue;
    BGL_count_regs c;
    c.*Summary_Counter(row) = 1;
    std::vector<std::string> lines = Summary(0, c);
    // Three empty lines plus one row: a counter shared by two rows would print a fifth line.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], ";    1 " + std::string(bgl_str_table[row].str->name) + " found.");
  }
}

TEST(LogLines, IndentationFollowsTheDepthUpTo24) {
  ResetRunState();
  zarc::Run().nest_index = 0;
  EXPECT_EQ(Log_Indent().size(), 10u);
  zarc::Run().nest_index = 24;
  // Ten spaces plus ten for each level: 10 + 24 * 10 = 250. Depth 30 would give 310 but stays at
  // 250.
  EXPECT_EQ(Log_Indent().size(), 250u);
  zarc::Run().nest_index = 30;
  EXPECT_EQ(Log_Indent().size(), 250u);
  // Object and part are given from 1 but printed from 0, so (1, 3) becomes 000000 and 000002. The
  // depth is still 30 here, hence the 250 spaces.
  EXPECT_EQ(Part_Line(1, 3), std::string(250, ' ') + "Model000000/ Part000002");
  // The depth belongs to the shared run state, so it is reset for later tests.
  ResetRunState();
  EXPECT_EQ(bgl_Label(0x1234), ":L001234");
}

}  // namespace
}  // namespace zarc::test
