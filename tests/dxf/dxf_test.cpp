// The DXF drawing of /x: layers and colours, faces, fans, lines and points, placement, the
// Y/Z exchange, the model offset, index repair and the split into numbered files. Every
// drawing is read back with ezdxf.
#include <gtest/gtest.h>

#include <random>

#include "base/Systems.h"
#include "driver/RunHelper.h"
#include "dxf/BGLDxf.h"
#include "dxf/DxfModels.h"
#include "dxf/DxfReader.h"
#include "ident/BGLVers.h"

namespace zarc::test {
namespace {

using P = DxfLines::P;

class Dxf : public ::testing::Test {
 protected:
  void SetUp() override { Format(10, 4); }  // the INI's format, for the expected texts
  // Runs /x on the model (with the operators) and returns the drawing's lines.
  std::vector<std::string> Draw(const Bytes& model, const std::string& operators = {}) {
    env_.dir().write("M.MDL", model);
    std::vector<std::string> params = {"/x", env_.path("M.MDL")};
    if (!operators.empty()) params.insert(params.end(), {env_.path("M.DXF"), operators});
    run_ = env_.Run(params);
    EXPECT_EQ(run_.status, 0) << run_.console;
    Format(10, 4);  // the INI's format, for the expected texts
    return SplitLines(ReadFileText(env_.path("M.DXF")));
  }
  // ezdxf reads the files without a complaint.
  DxfReading Read(const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(env_.path(n));
    DxfReading r = ReadWithEzdxf(paths);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(r.errors.empty()) << r.output;
    return r;
  }
  DxfReading Read() { return Read({"M.DXF"}); }

  static ::testing::AssertionResult SameLines(const std::vector<std::string>& actual,
                                              const std::vector<std::string>& expected) {
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
      const std::string a = i < actual.size() ? actual[i] : "<none>";
      const std::string e = i < expected.size() ? expected[i] : "<none>";
      if (a != e)
        return ::testing::AssertionFailure() << "line " << i + 1 << ": |" << a << "| expected |"
                                             << e << "|";
    }
    return ::testing::AssertionSuccess();
  }
  // The lines of the entities section, without the header.
  static std::vector<std::string> Entities(const std::vector<std::string>& lines) {
    auto it = std::find(lines.begin(), lines.end(), "ENTITIES");
    return it == lines.end() ? std::vector<std::string>{}
                             : std::vector<std::string>(it + 1, lines.end());
  }

  ZarcEnv env_;
  RunResult run_;
};

const std::vector<vertex_row> kSquare = {
    {0, 1, 0, 0, 1, 0, 0, 0}, {2, 1, 0, 0, 1, 0, 1, 0}, {2, 1, 3, 0, 1, 0, 1, 1}, {0, 1, 3, 0, 1, 0, 0, 1}};
// The square's corners as written: x, then z, then y.
const P kV[] = {{0, 0, 1}, {2, 0, 1}, {2, 3, 1}, {0, 3, 1}};

// Two parts of two materials: a quad from two triangles, then a triangle and its reversed copy.
Bytes TwoMaterials() {
  return Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0), Opaque(0, 0, 1)});
    vertex_list(c, kSquare);
    set_material(c, 0, -1);
    triangle_list(c, 0, 4, {{0, 1, 2}, {0, 2, 3}});
    set_material(c, 1, -1);
    triangle_list(c, 0, 4, {{0, 1, 2}, {2, 1, 0}});
    bgl_end(c);
  });
}

TEST_F(Dxf, Fs2002PartsOfTwoMaterialsLineForLine) {
  const std::vector<std::string> lines = Draw(TwoMaterials());
  DxfLines want;
  want.header(mdl_version(fs_FS80, ds_gmax), {1, 5});
  want.face(1, kV[0], kV[1], kV[2], kV[3]);
  want.face(2, kV[0], kV[1], kV[2], kV[2]).face(2, kV[2], kV[1], kV[0], kV[0]);
  EXPECT_TRUE(SameLines(lines, want.end().lines));
  EXPECT_TRUE(run_.has_line("Model000000/ Part000000 exported.")) << run_.console;
  EXPECT_TRUE(run_.has_line("Model000000/ Part000001 exported."));
  EXPECT_EQ(State().part_count, 2);
  const DxfReading r = Read();
  EXPECT_EQ(r.layers.at("Part000000"), 1);
  EXPECT_EQ(r.layers.at("Part000001"), 5);
  EXPECT_EQ((r.counts.at({"Part000000", "3DFACE"})), 1);
  EXPECT_EQ((r.counts.at({"Part000001", "3DFACE"})), 2);
}

// A triangle list of one part.
Bytes Triangles(const std::vector<triangle_row>& t, uint16_t vertices = 8) {
  return Fs2002With([&](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
    std::vector<vertex_row> v;
    for (uint16_t i = 0; i < vertices; ++i) v.push_back({float(i), 0, float(10 * i)});
    vertex_list(c, v);
    set_material(c, 0, -1);
    triangle_list(c, 0, vertices, t);
    bgl_end(c);
  });
}
P V(u16 i) { return {float(i), float(10 * i), 0}; }

// A fan is faces like any other run of triangles: a closed polyline would draw its outline
// only, and join fans of two polygons that begin at the same corner with a stray edge.
TEST_F(Dxf, FansAreFacesAroundEveryIndex) {
  for (u16 hub : {u16(7), u16(0)}) {
    std::vector<triangle_row> fan;
    for (u16 i = 1; i <= 5; ++i) fan.push_back({hub, i, u16(i + 1)});
    // Each pair of neighbours shares the edge (hub, i+1) the other way round: a quad.
    DxfLines faces;
    faces.face(1, V(hub), V(1), V(2), V(3)).face(1, V(hub), V(3), V(4), V(5));
    faces.face(1, V(hub), V(5), V(6), V(6));
    EXPECT_TRUE(SameLines(Entities(Draw(Triangles(fan))), faces.end().lines)) << hub;
    const DxfReading r = Read();
    EXPECT_EQ(r.entities("POLYLINE"), 0);
    EXPECT_EQ(r.entities("3DFACE"), 3);
  }

  // Two triangles around 7 are never a fan.
  DxfLines two;
  two.face(1, V(7), V(1), V(2), V(3));
  EXPECT_TRUE(SameLines(Entities(Draw(Triangles({{7, 1, 2}, {7, 2, 3}}))), two.end().lines));
}

TEST_F(Dxf, OnlyTrianglesSharingAnEdgeTheOtherWayRoundPair) {
  struct Case {
    std::vector<triangle_row> t;
    std::vector<std::array<u16, 4>> faces;
  } cases[] = {
      {{{0, 1, 2}, {0, 2, 3}}, {{0, 1, 2, 3}}},
      {{{1, 2, 3}, {3, 4, 1}}, {{1, 2, 3, 4}}},        // second test: j1 = i3, j3 = i1
      {{{1, 2, 3}, {4, 3, 2}}, {{1, 2, 4, 3}}},        // fifth: the edge (2, 3)
      {{{1, 2, 3}, {3, 2, 1}}, {{1, 2, 3, 3}, {3, 2, 1, 1}}},  // its reversed copy
      {{{1, 2, 3}, {1, 2, 3}}, {{1, 2, 3, 3}, {1, 2, 3, 3}}},  // the same triangle twice
      // Reversed forms of one triangle match two tests at once; each triangle stands alone
      // and the triangle after them is not skipped.
      {{{1, 2, 3}, {1, 3, 2}, {4, 5, 6}}, {{1, 2, 3, 3}, {1, 3, 2, 2}, {4, 5, 6, 6}}},
      {{{1, 2, 3}, {2, 1, 3}, {4, 5, 6}}, {{1, 2, 3, 3}, {2, 1, 3, 3}, {4, 5, 6, 6}}},
      // An edge run the same way round makes no quad.
      {{{1, 2, 3}, {1, 2, 4}}, {{1, 2, 3, 3}, {1, 2, 4, 4}}},
  };
  for (const Case& c : cases) {
    DxfLines want;
    for (const auto& f : c.faces) want.face(1, V(f[0]), V(f[1]), V(f[2]), V(f[3]));
    EXPECT_TRUE(SameLines(Entities(Draw(Triangles(c.t))), want.end().lines))
        << c.t[0].p1 << c.t[0].p2 << c.t[0].p3 << " then " << c.t[1].p1 << c.t[1].p2 << c.t[1].p3;
    EXPECT_EQ(Read().entities("3DFACE"), int(c.faces.size()));
  }
}

TEST_F(Dxf, OutOfRangeIndicesAreRepairedOrLeftOutAndReportedOncePerPart) {
  // Five vertices, 0 to 4. A corner past them becomes 0 (the first) or the previous corner
  // + 1; a face or line that still reaches past them is left out.
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
    std::vector<vertex_row> v;
    for (uint16_t i = 0; i < 5; ++i) v.push_back({float(i), 0, float(10 * i)});
    vertex_list(c, v);
    set_material(c, 0, -1);
    triangle_list(c, 0, 5, {{0, 1, 2}, {0, 1, 9}, {3, 4, 0}, {4, 3, 99}});
    line_list(c, 0, 5, {{1, 50}});
    line_list(c, 2, 3, {{0, 1}, {2, 7}});  // from vertex 2: (2, 7) -> (4, 5), past the list
  });
  DxfLines want;
  want.face(1, V(0), V(1), V(2), V(2)).face(1, V(0), V(1), V(2), V(3)).face(1, V(3), V(4), V(0), V(0));
  want.line(2, V(1), V(2));
  want.line(3, V(2), V(3));
  EXPECT_TRUE(SameLines(Entities(Draw(model)), want.end().lines));
  const auto console = run_.lines();
  for (const char* fixed : {"Part000000 fixed.", "Part000001 fixed.", "Part000002 fixed."})
    EXPECT_EQ(std::count(console.begin(), console.end(), std::string(fixed)), 1) << run_.console;
  const DxfReading r = Read();
  EXPECT_EQ(r.entities("3DFACE"), 3);
  EXPECT_EQ(r.entities("LINE"), 2);
}

TEST_F(Dxf, APartWithoutVertexListDrawsNothing) {
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
    set_material(c, 0, -1);
    triangle_list(c, 0, 3, {{0, 1, 2}});
    line_list(c, 0, 3, {{0, 1}});
  });
  const std::vector<std::string> lines = Draw(model);
  EXPECT_TRUE(Entities(lines) == DxfLines().end().lines);
  EXPECT_TRUE(run_.has_line("Part000000 fixed.")) << run_.console;
  EXPECT_TRUE(run_.has_line("Model000000/ Part000001 exported."));
  const DxfReading r = Read();
  EXPECT_EQ(r.layers.size(), 2u + 2u);  // the two parts, "0" and "Defpoints"
}

TEST_F(Dxf, ClassicFacetsLinesAndPoints) {
  const Bytes model = ClassicFacetLinesAndDot();
  const std::vector<std::string> lines = Draw(model);
  DxfLines want;
  want.header(mdl_version(fs_FS98, ds_stock), {1, 5, 8});
  want.face(1, {0, 0, 5}, {20, 0, 5}, {20, 30, 5}, {0, 30, 5});
  want.line(2, {0, 0, 0}, {0, 0, 40}).line(2, {0, 0, 40}, {10, 0, 40});
  want.point(3, 1, {1, -1, 0});  // a dot's coordinates are taken as fractions of 32767
  EXPECT_TRUE(SameLines(lines, want.end().lines));
  const DxfReading r = Read();
  EXPECT_EQ((r.counts.at({"Part000000", "3DFACE"})), 1);
  EXPECT_EQ((r.counts.at({"Part000001", "LINE"})), 2);
  EXPECT_EQ((r.counts.at({"Part000002", "POINT"})), 1);
  EXPECT_EQ(r.layers.at("Part000002"), 8);
}

TEST_F(Dxf, ClassicFacesKeepTheVerticesTheirPoolHeldWhenDrawn) {
  // One part: a pool at slots 0-3 and a face over it, then the same slots loaded again
  // (a continuation from slot 2 upwards) and a second face; the first face keeps its vertices.
  const FacetPlane up{0, 32767, 0, 1};
  const Bytes model = Fs98With([&](Bytes& c) {
    reslist(c, 0, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    facet(c, up, {0, 1, 2});
    reslist(c, 2, {{50, 0, 50}});  // slot 2 again
    facet(c, up, {0, 1, 2});
  });
  DxfLines want;
  want.face(1, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 0});
  want.face(1, {0, 0, 0}, {10, 0, 0}, {50, 50, 0}, {50, 50, 0});
  EXPECT_TRUE(SameLines(Entities(Draw(model)), want.end().lines));
  EXPECT_EQ(Read().entities("3DFACE"), 2);
}

TEST_F(Dxf, LightsArePointsWithHandlesRunningThroughTheFile) {
  const Bytes model = Fs2000With([&](Bytes& c) {
    reslist(c, 0, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    facet(c, {0, 32767, 0, 1}, {0, 1, 2});
    light(c, {.lx = 1, .ly = 2, .lz = 3, .color = Argb(255, 255, 255, 0)});
    light(c, {.lx = 4, .ly = 5, .lz = 6, .color = Argb(255, 255, 255, 0)});
    opcode_only(c, 0x02);
    light(c, {.lx = 7, .ly = 8, .lz = 9, .color = Argb(255, 0, 0, 255)});
  });
  const std::vector<std::string> lines = Draw(model);
  DxfLines want;
  want.face(1, {0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 0});
  want.point(2, 1, {1, 3, 2}).point(2, 2, {4, 6, 5});
  want.point(3, 3, {7, 9, 8});  // the third point of the file: handle "22"
  EXPECT_TRUE(SameLines(Entities(lines), want.end().lines));
  const DxfReading r = Read();
  EXPECT_EQ(r.layers.at("Part000001"), 2);
  EXPECT_EQ(r.layers.at("Part000002"), 5);
  EXPECT_EQ(r.entities("POINT"), 3);  // a repeated handle would have cost one
}

TEST_F(Dxf, Fs2002PointListsArePoints) {
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(0, 1, 0)});
    vertex_list(c, kSquare);
    set_material(c, 0, -1);
    point_list(c, 1, 3, {0, 1, 5});  // from vertex 1; index 5 lies past the list
  });
  DxfLines want;
  want.point(1, 1, kV[1]).point(1, 2, kV[2]);
  EXPECT_TRUE(SameLines(Entities(Draw(model)), want.end().lines));
  EXPECT_TRUE(run_.has_line("Part000000 fixed.")) << run_.console;
  EXPECT_EQ(Read().entities("POINT"), 2);
}

// A part inside a translation table, an animation and a matrix, which calls a subroutine
// that draws a second part; with `cycle` the subroutine's part calls back into a second
// subroutine that calls the first.
Bytes Placed(bool cycle) {
  return Fs2002With([&](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0), Opaque(0, 0, 1)});
    vertex_list(c, kSquare);
    translation_table(c, {{0, 99, 99, 99}, {100, 10, 20, 30}});  // at rest: the last key frame
    animate(c, {.ax = 1, .ay = 2, .az = 3});
    transform_matrix(c, 100, 200, 300, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    set_material(c, 0, -1);
    triangle_list(c, 0, 4, {{0, 1, 2}});
    const size_t call = call32(c, 0);
    transform_end(c);
    transform_end(c);
    const size_t over = c.size();
    jump32(c, 0);
    const size_t sub1 = c.size();
    set_material(c, 1, -1);
    triangle_list(c, 0, 4, {{0, 2, 3}});
    const size_t back = cycle ? call32(c, 0) : 0;
    bgl_return(c);
    const size_t sub2 = c.size();
    if (cycle) {
      set_material(c, 1, -1);
      triangle_list(c, 0, 4, {{1, 2, 3}});
      const size_t again = call32(c, 0);
      bgl_return(c);
      c.put_s32(again + 2, int32_t(sub1) - int32_t(again));
      c.put_s32(back + 2, int32_t(sub2) - int32_t(back));
    }
    c.put_s32(call + 2, int32_t(sub1) - int32_t(call));
    c.put_s32(over + 2, int32_t(c.size()) - int32_t(over));
    bgl_end(c);
  });
}

TEST_F(Dxf, PartsArePlacedByTheirRecordsAndThoseOfTheirCallers) {
  // Offset: animate (1, 2, 3) + the translation row at rest (10, 20, 30) + matrix
  // (100, 200, 300); the matrix turns (x, y, z) into (-y, x, z). Written: x, then z, then y.
  auto placed = [](const vertex_row& v) {
    return P{111 - v.y, 333 + v.z, 222 + v.x};
  };
  DxfLines want;
  want.face(1, placed(kSquare[0]), placed(kSquare[1]), placed(kSquare[2]), placed(kSquare[2]));
  want.face(2, placed(kSquare[0]), placed(kSquare[2]), placed(kSquare[3]), placed(kSquare[3]));
  EXPECT_TRUE(SameLines(Entities(Draw(Placed(false))), want.end().lines));
  EXPECT_EQ(Read().entities("3DFACE"), 2);
}

TEST_F(Dxf, EachPartKeepsItsOwnPlacementWhenPartsShareNoLabel) {
  // Neither part begins at a call target: the second is still placed by its own matrix, not
  // by the records of the first part without a label.
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
    vertex_list(c, kSquare);
    set_material(c, 0, -1);
    triangle_list(c, 0, 4, {{0, 1, 2}});
    transform_matrix(c, 5, 6, 7);
    set_material(c, 0, -1);
    triangle_list(c, 0, 4, {{0, 1, 2}});
    transform_end(c);
    bgl_end(c);
  });
  auto moved = [](const P& p) { return P{p.x + 5, p.y + 7, p.z + 6}; };
  DxfLines want;
  want.face(1, kV[0], kV[1], kV[2], kV[2]);
  want.face(2, moved(kV[0]), moved(kV[1]), moved(kV[2]), moved(kV[2]));
  EXPECT_TRUE(SameLines(Entities(Draw(model)), want.end().lines));
  Read();
}

TEST_F(Dxf, PartsThatCallEachOtherAreDrawnOnce) {
  const std::vector<std::string> e = Entities(Draw(Placed(true)));
  EXPECT_EQ(std::count(e.begin(), e.end(), "3DFACE"), 3);
  EXPECT_TRUE(run_.has_line("Model000000/ Part000002 exported.")) << run_.console;
  EXPECT_EQ(Read().entities("3DFACE"), 3);
}

// Two objects, each a triangle and a line over the same vertices.
Bytes TwoObjects() {
  return Fs2002With([](Bytes& c) {
    for (int o = 0; o < 2; ++o) {
      bgl_begin(c, 0x800);
      material_list(c, {Opaque(1, 0, 0)});
      vertex_list(c, kSquare);
      set_material(c, 0, -1);
      triangle_list(c, 0, 4, {{0, 1, 2}});
      line_list(c, 0, 4, {{0, 1}});
      bgl_end(c);
    }
  });
}

std::string IniWithOffsets(const std::string& x, const std::string& y, const std::string& z) {
  std::string ini = ReadFileText(SourceFile("data/ZARC.INI"));
  auto set = [&](const std::string& key, const std::string& value) {
    size_t at = ini.find(key + "=");
    size_t eol = ini.find_first_of(" ;\n", at);
    ini.replace(at, eol - at, key + "=" + value);
  };
  set("MDL_OFFSET_X", x);
  set("MDL_OFFSET_Y", y);
  set("MDL_OFFSET_Z", z);
  return ini;
}

TEST_F(Dxf, SecondObjectIsShiftedByTheModelOffsetConfinedTo20) {
  env_.write_ini(IniWithOffsets("50", "0", "0"));  // read as 20
  DxfLines want;
  for (int o = 0; o < 2; ++o) {
    auto at = [&](int i) { return P{kV[i].x + 20 * o, kV[i].y, kV[i].z}; };
    const uint16_t part = uint16_t(2 * o + 1);
    want.face(part, at(0), at(1), at(2), at(2)).line(uint16_t(part + 1), at(0), at(1));
  }
  EXPECT_TRUE(SameLines(Entities(Draw(TwoObjects())), want.end().lines));
  EXPECT_TRUE(run_.has_line("Model000001/ Part000001 exported.")) << run_.console;
  Read();
}

TEST_F(Dxf, YZExchangeTurnsFacesAndLinesAlike) {
  env_.write_ini(IniWithOffsets("0", "4", "5"));
  // With the exchange: group 2n is y (+ the y offset), group 3n is -z + the z offset, for
  // faces and lines of every object alike.
  DxfLines want;
  for (int o = 0; o < 2; ++o) {
    auto at = [&](int i) {
      const vertex_row& v = kSquare[size_t(i)];
      return P{v.x, v.y + 4 * o, -v.z + 5 * o};
    };
    const uint16_t part = uint16_t(2 * o + 1);
    want.face(part, at(0), at(1), at(2), at(2)).line(uint16_t(part + 1), at(0), at(1));
  }
  EXPECT_TRUE(SameLines(Entities(Draw(TwoObjects(), "e")), want.end().lines));
  EXPECT_TRUE(State().YZExchange);
  Read();
}

// A drawing of nothing is refused, as every refused output is: no file, and an earlier one
// of that name stays as it was.
TEST_F(Dxf, AModelWithoutObjectsWritesNoDrawing) {
  env_.dir().write("M.DXF", Bytes().fill(0x41, 7));
  env_.dir().write("M.MDL", Fs2002With([](Bytes& c) { opcode_only(c, 0x02); }));
  const RunResult r = env_.Run({"/x", env_.path("M.MDL"), env_.path("M.DXF"), "s"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line(State().DxfPath + " not written: the model has no drawable part."))
      << r.console;
  EXPECT_EQ(ReadFileBytes(env_.path("M.DXF")), Bytes().fill(0x41, 7).data());
  EXPECT_EQ(State().part_count, 0);
  EXPECT_FALSE(HostFileExists(env_.path("M_001.DXF")));
}

TEST_F(Dxf, AFileWithoutCodeLeavesNoDrawing) {
  env_.dir().write("M.DXF", Bytes().fill(0x41, 7));
  env_.dir().write("M.MDL", Bytes().fill(0x20, 64));
  const RunResult r = env_.Run({"/x/g", env_.path("M.MDL")});
  EXPECT_TRUE(r.has_line(State().MdlPath + " has no BGL code.")) << r.console;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFileBytes(env_.path("M.DXF")), Bytes().fill(0x41, 7).data());
  EXPECT_FALSE(HostFileExists(env_.path("M.GLB")));
}

// One object of n parts of one triangle each, the colours cycling through three materials.
Bytes ManyParts(int n) {
  return Fs2002With([&](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0), Opaque(0, 1, 0), Opaque(0, 0, 1)});
    vertex_list(c, kSquare);
    for (int k = 0; k < n; ++k) {
      set_material(c, uint16_t(k % 3), -1);
      triangle_list(c, 0, 4, {{0, 1, 2}});
    }
    bgl_end(c);
  });
}

TEST_F(Dxf, SplitIntoNumberedFilesOfAtMostTwelve) {
  struct Case {
    int parts;
    std::string op;
    int limit, files;
  } cases[] = {{30, "s10", 10, 3}, {300, "s10", 25, 12}, {150, "s", 100, 2}, {5, "s0", 100, 1}};
  const int colour[3] = {1, 3, 5};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op + " of " + std::to_string(c.parts));
    const std::vector<std::string> main = Draw(ManyParts(c.parts), c.op);
    std::vector<std::string> names;
    for (int f = 1; f <= c.files; ++f) {
      const std::string name = FIndex("M.DXF", f);
      names.push_back(name);
      const std::vector<std::string> lines = SplitLines(ReadFileText(env_.path(name)));
      const int n = std::min(c.parts - c.limit * (f - 1), c.limit);
      std::vector<int> colours;
      DxfLines want;
      for (int q = 1; q <= n; ++q) {
        const int global = (f - 1) * c.limit + q;
        colours.push_back(colour[(global - 1) % 3]);
        want.face(uint16_t(q), kV[0], kV[1], kV[2], kV[2]);
      }
      DxfLines whole;
      whole.header(mdl_version(fs_FS80, ds_gmax), colours).lines.insert(
          whole.lines.end(), want.lines.begin(), want.lines.end());
      EXPECT_TRUE(SameLines(lines, whole.end().lines)) << name;
    }
    EXPECT_FALSE(HostFileExists(env_.path(FIndex("M.DXF", c.files + 1))));
    // The main file keeps every part.
    EXPECT_EQ(std::count(main.begin(), main.end(), "3DFACE"), c.parts);
    // One console line per part moved.
    const std::string dxf = State().DxfPath;
    const int last = c.parts;
    const int f = (last - 1) / c.limit + 1, local = (last - 1) % c.limit + 1;
    EXPECT_TRUE(run_.has_line("Spilt " + dxf + ": " + part_name(uint16_t(last)) + " to " +
                              FIndex(dxf, f) + ": " + part_name(uint16_t(local))))
        << run_.console.substr(run_.console.size() > 400 ? run_.console.size() - 400 : 0);
    names.push_back("M.DXF");
    const DxfReading r = Read(names);
    EXPECT_EQ(r.entities("3DFACE"), c.parts);  // of the main file, read last
    for (int f2 = 1; f2 <= c.files + 1; ++f2) env_.remove(FIndex("M.DXF", f2));
  }
}

TEST(DxfText, RealsAsTheDefaultFormatWritesThem) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> wide(-1e6f, 1e6f), narrow(-2, 2);
  struct Fmt {
    uint8_t width, decimals;
  };
  for (Fmt f : {Fmt{10, 4}, Fmt{0, 0}, Fmt{12, 6}, Fmt{3, 1}, Fmt{8, 2}, Fmt{20, 9}, Fmt{5, 12}}) {
    Format(f.width, f.decimals);
    std::vector<float> values = {0.0f, -0.0f, 2.5f, -2.5f, 0.125f, 0.25f, -0.00001f, 1e-30f,
                                 123456789.0f, 3.4e38f, -1.5f, 0.05f, 9.99995f};
    for (int i = 0; i < 2000; ++i) values.push_back(i % 2 ? wide(rng) : narrow(rng));
    for (float v : values) {
      std::string s;
      Append_DXF_Real(s, v);
      ASSERT_EQ(s, RealStr(v)) << v << " " << int(f.width) << "." << int(f.decimals);
    }
  }
  Format(0, 0);
}

}  // namespace
}  // namespace zarc::test
