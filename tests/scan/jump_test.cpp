// Edit lists of the converters: corrections of relative offsets across removed and enlarged
// ranges, the capacity and order of the lists, and the forward word search.
#include <gtest/gtest.h>

#include <random>

#include "builder/Builder.h"
#include "scan/BGLJump.h"

namespace zarc::test {
namespace {

JUMP_regs List(std::initializer_list<JUMP_rec> records) {
  JUMP_regs list;
  GetMem_JUMP_regs(list);
  for (const JUMP_rec& r : records) {
    EXPECT_TRUE(Get_JUMP_regs(list, r.JUMP_start, r.JUMP_end));
    Ext_JUMP_regs(list, r.JUMP_extend);
  }
  return list;
}

struct OffsetCase {
  int32_t pos, off, corrected;
};

TEST(JumpOffset, RemovedRangesShortenOffsetsInBothDirections) {
  JUMP_regs fs9 = List({{100, 122, 0}});
  const OffsetCase cases[] = {
      {50, 80, 58},      // the range lies between the jump and its target
      {50, 40, 40},      // the target lies before the range
      {50, 71, 71},      // the target lies inside the range: not wholly between
      {50, 72, 50},      // the target is the range's end
      {110, 30, 30},     // the record lies inside the range
      {50, 0, 0},
      {200, -150, -128},  // backward across the whole range
      {200, -90, -90},    // backward to a target inside the range
      {122, -22, 0},      // from the range's end back to its start: both meet after the cut
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " off " << c.off);
    EXPECT_EQ(c.off - JUMP_offset(fs9, c.pos, c.off), c.corrected);
  }
}

TEST(JumpOffset, SumsEveryRangeBetweenRecordAndTarget) {
  JUMP_regs fs9 = List({{100, 110, 0}, {200, 230, 0}, {300, 304, 0}});
  EXPECT_EQ(JUMP_offset(fs9, 0, 400), 44);
  EXPECT_EQ(JUMP_offset(fs9, 0, 250), 40);
  EXPECT_EQ(JUMP_offset(fs9, 150, 250), 34);   // the first range lies before the record
  EXPECT_EQ(JUMP_offset(fs9, 400, -400), -44);
  EXPECT_EQ(JUMP_offset(fs9, 220, -200), -10);  // the record lies inside the second range
  EXPECT_EQ(JUMP_length(fs9), 44);
}

TEST(JumpExtended, EnlargedRangesLengthenOffsetsInBothDirections) {
  JUMP_regs mdt = List({{100, 160, 24}});
  const OffsetCase cases[] = {
      {50, 110, 134},     // the range ends at the target
      {50, 109, 109},     // the range ends after the target
      {200, -150, -174},  // backward over the range
      {200, -40, -40},    // backward to the range's end: nothing between
      {160, -10, -34},    // from the range's end into it: as the forward case mirrored
      {0, 0, 0},
  };
  for (const OffsetCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pos " << c.pos << " off " << c.off);
    EXPECT_EQ(c.off + JUMP_extended(mdt, c.pos, c.off), c.corrected);
  }
}

TEST(JumpLists, EmptyListCorrectsNothing) {
  JUMP_regs empty;
  EXPECT_EQ(JUMP_extended(empty, 50, 110), 0);
  EXPECT_EQ(JUMP_offset(empty, 50, -40), 0);
  EXPECT_EQ(JUMP_length(empty), 0);
  Ext_JUMP_regs(empty, 5);  // no last record: nothing to change
  EXPECT_EQ(empty.JUMP_count, 0);
}

TEST(JumpLists, RefuseRecordsBeyondCapacityOrOutOfOrder) {
  JUMP_regs list;
  GetMem_JUMP_regs(list);
  for (int32_t i = 0; i < max_JUMP_count; ++i) ASSERT_TRUE(Get_JUMP_regs(list, 10 * i, 10 * i + 4));
  EXPECT_FALSE(Get_JUMP_regs(list, 1'000'000, 1'000'004));
  EXPECT_EQ(list.JUMP_count, max_JUMP_count);
  EXPECT_EQ(list.JUMP.size(), size_t(max_JUMP_count));

  JUMP_regs ordered = List({{100, 120, 0}});
  EXPECT_FALSE(Get_JUMP_regs(ordered, 110, 130));  // overlaps the last range
  EXPECT_FALSE(Get_JUMP_regs(ordered, 50, 60));    // lies before it
  EXPECT_FALSE(Get_JUMP_regs(ordered, 140, 130));  // ends before it starts
  EXPECT_TRUE(Get_JUMP_regs(ordered, 120, 130));   // adjoins it
  EXPECT_EQ(ordered.JUMP_count, 2);
}

TEST(JumpLists, FreeMemEmptiesTheList) {
  JUMP_regs list = List({{1, 2, 3}});
  FreeMem_JUMP_regs(list);
  EXPECT_EQ(list.JUMP_count, 0);
  EXPECT_EQ(JUMP_length(list), 0);
  EXPECT_EQ(JUMP_extended(list, 0, 10), 0);
}

class JumpSearchTest : public ::testing::Test {
 protected:
  std::string Write(const Bytes& b) { return dir_.write("SEARCH.BIN", b); }
  TempDir dir_;
};

TEST_F(JumpSearchTest, MovesInStepsOfTwoToTheNextWordOfTheSet) {
  Bytes b;
  b.u16(0x1234).u8(0x22).u8(0x00).u16(0x0007).u16(0x0022).u16(0x0009);
  std::string path = Write(b);
  const opcode_set set{0x22};
  int32_t pos = 0;
  Jump_BGL_opcode(path, set, pos);
  EXPECT_EQ(pos, 2);
  Jump_BGL_opcode(path, set, pos);  // the word at pos itself is not looked at
  EXPECT_EQ(pos, 6);
  pos = 1;  // odd steps read 0x0700, 0x2200 and 0x0900: no member
  Jump_BGL_opcode(path, set, pos);
  EXPECT_EQ(pos, 1);
  pos = 6;  // nothing after the last member: pos stays
  Jump_BGL_opcode(path, set, pos);
  EXPECT_EQ(pos, 6);
  pos = 100;  // beyond the file
  Jump_BGL_opcode(path, set, pos);
  EXPECT_EQ(pos, 100);
}

TEST_F(JumpSearchTest, RememberedSearchesGiveTheSameResults) {
  std::mt19937 rng(7);
  Bytes b;
  for (int i = 0; i < 3000; ++i) {
    int r = int(rng() % 64);
    b.u8(r == 0 ? 0x22 : r == 1 ? 0x89 : uint8_t(rng()));
    b.u8(r < 2 ? 0 : uint8_t(rng()));
  }
  std::string path = Write(b);
  const opcode_set set{0x22, 0x89, 0x9E};
  JumpSearch search;
  for (int32_t start = 0; start < int32_t(b.size()) + 4; start += 1 + int32_t(rng() % 5)) {
    int32_t plain = start, remembered = start;
    Jump_BGL_opcode(path, set, plain);
    search.Find(path, set, remembered);
    ASSERT_EQ(plain, remembered) << "from " << start;
  }
}

}  // namespace
}  // namespace zarc::test
