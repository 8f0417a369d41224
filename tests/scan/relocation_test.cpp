// The converter hooks of the walk: the FS2004 ranges that the first scan of an MD8
// conversion collects, and the offsets that the second scan rewrites in the working copies.
#include <gtest/gtest.h>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Riff.h"
#include "scan/BGLJump.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

class Relocation : public ScanFixture {
 protected:
  // The first scan of code at file position 0 as an FS2004 model converted to MD8, then the
  // second; returns the copy's bytes.
  std::vector<uint8_t> ConvertScans(const Bytes& file, int32_t start = 0) {
    Write("CODE.MDL", file);
    copy_ = dir_.write("CODE.MD8", file);
    RunState& run = zarc::Run();
    run.Md8FileOutput = true;
    run.Md8Path = copy_;
    mdl_registers& r = mdl_regs();
    r.FSVer = fs_FS90;
    r.DSVer = ds_gmax;
    r.BGL_start = start;
    r.BGL_end = int32_t(file.size());
    GetMem_JUMP_regs(FS9_jump());
    Scan();
    first_ = ReadFileBytes(copy_);
    run.Md8FileWrite = FS9_jump().JUMP_count > 0;
    if (run.Md8FileWrite) Scan();
    return ReadFileBytes(copy_);
  }
  static int16_t S16(const std::vector<uint8_t>& b, size_t at) {
    return int16_t(b.at(at) | (b.at(at + 1) << 8));
  }
  static int32_t S32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 |
                   uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24);
  }
  std::string copy_;
  std::vector<uint8_t> first_;
};

// An FS2004 record [100, 122) between a jump at 50 and its target 130; a call at 200 back to
// the jump across it; a jump at 204 back to 184, with nothing removed between.
Bytes ExampleCode() {
  Bytes b;
  while (b.size() < 50) noop(b);
  jump(b, 80);  // 50 -> 130
  while (b.size() < 100) noop(b);
  op_0xB1(b, "PART");  // [100, 122)
  while (b.size() < 200) noop(b);
  call(b, -150);  // 200 -> 50
  jump(b, -20);   // 204 -> 184
  eof(b);
  return b;
}

TEST_F(Relocation, ForwardOffsetLosesTheBytesRemovedBeforeItsTarget) {
  std::vector<uint8_t> md8 = ConvertScans(ExampleCode());
  ASSERT_EQ(FS9_jump().JUMP_count, 1);
  EXPECT_EQ(FS9_jump().JUMP[0].JUMP_start, 100);
  EXPECT_EQ(FS9_jump().JUMP[0].JUMP_end, 122);
  EXPECT_EQ(S16(md8, 52), 58);
  // The first scan collects and writes no offsets.
  EXPECT_EQ(S16(first_, 52), 80);
}

TEST_F(Relocation, BackwardOffsetAcrossARemovedRangeIsShortenedToo) {
  std::vector<uint8_t> md8 = ConvertScans(ExampleCode());
  EXPECT_EQ(S16(md8, 202), -128);  // 200 - 22 - 128 = 50: the jump, moved by nothing
  EXPECT_EQ(S16(md8, 206), -20);   // nothing removed between 184 and 204
}

TEST_F(Relocation, OnlyTheOffsetsChange) {
  Bytes code = ExampleCode();
  std::vector<uint8_t> md8 = ConvertScans(code);
  std::vector<uint8_t> expected = code.data();
  expected[52] = 58;
  Bytes offset;
  offset.s16(-128);
  expected[202] = offset[0];
  expected[203] = offset[1];
  EXPECT_EQ(md8, expected);
}

TEST_F(Relocation, NoFs2004RecordNoRangeAndNoSecondScan) {
  Bytes b;
  jump(b, 8);
  noop(b);
  noop(b);
  eof(b);
  std::vector<uint8_t> md8 = ConvertScans(b);
  EXPECT_EQ(FS9_jump().JUMP_count, 0);
  EXPECT_FALSE(zarc::Run().Md8FileWrite);
  EXPECT_EQ(md8, b.data());
}

// Every FS2004 record is one range, 0xBF up to the vertex list its data runs to; a target on
// a removed record lands on the record that follows it, from either side.
TEST_F(Relocation, EveryFs2004RecordIsOneRangeAndTargetsOnThemLandBehindThem) {
  Bytes b;
  const int32_t j1 = int32_t(b.size());
  jump32(b, 0);  // to the 0xC0, patched below
  const int32_t c0 = int32_t(b.size());
  op_0xC0(b, 7);
  const int32_t c1 = int32_t(b.size());
  op_0xC1(b, 1, 2, 3, 4);
  const int32_t c2 = int32_t(b.size());
  op_0xC2(b, 1, 2, 3);
  const int32_t bf = int32_t(b.size());
  op_0xBF(b);
  b.u16(0x1234).u16(0x5678);  // the 0xBF data
  const int32_t vl = int32_t(b.size());
  vertex_list(b, {vertex_row{}});
  const int32_t b1 = int32_t(b.size());
  op_0xB1(b, "X");
  const int32_t j2 = int32_t(b.size());
  call32(b, c0 - int32_t(b.size()));  // back to the 0xC0
  const int32_t j3 = int32_t(b.size());
  ifin1(b, int16_t(b1 - int32_t(b.size())), {0x7C, 0, 1});  // back to the 0xB1
  eof(b);
  b.put_s32(size_t(j1) + 2, c0 - j1);

  std::vector<uint8_t> md8 = ConvertScans(b);
  const JUMP_regs& l = FS9_jump();
  ASSERT_EQ(l.JUMP_count, 5);
  const std::vector<std::pair<int32_t, int32_t>> ranges = {
      {c0, c1}, {c1, c2}, {c2, bf}, {bf, vl}, {b1, j2}};
  for (size_t i = 0; i < ranges.size(); ++i) {
    EXPECT_EQ(l.JUMP[i].JUMP_start, ranges[i].first) << i;
    EXPECT_EQ(l.JUMP[i].JUMP_end, ranges[i].second) << i;
  }
  const int32_t removed_before_b1 = vl - c0;
  EXPECT_EQ(S32(md8, size_t(j1) + 2), c0 - j1);  // the 0xC0 itself is not between them
  // Both backward targets lie on a removed record: the record that follows it, in the
  // converted code, is c0 (the vertex list, all before it gone) and b1 (the call).
  const int32_t new_j2 = j2 - removed_before_b1 - (j2 - b1);
  EXPECT_EQ(new_j2 + S32(md8, size_t(j2) + 2), c0);
  const int32_t new_j3 = j3 - removed_before_b1 - (j2 - b1);
  EXPECT_EQ(new_j3 + S16(md8, size_t(j3) + 2), b1 - removed_before_b1);
}

// Separation planes, box tests and crash volumes address their alternatives by offsets
// just as jumps do: they move with the code too.
TEST_F(Relocation, EveryRecordWithATargetIsRelocated) {
  struct Case {
    const char* name;
    void (*write)(Bytes&, int16_t);
  };
  const Case cases[] = {
      {"separation plane", [](Bytes& b, int16_t o) { separation_plane(b, o, {0, 1, 0}, 0); }},
      {"box test", [](Bytes& b, int16_t o) { ifinboxp(b, o, {-1, -1, -1}, {1, 1, 1}); }},
      {"layer call", [](Bytes& b, int16_t o) { addcat(b, o, 1); }},
      {"crash sphere", [](Bytes& b, int16_t o) { crash_sphere(b, o, 5); }},
      {"crash box", [](Bytes& b, int16_t o) { crash_box(b, o, {}, {}, {}); }},
      {"sprite", [](Bytes& b, int16_t o) { sprite_vicall(b, o, {}, {}, 0, 0, 0); }},
      {"instanced box", [](Bytes& b, int16_t o) { ifin_instanced_box_plane(b, o, {}, {}, {}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset_Run();
    Bytes b;
    c.write(b, 0);
    const int16_t off = int16_t(b.size() + 4 + 22);
    b.put_u16(2, uint16_t(off));
    noop(b);
    noop(b);
    op_0xB1(b, "Y");
    eof(b);
    std::vector<uint8_t> md8 = ConvertScans(b);
    EXPECT_EQ(S16(md8, 2), off - 22);
  }
}

// The patchers grow ranges instead: the second scan of an MDT or MDR patch lengthens every
// offset by the growth of the ranges that end between the record and its target.
class GrownRelocation : public Relocation {
 protected:
  std::vector<uint8_t> SecondScan(const Bytes& file, bool mdt, int32_t end = 0) {
    Write("CODE.MDL", file);
    copy_ = dir_.write(mdt ? "CODE.MDT" : "CODE.MDR", file);
    RunState& run = zarc::Run();
    (mdt ? run.MdtFileOutput : run.MdrFileOutput) = true;
    (mdt ? run.MdtFileWrite : run.MdrFileWrite) = true;
    (mdt ? run.MdtPath : run.MdrPath) = copy_;
    mdl_registers& r = mdl_regs();
    r.FSVer = fs_FS80;
    r.DSVer = ds_gmax;
    r.BGL_end = end > 0 ? end : int32_t(file.size());
    Scan();
    return ReadFileBytes(copy_);
  }
};

// A call at 50 and a range [100, 160) that grows by 24: the call to 160 reaches past the
// range and becomes 134, the one to 159 ends inside it and stays; a 32-bit call back from 200
// to 40 across the range grows by 24 as well, and so does a variable base of the MDR patch
// (the MDT patch moves its variable bases with the tables they address, in their own hook).
TEST_F(GrownRelocation, OffsetsAcrossAGrownRangeLengthen) {
  for (bool mdt : {true, false}) {
    SCOPED_TRACE(mdt ? "MDT" : "MDR");
    Reset_Run();
    JUMP_regs& list = mdt ? MDT_jump() : MDR_jump();
    GetMem_JUMP_regs(list);
    Get_JUMP_regs(list, 100, 160);
    Ext_JUMP_regs(list, 24);
    Bytes b;
    while (b.size() < 50) noop(b);
    call(b, 110);  // 50 -> 160
    call(b, 105);  // 54 -> 159
    while (b.size() < 200) noop(b);
    call32(b, -160);     // 200 -> 40
    var_base32(b, -100);  // 206 -> 106
    eof(b);
    std::vector<uint8_t> copy = SecondScan(b, mdt);
    EXPECT_EQ(S16(copy, 52), 134);
    EXPECT_EQ(S16(copy, 56), 105);
    EXPECT_EQ(S32(copy, 202), -184);
    if (!mdt) {
      EXPECT_EQ(S32(copy, 208), -124);
    }
  }
}

// A 16-bit offset that the growth would carry past 32767 cannot be written: the record keeps
// its offset, and the console names it.
TEST_F(GrownRelocation, AnOffsetItsFieldCannotHoldIsReportedAndLeft) {
  GetMem_JUMP_regs(MDT_jump());
  Get_JUMP_regs(MDT_jump(), 10, 20);
  Ext_JUMP_regs(MDT_jump(), 40);
  Bytes b;
  jump(b, 32760);
  eof(b);
  b.zeros(32800);
  std::vector<uint8_t> copy = SecondScan(b, true, 6);
  EXPECT_EQ(S16(copy, 2), 32760);
  EXPECT_NE(Console().find("BGL_JUMP (0x0D) offset failure at 0x" + Hex(0)), std::string::npos)
      << Console();
}

}  // namespace
}  // namespace zarc::test
