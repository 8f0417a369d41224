// The drawings follow the program's flow: a part is placed with the scale, reference point and
// offset of the call that reaches it (not with what the file holds last before it), drawn once
// for each place it is called at (in the GLB two nodes of one mesh), and a part that only a
// condition's other side reaches stays out of the default view, in a branch named by it.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/RunHelper.h"
#include "dxf/DxfModels.h"
#include "dxf/GlbReader.h"
#include "scan/BGLGeom.h"
#include "scan/ScanFixture.h"

namespace zarc::test {
namespace {

// An FS98 model: the interior view (model variable 0x68 bit 0x10) calls the cabin; the
// exterior sets 1/1024 m a unit and calls the wheel twice, 1 m to the right and 1 m to the
// left. The cabin sets 1/16 m a unit for itself: the last scale in the file.
Bytes Wheels() {
  Bytes c;
  opcode_only(c, 0x76);
  const size_t vpos = c.size();
  vposition(c, 0, 0, 50, 0, 0);
  const size_t inside = c.size();
  ifmsk(c, 0, 0x68, 0x10);
  const size_t call_cabin = c.size();
  call(c, 0);
  bgl_return(c);
  const size_t outside = c.size();
  super_scale(c, 0, 0, 0, 6);
  const size_t right = c.size();
  point_vicall(c, 0, {1024, 0, 0}, {}, {}, {});
  const size_t left = c.size();
  point_vicall(c, 0, {-1024, 0, 0}, {}, {}, {});
  const size_t skip = c.size();
  jump(c, 0);
  const size_t wheel = c.size();
  reslist(c, 0, {{0, 0, 0}, {512, 0, 0}, {512, 0, 512}, {0, 0, 512}});
  facet(c, {0, 32767, 0, 0}, {0, 1, 2, 3});
  bgl_return(c);
  const size_t cabin = c.size();
  super_scale(c, 0, 0, 0, 12);
  reslist(c, 0, {{0, 0, 0}, {16, 0, 0}, {16, 0, 16}});
  facet(c, {0, 32767, 0, 0}, {0, 1, 2});
  bgl_return(c);
  const size_t end = c.size();
  bgl_return(c);
  AimAt(c, vpos, 2, end);
  AimAt(c, inside, 2, outside);
  AimAt(c, call_cabin, 2, cabin);
  AimAt(c, cabin, 2, end);
  AimAt(c, outside, 2, end);
  AimAt(c, right, 2, wheel);
  AimAt(c, left, 2, wheel);
  AimAt(c, skip, 2, end);
  return Fs98Model(c).bytes;
}

class Flow : public ::testing::Test {
 protected:
  void Draw(const Bytes& model) {
    env_.dir().write("W.MDL", model);
    const RunResult r = env_.Run({"/x/g", env_.path("W.MDL")});
    ASSERT_EQ(r.status, 0) << r.console;
    const GlbValidation v = ValidateGlb({env_.path("W.GLB")});
    EXPECT_EQ(v.status, 0) << v.output;
    std::string err;
    ASSERT_TRUE(LoadGlb(env_.path("W.GLB"), glb_, err)) << err;
    dxf_ = SplitLines(ReadFileText(env_.path("W.DXF")));
  }
  // The corners of the drawing's faces, by layer: x, y, z as written.
  std::map<std::string, std::vector<std::array<double, 3>>> Faces() const {
    std::map<std::string, std::vector<std::array<double, 3>>> faces;
    for (size_t i = 0; i + 1 < dxf_.size(); i += 2) {
      if (dxf_[i] != "  0" || dxf_[i + 1] != "3DFACE") continue;
      std::string layer;
      std::array<std::array<double, 3>, 4> c{};
      for (size_t j = i + 2; j + 1 < dxf_.size() && dxf_[j] != "  0"; j += 2) {
        const std::string& code = dxf_[j];
        if (code == "  8") layer = dxf_[j + 1];
        if (code.size() == 3 && code[1] >= '1' && code[1] <= '3' && code[2] >= '0' && code[2] <= '3')
          c[size_t(code[2] - '0')][size_t(code[1] - '1')] = std::stod(dxf_[j + 1]);
      }
      for (const auto& corner : c) faces[layer].push_back(corner);
    }
    return faces;
  }
  const tinygltf::Node& Node(int i) const { return glb_.nodes.at(size_t(i)); }
  // The largest coordinate of the vertices the node's first primitive draws.
  float Extent(const tinygltf::Node& n) const {
    const tinygltf::Primitive& p = glb_.meshes.at(size_t(n.mesh)).primitives.at(0);
    const std::vector<float> v = AccessorFloats(glb_, p.attributes.at("POSITION"));
    float extent = 0;
    for (uint32_t i : AccessorIndices(glb_, p.indices))
      for (size_t c = 0; c < 3; ++c) extent = std::max(extent, std::fabs(v.at(3 * i + c)));
    return extent;
  }

  ZarcEnv env_;
  tinygltf::Model glb_;
  std::vector<std::string> dxf_;
};

TEST_F(Flow, APartIsPlacedByTheCallsThatReachItOncePerPlace) {
  Draw(Wheels());
  // The drawing: the wheel at 1/1024 m a unit, half a metre square, at x = 1 and x = -1; the
  // cabin, which only the interior view reaches, is not drawn.
  const auto faces = Faces();
  ASSERT_EQ(faces.count("Part000000"), 1u);
  EXPECT_EQ(faces.count("Part000001"), 0u);
  const auto& wheel = faces.at("Part000000");
  ASSERT_EQ(wheel.size(), 8u);  // two quads
  double least = 1e9, most = -1e9;
  for (const auto& c : wheel) {
    least = std::min(least, c[0]);
    most = std::max(most, c[0]);
    EXPECT_GE(c[1], 0);
    EXPECT_LE(c[1], 0.5);
  }
  EXPECT_NEAR(least, -1, 1e-4);
  EXPECT_NEAR(most, 1.5, 1e-4);

  // The GLB: the default scene holds the model's node with the wheel's two nodes, one mesh,
  // moved by the two offsets (x mirrored); the cabin waits in the scene of every branch,
  // under a node named by the condition that selects it.
  ASSERT_EQ(glb_.scenes.size(), 2u);
  EXPECT_EQ(glb_.defaultScene, 0);
  EXPECT_EQ(glb_.scenes[0].name, "default");
  ASSERT_EQ(glb_.scenes[0].nodes.size(), 1u);
  const tinygltf::Node& model = Node(glb_.scenes[0].nodes[0]);
  EXPECT_EQ(model.name, "Model000000");
  ASSERT_EQ(model.children.size(), 2u);
  const tinygltf::Node& a = Node(model.children[0]);
  const tinygltf::Node& b = Node(model.children[1]);
  EXPECT_EQ(a.name, "Part000000");
  EXPECT_EQ(b.name, "Part000000");
  EXPECT_EQ(a.mesh, b.mesh);
  ASSERT_EQ(a.translation.size(), 3u);
  ASSERT_EQ(b.translation.size(), 3u);
  EXPECT_NEAR(a.translation[0], -1, 1e-6);
  EXPECT_NEAR(b.translation[0], 1, 1e-6);
  EXPECT_NEAR(Extent(a), 0.5, 1e-6);

  EXPECT_EQ(glb_.scenes[1].name, "every branch");
  ASSERT_EQ(glb_.scenes[1].nodes.size(), 2u);
  const tinygltf::Node& branch = Node(glb_.scenes[1].nodes[1]);
  EXPECT_EQ(branch.name, "Model000000 var 0x68 & 0x10");
  ASSERT_EQ(branch.children.size(), 1u);
  const tinygltf::Node& cabin = Node(branch.children[0]);
  EXPECT_EQ(cabin.name, "Part000001 var 0x68 & 0x10");
  // At its own scale, 1/16 m a unit: one metre wide.
  EXPECT_NEAR(Extent(cabin), 1, 1e-6);
}

// A sink that draws only the default view (as the drawing does) gets every instance the walk
// finds, numbered, branched and placed as a sink that draws them all gets them, and the lists
// and material of only those it draws.
class FlowWalk : public ScanFixture {
 protected:
  struct Collect : GeomSink {
    bool default_only = false;
    std::vector<GeomPart> parts;
    bool Draws(const GeomPart& p) const override { return !default_only || p.In_Default_Scene(); }
    void Part(const GeomObject&, const GeomPart& p) override { parts.push_back(p); }
  };
};

TEST_F(FlowWalk, ASinkOfTheDefaultViewGetsEveryInstanceAndTheListsItDraws) {
  ScanIdentified("W.MDL", Wheels());
  Collect all, some;
  some.default_only = true;
  Walk_Model_Geometry(path_, BOF(), all);
  Walk_Model_Geometry(path_, BOF(), some);
  ASSERT_EQ(all.parts.size(), some.parts.size());
  size_t drawn = 0, left_out = 0;
  for (size_t i = 0; i < all.parts.size(); ++i) {
    SCOPED_TRACE(i);
    const GeomPart& a = all.parts[i];
    const GeomPart& b = some.parts[i];
    EXPECT_EQ(a.number, b.number);
    EXPECT_EQ(a.object, b.object);
    EXPECT_EQ(a.part, b.part);
    EXPECT_EQ(a.instance, b.instance);
    EXPECT_EQ(a.same_as, b.same_as);
    EXPECT_EQ(a.reached, b.reached);
    EXPECT_EQ(a.branch, b.branch);
    EXPECT_EQ(a.placement.sx, b.placement.sx);
    EXPECT_EQ(a.placement.sy, b.placement.sy);
    EXPECT_EQ(a.placement.sz, b.placement.sz);
    EXPECT_EQ(a.placement.matrix.q, b.placement.matrix.q);
    ASSERT_FALSE(a.classic_triangles.indexes.empty());
    if (b.In_Default_Scene()) {
      ++drawn;
      EXPECT_EQ(a.classic_triangles.indexes.size(), b.classic_triangles.indexes.size());
      EXPECT_EQ(a.classic_vertices.vertex_list.size(), b.classic_vertices.vertex_list.size());
      EXPECT_EQ(a.classic_facets.size(), b.classic_facets.size());
    } else {
      ++left_out;
      EXPECT_EQ(b.branch, "var 0x68 & 0x10");
      EXPECT_TRUE(b.classic_triangles.indexes.empty());
      EXPECT_TRUE(b.classic_vertices.vertex_list.empty());
      EXPECT_TRUE(b.classic_facets.empty());
      EXPECT_FALSE(b.material.known);
    }
  }
  EXPECT_EQ(drawn, 2u);     // the wheel, right and left
  EXPECT_EQ(left_out, 1u);  // the cabin, in the interior view
}

}  // namespace
}  // namespace zarc::test
