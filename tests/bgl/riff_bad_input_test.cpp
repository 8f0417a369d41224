// Every reader of the FS2000-FS2004 and CFS2 records met with data that is not what it
// expects: a real file of a later format and random bytes, read at every position, near and
// past the end of the file. Each read keeps within its capacities (the sanitizers watch the
// rest) and leaves a record that describes only what the file holds.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <random>
#include <string>

#include "base/OS.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLFS90.h"
#include "builder/Builder.h"

namespace zarc {
namespace {

using test::Bytes;
using test::TempDir;

// Reads everything there is to read at pos and checks the capacities.
void ReadAllAt(const std::string& path, int32_t pos, bool lists) {
  SCOPED_TRACE(pos);
  Translation_Table tt;
  Get_Translation_Table(path, tt, pos);
  ASSERT_LE(tt.entry.size(), size_t(MaxFrameCount));
  ASSERT_EQ(tt.entry.size(), tt.rows);
  Fix_Translation_Table_Frame_000(tt);
  Fix_Translation_Table_Frame_200(tt);
  ASSERT_LE(tt.entry.size(), size_t(MaxFrameCount));
  Rotation_Table rt;
  Get_Rotation_Table(path, rt, pos);
  ASSERT_LE(rt.entry.size(), size_t(MaxFrameCount));
  Rev_Rotation_Table(rt);
  Fix_Rotation_Table_Hinge_Fix(rt);
  Fix_Rotation_Table_Frame_200(rt);
  ASSERT_LE(rt.entry.size(), size_t(MaxFrameCount));
  Interpolation_Table it;
  Set_Interpolation_Table(it, Get_VAR32(path, pos));
  Get_Interpolation_Table(path, it, pos);
  ASSERT_EQ(it.entry.size(), size_t(MaxInterpCount));

  MDL_FILE_HEADER fh;
  Get_MDL_FILE_HEADER(path, fh, pos);
  MDL_DICT_REC dict;
  Get_MDL_DICT_REC(path, dict, pos);
  ASSERT_LE(dict.entry.size(), MaxDICTCount);
  u16 index = 1;
  bool more = false;
  ASSERT_LT(DICT_Remark(dict.DICT_length, dict.entry, index, more).size(), 255u);
  param_block_length(dict);
  DICT_uName(dict.DICT_length, dict.entry, 0x100);
  MDL_BBOX_REC bbox;
  Get_MDL_BBOX_REC(path, bbox, pos);
  MDL_ISFT_REC isft;
  Get_MDL_ISFT_REC(path, isft, pos);
  MDL_CFS2_HEADER ch;
  Get_MDL_CFS2_HEADER(path, ch, pos);
  ASSERT_LE(ch.DICT.entry.size(), MaxDICTCount);
  Get_MDL_FILE_CFS2_HEADER(fh, dict, bbox, isft, ch);
  ASSERT_LE(ch.DICT.entry.size(), MaxDICTCount);
  MDL_CFS2_CONVER cc;
  Get_MDL_CFS2_CONVER(path, cc, pos);
  ASSERT_LE(cc.DICT.entry.size(), MaxDICTCount);
  BGL_0xC2 c2;
  Get_BGL_0xC2(path, c2, pos);
  if (!lists) return;

  BGL_VERTEX_LIST vl;
  Get_BGL_VERTEX_LIST(path, vl, pos);
  ASSERT_LE(vl.vertex_list.size(), size_t(MaxVertexCount));
  BGL_MATERIAL_LIST ml;
  Get_BGL_MATERIAL_LIST(path, ml, pos);
  ASSERT_LE(ml.material_list.size(), size_t(MaxMaterialCount));
  BGL_TEXTURE_LIST tl, copy;
  Get_BGL_TEXTURE_LIST(path, tl, pos);
  ASSERT_LE(tl.texture_list.size(), size_t(MaxTextureCount));
  Ref_BGL_TEXTURE_LIST(tl, copy);
  ASSERT_LE(copy.texture_list.size(), size_t(MaxTextureCount));
  BGL_TEXTURE_LIST_Reflective_Index(tl, copy, tl.count);
  BGL_DRAW_TRIANGLE_LIST tri;
  Get_BGL_DRAW_TRIANGLE_LIST(path, tri, pos);
  ASSERT_EQ(tri.indexes.size(), size_t(tri.index_count / 3));
  BGL_DRAW_LINE_LIST lines;
  Get_BGL_DRAW_LINE_LIST(path, lines, pos);
  ASSERT_EQ(lines.lindexes.size(), size_t(lines.index_count / 2));
}

class BadInput : public ::testing::Test {
 protected:
  void SetUp() override { Reset_OS(); }
  void TearDown() override { Reset_OS(); }
  TempDir dir;
};

TEST_F(BadInput, LaterModelFormatReadAtEveryPosition) {
  const std::string path = test::RealData("foreign/GMAXTEST.MDL");
  if (path.empty()) GTEST_SKIP() << "real-world file not available";
  const int32_t size = FileSizeOf(path);
  ASSERT_GT(size, 0);
  const auto before = test::ReadFileBytes(path);
  for (int32_t pos = -8; pos < size + 8; ++pos) {
    ReadAllAt(path, pos, pos % 29 == 0);
    if (HasFatalFailure()) return;
  }
  // Its header is a RIFF header of another form: no DICT follows it and nothing was changed.
  EXPECT_FALSE(MDL_DICT_REC_Exist(path, 52));
  EXPECT_EQ(test::ReadFileBytes(path), before);
}

TEST_F(BadInput, RandomBytesReadAtEveryPosition) {
  std::mt19937 rng(20260101);
  Bytes b;
  for (int i = 0; i < 3000; ++i) b.u8(uint8_t(rng()));
  // Plant counts at the top of their ranges here and there.
  for (size_t at = 2; at + 2 < b.size(); at += 97) b.put_u16(at, 0xFFFF);
  const std::string path = dir.write("RANDOM.BIN", b);
  for (int32_t pos = -4; pos < int32_t(b.size()) + 4; ++pos) {
    ReadAllAt(path, pos, pos % 31 == 2);
    if (HasFatalFailure()) return;
  }
  ReadAllAt(dir.file("MISSING.BIN"), 0, true);
}

// The parts of a record that follow its fixed part lie past the largest position, or after
// a negative one: they read as zeros, never as other bytes of the file, and nothing is written.
TEST_F(BadInput, PartsPastTheTopOfThePositionRangeReadZeros) {
  Bytes b;
  b.fill(96, 0xFF);
  const std::string path = dir.write("ONES.BIN", b);
  for (int32_t pos : {INT32_MAX, INT32_MAX - 1, INT32_MAX - 7, INT32_MAX - 71}) {
    ReadAllAt(path, pos, true);
    if (HasFatalFailure()) return;
  }
  Put_MDL_X_REC_length(path, INT32_MAX - 1, 5);
  EXPECT_EQ(test::ReadFileBytes(path), b.data());

  for (int32_t pos : {-72, -1}) {
    SCOPED_TRACE(pos);
    Translation_Table tt;
    Get_Translation_Table(path, tt, pos);
    ASSERT_EQ(tt.entry.size(), 2u);  // a header of zeros counts two rows
    for (const Translation_Entry& e : tt.entry) {
      EXPECT_EQ(std::bit_cast<uint32_t>(e.frame), 0u);
      EXPECT_EQ(std::bit_cast<uint32_t>(e.ttz), 0u);
    }
  }
  MDL_BBOX_REC bbox;
  Get_MDL_BBOX_REC(path, bbox, -8);
  EXPECT_EQ(bbox.BBOX[0], 0);
  MDL_CFS2_HEADER ch;
  Get_MDL_CFS2_HEADER(path, ch, -48);
  EXPECT_TRUE(ch.DICT.entry.empty());
}

}  // namespace
}  // namespace zarc
