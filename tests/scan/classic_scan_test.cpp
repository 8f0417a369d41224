// The walk over classic code: the log of an FS98 part, the object table it builds, the end
// of the code, unknown and invalid opcodes, nesting and labels.
#include <gtest/gtest.h>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Riff.h"
#include "builder/ScanModels.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

class ClassicScan : public ScanFixture {
 protected:
  // A file of 16 zero bytes and the code, scanned as an FS98 model of tool `tool`.
  std::vector<std::string> ScanCode(const Bytes& code, uint16_t fsver = fs_FS98,
                                    uint16_t tool = ds_stock) {
    return ScanCodeAs(code, fsver, tool);
  }
};

TEST_F(ClassicScan, Fs98PartLogLineForLine) {
  ScanModel m = Fs98PartModel();
  std::vector<std::string> log = ScanIdentified("PART.MDL", m.bytes);
  ASSERT_EQ(mdl_regs().BGL_start, m.code_start);
  const std::vector<std::string> expected = {
      ";BGL Opcodes log file created by ZARC Version Beta117",
      ";" + mdl_version(fs_FS98, ds_stock),
      ";Flight Simulator scenery file: " + path_,
      ";Copyright (c) the ZARC authors",
      "",
      "starting of BGL found at 0x" + Hex(m.code_start),
      Op(0, "BGL_BGL (0x76)", m["bgl"]),
      Op(1, "BGL_VPOSITION (0x3A)", m["vposition"]),
      Op(1, "BGL_JUMP (0x0D)", m["jump"]),
      "",
      PartLine(1, 1, 1),
      Op(1, "BGL_RESLIST (0x1A)", m["part"]),
      Op(1, "BGL_RESLIST (0x1A)", m["continuation"]),
      Op(1, "BGL_SCOLOR24 (0x2D)", m["color"]),
      Op(1, "BGL_FACET (0x3E)", m["facet"]),
      Op(1, "BGL_GFACET (0x2A)", m["gfacet"]),
      Op(1, "BGL_STRRES (0x0F)", m["move"]),
      Op(1, "BGL_CNTRES (0x10)", m["draw1"]),
      Op(1, "BGL_CNTRES (0x10)", m["draw2"]),
      Op(1, "BGL_IFIN1 (0x24)", m["ifin1"]),
      Op(2, "BGL_POINT (0x37)", m["point"]),
      Op(1, "BGL_RETURN (0x22)", m["return"]),
      "",
      bgl_Label(m["end_object"]),
      Op(1, "BGL_RESLIST (0x1A)", m["end_object"]),
      bgl_Label(m["eof"]),
      Op(0, "BGL_EOF (0x00)", m["eof"]),
      "ending of BGL found at 0x" + Hex(m.code_end),
      "",
      ";    1 BGL_EOF (0x00) found.",
      ";    1 BGL_JUMP (0x0D) found.",
      ";    1 BGL_STRRES (0x0F) found.",
      ";    2 BGL_CNTRES (0x10) found.",
      ";    3 BGL_RESLIST (0x1A) found.",
      ";    1 BGL_RETURN (0x22) found.",
      ";    1 BGL_IFIN1 (0x24) found.",
      ";    1 BGL_GFACET (0x2A) found.",
      ";    1 BGL_SCOLOR24 (0x2D) found.",
      ";    1 BGL_POINT (0x37) found.",
      ";    1 BGL_VPOSITION (0x3A) found.",
      ";    1 BGL_FACET (0x3E) found.",
      ";    1 BGL_BGL (0x76) found.",
      "",
      "",
  };
  EXPECT_TRUE(SameLines(log, expected));
  EXPECT_EQ(Console(), "Model000000/ Part000000 BGL_RESLIST (0x1A) found at 0x" +
                           Hex(m["part"]) + "\n");
}

TEST_F(ClassicScan, Fs98PartObjectTable) {
  ScanModel m = Fs98PartModel();
  ScanIdentified("PART.MDL", m.bytes);
  const BOF_regs& bof = BOF();
  ASSERT_EQ(bof.object_count, 1);
  ASSERT_EQ(bof.BOF[0].part_count, 1);
  const BGL_PART_FPos& part = bof.BOF[0].PART[0];
  EXPECT_EQ(part.xRLFPos, (FPos_list{m["part"], m["continuation"]}));
  EXPECT_EQ(part.xFAxFPos, (FPos_list{m["facet"], m["gfacet"], m["move"], m["draw1"],
                                      m["draw2"], m["point"]}));
  EXPECT_EQ(part.DrawType, obj_point);
  EXPECT_EQ(part.Color, 1);  // the 24-bit colour: opaque red
  EXPECT_EQ(bof.max_xRL_count, 6);   // both vertex lists of the part
  EXPECT_EQ(bof.max_xFAx_count, 8);  // 4 + 3 facet corners and a dot
  EXPECT_EQ(bof.max_xRES_count, 3);
}

TEST_F(ClassicScan, ShadedVertexListOpensAPartThatKeepsItsDrawingRecords) {
  // The first vertex list of the code is a shaded one: what follows it belongs to its part.
  Bytes c;
  jump(c, 0);  // past the part, so that its vertex list does not end the object
  const int32_t part = kStart + int32_t(c.size());
  greslist(c, 0, {{1, 2, 3, 0, 1, 0}, {4, 5, 6, 0, 1, 0}, {7, 8, 9, 0, 1, 0}});
  const int32_t gfacet = kStart + int32_t(c.size());
  facet(c, {0, 1, 0, 100}, {0, 1, 2}, {}, 0x2A);
  const int32_t dot = kStart + int32_t(c.size());
  point(c, {1, 1, 1});
  const int32_t end = kStart + int32_t(c.size());
  noop(c);
  c.put_u16(2, uint16_t(end - kStart));
  ScanCode(c);
  ASSERT_EQ(BOF().object_count, 1);
  ASSERT_EQ(BOF().BOF[0].part_count, 1);
  const BGL_PART_FPos& p = BOF().BOF[0].PART[0];
  EXPECT_EQ(p.xRLFPos, FPos_list{part});
  EXPECT_EQ(p.xFAxFPos, (FPos_list{gfacet, dot}));
  EXPECT_EQ(p.DrawType, obj_point);
  EXPECT_EQ(BOF().max_xRL_count, 3);
  EXPECT_EQ(BOF().max_xFAx_count, 4);
}

TEST_F(ClassicScan, SourceGetsAPartRemarkBeforeEveryVertexList) {
  ScanModel m = Fs98PartModel();
  zarc::Run().ScaFileOutput = true;
  zarc::Run().ScaPath = dir_.file("PART.SCA");
  ScanIdentified("PART.MDL", m.bytes);
  std::vector<std::string> sca = SplitLines(ReadFileText(dir_.file("PART.SCA")));
  std::vector<std::string> remarks;
  for (const std::string& line : sca) {
    if (line.rfind(";", 0) == 0 && line.find("Model") != std::string::npos) remarks.push_back(line);
  }
  // The vertex list that ends the object starts no part, but its lines are written too.
  EXPECT_TRUE(SameLines(remarks, {";" + PartLine(1, 1, 1), ";" + PartLine(1, 1, 1),
                                  ";" + PartLine(1, 1, 1)}));
  EXPECT_NE(std::find(sca.begin(), sca.end(), ";    3 Points (0x1A) found."), sca.end());
  EXPECT_NE(std::find(sca.begin(), sca.end(), bgl_Label(m["end_object"])), sca.end());
}

TEST_F(ClassicScan, EndWordEndsTheWalkOnlyNearTheEnd) {
  Bytes mid;
  noop(mid);
  mid.u16(0x0000);
  noop(mid);
  noop(mid);
  eof(mid);
  EXPECT_TRUE(SameLines(ScanCode(mid), {
                                 Op(0, "BGL_NOOP (0x02)", kStart),
                                 Unknown(0, "00", kStart + 2),
                                 Unknown(0, "0200", kStart + 3),  // one byte further
                                 Op(0, "BGL_NOOP (0x02)", kStart + 4),
                                 Op(0, "BGL_NOOP (0x02)", kStart + 6),
                                 Op(0, "BGL_EOF (0x00)", kStart + 8),
                             }));
  Bytes end;
  noop(end);
  eof(end);
  noop(end);  // within the last 4 bytes of the range: the word ends the walk
  EXPECT_TRUE(SameLines(ScanCode(end), {Op(0, "BGL_NOOP (0x02)", kStart),
                                               Op(0, "BGL_EOF (0x00)", kStart + 2)}));
  EXPECT_EQ(BGL_count().UNKNOWN_count, 0);
}

TEST_F(ClassicScan, NestingDepthsOfConditionsAndTransforms) {
  Bytes c;
  transform_end(c);  // at depth 0 it stays 0
  bgl_return(c);     // nothing added since the last return: no change
  ifin1(c, 0, {});
  ifin1(c, 0, {});
  opcode_only(c, 0x76);
  bgl_return(c);  // takes back the two conditions, not BGL_BGL
  bgl_return(c);
  EXPECT_TRUE(SameLines(ScanCode(c), {
                               Op(0, "BGL_TRANSFORM_END (0xAE)", kStart),
                               Op(0, "BGL_RETURN (0x22)", kStart + 2),
                               "",
                               Op(0, "BGL_IFIN1 (0x24)", kStart + 4),
                               Op(1, "BGL_IFIN1 (0x24)", kStart + 14),
                               Op(2, "BGL_BGL (0x76)", kStart + 24),
                               Op(1, "BGL_RETURN (0x22)", kStart + 26),
                               "",
                               Op(1, "BGL_RETURN (0x22)", kStart + 28),
                               "",
                           }));
}

TEST_F(ClassicScan, DeepNestingStopsIndentingAtDepth24) {
  Bytes c;
  for (int i = 0; i < 31; ++i) ifin1(c, 0, {});
  std::vector<std::string> body = ScanCode(c);
  ASSERT_EQ(body.size(), 31u);
  EXPECT_EQ(body[30], std::string(250, ' ') + "[30]  BGL_IFIN1 (0x24) found at 0x" +
                          Hex(kStart + 300));
  EXPECT_EQ(body[24].substr(0, 251), std::string(250, ' ') + "[");
}

TEST_F(ClassicScan, LabelsAreWrittenOnceAndNeverBehindTheWalk) {
  Bytes c;
  call(c, 8);  // two calls to one target
  call(c, 4);
  noop(c);
  jump(c, -8);  // back to a position already passed
  noop(c);
  EXPECT_TRUE(SameLines(ScanCode(c), {
                               Op(0, "BGL_CALL (0x23)", kStart),
                               Op(0, "BGL_CALL (0x23)", kStart + 4),
                               bgl_Label(kStart + 8),
                               Op(0, "BGL_NOOP (0x02)", kStart + 8),
                               Op(0, "BGL_JUMP (0x0D)", kStart + 10),
                               "",
                               Op(0, "BGL_NOOP (0x02)", kStart + 14),
                           }));
}

TEST_F(ClassicScan, FlowRecordsLeaveTheirTargetsBehind) {
  // Each record carries the distance to its target in the field at its offset 2; the bytes
  // between the record and the target are NOOPs, so the target is reached by the walk.
  enum Field { s16, u16, s32 };
  struct Case {
    uint16_t opcode;
    int32_t length;
    Field field;
    bool labelled;
  };
  const Case cases[] = {
      {0x0D, 4, s16, true},   {0x23, 4, s16, true},   {0x24, 10, s16, true},
      {0x25, 14, s16, true},  {0x32, 4, s16, true},   {0x34, 10, s16, true},
      {0x39, 8, s16, true},   {0x3A, 12, s16, true},  {0x3B, 6, s16, true},
      {0x3F, 4, s16, true},   {0x40, 12, s16, true},  {0x41, 6, s16, true},
      {0x46, 22, s16, true},  {0x4A, 12, u16, true},  {0x5F, 8, s16, true},
      {0x73, 16, s16, true},  {0x74, 6, s16, true},   {0x77, 32, s16, true},
      {0x88, 6, s32, true},   {0x89, 6, s32, true},   {0x8A, 6, s32, true},
      {0x96, 6, u16, true},   {0x97, 6, s16, true},   {0x98, 22, s16, true},
      {0x9E, 20, s32, true},  {0xA7, 22, s16, true},  {0xA9, 22, s16, true},
      {0xB3, 16, s32, true},
      // The source names the targets of these three, so they are labels as well.
      {0x21, 22, s16, true},  {0x33, 10, s16, true},  {0xAD, 30, s32, true},
      {0x8E, 4, s16, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "opcode 0x" << Hex(k.opcode));
    // Unsigned fields reach past 32 KB, where a signed reading would point backwards.
    const int32_t distance = k.field == u16 ? 0x8000 : 32;
    Bytes c;
    c.u16(k.opcode).zeros(size_t(k.length - 2));
    if (k.field == s32) {
      c.put_s32(2, distance);
    } else {
      c.put_u16(2, uint16_t(distance));
    }
    while (c.size() <= size_t(distance)) noop(c);
    // Up to CFS1 a model is of class 1 and 0x4A is the landing-lights call.
    std::vector<std::string> body = ScanCode(c, fs_CBFS);
    ASSERT_EQ(BGL_count().INVALID_count + BGL_count().UNKNOWN_count, 0);
    const std::string label = bgl_Label(kStart + distance);
    auto at = std::find(body.begin(), body.end(), label);
    if (!k.labelled) {
      EXPECT_EQ(at, body.end());
      continue;
    }
    ASSERT_NE(at, body.end());
    ASSERT_NE(at + 1, body.end());
    EXPECT_NE(at[1].find("]  BGL_NOOP (0x02) found at 0x" + Hex(kStart + distance)),
              std::string::npos)
        << at[1];  // conditions indent what follows them
    EXPECT_EQ(std::count(body.begin(), body.end(), label), 1);
  }
}

TEST_F(ClassicScan, ModelSavedAsFs98ByThisProgramSwitchesToFs2002AtBegin) {
  Bytes c;
  noop(c);
  bgl_begin(c, 0x800);
  bgl_end(c);
  EXPECT_TRUE(SameLines(ScanCode(c, fs_FS98, ds_ZARC),
                        {Op(0, "BGL_NOOP (0x02)", kStart),
                                Op(0, "BGL_BEGIN (0xBC)", kStart + 2),
                                Op(0, "BGL_END (0xBD)", kStart + 8)}));
  EXPECT_EQ(mdl_regs().FSVer, fs_FS80);
  EXPECT_EQ(BOF().object_count, 1);

  // Made by another tool the same record is no opcode of the model.
  std::vector<std::string> other = ScanCode(c, fs_FS98, ds_stock);
  ASSERT_GE(other.size(), 2u);
  EXPECT_EQ(other[1], Unknown(0, "BC", kStart + 2));
  EXPECT_EQ(mdl_regs().FSVer, fs_FS98);
}

TEST_F(ClassicScan, FacetBeforeAnyPartIsTakenWithoutItsTest) {
  std::vector<int16_t> corners(2049, 2);  // one corner more than a facet may have
  Bytes c;
  facet(c, {}, corners, {}, 0x3E);
  const int32_t jump_at = kStart + int32_t(c.size());
  jump(c, 0);  // past the part, so that its vertex list does not end the object
  const int32_t part = kStart + int32_t(c.size());
  reslist(c, 0, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  const int32_t second = kStart + int32_t(c.size());
  facet(c, {}, corners, {}, 0x3E);
  const int32_t end = kStart + int32_t(c.size());
  noop(c);
  c.put_u16(size_t(jump_at - kStart) + 2, uint16_t(end - jump_at));
  std::vector<std::string> body = ScanCode(c);
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(body[0], Op(0, "BGL_FACET (0x3E)", kStart));
  EXPECT_EQ(body[1], Op(0, "BGL_JUMP (0x0D)", jump_at));
  EXPECT_EQ(body[3], PartLine(0, 1, 1));
  EXPECT_EQ(body[4], Op(0, "BGL_RESLIST (0x1A)", part));
  EXPECT_EQ(body[5], Invalid(1, "3E", second));  // within a part the test applies
  EXPECT_TRUE(BOF().BOF[0].PART[0].xFAxFPos.empty());
}

TEST_F(ClassicScan, FacetCornersOutsideThePoolAreInvalid) {
  struct Case {
    uint16_t opcode;
    std::string hex;
  };
  for (const Case& k : {Case{0x2A, "2A/ vertic"}, Case{0x20, "20/ vertic"}, Case{0x7A, "7A/ V"}}) {
    SCOPED_TRACE(k.hex);
    Bytes c;
    if (k.opcode == 0x2A) {
      facet(c, {}, {0, 2048, 1}, {}, k.opcode);
    } else {
      facet_tmap(c, {}, {{0, 0, 0}, {-1, 0, 0}, {1, 0, 0}}, {}, k.opcode);
    }
    std::vector<std::string> body = ScanCode(c);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body[0], Invalid(0, k.hex, kStart));
    EXPECT_NE(Console().find("Invalid BGL Opcodes (0x" + k.hex + ") found at 0x" + Hex(kStart)),
              std::string::npos);
  }
}

TEST_F(ClassicScan, ShadowPositionAdvancesByItsFailOrItsOwnSize) {
  struct Case {
    int16_t fail;
    int32_t next;
  };
  for (Case k : {Case{0, 12}, Case{20, 20}, Case{-6, 12}}) {
    SCOPED_TRACE(k.fail);
    Bytes c;
    vposition(c, k.fail, 0, 0, 0, 0, 0x40);
    c.at(size_t(k.next));
    noop(c);
    std::vector<std::string> body = ScanCode(c);
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.front(), Op(0, "BGL_SHADOW_VPOSITION (0x40)", kStart));
    EXPECT_EQ(body.back(), Op(0, "BGL_NOOP (0x02)", kStart + k.next));
  }
  // After BGL_BEGIN the record is always invalid.
  Bytes c;
  bgl_begin(c, 0x800);
  vposition(c, 0, 0, 0, 0, 0, 0x40);
  std::vector<std::string> body = ScanCode(c, fs_FS80, ds_gmax);
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body[1], Invalid(0, "40", kStart + 6));
}

TEST_F(ClassicScan, CountersStayAt65535) {
  Bytes c;
  for (int i = 0; i < 70000; ++i) noop(c);
  Bytes file;
  file.zeros(kStart).append(c);
  std::vector<std::string> log =
      ScanAs("MANY.MDL", file, {fs_FS98, ds_stock, kStart, kStart + int32_t(c.size())});
  EXPECT_EQ(BGL_count().NOOP_count, 65535);
  std::vector<std::string> summary = Summary(log);
  EXPECT_TRUE(SameLines(summary, {"", ";65535 BGL_NOOP (0x02) found.", "", ""}));
}

}  // namespace
}  // namespace zarc::test
