// The walk over FS2002 and FS2004 code: objects opened by BGL_BEGIN and texture lists, one
// part per draw list with the positions collected for it, part colours, and the FS2004
// records.
#include <gtest/gtest.h>

#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "builder/Riff.h"
#include "builder/ScanModels.h"
#include "scan/BGLPartLists.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

// Fixture for the FS2002 and FS2004 walks. A test either builds bare records in a Bytes buffer and
// passes them to ScanCode, or gives a whole model to ScanIdentified. Both leave their results in
// shared state, read through BOF(), BGL_count() and mdl_regs(), so those must be read after the
// scan and before the next one.
class Fs2002Scan : public ScanFixture {
 protected:
  // The defaults make the code a gmax FS2002 model. A test that needs another generation passes
  // fsver, because the same opcode byte can be a record for one class and unknown to another.
  std::vector<std::string> ScanCode(const Bytes& code, uint16_t fsver = fs_FS80,
                                    uint16_t tool = ds_gmax) {
    return ScanCodeAs(code, fsver, tool);
  }
};

// Pins the exact order of the log. Positions come from the labels the model builder stored under
// names, so a change of record size in the builder moves both sides together. The second CALL32
// shows that the walk follows a call: the called code is logged directly after it, under its own
// label line.
TEST_F(Fs2002Scan, GmaxModelLogLineForLine) {
  ScanModel m = Fs2002GmaxModel();
  std::vector<std::string> log = ScanIdentified("GMAX.MDL", m.bytes);
  // The tool must be identified first, since the class chosen from it decides which opcodes are
  // known. With a wrong class the comparison below would only give a long list of misleading
  // differences.
  ASSERT_EQ(mdl_regs().DSVer, ds_gmax);
  EXPECT_TRUE(SameLines(Body(log), {
                                       Op(0, "BGL_VPOSITION (0x3A)", m["start"]),
                                       Op(0, "BGL_VFILE_MARKER (0x8E)", m["start"] + 12),
                                       Op(0, "BGL_BEGIN (0xBC)", m["begin"]),
                                       Op(0, "BGL_CALL32 (0x8A)", m["call32"]),
                                       Op(0, "BGL_TEXTURE_LIST (0xB7)", m["textures"]),
                                       Op(0, "BGL_MATERIAL_LIST (0xB6)", m["materials"]),
                                       Op(0, "BGL_VERTEX_LIST (0xB5)", m["vertices"]),
                                       Op(0, "BGL_SET_MATERIAL (0xB8)", m["material1"]),
                                       PartLine(0, 1, 1),
                                       Op(0, "BGL_DRAW_TRIANGLE_LIST (0xB9)", m["triangles"]),
                                       Op(0, "BGL_CALL32 (0x8A)", m["child"]),
                                       bgl_Label(m["material2"]),
                                       Op(0, "BGL_SET_MATERIAL (0xB8)", m["material2"]),
                                       PartLine(0, 1, 2),
                                       Op(0, "BGL_DRAW_LINE_LIST (0xBA)", m["lines"]),
                                       PartLine(0, 1, 3),
                                       Op(0, "BGL_DRAW_POINT_LIST (0xBB)", m["points"]),
                                       Op(0, "BGL_END (0xBD)", m["end"]),
                                       bgl_Label(m["return"]),
                                       Op(0, "BGL_RETURN (0x22)", m["return"]),
                                       "",
                                       Op(0, "BGL_EOF (0x00)", m["eof"]),
                                   }));
  // Only the three list records report to the console, each with its entry count, and they come in
  // the order in which the walk meets them.
  EXPECT_EQ(Console(),
            "Model000000\n"
            "BGL_TEXTURE_LIST (0xB7) 1 Entries found at 0x" + Hex(m["textures"]) + "\n" +
            "BGL_MATERIAL_LIST (0xB6) 2 Entries found at 0x" + Hex(m["materials"]) + "\n" +
            "BGL_VERTEX_LIST (0xB5) 4 Entries found at 0x" + Hex(m["vertices"]) + "\n");
}

// Checks the table that the walk leaves behind, not the log. Position fields belong to the part in
// which their record was met, and 0 means that the part had no such record.
TEST_F(Fs2002Scan, EachDrawListIsOnePartWithItsPositionsAndColour) {
  ScanModel m = Fs2002GmaxModel();
  ScanIdentified("GMAX.MDL", m.bytes);
  const BOF_regs& bof = BOF();
  // Later lines index BOF[0], so a wrong count has to end the test here. The log numbers objects
  // and parts from 1, while these vectors start at 0.
  ASSERT_EQ(bof.object_count, 1);
  const BGL_MODEL_FPos& o = bof.BOF[0];
  EXPECT_EQ(o.TLFPos, m["textures"]);
  EXPECT_EQ(o.MLFPos, m["materials"]);
  EXPECT_EQ(o.VLFPos, m["vertices"]);
  ASSERT_EQ(o.part_count, 3);
  const BGL_PART_FPos &tri = o.PART[0], &lines = o.PART[1], &points = o.PART[2];
  EXPECT_EQ(tri.SMFPos, m["material1"]);
  EXPECT_EQ(tri.DTLFPos, m["triangles"]);
  EXPECT_EQ(tri.LBFPos, 0);
  // The list is compared whole: the first CALL32 of the model comes before any part and must not
  // appear here.
  EXPECT_EQ(tri.CALL32Child, FPos_list{m["return"]});  // the call met after the part
  EXPECT_EQ(tri.Color, 1);  // opaque red
  EXPECT_EQ(lines.SMFPos, m["material2"]);
  EXPECT_EQ(lines.DLLFPos, m["lines"]);
  EXPECT_EQ(lines.DTLFPos, 0);
  EXPECT_EQ(lines.LBFPos, m["material2"]);  // the call target where its code begins
  EXPECT_EQ(lines.Color, 250);              // transparent blue
  EXPECT_EQ(points.SMFPos, 0);              // no material set since the previous part
  EXPECT_EQ(points.DPLFPos, m["points"]);
  EXPECT_EQ(points.Color, 250);             // the material in force
}

// Colour 7 marks a part for which no material is in force. The first part has neither list nor
// set, and the second shows that a list alone is not enough. The third asks for index 7 of a
// one-entry list and gets that entry, opaque green, which maps to colour 3.
TEST_F(Fs2002Scan, PartWithoutAnyMaterialGetsTheWarningColour) {
  Bytes c;
  bgl_begin(c, 0x800);
  triangle_list(c, 0, 3, {{0, 1, 2}});  // neither a material list nor a material set
  material_list(c, {{.diffuse = {0, 1, 0, 1}}});
  triangle_list(c, 0, 3, {{0, 1, 2}});  // a material list, but nothing set yet
  set_material(c, 7, -1);               // index past the list: the last material
  triangle_list(c, 0, 3, {{0, 1, 2}});
  ScanCode(c);
  const BGL_MODEL_FPos& o = BOF().BOF.at(0);
  ASSERT_EQ(o.part_count, 3);
  EXPECT_EQ(o.PART[0].Color, 7);
  EXPECT_EQ(o.PART[1].Color, 7);
  EXPECT_EQ(o.PART[2].Color, 3);
}

TEST_F(Fs2002Scan, TransformEndAtDepthZeroClearsTheAnimationPositions) {
  Bytes c;
  bgl_begin(c, 0x800);
  // Taken before the record is appended: the size so far plus kStart is the position at which the
  // next record will begin.
  const int32_t matrix = kStart + int32_t(c.size());
  transform_matrix(c, 0, 0, 0);
  triangle_list(c, 0, 3, {{0, 1, 2}});
  const int32_t end = kStart + int32_t(c.size());
  transform_end(c);
  triangle_list(c, 0, 3, {{0, 1, 2}});
  std::vector<std::string> body = ScanCode(c);
  // Stops the test before body[1] and body[2] are read from a log that is too short.
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(body[1], Op(0, "BGL_TRANSFORM_MATRIX (0xAF)", matrix));
  // The first argument is the transform depth, here 1 because the matrix has been opened and not
  // yet ended.
  EXPECT_EQ(body[2], PartLine(1, 1, 1));
  const BGL_MODEL_FPos& o = BOF().BOF.at(0);
  ASSERT_EQ(o.part_count, 2);
  EXPECT_EQ(o.PART[0].TMFPos, matrix);
  // The end record comes after this part, so its position can only show up in the following one.
  EXPECT_EQ(o.PART[0].TEFPos, 0);
  EXPECT_EQ(o.PART[1].TMFPos, 0);  // cleared when the depth came back to 0
  EXPECT_EQ(o.PART[1].TEFPos, end);
}

// A texture list opens an object only when no BGL_BEGIN came before it. Two lists without a begin
// give two objects, and the same two lists after a begin stay within one.
TEST_F(Fs2002Scan, TextureListsOpenObjectsWhenNoBeginCameFirst) {
  Bytes c;
  for (int i = 0; i < 2; ++i) {
    texture_list(c, {{.name = "A.BMP"}});
    triangle_list(c, 0, 3, {{0, 1, 2}});
  }
  ScanCode(c);
  EXPECT_EQ(BOF().object_count, 2);
  // The second draw list must go to the object opened last; if it were added to the first, this
  // count would be 0.
  EXPECT_EQ(BOF().BOF[1].part_count, 1);

  Bytes begun;
  bgl_begin(begun, 0x800);
  for (int i = 0; i < 2; ++i) texture_list(begun, {{.name = "A.BMP"}});
  // This scan starts with an empty object table, as the count of 1 shows: leftovers from the scan
  // above would make it 3.
  ScanCode(begun);
  EXPECT_EQ(BOF().object_count, 1);
}

TEST_F(Fs2002Scan, DrawListBeforeAnyObjectBelongsToNone) {
  Bytes c;
  triangle_list(c, 0, 3, {{0, 1, 2}});
  bgl_begin(c, 0x800);
  triangle_list(c, 0, 3, {{0, 1, 2}});
  std::vector<std::string> body = ScanCode(c);
  ASSERT_GE(body.size(), 2u);
  EXPECT_EQ(body[0], PartLine(0, 0, 1));  // logged, but recorded nowhere
  EXPECT_EQ(BOF().object_count, 1);
  // Only the draw list after BGL_BEGIN is counted, so the earlier one does not take up a place in
  // the object.
  EXPECT_EQ(BOF().BOF[0].part_count, 1);
}

TEST_F(Fs2002Scan, Fs2004RecordsLogLineForLine) {
  ScanModel m = Fs2004RecordsModel();
  std::vector<std::string> log = ScanIdentified("FS9.MDL", m.bytes);
  // The FS2004 opcodes are known only if the model is identified as that version, so the log is
  // not worth comparing otherwise.
  ASSERT_EQ(mdl_regs().FSVer, fs_FS90);
  EXPECT_TRUE(SameLines(Body(log), {
                                       Op(0, "BGL_VPOSITION (0x3A)", m["start"]),
                                       Op(0, "BGL_VFILE_MARKER (0x8E)", m["start"] + 12),
                                       Op(0, "BGL_BEGIN (0xBC)", m["begin"]),
                                       Op(0, "BGL_OPCODE_0xB1 (0xB1)", m["b1"]),
                                       Op(0, "BGL_OPCODE_0xBF (0xBF)", m["bf"]),
                                       Op(0, "BGL_VERTEX_LIST (0xB5)", m["vertices"]),
                                       Op(0, "BGL_OPCODE_0xC0 (0xC0)", m["c0"]),
                                       Op(0, "BGL_OPCODE_0xC1 (0xC1)", m["c1"]),
                                       Op(0, "BGL_OPCODE_0xC2 (0xC2)", m["c2"]),
                                       Op(0, "BGL_MATERIAL_LIST (0xB6)", m["materials"]),
                                       Op(0, "BGL_SET_MATERIAL (0xB8)", m["material"]),
                                       PartLine(0, 1, 1),
                                       Op(0, "BGL_DRAW_TRIANGLE_LIST (0xB9)", m["triangles"]),
                                       Op(0, "BGL_END (0xBD)", m["end"]),
                                       Op(0, "BGL_EOF (0x00)", m["eof"]),
                                   }));
  // Set by a scan that meets FS2004 records; the next test shows that it stays false when such a
  // record is rejected.
  EXPECT_TRUE(FS90_opcode_exist());
  EXPECT_EQ(BOF().BOF.at(0).PART.at(0).Color, 3);
}

// Even in an FS2004 model, 0xBF counts as a record only where a vertex list goes with it.
// Otherwise the walk moves on a byte at a time, logging unknown code at kStart and kStart + 1, and
// finds its footing again at the NOOP at kStart + 2.
TEST_F(Fs2002Scan, RecordOf0xBFWithoutAVertexListIsUnknown) {
  Bytes c;
  op_0xBF(c);
  noop(c);
  std::vector<std::string> body = ScanCode(c, fs_FS90, ds_gmax);
  EXPECT_TRUE(SameLines(body, {Unknown(0, "BF", kStart), Unknown(0, "0200", kStart + 1),
                               Op(0, "BGL_NOOP (0x02)", kStart + 2)}));
  // A rejected record must leave the statistics untouched as well as the log.
  EXPECT_EQ(BGL_count().BGLxBF_count, 0);
  EXPECT_FALSE(FS90_opcode_exist());
}

// The version passed to the scan, not the opcode byte, decides whether 0xC0 is a record. Only the
// first line is checked, because how the remaining bytes are read is not the point here.
TEST_F(Fs2002Scan, LaterGenerationsRecordsAreUnknownToEarlierClasses) {
  Bytes c;
  op_0xC0(c, 1);
  noop(c);
  // A gmax FS2002 model is of class 2: the FS2004 record is no opcode of it.
  std::vector<std::string> body = ScanCode(c, fs_FS80, ds_gmax);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(body[0], Unknown(0, "C0", kStart));
  EXPECT_EQ(BGL_count().BGLxC0_count, 0);
}

}  // namespace
}  // namespace zarc::test
