// One run, several walks: every walk starts from a fresh state, whatever the walk before it
// left behind, and the run's one reset brings every module back to its start.
#include <gtest/gtest.h>

#include "builder/Classic.h"
#include "builder/Riff.h"
#include "driver/Zarc.h"
#include "scan/BGLJump.h"
#include "scan/BGLLog.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

class RunContext : public ScanFixture {};

// FS2002 code with a super scale, a material list, a vertex list and an FS2004 record.
Bytes ScaledFs2002Code() {
  Bytes code;
  super_scale(code, 10, 0, 0, 15);
  bgl_begin(code, 0x800);
  material_list(code, {material_row{}, material_row{}});
  vertex_list(code, {vertex_row{}, vertex_row{}, vertex_row{}});
  op_0xC0(code, 1);
  bgl_end(code);
  eof(code);
  return code;
}

TEST_F(RunContext, ASecondWalkSeesNothingOfTheFirst) {
  ScanCodeAs(ScaledFs2002Code(), fs_FS90, ds_gmax);
  ASSERT_EQ(BGL_SCALE().super_scale, 15);
  ASSERT_EQ(Current_MATERIAL_LIST().count, 2);
  ASSERT_EQ(Current_VERTEX_LIST().count, 3);
  ASSERT_EQ(BGL_count().BGLxC0_count, 1);

  Bytes plain;
  noop(plain);
  eof(plain);
  ScanCodeAs(plain, fs_FS90, ds_gmax);
  EXPECT_EQ(BGL_SCALE().super_scale, 16);  // the default scale, not the last walk's
  EXPECT_EQ(Current_MATERIAL_LIST().count, 0);
  EXPECT_EQ(Current_VERTEX_LIST().count, 0);
  EXPECT_EQ(BGL_count().BGLxC0_count, 0);
  EXPECT_EQ(BGL_count().NOOP_count, 1);
}

TEST_F(RunContext, TheLogAndSourceFilesBelongToTheWalk) {
  ScanCodeAs(ScaledFs2002Code(), fs_FS90, ds_gmax);
  // After the walk nothing writes into its files any more.
  EXPECT_FALSE(LogF().IsOpen());
  EXPECT_FALSE(ScaF().IsOpen());
  const std::string log = ReadFileText(FExt(path_, ".LOG", true));
  LogF().WriteLn("stray");
  ScaF().WriteLn("stray");
  EXPECT_EQ(ReadFileText(FExt(path_, ".LOG", true)), log);
}

TEST_F(RunContext, TheOneResetEmptiesTheRunRecord) {
  ScanCodeAs(ScaledFs2002Code(), fs_FS90, ds_gmax);
  Get_JUMP_regs(FS9_jump(), 10, 20);
  zarc::Run().Md8FileOutput = true;
  ASSERT_GT(BOF().object_count, 0);
  Reset_Run();
  EXPECT_EQ(BOF().object_count, 0);
  EXPECT_EQ(FS9_jump().JUMP_count, 0);
  EXPECT_FALSE(zarc::Run().Md8FileOutput);
  EXPECT_EQ(BGL_SCALE().super_scale, 16);
  EXPECT_EQ(BGL_count().BGLxC0_count, 0);
  EXPECT_EQ(mdl_regs().BGL_start, 0);
}

}  // namespace
}  // namespace zarc::test
