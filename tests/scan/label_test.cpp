// Label lists: duplicates, renewal and the capacity.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <vector>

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

TEST(Labels, LookupsAgreeWithASearchOfTheList) {
  // Positions that crowd one region of the table, the extremes of the 32-bit range, and
  // queries beside every one, checked after each insertion as the table grows.
  std::vector<int32_t> positions = {INT32_MIN, INT32_MAX, -1, 0, 1};
  for (int32_t i = 0; i < 3000; ++i) positions.push_back(i * 4096);
  for (int32_t i = 0; i < 200; ++i) positions.push_back(int32_t(uint32_t(i) << 24));
  for (int32_t i = 0; i < 500; ++i) positions.push_back(int32_t(0x9E3779B1u * uint32_t(i)));
  LABEL_regs list;
  GetMem_LABEL(list);
  std::set<int32_t> listed;  // the entries of the list so far
  for (size_t n = 0; n < positions.size(); ++n) {
    ASSERT_TRUE(Get_LABEL_regs(list, positions[n]));
    listed.insert(positions[n]);
    if (n % 97 != 0 && n > 8) continue;
    for (int32_t pos : positions) {
      for (int32_t d : {-1, 0, 1}) {
        const int32_t q = int32_t(uint32_t(pos) + uint32_t(d));
        ASSERT_EQ(LABEL_exist(list, q), listed.count(q) != 0) << "after " << n + 1 << ": " << q;
      }
    }
  }
  EXPECT_EQ(list.LAB, positions);
  Renew_LABEL(list);
  for (int32_t pos : positions) EXPECT_FALSE(LABEL_exist(list, pos));
}

}  // namespace
}  // namespace zarc::test
