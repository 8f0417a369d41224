// The walk over CFS1 and FS2000 code: interpolation tables, animation tables, transforms,
// lights and the records that end the walk or cannot be read.
#include <gtest/gtest.h>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/ScanModels.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

// Scans hand-built code through the shared fixture, or whole models whose version the program has
// to identify by itself. The version picks the record set and even the size of some records, so
// the same bytes can give different logs.
class Fs2000Scan : public ScanFixture {
 protected:
  // The version has no default because these tests mix fs_CBFS and fs_FS2J, and a wrong one
  // changes how the bytes are read. The tool defaults to ds_stock; the end-word test passes
  // ds_SCASM, since the tool also affects where the walk stops.
  std::vector<std::string> ScanCode(const Bytes& code, uint16_t fsver, uint16_t tool = ds_stock) {
    return ScanCodeAs(code, fsver, tool);
  }
};

// The walk does not follow BGL_JUMP but reads straight on behind it, which is how it meets the
// table lying between the jump and BGL_RETURN. A blank line follows each jump and return in the
// log.
TEST_F(Fs2000Scan, Cfs1InterpolationTableLogLineForLine) {
  ScanModel m = Cfs1InterpolationModel();
  std::vector<std::string> log = ScanIdentified("CFS1.MDL", m.bytes);
  // Checked first because the version comes from the file's own bytes here; with another one the
  // line comparison below would fail for reasons that have nothing to do with the table.
  ASSERT_EQ(mdl_regs().FSVer, fs_CBFS);
  EXPECT_TRUE(SameLines(Body(log), {
                                       Op(0, "BGL_VPOSITION (0x3A)", m["start"]),
                                       Op(0, "BGL_VFILE_MARKER (0x8E)", m["start"] + 12),
                                       Op(0, "BGL_INTERPOLATE (0x9E)", m["interpolate"]),
                                       Op(0, "BGL_JUMP (0x0D)", m["jump"]),
                                       "",
                                       Op(0, "Interpolation Table", m["table"]),
                                       bgl_Label(m["return"]),
                                       Op(0, "BGL_RETURN (0x22)", m["return"]),
                                       "",
                                       Op(0, "BGL_EOF (0x00)", m["eof"]),
                                   }));
  // The table has no opcode of its own, yet it has a counter and a fixed place in the summary,
  // between 0x8E and 0x9E. The other lines run in rising opcode order.
  EXPECT_TRUE(SameLines(Summary(log), {"",
                                       ";    1 BGL_EOF (0x00) found.",
                                       ";    1 BGL_JUMP (0x0D) found.",
                                       ";    1 BGL_RETURN (0x22) found.",
                                       ";    1 BGL_VPOSITION (0x3A) found.",
                                       ";    1 BGL_VFILE_MARKER (0x8E) found.",
                                       ";    1 Interpolation Table found.",
                                       ";    1 BGL_INTERPOLATE (0x9E) found.",
                                       "",
                                       ""}));
  // The comparison is exact, so it also shows that none of the ordinary records is reported on the
  // console.
  EXPECT_EQ(Console(), "Interpolation Table found at 0x" + Hex(m["table"]) + "\n");
}

// Traced by bytes, the code begins 00 01 02 00. The word at 0 is 0x0100, which is unknown; one
// byte on, 01 02 reads as 0x0201, also unknown; at offset 2 the walk is aligned again and finds
// the BGL_NOOP. Moving by two bytes would lose the second unknown line.
TEST_F(Fs2000Scan, WordsNoTableEndFollowsAreUnknownOneByteAtATime) {
  Bytes c;
  c.u16(0x0100);  // no opcode; no BGL_RETURN, VAR_BASE32 or INTERPOLATE word follows
  noop(c);
  noop(c);
  eof(c);
  EXPECT_TRUE(SameLines(ScanCode(c, fs_CBFS), {
                                                  Unknown(0, "0100", kStart),
                                                  Unknown(0, "0201", kStart + 1),
                                                  Op(0, "BGL_NOOP (0x02)", kStart + 2),
                                                  Op(0, "BGL_NOOP (0x02)", kStart + 4),
                                                  Op(0, "BGL_EOF (0x00)", kStart + 6),
                                              }));
  // No table may be counted: a word that is no opcode passes for a table only if one of the
  // closing words follows it.
  EXPECT_EQ(BGL_count().IT_count, 0);
  EXPECT_EQ(BGL_count().UNKNOWN_count, 2);
}

// A table longer than the 1024 values held in memory is still one table: the walk passes over
// all of it, also over a word inside it that would read as an opcode.
TEST_F(Fs2000Scan, LongInterpolationTableIsPassedOverWhole) {
  // Every value is a word that is no opcode, so only the planted one below could be mistaken for a
  // record.
  std::vector<int16_t> values(1500, 0x0100);
  values[1024] = 0x0002;  // a BGL_NOOP word where the held values end
  Bytes c;
  // The table's first word is written separately, ahead of the 1500 values. The whole table is
  // therefore 2 + 2 * 1500 = 3002 bytes long, which is the distance used for `end`.
  c.u16(0x0100);
  interpolation_table(c, values);
  // This word closes the table. It is not part of it and must still be logged as a record of its
  // own.
  bgl_return(c);
  eof(c);
  const int32_t end = kStart + 2 + 2 * int32_t(values.size());
  EXPECT_TRUE(SameLines(ScanCode(c, fs_CBFS), {
                                                  Op(0, "Interpolation Table", kStart),
                                                  Op(0, "BGL_RETURN (0x22)", end),
                                                  "",
                                                  Op(0, "BGL_EOF (0x00)", end + 2),
                                              }));
  EXPECT_EQ(BGL_count().IT_count, 1);
  // Zero here proves that the planted word was passed over as data; a walk that resumed after the
  // held values would have counted it.
  EXPECT_EQ(BGL_count().NOOP_count, 0);
}

// In a ds_stock model a zero word this far from the end is unknown and the walk goes on behind it.
// With ds_SCASM it stops the walk at once, without a BGL_EOF line, so the two later NOOPs never
// appear.
TEST_F(Fs2000Scan, EndWordOfAnAssemblerModelEndsTheWalk) {
  Bytes c;
  noop(c);
  c.u16(0x0000);  // well before the end, and no table follows it
  noop(c);
  noop(c);
  eof(c);
  EXPECT_TRUE(SameLines(ScanCode(c, fs_CBFS, ds_SCASM), {Op(0, "BGL_NOOP (0x02)", kStart)}));
  EXPECT_EQ(BGL_count().UNKNOWN_count, 0);
}

// The depth is the point of this log. The vertex list puts what follows at depth 1, BGL_ANIMATE
// and BGL_TRANSFORM_MATRIX add one each, so the lights stand at 3. Each BGL_TRANSFORM_END is
// written at the depth it returns to, 2 and then 1, and BGL_RETURN brings BGL_EOF back to 0. The
// lights make parts without writing a part line.
TEST_F(Fs2000Scan, Fs2000AnimationLogLineForLine) {
  ScanModel m = Fs2000AnimationModel();
  std::vector<std::string> log = ScanIdentified("FS2000.MDL", m.bytes);
  ASSERT_EQ(mdl_regs().FSVer, fs_FS2J);
  EXPECT_TRUE(SameLines(Body(log), {
                                       Op(0, "BGL_VPOSITION (0x3A)", m["start"]),
                                       Op(0, "BGL_VFILE_MARKER (0x8E)", m["start"] + 12),
                                       Op(0, "BGL_VAR_BASE32 (0x89)", m["var_base"]),
                                       Op(0, "BGL_JUMP (0x0D)", m["jump"]),
                                       "",
                                       bgl_Label(m["translation"]),
                                       Op(0, "Translation Table (01)", m["translation"]),
                                       Op(0, "Rotation Table (03)", m["rotation"]),
                                       PartLine(0, 1, 1),
                                       Op(0, "BGL_RESLIST (0x1A)", m["points"]),
                                       Op(1, "BGL_GFACET (0x2A)", m["facet"]),
                                       bgl_Label(m["animate"]),
                                       Op(1, "BGL_ANIMATE (0xAD)", m["animate"]),
                                       Op(2, "BGL_TRANSFORM_MATRIX (0xAF)", m["matrix"]),
                                       Op(3, "BGL_LIGHT (0xB2)", m["light1"]),
                                       Op(3, "BGL_LIGHT (0xB2)", m["light2"]),
                                       Op(2, "BGL_TRANSFORM_END (0xAE)", m["end_matrix"]),
                                       Op(1, "BGL_TRANSFORM_END (0xAE)", m["end_animate"]),
                                       Op(1, "BGL_LIGHT (0xB2)", m["light3"]),
                                       Op(1, "BGL_CALL32 (0x8A)", m["call32"]),
                                       bgl_Label(m["return"]),
                                       Op(1, "BGL_RETURN (0x22)", m["return"]),
                                       "",
                                       Op(0, "BGL_EOF (0x00)", m["eof"]),
                                   }));
}

// Lights add parts to the object the vertex list opened. The two adjacent lights inside the
// transform share one part, while the third, met after both transform ends, gets its own.
TEST_F(Fs2000Scan, LightsMakePartsAndTakeTheirColours) {
  ScanModel m = Fs2000AnimationModel();
  ScanIdentified("FS2000.MDL", m.bytes);
  const BOF_regs& bof = BOF();
  ASSERT_EQ(bof.object_count, 1);
  const BGL_MODEL_FPos& object = bof.BOF[0];
  // Has to be an ASSERT, as the lines below index three parts.
  ASSERT_EQ(object.part_count, 3);  // the vertex list's part, two lights, one light
  EXPECT_EQ(object.PART[0].xRLFPos, FPos_list{m["points"]});
  EXPECT_EQ(object.PART[0].xFAxFPos, FPos_list{m["facet"]});
  EXPECT_EQ(object.PART[1].xFAxFPos, (FPos_list{m["light1"], m["light2"]}));
  EXPECT_EQ(object.PART[1].DrawType, obj_point);
  EXPECT_EQ(object.PART[1].Color, 3);    // opaque green
  EXPECT_EQ(object.PART[2].xFAxFPos, FPos_list{m["light3"]});
  EXPECT_EQ(object.PART[2].Color, 250);  // alpha 16: the transparent colour
  // The call stands after the last light, so it goes to that light's part. What is stored is the
  // position the call leads to, not that of the call record.
  EXPECT_EQ(object.PART[2].CALL32Child, FPos_list{m["return"]});
  EXPECT_EQ(object.PART[2].CALL32Child_count, 1);
}

// The table has a single key and a previous frame of 1. It is reported by its opcode byte 01 and
// left out of the table count, so an invalid table cannot pass for a good one in the summary.
TEST_F(Fs2000Scan, InvalidTablesAreSkippedByTwoBytes) {
  Bytes c;
  translation_table(c, {{0, 0, 0, 0}}, {.frame_previous = 1.0f});
  std::vector<std::string> body = ScanCode(c, fs_FS2J);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0], Invalid(0, "01", kStart));
  EXPECT_EQ(BGL_count().TT_count, 0);
}

// A length of 0 taken literally would keep the walk on the same record for ever, so it counts as
// 4. The second runway starts at 6 and its length of 10 covers those 4 bytes and 6 more, which
// puts the last NOOP at 16.
TEST_F(Fs2000Scan, RunwayWithoutLengthMovesByItsOwnFourBytes) {
  Bytes c;
  new_runway(c, 0);
  noop(c);
  new_runway(c, 10);  // with 6 bytes of its own
  noop(c);
  EXPECT_TRUE(SameLines(ScanCode(c, fs_FS2J), {
                                                  Op(0, "BGL_NEW_RUNWAY (0xAA)", kStart),
                                                  Op(0, "BGL_NOOP (0x02)", kStart + 4),
                                                  Op(0, "BGL_NEW_RUNWAY (0xAA)", kStart + 6),
                                                  Op(0, "BGL_NOOP (0x02)", kStart + 16),
                                              }));
}

TEST_F(Fs2000Scan, LandingLightsRecordHasTwoFormsByVersion) {
  Bytes c;
  landing_lights(c, 14, 0x72, 1, 2, 3);
  // The NOOPs let one buffer serve both forms. The record is 12 bytes and the seven NOOPs fill
  // offsets 12 to 25; read as a 22-byte record it swallows the first five of them, and the walk
  // resumes on the sixth, at 22.
  for (int i = 0; i < 7; ++i) noop(c);
  std::vector<std::string> early = ScanCode(c, fs_CBFS);  // 12 bytes up to CFS1
  ASSERT_GE(early.size(), 4u);
  EXPECT_EQ(early[0], Op(0, "BGL_LANDING_LIGHTS_VICALL (0x4A)", kStart));
  EXPECT_EQ(early[1], Op(0, "BGL_NOOP (0x02)", kStart + 12));
  EXPECT_EQ(early[2], bgl_Label(kStart + 14));  // its unsigned offset is a target
  std::vector<std::string> late = ScanCode(c, fs_FS2J);  // 22 bytes from FS2000 on
  ASSERT_GE(late.size(), 2u);
  EXPECT_EQ(late[0], Op(0, "OBSOLETE (0x4A)", kStart));
  EXPECT_EQ(late[1], Op(0, "BGL_NOOP (0x02)", kStart + 22));
  EXPECT_EQ(BGL_count().OBSL4A_count, 1);
}

}  // namespace
}  // namespace zarc::test
