// Label lines of the source: targets at or beyond the end of the walk close the block, a
// position that two rules label is defined once, and targets the walk steps over are named
// in a comment.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "ident/BGLVers.h"
#include "sca/ScaFixture.h"
#include "sca/SourceCheck.h"

namespace zarc::test {
namespace {

class SourceLabels : public ScaFixture {};

TEST_F(SourceLabels, AJumpToTheEndOfTheCodeIsDefinedBeforeEndA) {
  Bytes code;
  jump(code, 10);  // to the end of the code
  bgl_return(code);
  call(code, 100);  // far beyond the end of the file
  std::vector<std::string> sca = SourceOfCode(code, fs_FS98, ds_stock);
  const int32_t end = kStart + 10, beyond = kStart + 6 + 100;
  auto at = std::find(sca.begin(), sca.end(), "Call( " + bgl_Label(beyond) + " )");
  ASSERT_NE(at, sca.end());
  ASSERT_GE(sca.end() - at, 4);
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 4),
            (std::vector<std::string>{bgl_Label(end), bgl_Label(beyond), "EndA"}));
  EXPECT_TRUE(EveryLabelDefinedOnce(sca));
}

TEST_F(SourceLabels, ATableThatIsAlsoATargetHasOneLabelLine) {
  Bytes code;
  var_base32(code, 0);
  jump(code, 4 + 72 + 32);  // over the table
  const size_t table = code.size();
  translation_table(code, {{0, 0, 0, 0}, {200, 1, 2, 3}});
  bgl_return(code);
  code.put_u32(2, uint32_t(table));  // the variable base names the table
  std::vector<std::string> sca = SourceOfCode(code, fs_FS2J, ds_FSDS);
  const std::string label = bgl_Label(kStart + int32_t(table));
  EXPECT_EQ(std::count(sca.begin(), sca.end(), label), 1);
  EXPECT_EQ(Between(sca, label, "Dwx( 0x01 )"),
            (std::vector<std::string>{label, ";Translation Table"}));
  EXPECT_TRUE(EveryLabelDefinedOnce(sca));
}

TEST_F(SourceLabels, ATargetInsideARecordIsNamedInAComment) {
  Bytes code;
  call(code, 6);  // into the middle of the point record that follows
  point(code, {1, 2, 3});
  bgl_return(code);
  std::vector<std::string> sca = SourceOfCode(code, fs_FS98, ds_stock);
  const std::string inside = bgl_Label(kStart + 6);
  EXPECT_NE(std::find(sca.begin(), sca.end(),
                      ";" + inside + " lies inside a record or skipped data: not defined"),
            sca.end());
  EXPECT_EQ(std::count(sca.begin(), sca.end(), inside), 0);
  EXPECT_TRUE(EveryLabelDefinedOnce(sca, true));
  EXPECT_FALSE(EveryLabelDefinedOnce(sca));
}

}  // namespace
}  // namespace zarc::test
