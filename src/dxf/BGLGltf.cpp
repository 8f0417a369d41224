#include "dxf/BGLGltf.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <tuple>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "config/BGLINI.h"
#include "dxf/RgbACI.h"
#include "scan/BGLGeom.h"

namespace zarc {
namespace {

using json = nlohmann::json;

constexpr uint32_t kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr uint32_t kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr uint32_t kPoints = 0, kLines = 1, kTriangles = 4;
constexpr uint32_t kMagic = 0x46546C67, kJsonChunk = 0x4E4F534A, kBinChunk = 0x004E4942;

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// ---- Placement
// --------------------------------------------------------------------------------

// The part's matrix as a rotation of the glTF frame: q maps row vectors in the
// simulator's axes (v' = v q), so the column-vector matrix is q transposed, and
// mirroring x negates the elements of row 0 and column 0 but the corner. False
// when q is no proper rotation (a scaled, sheared, mirrored or unreadable
// matrix): the writer then turns the vertices itself.
bool Rotation_Of(const matrix &q, std::array<double, 4> &quat) {
  double m[3][3];
  static constexpr double s[3] = {-1, 1, 1};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      const double v = q[size_t(c)][size_t(r)];
      if (!std::isfinite(v)) return false;
      m[r][c] = s[r] * s[c] * v;
    }
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b) {
      const double dot = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
      if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > 1e-3) return false;
    }
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (det <= 0) return false;
  double x, y, z, w;
  const double tr = m[0][0] + m[1][1] + m[2][2];
  if (tr > 0) {
    const double k = std::sqrt(tr + 1.0) * 2;
    w = 0.25 * k, x = (m[2][1] - m[1][2]) / k, y = (m[0][2] - m[2][0]) / k,
    z = (m[1][0] - m[0][1]) / k;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    const double k = std::sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2;
    w = (m[2][1] - m[1][2]) / k, x = 0.25 * k, y = (m[0][1] + m[1][0]) / k,
    z = (m[0][2] + m[2][0]) / k;
  } else if (m[1][1] > m[2][2]) {
    const double k = std::sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2;
    w = (m[0][2] - m[2][0]) / k, x = (m[0][1] + m[1][0]) / k, y = 0.25 * k,
    z = (m[1][2] + m[2][1]) / k;
  } else {
    const double k = std::sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2;
    w = (m[1][0] - m[0][1]) / k, x = (m[0][2] + m[2][0]) / k, y = (m[1][2] + m[2][1]) / k,
    z = 0.25 * k;
  }
  const double n = std::sqrt(x * x + y * y + z * z + w * w);
  quat = {x / n, y / n, z / n, w / n};
  return true;
}

bool Is_Identity(const std::array<double, 4> &q) {
  return std::fabs(q[0]) < 1e-9 && std::fabs(q[1]) < 1e-9 && std::fabs(q[2]) < 1e-9;
}

// ---- Primitives
// -------------------------------------------------------------------------------

// One primitive with vertex arrays of its own, in glTF axes.
struct Primitive {
  uint32_t mode = kTriangles;
  std::vector<float> positions, normals, uvs;
  std::vector<uint32_t> indices;  // empty for points
  bool with_normals = false, with_uvs = false;
  bool normals_usable = true;  // every normal has a length: else the primitive carries none

  uint32_t count() const { return uint32_t(positions.size() / 3); }
  bool empty() const { return positions.empty() || (mode != kPoints && indices.empty()); }

  uint32_t Add(float x, float y, float z) {
    positions.insert(positions.end(), {-Finite(x), Finite(y), Finite(z)});
    return count() - 1;
  }
  void Normal(float x, float y, float z) {
    const double nx = -double(Finite(x)), ny = Finite(y), nz = Finite(z);
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(len > 1e-6) || !std::isfinite(len)) {
      normals_usable = false;
      normals.insert(normals.end(), {0, 1, 0});
      return;
    }
    normals.insert(normals.end(), {float(nx / len), float(ny / len), float(nz / len)});
  }
  void Uv(float u, float v) { uvs.insert(uvs.end(), {Finite(u), Finite(v)}); }
};

// Local vertex numbers of a primitive for the indices of a shared list, reset
// in O(1).
class Remap {
 public:
  void Begin(size_t n) {
    if (slot_.size() < n) {
      slot_.resize(n);
      stamp_.resize(n, 0);
    }
    if (++generation_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0u);
      generation_ = 1;
    }
  }
  // The local number of list entry i, made by add() the first time.
  template <class Add>
  uint32_t Get(size_t i, Add add) {
    if (stamp_[i] != generation_) {
      stamp_[i] = generation_;
      slot_[i] = add();
    }
    return slot_[i];
  }

 private:
  std::vector<uint32_t> slot_, stamp_;
  uint32_t generation_ = 0;
};

// The index repair of the drawing: an index outside the list becomes 0 for the
// first corner and the previous corner's index + 1 for the others; false when a
// corner still lies outside.
template <size_t N>
bool Repair(const BGL_VERTEX_LIST &vertices, uint32_t start, std::array<u16, N> &c) {
  const uint64_t n = vertices.vertex_list.size();
  bool inside = true;
  for (size_t i = 0; i < N; ++i) {
    if (uint64_t(start) + c[i] + 1 > n) c[i] = i == 0 ? 0 : u16(c[i - 1] + 1);
    inside = inside && uint64_t(start) + c[i] + 1 <= n;
  }
  return inside;
}

// ---- Materials
// --------------------------------------------------------------------------------

struct MaterialKey {
  std::array<float, 4> base{};
  std::array<float, 3> emissive{};
  std::string texture;
  auto tie() const { return std::tie(base, emissive, texture); }
  bool operator<(const MaterialKey &o) const { return tie() < o.tie(); }
};

MaterialKey Key_Of(const GeomPart &g) {
  MaterialKey k;
  const GeomMaterial &m = g.material;
  if (m.known) {
    const material_rec &r = m.material;
    k.base = {Unit(r.diffuse_r), Unit(r.diffuse_g), Unit(r.diffuse_b), Unit(r.diffuse_a)};
    k.emissive = {Unit(r.emissive_r), Unit(r.emissive_g), Unit(r.emissive_b)};
    k.texture = m.texture;
  } else {
    // No colour record: the colour the drawing gives the part's layer.
    for (const ACIEntry &e : ACITable())
      if (uint8_t(e.index) == g.color) k.base = {e.r, e.g, e.b, 1.0f};
    if (g.color == 0) k.base = {1, 1, 1, 1};
  }
  return k;
}

// ---- The file
// ---------------------------------------------------------------------------------

class GlbSink : public GeomSink {
 public:
  GlbSink() {
    doc_["asset"] = {{"version", "2.0"}, {"generator", std::string(program_version_str)}};
    doc_["scene"] = 0;
  }

  void Object(const GeomObject &o) override {
    json node = {{"name", model_name(o.object)}};
    // The offset the drawing gives each further model, in the simulator's axes
    // x, z, y.
    const double m = Run().mdl_index;
    const mdl_ini_rec &ini = mdl_ini();
    const double ox = m * ini.mdl_offset_x, oy = m * ini.mdl_offset_z, oz = m * ini.mdl_offset_y;
    if (ox != 0 || oy != 0 || oz != 0) node["translation"] = {float(-ox), float(oy), float(oz)};
    object_node_ = nodes_.size();
    nodes_.push_back(std::move(node));
    scene_nodes_.push_back(object_node_);
  }

  void Part(const GeomObject &o, const GeomPart &g) override {
    ++part_count_;
    json node = {{"name", part_name(g.part)}};
    const GeomPlacement &p = g.placement;
    std::array<double, 4> quat{};
    turn_ = !Rotation_Of(p.matrix.q, quat);
    placement_ = &p;
    if (!turn_ && !Is_Identity(quat)) node["rotation"] = {quat[0], quat[1], quat[2], quat[3]};
    // The offset the drawing adds to each vertex, with the rotation row added
    // to the translation row as the placement stores it.
    const double sx = double(p.ax) + f32(p.ttx + p.rtx) + p.matrix.tx;
    const double sy = double(p.ay) + f32(p.tty + p.rty) + p.matrix.ty;
    const double sz = double(p.az) + f32(p.ttz + p.rtz) + p.matrix.tz;
    if (sx != 0 || sy != 0 || sz != 0)
      node["translation"] = {Finite(float(-sx)), Finite(float(sy)), Finite(float(sz))};

    std::vector<Primitive> prims;
    const bool textured = g.material.known && !g.material.texture.empty();
    if (g.triangles.opcode != 0) Shared_Triangles(prims, o.vertices, g.triangles, textured);
    if (g.lines.opcode != 0) Shared_Lines(prims, o.vertices, g.lines);
    if (g.point_head.opcode != 0) Shared_Points(prims, o.vertices, g);
    if (g.draw_type == obj_triangle && !g.classic_triangles.indexes.empty())
      Classic_Triangles(prims, g);
    if (g.draw_type == obj_line && !g.classic_lines.lindexes.empty())
      Shared_Lines(prims, g.classic_vertices, g.classic_lines);
    if (g.draw_type == obj_point && g.classic_points.index_count > 0) Classic_Points(prims, g);
    std::erase_if(prims, [](const Primitive &q) { return q.empty(); });

    if (!prims.empty()) {
      json primitives = json::array();
      const uint32_t material = Material(Key_Of(g));
      for (Primitive &q : prims) primitives.push_back(Write_Primitive(q, material));
      node["mesh"] = meshes_.size();
      meshes_.push_back({{"name", part_name(g.part)}, {"primitives", std::move(primitives)}});
      ++drawn_;
    }
    nodes_[object_node_]["children"].push_back(nodes_.size());
    nodes_.push_back(std::move(node));
  }

  uint32_t part_count() const { return part_count_; }
  uint32_t drawn() const { return drawn_; }

  // The whole file: header, JSON chunk, binary chunk.
  bool Finish(std::vector<uint8_t> &out) {
    doc_["scenes"] = json::array({{{"nodes", scene_nodes_}}});
    doc_["nodes"] = std::move(nodes_);
    doc_["meshes"] = std::move(meshes_);
    doc_["materials"] = std::move(materials_);
    doc_["accessors"] = std::move(accessors_);
    doc_["bufferViews"] = std::move(views_);
    bin_.resize((bin_.size() + 3) & ~size_t(3), 0);  // a chunk holds whole 4-byte words
    doc_["buffers"] = json::array({{{"byteLength", bin_.size()}}});
    std::string text = doc_.dump();
    text.append((4 - text.size() % 4) % 4, ' ');
    const uint64_t total = 12 + 8 + text.size() + 8 + bin_.size();
    if (total > uint64_t(INT32_MAX)) return false;
    out.clear();
    out.reserve(size_t(total));
    auto u32 = [&out](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    u32(kMagic);
    u32(2);
    u32(uint32_t(total));
    u32(uint32_t(text.size()));
    u32(kJsonChunk);
    out.insert(out.end(), text.begin(), text.end());
    u32(uint32_t(bin_.size()));
    u32(kBinChunk);
    out.insert(out.end(), bin_.begin(), bin_.end());
    return true;
  }

 private:
  // A vertex of the part in its own frame: turned here when the node cannot
  // carry the turn.
  vertex_rec Placed(const vertex_rec &v) const { return turn_ ? Rotate_Vertex(*placement_, v) : v; }
  void Vertex(Primitive &q, const vertex_rec &src, bool normal, bool uv) {
    const vertex_rec v = Placed(src);
    q.Add(v.x, v.y, v.z);
    if (normal) {
      vertex_rec n = src;
      n.x = src.nx, n.y = src.ny, n.z = src.nz;
      if (turn_) n = Rotate_Vertex(*placement_, n);
      q.Normal(n.x, n.y, n.z);
    }
    if (uv) q.Uv(v.tu, v.tv);
  }

  void Shared_Triangles(std::vector<Primitive> &prims, const BGL_VERTEX_LIST &vertices,
                        const BGL_DRAW_TRIANGLE_LIST &list, bool textured) {
    Primitive &q = prims.emplace_back();
    q.with_normals = true;
    q.with_uvs = textured;
    const size_t count = std::min<size_t>(list.index_count / 3u, list.indexes.size());
    remap_.Begin(vertices.vertex_list.size());
    for (size_t k = 0; k < count; ++k) {
      const index &t = list.indexes[k];
      std::array<u16, 3> c = {t.p1, t.p2, t.p3};
      if (!Repair(vertices, list.vertex_start, c)) continue;
      // Mirrored, the corners run the other way round.
      for (u16 i : {c[0], c[2], c[1]}) {
        const size_t at = size_t(list.vertex_start) + i;
        q.indices.push_back(remap_.Get(at, [&] {
          Vertex(q, vertices.vertex_list[at], true, textured);
          return q.count() - 1;
        }));
      }
    }
  }

  void Shared_Lines(std::vector<Primitive> &prims, const BGL_VERTEX_LIST &vertices,
                    const BGL_DRAW_LINE_LIST &list) {
    Primitive &q = prims.emplace_back();
    q.mode = kLines;
    const size_t count = std::min<size_t>(list.index_count / 2u, list.lindexes.size());
    remap_.Begin(vertices.vertex_list.size());
    for (size_t k = 0; k < count; ++k) {
      std::array<u16, 2> c = {list.lindexes[k].P1, list.lindexes[k].P2};
      if (!Repair(vertices, list.vertex_start, c)) continue;
      for (u16 i : c) {
        const size_t at = size_t(list.vertex_start) + i;
        q.indices.push_back(remap_.Get(at, [&] {
          Vertex(q, vertices.vertex_list[at], false, false);
          return q.count() - 1;
        }));
      }
    }
  }

  void Shared_Points(std::vector<Primitive> &prims, const BGL_VERTEX_LIST &vertices,
                     const GeomPart &g) {
    Primitive &q = prims.emplace_back();
    q.mode = kPoints;
    for (u16 i : g.point_indexes)
      if (const vertex_rec *v = Geom_Vertex(vertices, g.point_head.vertex_start, i))
        Vertex(q, *v, false, false);
  }

  // Classic faces: each corner its own vertex, since normals and texture
  // coordinates belong to the facet unless the vertex list is shaded.
  void Classic_Triangles(std::vector<Primitive> &prims, const GeomPart &g) {
    const BGL_DRAW_TRIANGLE_LIST &list = g.classic_triangles;
    const BGL_VERTEX_LIST &vertices = g.classic_vertices;
    Primitive &q = prims.emplace_back();
    q.with_normals = true;
    for (const facet_rec &f : g.classic_facets) q.with_uvs = q.with_uvs || f.textured;
    const size_t count = std::min<size_t>(list.index_count / 3u, list.indexes.size());
    for (size_t k = 0; k < count; ++k) {
      const index &t = list.indexes[k];
      std::array<u16, 3> c = {t.p1, t.p2, t.p3};
      if (!Repair(vertices, list.vertex_start, c)) continue;
      const facet_rec *f = k < g.classic_facets.size() ? &g.classic_facets[k] : nullptr;
      for (size_t corner : {size_t(0), size_t(2), size_t(1)}) {
        vertex_rec v = vertices.vertex_list[size_t(list.vertex_start) + c[corner]];
        if (!g.classic_normals && f != nullptr) v.nx = f->nx, v.ny = f->ny, v.nz = f->nz;
        if (f != nullptr && f->textured) v.tu = f->tu[corner], v.tv = f->tv[corner];
        Vertex(q, v, true, q.with_uvs);
        q.indices.push_back(q.count() - 1);
      }
    }
  }

  void Classic_Points(std::vector<Primitive> &prims, const GeomPart &g) {
    Primitive &q = prims.emplace_back();
    q.mode = kPoints;
    const size_t n = std::min<size_t>(g.classic_points.index_count, g.classic_points.points.size());
    for (size_t i = 0; i < n; ++i) {
      const point_rec &p = g.classic_points.points[i];
      vertex_rec v;
      v.x = p.x, v.y = p.y, v.z = p.z;
      Vertex(q, v, false, false);
    }
  }

  // ---- Buffer and accessors ----

  uint32_t View(const void *data, size_t bytes, uint32_t target) {
    bin_.resize((bin_.size() + 3) & ~size_t(3), 0);
    const size_t offset = bin_.size();
    bin_.resize(offset + bytes);
    std::memcpy(bin_.data() + offset, data, bytes);
    views_.push_back(
        {{"buffer", 0}, {"byteOffset", offset}, {"byteLength", bytes}, {"target", target}});
    return uint32_t(views_.size() - 1);
  }
  uint32_t Floats(const std::vector<float> &v, int width, bool bounds) {
    const uint32_t view = View(v.data(), v.size() * sizeof(float), kArrayBuffer);
    json a = {{"bufferView", view},
              {"componentType", kFloat},
              {"count", v.size() / size_t(width)},
              {"type", width == 3 ? "VEC3" : "VEC2"}};
    if (bounds) {
      std::array<float, 3> lo = {v[0], v[1], v[2]}, hi = lo;
      for (size_t i = 0; i < v.size(); i += 3)
        for (size_t c = 0; c < 3; ++c)
          lo[c] = std::min(lo[c], v[i + c]), hi[c] = std::max(hi[c], v[i + c]);
      a["min"] = lo;
      a["max"] = hi;
    }
    accessors_.push_back(std::move(a));
    return uint32_t(accessors_.size() - 1);
  }
  uint32_t Indices(const std::vector<uint32_t> &indices, uint32_t vertex_count) {
    uint32_t view;
    uint32_t type;
    // 65535 would be read as a primitive restart: 16-bit indices only below it.
    if (vertex_count <= 65535) {
      std::vector<uint16_t> small(indices.begin(), indices.end());
      view = View(small.data(), small.size() * 2, kElementArrayBuffer);
      type = kUnsignedShort;
    } else {
      view = View(indices.data(), indices.size() * 4, kElementArrayBuffer);
      type = kUnsignedInt;
    }
    accessors_.push_back({{"bufferView", view},
                          {"componentType", type},
                          {"count", indices.size()},
                          {"type", "SCALAR"}});
    return uint32_t(accessors_.size() - 1);
  }
  json Write_Primitive(const Primitive &q, uint32_t material) {
    json attributes = {{"POSITION", Floats(q.positions, 3, true)}};
    if (q.with_normals && q.normals_usable) attributes["NORMAL"] = Floats(q.normals, 3, false);
    if (q.with_uvs) attributes["TEXCOORD_0"] = Floats(q.uvs, 2, false);
    json p = {{"attributes", std::move(attributes)}, {"mode", q.mode}, {"material", material}};
    if (q.mode != kPoints) p["indices"] = Indices(q.indices, q.count());
    return p;
  }

  uint32_t Material(const MaterialKey &k) {
    auto [it, added] = material_index_.try_emplace(k, uint32_t(materials_.size()));
    if (!added) return it->second;
    json m = {{"name", k.texture.empty() ? "Material" + FillZero(int32_t(materials_.size()), 6)
                                         : k.texture},
              {"pbrMetallicRoughness",
               {{"baseColorFactor", k.base}, {"metallicFactor", 0.0}, {"roughnessFactor", 1.0}}}};
    if (k.emissive != std::array<float, 3>{}) m["emissiveFactor"] = k.emissive;
    if (k.base[3] < 1.0f) m["alphaMode"] = "BLEND";
    // The model's textures are BMP or DDS files, which glTF does not take as
    // images: the file name stays with the material.
    if (!k.texture.empty()) m["extras"] = {{"texture", k.texture}};
    materials_.push_back(std::move(m));
    return it->second;
  }

  json doc_;
  json nodes_ = json::array(), meshes_ = json::array(), materials_ = json::array(),
       accessors_ = json::array(), views_ = json::array();
  std::vector<size_t> scene_nodes_;
  std::map<MaterialKey, uint32_t> material_index_;
  std::vector<uint8_t> bin_;
  Remap remap_;
  size_t object_node_ = 0;
  const GeomPlacement *placement_ = nullptr;
  bool turn_ = false;
  uint32_t part_count_ = 0, drawn_ = 0;
};

}  // namespace

bool Build_GLB(std::string_view path, const BOF_regs &bof, std::vector<uint8_t> &out,
               uint32_t &part_count) {
  GlbSink sink;
  Walk_Model_Geometry(path, bof, sink);
  part_count = sink.part_count();
  out.clear();
  if (sink.drawn() == 0) return false;
  return sink.Finish(out);
}

void OBJECT_GLB_Output(BOF_regs &bof) {
  RunState &run = Run();
  std::vector<uint8_t> glb;
  uint32_t parts = 0;
  if (!Build_GLB(run.MdlPath, bof, glb, parts)) {
    WriteLn(run.GlbPath + " not written: the model has no drawable part.");
    run.exit_status = 1;
    return;
  }
  if (!CreateEmpty(run.GlbPath) || !WriteAt(run.GlbPath, 0, glb.data(), int32_t(glb.size())))
    RecordWriteFailure(run.GlbPath);
}

}  // namespace zarc
