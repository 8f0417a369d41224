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

TEST_F(Dxf, FansBecomeClosedPolylinesExceptAroundIndexZero) {
  std::vector<triangle_row> fan7 = {{7, 1, 2}, {7, 2, 3}, {7, 3, 4}, {7, 4, 5}, {7, 5, 6}};
  DxfLines want;
  want.fan(1, {V(7), V(1), V(2), V(3), V(4), V(5), V(6)});
  EXPECT_TRUE(SameLines(Entities(Draw(Triangles(fan7))), want.end().lines));
  DxfReading r = Read();
  EXPECT_EQ(r.entities("POLYLINE"), 1);

  // Around index 0 the same fan is written face by face; each pair of neighbours shares the
  // edge (0, i+1) the other way round and makes a quad.
  std::vector<triangle_row> fan0 = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {0, 5, 6}};
  DxfLines faces;
  faces.face(1, V(0), V(1), V(2), V(3)).face(1, V(0), V(3), V(4), V(5)).face(1, V(0), V(5), V(6), V(6));
  EXPECT_TRUE(SameLines(Entities(Draw(Triangles(fan0))), faces.end().lines));
  r = Read();
  EXPECT_EQ(r.entities("POLYLINE"), 0);
  EXPECT_EQ(r.entities("3DFACE"), 3);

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

}  // namespace
}  // namespace zarc::test
