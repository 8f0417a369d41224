// Every face the simulator draws, and nothing else: on the stock FS98 aircraft, the polygons of
// the face records that the program's flow reaches, once per placement it reaches them with,
// are the triangles of the drawing and of the glTF file, part by part; and every vertex of the
// glTF file's default scene stands on the drawing at the same place.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "driver/RunHelper.h"
#include "dxf/GlbReader.h"
#include "scan/BGLFlow.h"
#include "scan/BGLPartLists.h"

namespace zarc::test {
namespace {

bool Face_Record(uint16_t op) { return op == 0x20 || op == 0x2A || op == 0x3E || op == 0x7A; }

struct Counts {
  std::map<uint32_t, size_t> shown, every;  // triangles by global part number
};

uint16_t Word(const std::vector<uint8_t>& file, int32_t at) {
  return at >= 0 && size_t(at) + 2 <= file.size() ? uint16_t(file[size_t(at)] | file[size_t(at) + 1] << 8)
                                                   : 0;
}

// What the flow asks for: each face record reached, (corners - 2) triangles for each of its
// placements, in the default view and in all. A record the file-order walk gave to no part
// goes with the part before it, as the drawings take it.
Counts Expected(const std::vector<uint8_t>& file, const BOF_regs& bof, const ModelFlow& flow) {
  Counts c;
  std::map<int32_t, uint32_t> owner, first;  // record -> part; first record -> part
  uint32_t number = 0;
  for (uint16_t b = 1; b <= bof.object_count; ++b) {
    for (uint16_t k = 1; k <= BOF_Part_Count(bof, b); ++k) {
      const BGL_PART_FPos& p = bof.BOF[b - 1].PART[k - 1];
      ++number;
      int32_t least = INT32_MAX;
      for (const FPos_list* list : {&p.xRLFPos, &p.xFAxFPos})
        for (int32_t pos : *list) {
          if (pos <= 0) break;
          if (list == &p.xFAxFPos) owner[pos] = number;
          least = std::min(least, pos);
        }
      if (least != INT32_MAX) first.try_emplace(least, number);
    }
  }
  for (size_t i = 0; i < flow.reached.size(); ++i) {
    const int32_t pos = flow.reached[i];
    if (!Face_Record(Word(file, pos))) continue;
    uint32_t part = 0;
    if (auto it = owner.find(pos); it != owner.end()) {
      part = it->second;
    } else if (!first.empty()) {
      auto f = first.upper_bound(pos);
      if (f != first.begin()) --f;
      part = f->second;
    }
    const int corners = Word(file, pos + 2);
    std::set<uint32_t> shown, every;
    for (const FlowReach& w : flow.Ways(i)) {
      every.insert(w.placement);
      if (w.branch == 0) shown.insert(w.placement);
    }
    c.shown[part] += size_t(std::max(corners - 2, 0)) * shown.size();
    c.every[part] += size_t(std::max(corners - 2, 0)) * every.size();
  }
  return c;
}

// The drawing's faces by layer: a 3DFACE of four corners is two triangles, of three (the last
// repeated) one. Corners holds every corner written (x, y, z of the drawing).
struct Drawing {
  std::map<std::string, size_t> triangles;
  std::vector<std::array<double, 3>> corners;
};
Drawing Read_Drawing(const std::string& path) {
  Drawing d;
  const std::vector<std::string> lines = SplitLines(ReadFileText(path));
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (lines[i] != "  0" || lines[i + 1] != "3DFACE") continue;
    std::string layer;
    std::array<std::array<double, 3>, 4> c{};
    size_t j = i + 2;
    for (; j + 1 < lines.size() && lines[j] != "  0"; j += 2) {
      const std::string& code = lines[j];
      if (code == "  8") layer = lines[j + 1];
      if (code.size() == 3 && code[0] == ' ' && code[1] >= '1' && code[1] <= '3' &&
          code[2] >= '0' && code[2] <= '3')
        c[size_t(code[2] - '0')][size_t(code[1] - '1')] = std::stod(lines[j + 1]);
    }
    d.triangles[layer] += c[2] == c[3] ? 1 : 2;
    for (const auto& corner : c) d.corners.push_back(corner);
    i = j - 2;
  }
  return d;
}

// The glTF file's triangles by part (the model's and the part's node names), under the nodes
// of a scene; with positions, the vertices they use, placed.
void Scene_Triangles(const tinygltf::Model& m, int node, const std::string& model,
                     const std::array<double, 16>& parent,
                     std::map<std::pair<std::string, std::string>, size_t>& triangles,
                     std::vector<std::array<double, 3>>* positions) {
  const tinygltf::Node& n = m.nodes.at(size_t(node));
  std::array<double, 16> local{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row-major
  if (n.rotation.size() == 4) {
    const double x = n.rotation[0], y = n.rotation[1], z = n.rotation[2], w = n.rotation[3];
    const double r[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w),
                         2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                         2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) local[size_t(4 * i + j)] = r[3 * i + j];
  }
  if (n.translation.size() == 3)
    for (int i = 0; i < 3; ++i) local[size_t(4 * i + 3)] = n.translation[size_t(i)];
  std::array<double, 16> world{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        world[size_t(4 * i + j)] += parent[size_t(4 * i + k)] * local[size_t(4 * k + j)];
  const std::string owner = model.empty() ? n.name : model;
  if (n.mesh >= 0) {
    for (const tinygltf::Primitive& p : m.meshes.at(size_t(n.mesh)).primitives) {
      if (p.mode != TINYGLTF_MODE_TRIANGLES) continue;
      const std::vector<uint32_t> idx = AccessorIndices(m, p.indices);
      triangles[{owner, n.name}] += idx.size() / 3;
      if (positions == nullptr) continue;
      const std::vector<float> v = AccessorFloats(m, p.attributes.at("POSITION"));
      for (uint32_t i : idx) {
        std::array<double, 3> q{};
        for (int r = 0; r < 3; ++r)
          q[size_t(r)] = world[size_t(4 * r)] * v[3 * i] + world[size_t(4 * r + 1)] * v[3 * i + 1] +
                         world[size_t(4 * r + 2)] * v[3 * i + 2] + world[size_t(4 * r + 3)];
        positions->push_back(q);
      }
    }
  }
  for (int c : n.children) Scene_Triangles(m, c, owner, world, triangles, positions);
}

class Faces : public ::testing::TestWithParam<std::string> {};

TEST_P(Faces, TheFlowsFacesAreTheDrawingsAndTheGlbsTriangles) {
  const std::string real = RealData("models/" + GetParam());
  if (real.empty()) GTEST_SKIP() << "no shared real data";
  ZarcEnv env;
  const std::vector<uint8_t> file = ReadFileBytes(real);
  env.dir().write("STOCK.MDL", Bytes{}.append(file));
  const RunResult r = env.Run({"/x/g", env.path("STOCK.MDL")});
  ASSERT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
  const BOF_regs& bof = BOF();
  const ModelFlow flow = Walk_Model_Flow(State().MdlPath, bof);
  ASSERT_TRUE(flow.walked);
  EXPECT_FALSE(flow.cut);
  const Counts want = Expected(file, bof, flow);

  // The global part number of each (object, part) node name pair.
  std::map<std::pair<std::string, std::string>, uint32_t> number;
  uint32_t n = 0;
  for (uint16_t b = 1; b <= bof.object_count; ++b)
    for (uint16_t k = 1; k <= BOF_Part_Count(bof, b); ++k) number[{model_name(b), part_name(k)}] = ++n;

  tinygltf::Model glb;
  std::string err;
  ASSERT_TRUE(LoadGlb(env.path("STOCK.GLB"), glb, err)) << err;
  const std::array<double, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::map<std::pair<std::string, std::string>, size_t> shown, every;
  std::vector<std::array<double, 3>> positions;
  for (int node : glb.scenes.at(size_t(glb.defaultScene)).nodes)
    Scene_Triangles(glb, node, "", identity, shown, &positions);
  for (size_t s = 0; s < glb.scenes.size(); ++s)
    for (int node : glb.scenes[s].nodes)
      if (s == size_t(glb.defaultScene) || glb.nodes[size_t(node)].name.find(' ') != std::string::npos)
        Scene_Triangles(glb, node, "", identity, every, nullptr);
  // Branch nodes carry the condition after the names: "Model000000 shadow", "Part000003 shadow".
  std::map<uint32_t, size_t> glb_shown, glb_every;
  for (const auto& [key, t] : shown) glb_shown[number.at(key)] += t;
  for (const auto& [key, t] : every) {
    const auto head = [](const std::string& s) { return s.substr(0, s.find(' ')); };
    glb_every[number.at({head(key.first), head(key.second)})] += t;
  }
  const Drawing dxf = Read_Drawing(env.path("STOCK.DXF"));
  size_t total = 0;
  for (uint32_t part = 1; part <= n; ++part) {
    SCOPED_TRACE(part_name(part));
    const size_t w = want.shown.count(part) ? want.shown.at(part) : 0;
    const size_t all = want.every.count(part) ? want.every.at(part) : 0;
    total += all;
    EXPECT_EQ(glb_shown[part], w);
    EXPECT_EQ(glb_every[part], all);
    const auto d = dxf.triangles.find(part_name(part));
    EXPECT_EQ(d == dxf.triangles.end() ? 0 : d->second, w);
  }
  EXPECT_GT(total, 400u);

  // The glTF file mirrors x (its right is -x); the drawing writes x, z, y.
  std::set<std::array<long long, 3>> corners;
  for (const auto& c : dxf.corners)
    corners.insert({std::llround(c[0] * 100), std::llround(c[1] * 100), std::llround(c[2] * 100)});
  size_t away = 0;
  for (const auto& p : positions) {
    const std::array<double, 3> at{-p[0], p[2], p[1]};
    bool found = false;
    for (int dx = -1; dx <= 1 && !found; ++dx)
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dz = -1; dz <= 1 && !found; ++dz)
          found = corners.count({std::llround(at[0] * 100) + dx, std::llround(at[1] * 100) + dy,
                                 std::llround(at[2] * 100) + dz}) > 0;
    away += found ? 0 : 1;
  }
  EXPECT_EQ(away, 0u) << "of " << positions.size() << " vertices";
}

INSTANTIATE_TEST_SUITE_P(Stock, Faces, ::testing::Values("SOPWITH.MDL", "C182S.MDL"),
                         [](const auto& info) {
                           return info.param.substr(0, info.param.find('.'));
                         });

}  // namespace
}  // namespace zarc::test
