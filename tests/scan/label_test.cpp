// Label lists: duplicates, renewal and the capacity.
#include <gtest/gtest.h>

#include "scan/BGLLabel.h"

namespace zarc::test {
namespace {

TEST(Labels, KeepDuplicatesAndFindEveryEntry) {
  LABEL_regs list;
  GetMem_LABEL(list);
  EXPECT_FALSE(LABEL_exist(list, 0));
  Get_LABEL_regs(list, 0x40);
  Get_LABEL_regs(list, 0x40);
  Get_LABEL_regs(list, -12);
  EXPECT_EQ(list.LABEL_count, 3);
  EXPECT_TRUE(LABEL_exist(list, 0x40));
  EXPECT_TRUE(LABEL_exist(list, -12));
  EXPECT_FALSE(LABEL_exist(list, 0x41));
}

TEST(Labels, RenewForgetsEverything) {
  LABEL_regs list;
  GetMem_LABEL(list);
  Get_LABEL_regs(list, 7);
  Renew_LABEL(list);
  EXPECT_EQ(list.LABEL_count, 0);
  EXPECT_FALSE(LABEL_exist(list, 7));
}

TEST(Labels, FullListTakesNoMore) {
  LABEL_regs list;
  GetMem_LABEL(list);
  for (int32_t i = 0; i < max_LABEL_count; ++i) ASSERT_TRUE(Get_LABEL_regs(list, i));
  EXPECT_FALSE(Get_LABEL_regs(list, -1));
  EXPECT_FALSE(LABEL_exist(list, -1));
  EXPECT_EQ(list.LABEL_count, max_LABEL_count);
  EXPECT_TRUE(LABEL_exist(list, max_LABEL_count - 1));
}

}  // namespace
}  // namespace zarc::test
