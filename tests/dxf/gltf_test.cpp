// The glTF file of /g: nodes per object and part, primitives, materials, placement as node
// transforms, the mirrored axes, and the refusal of a model with nothing to draw. Every file
// is read back with tinygltf and passes the Khronos validator.
#define TINYGLTF_IMPLEMENTATION
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "builder/Large.h"
#include "builder/Samples.h"
#include "driver/RunHelper.h"
#include "dxf/BGLGltf.h"
#include "dxf/DxfModels.h"
#include "dxf/GlbReader.h"

namespace zarc::test {
namespace {

namespace fs = std::filesystem;

class Glb : public ::testing::Test {
 protected:
  // Runs /g on the model and reads the file back; the validator finds no error in it.
  tinygltf::Model Export(const Bytes& model, const std::string& name = "M.MDL") {
    env_.dir().write(name, model);
    run_ = env_.Run({"/g", env_.path(name)});
    EXPECT_EQ(run_.status, 0) << run_.console;
    const std::string glb = env_.path(name.substr(0, name.size() - 4) + ".GLB");
    tinygltf::Model m;
    std::string err;
    EXPECT_TRUE(LoadGlb(glb, m, err)) << err;
    const GlbValidation v = ValidateGlb({glb});
    EXPECT_EQ(v.status, 0) << v.output;
    return m;
  }

  static const tinygltf::Node& Child(const tinygltf::Model& m, const tinygltf::Node& n, size_t i) {
    return m.nodes.at(size_t(n.children.at(i)));
  }
  static const tinygltf::Mesh& MeshOf(const tinygltf::Model& m, const tinygltf::Node& n) {
    return m.meshes.at(size_t(n.mesh));
  }
  static size_t Count(const tinygltf::Model& m, int accessor) {
    return m.accessors.at(size_t(accessor)).count;
  }
  // The positions a primitive draws, in the order of its indices.
  static std::vector<float> Drawn(const tinygltf::Model& m, const tinygltf::Primitive& p) {
    const std::vector<float> pos = AccessorFloats(m, p.attributes.at("POSITION"));
    std::vector<float> out;
    for (uint32_t i : AccessorIndices(m, p.indices))
      out.insert(out.end(), &pos[3 * i], &pos[3 * i + 3]);
    return out;
  }
  static std::vector<double> BaseColour(const tinygltf::Model& m, const tinygltf::Primitive& p) {
    return m.materials.at(size_t(p.material)).pbrMetallicRoughness.baseColorFactor;
  }

  ZarcEnv env_;
  RunResult run_;
};

const std::vector<vertex_row> kSquare = {{0, 1, 0, 0, 1, 0, 0, 0},
                                         {2, 1, 0, 0, 1, 0, 1, 0},
                                         {2, 1, 3, 0, 1, 0, 1, 1},
                                         {0, 1, 3, 0, 1, 0, 0, 1}};

// A red textured quad of two triangles, then a blue line and a half-transparent triangle over
// the same vertices.
Bytes TwoParts(bool fs2004 = false, std::string_view texture = "WING.BMP") {
  Bytes c;
  const size_t vpos = c.size();
  vposition(c, 0, 0, 20, 0, 0);
  const size_t marker = vfile_marker(c, 0);
  bgl_begin(c, 0x800);
  texture_list(c, {{.name = std::string(texture)}});
  material_list(c, {Opaque(1, 0, 0), Opaque(0, 0, 1, 0.5f)});
  vertex_list(c, kSquare);
  set_material(c, 0, 0);
  triangle_list(c, 0, 4, {{0, 1, 2}, {0, 2, 3}});
  set_material(c, 1, -1);
  line_list(c, 0, 4, {{0, 2}});
  triangle_list(c, 0, 4, {{1, 2, 3}});
  const size_t ret = c.size();
  bgl_return(c);
  AimAt(c, vpos, 2, ret);
  AimAt(c, marker, 2, ret);
  return fs2004 ? Fs2004GmaxModel(c).bytes : Fs2002Model(c, RiffTool::Gmax).bytes;
}

TEST_F(Glb, Fs2002AndFs2004PartsBecomeNodesWithTheirPrimitivesAndMaterials) {
  for (bool fs2004 : {false, true}) {
    SCOPED_TRACE(fs2004 ? "FS2004" : "FS2002");
    const tinygltf::Model m = Export(TwoParts(fs2004));
    ASSERT_EQ(m.scenes.size(), 1u);
    ASSERT_EQ(m.scenes[0].nodes.size(), 1u);
    const tinygltf::Node& object = m.nodes.at(size_t(m.scenes[0].nodes[0]));
    EXPECT_EQ(object.name, "Model000000");
    ASSERT_EQ(object.children.size(), 3u);
    EXPECT_EQ(Child(m, object, 0).name, "Part000000");
    EXPECT_EQ(Child(m, object, 2).name, "Part000002");

    const tinygltf::Mesh& quad = MeshOf(m, Child(m, object, 0));
    ASSERT_EQ(quad.primitives.size(), 1u);
    const tinygltf::Primitive& faces = quad.primitives[0];
    EXPECT_EQ(faces.mode, TINYGLTF_MODE_TRIANGLES);
    EXPECT_EQ(Count(m, faces.indices), 6u);
    EXPECT_EQ(Count(m, faces.attributes.at("POSITION")), 4u);
    EXPECT_EQ(Count(m, faces.attributes.at("NORMAL")), 4u);
    EXPECT_EQ(Count(m, faces.attributes.at("TEXCOORD_0")), 4u);
    EXPECT_EQ(BaseColour(m, faces), (std::vector<double>{1, 0, 0, 1}));
    const tinygltf::Material& red = m.materials.at(size_t(faces.material));
    EXPECT_EQ(red.name, "WING.BMP");
    EXPECT_EQ(red.alphaMode, "OPAQUE");
    EXPECT_EQ(red.emissiveFactor, (std::vector<double>{0.25, 0, 0}));
    ASSERT_TRUE(red.extras.Has("texture"));
    EXPECT_EQ(red.extras.Get("texture").Get<std::string>(), "WING.BMP");
    EXPECT_TRUE(m.images.empty());

    // Each draw list is a part of its own: the line, then the half-transparent triangle.
    const tinygltf::Primitive& line = MeshOf(m, Child(m, object, 1)).primitives.at(0);
    const tinygltf::Primitive& tri = MeshOf(m, Child(m, object, 2)).primitives.at(0);
    EXPECT_EQ(tri.mode, TINYGLTF_MODE_TRIANGLES);
    EXPECT_EQ(Count(m, tri.indices), 3u);
    EXPECT_EQ(tri.attributes.count("TEXCOORD_0"), 0u);
    EXPECT_EQ(line.mode, TINYGLTF_MODE_LINE);
    EXPECT_EQ(Count(m, line.indices), 2u);
    // The object's vertex list is written once: every part indexes it.
    EXPECT_EQ(line.attributes.at("POSITION"), faces.attributes.at("POSITION"));
    EXPECT_EQ(tri.attributes.at("NORMAL"), faces.attributes.at("NORMAL"));
    EXPECT_EQ(line.attributes.count("NORMAL"), 0u);
    EXPECT_EQ(BaseColour(m, tri), (std::vector<double>{0, 0, 1, 0.5}));
    EXPECT_EQ(m.materials.at(size_t(tri.material)).alphaMode, "BLEND");
    EXPECT_EQ(tri.material, line.material);
    EXPECT_EQ(m.materials.size(), 2u);
  }
}

// A texture name in the model's Windows code page: JSON text must be UTF-8, so its bytes past
// ASCII are written as the Latin-1 characters they stand for (the file was not written at
// all: the JSON writer threw on the first such byte).
TEST_F(Glb, TextureNamesBeyondAsciiBecomeUtf8) {
  const tinygltf::Model m = Export(TwoParts(false, "FL\xDC" "GEL\x80.BMP"));
  ASSERT_FALSE(m.materials.empty());
  EXPECT_EQ(m.materials[0].name, "FL\xC3\x9C" "GEL\xC2\x80.BMP");
  EXPECT_EQ(m.materials[0].extras.Get("texture").Get<std::string>(), "FL\xC3\x9C" "GEL\xC2\x80.BMP");
}

// A texture name may hold what JSON text escapes: a folder's backslash, a quote, control
// characters. Each reads back as it was.
TEST_F(Glb, TextureNamesWithBackslashesQuotesAndControlCharactersReadBackWhole) {
  for (const std::string& name : {std::string("TEX\\WING.BMP"), std::string("A\"B.BMP"),
                                 std::string("T\tAB\x01\x1F\n.BMP")}) {
    SCOPED_TRACE(name);
    const tinygltf::Model m = Export(TwoParts(false, name));
    ASSERT_FALSE(m.materials.empty());
    EXPECT_EQ(m.materials[0].name, name);
    EXPECT_EQ(m.materials[0].extras.Get("texture").Get<std::string>(), name);
  }
}

// Faces turned to +z and to +x in the simulator: mirrored, the +x face points -x, the +z face
// still +z, and each winding gives the normal that is stored with it.
TEST_F(Glb, MirroredAxesReverseTheWindingSoFacesStillPointOutward) {
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 1, 1)});
    // Clockwise seen from the front, as the simulator draws faces: (b - a) x (c - a) is the
    // outward normal in its left-handed frame.
    vertex_list(c, {{0, 0, 0, 0, 0, 1},
                    {1, 0, 0, 0, 0, 1},
                    {0, 1, 0, 0, 0, 1},
                    {0, 0, 0, 1, 0, 0},
                    {0, 1, 0, 1, 0, 0},
                    {0, 0, 1, 1, 0, 0}});
    set_material(c, 0, -1);
    triangle_list(c, 0, 6, {{0, 1, 2}, {3, 4, 5}});
  });
  const tinygltf::Model m = Export(model);
  const tinygltf::Primitive& p = m.meshes.at(0).primitives.at(0);
  const std::vector<float> pos = AccessorFloats(m, p.attributes.at("POSITION"));
  const std::vector<float> nrm = AccessorFloats(m, p.attributes.at("NORMAL"));
  const std::vector<uint32_t> idx = AccessorIndices(m, p.indices);
  ASSERT_EQ(idx.size(), 6u);
  const std::array<std::array<float, 3>, 2> want = {{{0, 0, 1}, {-1, 0, 0}}};
  for (size_t t = 0; t < 2; ++t) {
    auto at = [&](size_t k, size_t c) { return pos[3 * idx[3 * t + k] + c]; };
    float e1[3], e2[3];
    for (size_t c = 0; c < 3; ++c) e1[c] = at(1, c) - at(0, c), e2[c] = at(2, c) - at(0, c);
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_FLOAT_EQ(n[c], want[t][c]) << "triangle " << t << " axis " << c;
      EXPECT_FLOAT_EQ(nrm[3 * idx[3 * t] + c], want[t][c]) << "triangle " << t << " axis " << c;
    }
  }
}

// A quaternion (x, y, z, w) turning v.
std::array<double, 3> Turn(const std::vector<double>& q, const std::array<double, 3>& v) {
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double tx = 2 * (y * v[2] - z * v[1]), ty = 2 * (z * v[0] - x * v[2]),
               tz = 2 * (x * v[1] - y * v[0]);
  return {v[0] + w * tx + (y * tz - z * ty), v[1] + w * ty + (z * tx - x * tz),
          v[2] + w * tz + (x * ty - y * tx)};
}

TEST_F(Glb, PlacementIsTheNodeTransformAndPlacesLikeTheDrawing) {
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
    vertex_list(c, kSquare);
    translation_table(c, {{0, 99, 99, 99}, {100, 10, 20, 30}});  // at rest: the last key frame
    animate(c, {.ax = 1, .ay = 2, .az = 3});
    // (x, y, z) becomes (-y, x, z).
    transform_matrix(c, 100, 200, 300, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    set_material(c, 0, -1);
    triangle_list(c, 0, 4, {{0, 1, 2}});
    transform_end(c);
    transform_end(c);
  });
  const tinygltf::Model m = Export(model);
  const tinygltf::Node& part = m.nodes.at(size_t(m.nodes.at(0).children.at(0)));
  ASSERT_EQ(part.translation.size(), 3u);
  ASSERT_EQ(part.rotation.size(), 4u);
  EXPECT_EQ(part.translation, (std::vector<double>{-111, 222, 333}));
  const tinygltf::Primitive& p = m.meshes.at(size_t(part.mesh)).primitives.at(0);
  const std::vector<float> pos = AccessorFloats(m, p.attributes.at("POSITION"));
  const std::vector<uint32_t> idx = AccessorIndices(m, p.indices);
  // The drawing's placement of vertex v, mirrored: (-(111 - y), 222 + x, 333 + z).
  const int corners[3] = {0, 2, 1};  // written in reversed winding
  for (size_t k = 0; k < 3; ++k) {
    const vertex_row& v = kSquare[size_t(corners[k])];
    const size_t i = idx[k];
    const std::array<double, 3> turned =
        Turn(part.rotation, {pos[3 * i], pos[3 * i + 1], pos[3 * i + 2]});
    EXPECT_NEAR(turned[0] + part.translation[0], -(111 - v.y), 1e-5);
    EXPECT_NEAR(turned[1] + part.translation[1], 222 + v.x, 1e-5);
    EXPECT_NEAR(turned[2] + part.translation[2], 333 + v.z, 1e-5);
  }
}

// The object's vertex list takes the size its first part is drawn at (here a matrix doubles
// it), and the parts drawn at another size have their vertices turned by the writer: each
// vertex once in a primitive however often its corners name it, whether the corners lie near
// together in the list or far apart. A corner past the end of the list is repaired as the
// drawing repairs it (the one after the corner before it, in the file's order), in a part that
// indexes the object's list as in a turned one. Held or made in two walks, the file is the
// same.
TEST_F(Glb, TurnedVerticesComeOncePerPrimitiveAndCornersAreRepairedAsInTheDrawing) {
  std::vector<vertex_row> list;
  for (int i = 0; i < 100; ++i) list.push_back({float(i), float(i % 7), float(i % 3), 0, 1, 0});
  const Bytes model = Fs2002With([&](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
    vertex_list(c, list);
    transform_matrix(c, 0, 0, 0, {{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}});
    set_material(c, 0, -1);
    triangle_list(c, 10, 5, {{0, 1, 2}, {2, 1, 3}, {3, 200, 1}});
    transform_end(c);
    set_material(c, 0, -1);
    triangle_list(c, 10, 5, {{0, 1, 2}, {2, 1, 3}});
    set_material(c, 0, -1);
    triangle_list(c, 0, 100, {{0, 50, 99}});
    set_material(c, 0, -1);
    triangle_list(c, 10, 5, {{0, 1, 2}, {3, 200, 1}});
  });
  const tinygltf::Model m = Export(model);
  const std::string held = ReadFileText(env_.path("M.GLB"));
  const size_t before = SetGlbHoldMegabytes(0);
  Export(model);
  SetGlbHoldMegabytes(before);
  EXPECT_TRUE(ReadFileText(env_.path("M.GLB")) == held);

  // The positions of the list's vertices, mirrored, at a size.
  auto at = [](std::vector<int> corners, float size) {
    std::vector<float> v;
    for (int i : corners)
      for (float f : {-float(i), float(i % 7), float(i % 3)}) v.push_back(size * f);
    return v;
  };
  const tinygltf::Node& object = m.nodes.at(size_t(m.scenes.at(0).nodes.at(0)));
  ASSERT_EQ(object.children.size(), 4u);
  std::vector<std::vector<float>> drawn;
  std::vector<size_t> named, run;
  for (size_t k = 0; k < 4; ++k) {
    const tinygltf::Node& part = Child(m, object, k);
    EXPECT_TRUE(part.rotation.empty() && part.scale.empty() && part.translation.empty());
    const tinygltf::Primitive& p = MeshOf(m, part).primitives.at(0);
    drawn.push_back(Drawn(m, p));
    const std::vector<uint32_t> indices = AccessorIndices(m, p.indices);
    named.push_back(std::set<uint32_t>(indices.begin(), indices.end()).size());
    run.push_back(Count(m, p.attributes.at("POSITION")));
  }
  // In reversed winding.
  EXPECT_EQ(drawn[0], at({10, 12, 11, 12, 13, 11, 13, 11, 14}, 2));
  EXPECT_EQ(drawn[1], at({10, 12, 11, 12, 13, 11}, 1));
  EXPECT_EQ(drawn[2], at({0, 99, 50}, 1));
  EXPECT_EQ(drawn[3], at({10, 12, 11, 13, 11, 14}, 1));
  EXPECT_EQ(named, (std::vector<size_t>{5, 4, 3, 5}));
  // The object's list, then the run of the turned vertices: 4 + 3 + 5.
  EXPECT_EQ(run, (std::vector<size_t>{100, 12, 12, 12}));
}

TEST_F(Glb, ClassicFacetsLinesPointsAndLights) {
  const FacetPlane up{0, 32767, 0, 1};
  const Bytes fs98 = ClassicFacetLinesAndDot();
  const tinygltf::Model m = Export(fs98);
  const tinygltf::Node& object = m.nodes.at(size_t(m.scenes[0].nodes[0]));
  ASSERT_EQ(object.children.size(), 3u);
  const tinygltf::Primitive& face = MeshOf(m, Child(m, object, 0)).primitives.at(0);
  EXPECT_EQ(face.mode, TINYGLTF_MODE_TRIANGLES);
  EXPECT_EQ(Count(m, face.indices), 6u);  // the four-cornered facet as two triangles
  EXPECT_EQ(BaseColour(m, face), (std::vector<double>{1, 0, 0, 1}));
  const std::vector<float> n = AccessorFloats(m, face.attributes.at("NORMAL"));
  EXPECT_FLOAT_EQ(n[1], 1.0f);  // the facet's plane normal, up
  const tinygltf::Primitive& lines = MeshOf(m, Child(m, object, 1)).primitives.at(0);
  EXPECT_EQ(lines.mode, TINYGLTF_MODE_LINE);
  EXPECT_EQ(Count(m, lines.indices), 4u);
  EXPECT_EQ(BaseColour(m, lines), (std::vector<double>{0, 0, 1, 1}));
  const tinygltf::Primitive& dot = MeshOf(m, Child(m, object, 2)).primitives.at(0);
  EXPECT_EQ(dot.mode, TINYGLTF_MODE_POINTS);
  EXPECT_EQ(Count(m, dot.indices), 1u);
  // The classic parts' vertices are one run of the object, which every part indexes.
  EXPECT_EQ(dot.attributes.at("POSITION"), face.attributes.at("POSITION"));

  const Bytes fs2000 = Fs2000With([&](Bytes& c) {
    reslist(c, 0, {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    facet(c, up, {0, 1, 2});
    light(c, {.lx = 1, .ly = 2, .lz = 3, .color = Argb(255, 255, 255, 0)});
    light(c, {.lx = 4, .ly = 5, .lz = 6, .color = Argb(255, 255, 255, 0)});
  });
  const tinygltf::Model l = Export(fs2000, "L.MDL");
  const tinygltf::Node& lit = l.nodes.at(size_t(l.scenes[0].nodes[0]));
  ASSERT_EQ(lit.children.size(), 2u);
  const tinygltf::Primitive& lights = MeshOf(l, Child(l, lit, 1)).primitives.at(0);
  EXPECT_EQ(lights.mode, TINYGLTF_MODE_POINTS);
  const std::vector<float> at = Drawn(l, lights);
  EXPECT_EQ(at, (std::vector<float>{-1, 2, 3, -4, 5, 6}));
}

// The views are made in blocks of 1 MB: an object of 50,000 vertices (1.2 MB of positions
// and normals) fills more than one. Held whole, or made in two walks and written block by
// block, the file is the same, and every bound and index matches the data that came to lie
// behind it (the validator checks both). So it is when the first walk held only the first
// megabytes (the second then passes over the objects whose bytes it holds, and makes the
// rest of the object where they end).
TEST_F(Glb, ViewsLongerThanABlockArriveWholeHeldOrWrittenInTwoWalks) {
  RiffLargeOptions o = SmallRiffOptions(false, 5);
  o.vertices = 50000;
  o.parts_per_object = 40;
  o.min_bytes = size_t(4) << 20;  // three objects
  const LargeModel big = MakeLargeRiffModel(o);
  ASSERT_EQ(big.objects, 3u);
  const tinygltf::Model m = Export(big.file, "BIG.MDL");
  const std::string held = ReadFileText(env_.path("BIG.GLB"));
  for (size_t megabytes : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(megabytes);
    const size_t before = SetGlbHoldMegabytes(megabytes);
    const RunResult r = env_.Run({"/g", env_.path("BIG.MDL")});
    SetGlbHoldMegabytes(before);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(ReadFileText(env_.path("BIG.GLB")) == held);
  }
  ASSERT_FALSE(m.bufferViews.empty());
  EXPECT_GT(m.bufferViews[0].byteLength, size_t(3) << 20);
  const tinygltf::Node& object = m.nodes.at(size_t(m.scenes[0].nodes[0]));
  const tinygltf::Primitive& p = MeshOf(m, Child(m, object, 0)).primitives.at(0);
  const std::vector<float> normals = AccessorFloats(m, p.attributes.at("NORMAL"));
  ASSERT_EQ(normals.size(), 3u * 50000);
  for (size_t i = 0; i < normals.size(); i += 3 * 997)
    EXPECT_NEAR(std::hypot(normals[i], normals[i + 1], normals[i + 2]), 1.0, 1e-5) << i;
}

TEST_F(Glb, AModelWithNothingToDrawWritesNoFileAndEndsWithStatusOne) {
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
  });
  env_.dir().write("E.MDL", model);
  const RunResult r = env_.Run({"/g", env_.path("E.MDL")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.has_line(State().GlbPath + " not written: the model has no drawable part."))
      << r.console;
  EXPECT_FALSE(fs::exists(env_.path("E.GLB")));
}

TEST_F(Glb, JoinedWithTheSourceAndTheDrawing) {
  env_.dir().write("J.MDL", TwoParts());
  const RunResult r = env_.Run({"/a/x/g", env_.path("J.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line("/g = convert to GL Transmission Format (GLB) file")) << r.console;
  for (const char* out : {"J.SCA", "J.LOG", "J.DXF", "J.GLB"})
    EXPECT_TRUE(fs::exists(env_.path(out))) << out;
}

// Every sample of examples/ has its GLB beside it, as /g writes it today; the real models
// and scenery files end normally, and every GLB written passes the validator.
TEST(GlbSamples, ExamplesMatchTheirFilesAndRealFilesPassTheValidator) {
  ZarcEnv env;
  std::vector<std::string> written;
  for (const Sample& s : AllSamples()) {
    SCOPED_TRACE(s.name);
    s.bytes.write(env.path(s.name));
    const RunResult r = env.Run({"/g", env.path(s.name)});
    EXPECT_EQ(r.status, 0) << r.console;
    const std::string glb = s.name.substr(0, s.name.size() - 4) + ".GLB";
    EXPECT_TRUE(ReadFileText(env.path(glb)) == ReadFileText(SourceFile("examples/" + glb)))
        << glb << " differs from examples/: zarc_make_examples rewrites it";
    written.push_back(env.path(glb));
  }
  const std::string real = RealData("README.md");
  if (!real.empty()) {
    for (const char* dir : {"models", "scenery", "foreign"}) {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(fs::path(real).parent_path() / dir, ec)) {
        const std::string name = UpperCase(e.path().filename().string());
        if (name.size() < 4 ||
            (name.substr(name.size() - 4) != ".MDL" && name.substr(name.size() - 4) != ".BGL"))
          continue;
        SCOPED_TRACE(name);
        fs::copy_file(e.path(), env.path(name), fs::copy_options::overwrite_existing);
        fs::permissions(env.path(name), fs::perms::owner_write, fs::perm_options::add);
        const RunResult r = env.Run({"/g", env.path(name)});
        const std::string glb = env.path(name.substr(0, name.size() - 4) + ".GLB");
        EXPECT_EQ(r.lines().back(), "ZARC normally terminated.") << r.console;
        // Scenery files without drawable parts end with status 1 and write nothing; files of
        // the section-table form hold no code, and the command is refused.
        const bool refused = r.has_line(Disabled("/g = convert to GL Transmission Format (GLB) file"));
        EXPECT_EQ(r.status == 0 && !refused, fs::exists(glb)) << r.console;
        if (fs::exists(glb)) written.push_back(glb);
      }
    }
  }
  const GlbValidation v = ValidateGlb(written);
  EXPECT_EQ(v.status, 0) << v.output;
}


// The MDL9 models: the box's twelve triangles over its eight corners at its BBOX, and the
// lead-in light's parts with its attached flash kept as an empty node named by its attach
// point.
TEST_F(Glb, Mdl9ModelsWithTheirPartsAndAttachedEffects) {
  const std::vector<uint8_t> box = ReadFileBytes(RealData("models/BOX_FS9.MDL"));
  const std::vector<uint8_t> light = ReadFileBytes(RealData("models/LEADINFLASH_FS9.MDL"));
  if (box.empty() || light.empty()) GTEST_SKIP() << "no real data";
  {
    const tinygltf::Model m = Export(Bytes{}.append(box), "BOX.MDL");
    const tinygltf::Node& model = m.nodes.at(size_t(m.scenes.at(0).nodes.at(0)));
    ASSERT_EQ(model.children.size(), 1u);
    const tinygltf::Node& part = Child(m, model, 0);
    ASSERT_EQ(MeshOf(m, part).primitives.size(), 1u);
    const std::vector<float> drawn = Drawn(m, MeshOf(m, part).primitives[0]);
    EXPECT_EQ(drawn.size(), 12u * 3 * 3);
    std::set<std::array<float, 3>> corners;
    std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < drawn.size(); i += 3) {
      corners.insert({drawn[i], drawn[i + 1], drawn[i + 2]});
      for (size_t k = 0; k < 3; ++k) lo[k] = std::min(lo[k], drawn[i + k]), hi[k] = std::max(hi[k], drawn[i + k]);
    }
    EXPECT_EQ(corners.size(), 8u);
    // The BBOX: x -27.5..27.5, y 0..55, z -27.5..27.5 (x mirrored in the file's axes).
    const std::array<float, 3> want_lo{-27.5f, 0, -27.5f}, want_hi{27.5f, 55, 27.5f};
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_NEAR(lo[k], want_lo[k], 0.55) << k;
      EXPECT_NEAR(hi[k], want_hi[k], 0.55) << k;
    }
    for (const tinygltf::Node& n : m.nodes) EXPECT_TRUE(n.extras.Keys().empty()) << n.name;
  }
  {
    const tinygltf::Model m = Export(Bytes{}.append(light), "LIGHT.MDL");
    const tinygltf::Node& model = m.nodes.at(size_t(m.scenes.at(0).nodes.at(0)));
    ASSERT_EQ(model.children.size(), 11u);  // the attach point, then the ten parts
    const tinygltf::Node& point = Child(m, model, 0);
    EXPECT_EQ(point.name, "attachpt_dazz_flashMadeira_1");
    EXPECT_EQ(point.mesh, -1);
    EXPECT_TRUE(point.children.empty());
    ASSERT_TRUE(point.extras.Has("effect"));
    EXPECT_EQ(point.extras.Get("effect").Get<std::string>(), "dazz_flashMadeira");
    // Each lamp a part whose triangles all collapse to one place: one point.
    for (size_t i = 1; i < 11; ++i) {
      const tinygltf::Node& part = Child(m, model, i);
      ASSERT_GE(part.mesh, 0) << i;
      ASSERT_EQ(MeshOf(m, part).primitives.size(), 1u) << i;
      const tinygltf::Primitive& p = MeshOf(m, part).primitives[0];
      EXPECT_EQ(p.mode, TINYGLTF_MODE_POINTS) << i;
      EXPECT_EQ(Count(m, p.indices), 1u) << i;
    }
  }
}

}  // namespace
}  // namespace zarc::test
