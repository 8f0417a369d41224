// Geometry rebuilt from classic records, the object table lookups and the placement of parts.
#include <gtest/gtest.h>

#include "base/BGLCode.h"
#include "builder/Builder.h"
#include "builder/Classic.h"
#include "builder/Fs2000.h"
#include "scan/BGLGeom.h"
#include "scan/BGLPartLists.h"
#include "builder/Samples.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

// A file of records placed one after another, with the position of each.
struct Records {
  Bytes bytes{0, 0};  // no record at 0: a position list ends at its first 0
  // Indexed by record number, in the order of the calls to next(). OnePart turns those numbers
  // into file positions.
  std::vector<int32_t> at;
  // Call it once for each record, before the record is written: it notes the current size as the
  // start of that record and hands out the buffer to append to. A second call without a write in
  // between would note the same position twice.
  Bytes& next() {
    at.push_back(int32_t(bytes.size()));
    return bytes;
  }
};

// One object of one part whose position lists are the records' positions.
BOF_regs OnePart(const Records& r, std::vector<size_t> vertex_lists, std::vector<size_t> drawing,
                 uint8_t draw_type) {
  // The numbers in both lists index r.at without a check, so the records must already have been
  // written. The counts are set together with the vector sizes, because the code under test takes
  // them from separate fields. The result is object 1, part 1 for functions that count from 1.
  BOF_regs bof;
  bof.object_count = 1;
  bof.BOF.resize(1);
  bof.BOF[0].part_count = 1;
  bof.BOF[0].PART.resize(1);
  BGL_PART_FPos& p = bof.BOF[0].PART[0];
  for (size_t i : vertex_lists) p.xRLFPos.push_back(r.at[i]);
  for (size_t i : drawing) p.xFAxFPos.push_back(r.at[i]);
  p.DrawType = draw_type;
  return bof;
}

using Tri = std::array<u16, 3>;
// Turns the index records into arrays, which compare with == and print readably when a check
// fails.
std::vector<Tri> Triangles(const BGL_DRAW_TRIANGLE_LIST& list) {
  std::vector<Tri> t;
  for (const index& i : list.indexes) t.push_back({i.p1, i.p2, i.p3});
  return t;
}

class Geometry : public ::testing::Test {
 protected:
  // The scale and the open files are global and would leak into the next test. Files are closed
  // here, before dir_ is destroyed with the fixture. A super_scale of 16 means that a unit is one
  // metre, so nothing is scaled.
  void TearDown() override {
    CloseAllFiles();
    BGL_SCALE() = {};
    BGL_SCALE().super_scale = 16;
  }
  // Every call writes the same file name, so the path has to be forgotten after writing; a reader
  // could otherwise go on using what it holds of the earlier contents.
  std::string Write(const Records& r) {
    std::string path = dir_.write("GEOM.BIN", r.bytes);
    ForgetFile(path);
    return path;
  }
  TempDir dir_;
};

// A polygon of n corners becomes n - 2 triangles that share its first corner. The negative normal
// component reverses the quad, so 1, 2, 3, 4 is read as 4, 3, 2, 1 and gives (4, 3, 2) and (4, 2,
// 1).
TEST_F(Geometry, PolygonsBecomeFansInDrawingOrder) {
  Records r;
  facet(r.next(), {0, 0, 0, -1}, {1, 2, 3, 4});                // reversed quad
  // A plane through the origin (the tail fin in the plane x = 0) is a plane like any other.
  facet(r.next(), {0, 0, 0, 0}, {1, 2, 3, 4, 5, 6});           // plain: 4 triangles
  facet_tmap(r.next(), {0, 0, 0, 0}, {{1, 10, 20}, {2, 11, 21}, {3, 12, 22}, {4, 13, 23},
                                      {5, 14, 24}, {6, 15, 25}});  // textured: 4 triangles
  // More than 255 corners, so a count or corner number held in a single byte would give wrong
  // triangles.
  std::vector<int16_t> big(259);
  for (int16_t i = 0; i < 259; ++i) big[size_t(i)] = i;
  facet(r.next(), {0, 0, 0, 1}, big, {}, 0x2A);                // 259 corners: 257 triangles
  facet(r.next(), {0, 0, 0, 1}, {7, 8});                       // two corners: nothing
  const std::string path = Write(r);
  BOF_regs bof = OnePart(r, {}, {0, 1, 2, 3, 4}, obj_triangle);
  BGL_DRAW_TRIANGLE_LIST list;
  std::vector<facet_rec> facets;
  // The two ones are object and part, counted from 1. The facets output runs parallel to
  // list.indexes, with one entry for each triangle rather than for each polygon.
  Get_BGL_xFACET_x_DRAW_TRIANGLE_LIST(path, list, bof, 1, 1, &facets);
  EXPECT_EQ(list.opcode, 0xB9);
  EXPECT_EQ(list.vertex_start, 0);
  ASSERT_EQ(list.indexes.size(), 2u + 4u + 4u + 257u);
  // Counts corners, not triangles: 267 triangles make 801.
  EXPECT_EQ(list.index_count, 3 * list.indexes.size());
  std::vector<Tri> t = Triangles(list);
  EXPECT_EQ(t[0], (Tri{4, 3, 2}));
  EXPECT_EQ(t[1], (Tri{4, 2, 1}));
  EXPECT_EQ(t[2], (Tri{1, 2, 3}));
  EXPECT_EQ(t[5], (Tri{1, 5, 6}));
  EXPECT_EQ(t[6], (Tri{1, 2, 3}));
  EXPECT_EQ(t[9], (Tri{1, 5, 6}));
  EXPECT_EQ(t[10], (Tri{0, 1, 2}));
  // The last triangle still belongs to the 259-corner polygon, so the record with two corners has
  // added nothing.
  EXPECT_EQ(t.back(), (Tri{0, 257, 258}));
  // The textured corners keep their texture coordinates, triangle by triangle.
  ASSERT_EQ(facets.size(), list.indexes.size());
  EXPECT_FALSE(facets[0].textured);
  EXPECT_FALSE(facets[5].textured);
  EXPECT_TRUE(facets[9].textured);
  // Triangle 9 is the last of the textured polygon, with corners 1, 5 and 6. Their tu values are
  // 10, 14 and 15, and their tv values 20, 24 and 25.
  EXPECT_EQ(facets[9].tu[0], 10);
  EXPECT_EQ(facets[9].tu[1], 14);
  EXPECT_EQ(facets[9].tv[2], 25);
}

// Each draw-to joins the point before it to its own and then becomes the start of the next line,
// so 1, 2, 3 gives (1, 2) and (2, 3). A move-to only replaces the current point, so one with no
// draw-to after it leaves no line.
TEST_F(Geometry, MoveAndDrawRecordsBecomeLines) {
  struct Step {
    bool draw;
    uint16_t index;
  };
  struct Case {
    std::vector<Step> steps;
    std::vector<std::array<u16, 2>> lines;
  } cases[] = {
      {{{false, 3}, {true, 4}, {false, 7}, {true, 8}}, {{3, 4}, {7, 8}}},
      {{{false, 1}, {true, 2}, {true, 3}}, {{1, 2}, {2, 3}}},
      {{{false, 5}}, {}},
      // A draw-to before any move-to starts the line.
      {{{true, 9}, {true, 10}}, {{9, 10}}},
  };
  for (const Case& c : cases) {
    Records r;
    std::vector<size_t> all;
    for (const Step& s : c.steps) {
      s.draw ? cntres(r.next(), s.index) : strres(r.next(), s.index);
      // Adds 0, 1, 2 and so on, so that every record of the case is listed in file order.
      all.push_back(all.size());
    }
    const std::string path = Write(r);
    BOF_regs bof = OnePart(r, {}, all, obj_line);
    BGL_DRAW_LINE_LIST list;
    Get_BGL_xRES_DRAW_LINE_LIST(path, list, bof, 1, 1);
    std::vector<std::array<u16, 2>> got;
    for (const lindex& l : list.lindexes) got.push_back({l.P1, l.P2});
    EXPECT_EQ(got, c.lines);
    // Two indexes for each line, as the point numbers are counted and not the lines.
    EXPECT_EQ(list.index_count, 2 * c.lines.size());
    // The next case writes the same file again, and TearDown runs only after the last one.
    CloseAllFiles();
  }
}

// The two pools start at indexes 0 and 10 and must land in one list of 15 without a gap or an
// overlap, since drawing records refer to vertices by that common index.
TEST_F(Geometry, VertexPoolsFillOneListAndTheScaleDividesIt) {
  Records r;
  std::vector<P3> ten, five;
  for (int16_t i = 0; i < 10; ++i) ten.push_back({i, int16_t(2 * i), int16_t(-i)});
  for (int16_t i = 0; i < 5; ++i) five.push_back({int16_t(100 + i), 0, 0});
  reslist(r.next(), 0, ten);
  greslist(r.next(), 10, {{1, 2, 3, 32767, 0, -32767}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}, {1, 1, 1}});
  const std::string path = Write(r);
  BOF_regs bof = OnePart(r, {0, 1}, {}, obj_triangle);
  BGL_VERTEX_LIST list;
  Get_BGL_xRESLIST_VERTEX_LIST(path, list, bof, 1, 1);
  EXPECT_EQ(list.opcode, 0xB5);
  ASSERT_EQ(list.count, 15);
  ASSERT_EQ(list.vertex_list.size(), 15u);
  // Entry 9 is the last of the first pool, with y = 2 * 9, and entry 10 is the first of the
  // second.
  EXPECT_EQ(list.vertex_list[9].y, 18);
  EXPECT_EQ(list.vertex_list[10].z, 3);
  // Normals are stored as 16-bit integers, with 32767 standing for 1, so they are divided by that
  // on reading.
  EXPECT_FLOAT_EQ(list.vertex_list[10].nx, 1);
  EXPECT_FLOAT_EQ(list.vertex_list[10].nz, -1);
  BGL_SUPER_SCALE scale;
  scale.super_scale = 15;  // two metres a unit
  // Scales the list in place, so y of entry 9 goes from 18 to 9. A normal is a direction, and
  // halving it would spoil its unit length.
  BGL_SUPER_SCALE_VERTEX_LIST(list, scale);
  EXPECT_EQ(list.vertex_list[9].y, 9);
  EXPECT_FLOAT_EQ(list.vertex_list[10].nx, 1);  // normals stay
}

// Two kinds of record end up in one point list. The light has float coordinates, taken as they
// are, while the dot has integers that are divided by 32767.
TEST_F(Geometry, PointsFromDotsAndLights) {
  Records r;
  light(r.next(), {.lx = 1.5f, .ly = -2, .lz = 3});
  point(r.next(), {32767, 0, -32767});
  strres(r.next(), 3);  // not a point: skipped
  const std::string path = Write(r);
  BOF_regs bof = OnePart(r, {}, {0, 1, 2}, obj_point);
  BGL_DRAW_P_LIST list;
  Get_BGL_xFACET_x_DRAW_P_LIST(path, list, bof, 1, 1);
  EXPECT_EQ(list.opcode, 0xB2);  // the kind of the first record
  // Three records were listed, but the skipped one must not leave an empty point behind.
  ASSERT_EQ(list.index_count, 2);
  EXPECT_EQ(list.points[0].x, 1.5f);
  EXPECT_EQ(list.points[0].y, -2);
  EXPECT_FLOAT_EQ(list.points[1].x, 1);
  EXPECT_FLOAT_EQ(list.points[1].z, -1);
}

// Three objects of 2, 0 and 3 parts; part (3, 2) calls (3, 3), which calls (3, 2) back; (1, 1)
// calls code that no part begins at.
BOF_regs CallingParts() {
  BOF_regs bof;
  bof.object_count = 3;
  bof.BOF.resize(3);
  const uint16_t counts[3] = {2, 0, 3};
  for (size_t b = 0; b < 3; ++b) {
    bof.BOF[b].part_count = counts[b];
    bof.BOF[b].PART.resize(counts[b]);
    // The colour spells out the place of the part, so a lookup that lands on the wrong one is easy
    // to see: object 3, part 2 has 32.
    for (size_t k = 0; k < counts[b]; ++k) bof.BOF[b].PART[k].Color = uint8_t(10 * (b + 1) + k + 1);
  }
  bof.BOF[0].PART[0].CALL32Child = {700};
  // LBFPos is the label at which a part begins, and CALL32Child lists the labels it calls. A
  // caller is found by matching the two, and labels 500 and 600 call each other to form a loop.
  bof.BOF[2].PART[1].LBFPos = 500;
  bof.BOF[2].PART[1].CALL32Child = {600};
  bof.BOF[2].PART[2].LBFPos = 600;
  bof.BOF[2].PART[2].CALL32Child = {500};
  return bof;
}

// Part numbers run on through all objects from 1 and pass over empty ones: after the two parts of
// object 1, number 3 is the first part of object 3. Numbers outside 1 to 5 give object 0, part 0
// and colour 0.
TEST_F(Geometry, ObjectTableLookups) {
  const BOF_regs bof = CallingParts();
  EXPECT_EQ(BGL_PART_Count(bof), 5);
  struct Case {
    uint32_t n;
    uint16_t object, part;
    uint8_t color;
  };
  for (Case c : {Case{1, 1, 1, 11}, Case{2, 1, 2, 12}, Case{3, 3, 1, 31}, Case{5, 3, 3, 33},
                 Case{6, 0, 0, 0}, Case{0, 0, 0, 0}}) {
    // Starts at 9 so that the zeros expected for a number out of range must have been written by
    // the call.
    uint16_t object = 9, part = 9;
    Get_BGL_OBJECT_Index(bof, c.n, object, part);
    EXPECT_EQ(object, c.object) << c.n;
    EXPECT_EQ(part, c.part) << c.n;
    EXPECT_EQ(BGL_PART_Color(bof, c.n), c.color) << c.n;
  }
  // The answer is the label of the calling part: the one at 600 calls 500. A caller without a
  // label gives 0, and a label that nobody calls comes back unchanged, so the two cases can be
  // told apart.
  EXPECT_EQ(Get_CALL32_parent(bof, 500), 600);
  EXPECT_EQ(Get_CALL32_parent(bof, 600), 500);
  EXPECT_EQ(Get_CALL32_parent(bof, 700), 0);    // called from (1, 1), which has no label
  EXPECT_EQ(Get_CALL32_parent(bof, 800), 800);  // nobody calls it
  uint16_t object = 0, part = 0;
  Get_BGL_CALL32_Index(bof, 600, object, part);
  EXPECT_EQ(object, 3);
  EXPECT_EQ(part, 3);
  Get_BGL_CALL32_Index(bof, 800, object, part);  // none: unchanged
  EXPECT_EQ(object, 3);
  EXPECT_EQ(part, 3);
}

TEST_F(Geometry, PlacementAddsTheCallingPartsAndStopsWhenALabelRepeats) {
  Records r;
  r.next();
  animate(r.bytes, {.ax = 1, .ay = 2, .az = 3});
  r.next();
  // Two keys with different offsets: the checks below expect the values of the key at 0, so any 99
  // would mean that the wrong one was read.
  translation_table(r.bytes, {{0, 10, 20, 30}, {100, 99, 99, 99}});
  r.next();
  transform_matrix(r.bytes, 100, 200, 300, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
  r.next();
  rotation_table(r.bytes, {{0, 0.5f, 0.25f, 0, 1}});
  const std::string path = Write(r);
  BOF_regs bof = CallingParts();
  BGL_PART_FPos& caller = bof.BOF[0].PART[0];
  // The matrix belongs to object 1, which is not on the chain of (3, 2). The first placement must
  // therefore show nothing of its 100, 200, 300.
  caller.TMFPos = r.at[2];
  BGL_PART_FPos& part = bof.BOF[2].PART[1];
  part.TTFPos = r.at[1];
  part.ATTFPos = r.at[0];
  part.RTFPos = r.at[3];
  // The scale is global and affects every offset, so it is set before the first placement is
  // worked out.
  BGL_SCALE() = {};
  BGL_SCALE().super_scale = 16;

  GeomPlacement p;
  Get_Part_Placement(path, bof, 3, 2, p);
  // (3, 2) itself, then (3, 3) that calls it, then (3, 2) again: the chain ends there.
  ASSERT_EQ(p.chain.size(), 2u);
  EXPECT_EQ(p.chain[0].part, 2);
  EXPECT_EQ(p.chain[1].part, 3);
  EXPECT_EQ(p.ax, 1);
  EXPECT_EQ(p.ttx, 10);
  EXPECT_EQ(p.rtx, 0.5f);
  EXPECT_EQ(p.rtw, 1);
  // The offsets of the animation, the translation table and the rotation table are added up: 1 +
  // 10 + 0.5 in x, and 3 + 30 in z, where the rotation table has 0.
  EXPECT_EQ(p.sx, 1 + 10 + 0.5f);
  EXPECT_EQ(p.sz, 3 + 30);

  // Nothing calls (1, 1): its own matrix alone.
  Get_Part_Placement(path, bof, 1, 1, p);
  ASSERT_EQ(p.chain.size(), 1u);
  EXPECT_EQ(p.sx, 100);
  // The vertex is taken as a row times the matrix, so (1, 0, 0) picks out the first row, (0, 1,
  // 0). The offset of 100 is not part of this step, or x would not be 0.
  vertex_rec v = Rotate_Vertex(p, vertex_rec{1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 1);

  // Under a scale of two metres a unit the offsets are halved.
  BGL_SCALE().super_scale = 15;
  Get_Part_Placement(path, bof, 1, 1, p);
  EXPECT_EQ(p.sx, 50);
  EXPECT_EQ(p.sz, 150);
}

// What a drawing writer gets from the walk over a scanned model.
class GeometryWalk : public ScanFixture {
 protected:
  // Keeps copies of what the walk hands over, in calling order, so that the checks can run after
  // the walk has ended.
  struct Sink : GeomSink {
    std::vector<GeomObject> objects;
    std::vector<GeomPart> parts;
    void Object(const GeomObject& o) override { objects.push_back(o); }
    void Part(const GeomObject&, const GeomPart& p) override { parts.push_back(p); }
  };
  // The scan has to come first, because it fills the object table and sets the path that the walk
  // reads from.
  Sink Walk(const Bytes& model) {
    ScanIdentified("MODEL.MDL", model);
    Sink sink;
    Walk_Model_Geometry(path_, BOF(), sink);
    return sink;
  }
};

TEST_F(GeometryWalk, Fs2002PartsCarryListsMaterialsAndTextures) {
  const Sink s = Walk(Gmax2002Sample());
  ASSERT_EQ(s.objects.size(), 1u);
  EXPECT_EQ(s.objects[0].vertices.vertex_list.size(), 4u);
  EXPECT_EQ(s.objects[0].vertices.vertex_list[2].tu, 1);  // texture coordinates kept
  EXPECT_EQ(s.objects[0].vertices.vertex_list[2].ny, 1);  // and normals
  ASSERT_EQ(s.parts.size(), 2u);
  const GeomPart& top = s.parts[0];
  EXPECT_EQ(top.number, 1);
  EXPECT_EQ(top.triangles.indexes.size(), 2u);
  // Tells a material taken from the model's material list from one made out of a classic colour
  // record, which the next test covers.
  EXPECT_TRUE(top.material.from_list);
  EXPECT_EQ(top.material.material_index, 0);
  EXPECT_FLOAT_EQ(top.material.material.diffuse_r, 0.8f);
  EXPECT_EQ(top.material.texture, "SAMPLE.BMP");
  // The flow reaches the part unmoved, in the default view.
  EXPECT_TRUE(top.In_Default_Scene());
  EXPECT_EQ(top.placement.sx, 0);
  EXPECT_EQ(top.placement.matrix.q[0][0], 1);
  EXPECT_EQ(top.placement.matrix.q[0][1], 0);
  const GeomPart& under = s.parts[1];
  EXPECT_EQ(under.number, 2);
  EXPECT_EQ(under.material.material_index, 1);
  EXPECT_FLOAT_EQ(under.material.material.diffuse_b, 0.8f);
  // A material without a texture has index -1; an index of 0 would name the first texture of the
  // list.
  EXPECT_EQ(under.material.texture_index, -1);
  EXPECT_EQ(under.material.texture, "");
}

// Classic models have no shared lists, so geometry arrives in the classic_ fields of each part,
// and the material is built from its colour record.
TEST_F(GeometryWalk, ClassicPartsCarryTheirColourRecordsAsMaterials) {
  const Sink s = Walk(Fs98Sample());
  ASSERT_EQ(s.parts.size(), 3u);
  const GeomPart& plate = s.parts[0];
  EXPECT_EQ(plate.classic_triangles.indexes.size(), 2u);
  // One facet record for each triangle, which is why the two counts agree. The normal sits on the
  // facet, while classic_normals says that the vertices have none.
  EXPECT_EQ(plate.classic_facets.size(), 2u);
  EXPECT_FLOAT_EQ(plate.classic_facets[0].ny, 1);
  EXPECT_EQ(plate.classic_vertices.vertex_list.size(), 4u);
  EXPECT_FALSE(plate.classic_normals);
  EXPECT_TRUE(plate.material.known);
  EXPECT_FALSE(plate.material.from_list);
  // The last colour record of the part: 0x00FFFFFF (red 255, alpha 255, green 255, blue 0).
  EXPECT_FLOAT_EQ(plate.material.material.diffuse_r, 1);
  EXPECT_FLOAT_EQ(plate.material.material.diffuse_b, 0);
  EXPECT_FLOAT_EQ(plate.material.material.diffuse_a, 1);
  const GeomPart& mast = s.parts[1];
  // The draw type tells which of the classic lists to use; for this part it is the lines, with a
  // single entry.
  EXPECT_EQ(mast.draw_type, obj_line);
  EXPECT_EQ(mast.classic_lines.lindexes.size(), 1u);
  EXPECT_FALSE(mast.material.known);  // no colour record within the part
}

}  // namespace
}  // namespace zarc::test
