/*
 * Turns the parts reported by a geometry walk into single placed triangles, lines and points,
 * handed one by one to the caller's sink. Walk_Default_Scene puts a SceneWalk between the two.
 * Object sets the offset that the parts after it share, so it has to come before them; Part then
 * sets placement, offset, colour and number, which Place and Indexed read. One SceneItem is
 * refilled for every call of the sink, so a sink must copy what it keeps and read no corner beyond
 * the item's kind.
 */
#include "dxf/BGLScene.h"

#include <algorithm>
#include <cmath>

#include "base/BGLCode.h"
#include "config/BGLINI.h"
#include "config/RgbACI.h"
#include "scan/BGLGeom.h"

namespace zarc {
namespace {

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }
// Infinity gives 0 here, not 1: the finite test comes before the clamp, which would let a NaN
// through.
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

std::array<float, 4> Part_Colour(const GeomPart& g) {
  const GeomMaterial& m = g.material;
  if (m.known) {
    const material_rec& r = m.material;
    return {Unit(r.diffuse_r), Unit(r.diffuse_g), Unit(r.diffuse_b), Unit(r.diffuse_a)};
  }
  std::array<float, 4> c = {1, 1, 1, 1};
  // The loop runs on after a match, so the last entry with this index counts. Colour 0 matches
  // nothing and stays white; table colours are always opaque.
  for (const ACIEntry& e : ACITable())
    if (g.color != 0 && uint8_t(e.index) == g.color) c = {e.r, e.g, e.b, 1.0f};
  return c;
}

std::array<double, 3> Part_Offset(const GeomPlacement& p) {
  return {double(p.ax) + f32(p.ttx + p.rtx) + p.matrix.tx,
          double(p.ay) + f32(p.tty + p.rty) + p.matrix.ty,
          double(p.az) + f32(p.ttz + p.rtz) + p.matrix.tz};
}

namespace {

class SceneWalk : public GeomSink {
 public:
  explicit SceneWalk(SceneSink& sink) : sink_(sink) {}

  void Object(const GeomObject&) override {
    // The offset the drawing gives each further model; the INI names it in the drawing's
    // axes x, z, y.
    const double m = Run().mdl_index;
    const mdl_ini_rec& ini = mdl_ini();
    // With index 2 and INI offsets x 50, y 0, z 10 the object moves by {100, 20, 0}; model 0 stays
    // in place.
    object_ = {m * ini.mdl_offset_x, m * ini.mdl_offset_z, m * ini.mdl_offset_y};
  }

  void Part(const GeomObject& o, const GeomPart& g) override {
    // The default view only: each part where the flow draws it there, once per placement.
    if (!g.In_Default_Scene()) return;
    const GeomPlacement& p = g.placement;
    placement_ = &p;
    // The offset the glTF node carries, in its precision.
    const std::array<double, 3> s = Part_Offset(p);
    // The part's sum is narrowed to float before the finite test, so one too large for a float
    // also reads as 0. The object's offset is added afterwards in double.
    offset_ = {Finite(float(s[0])) + object_[0], Finite(float(s[1])) + object_[1],
               Finite(float(s[2])) + object_[2]};
    item_.colour = Part_Colour(g);
    item_.part = g.number;

    if (g.triangles.opcode != 0) {
      const BGL_DRAW_TRIANGLE_LIST& t = g.triangles;
      // The count is of indexes, three to a triangle, and the stored list caps it: 10 indexes give
      // 3 triangles, or 2 if only 2 are stored.
      const size_t n = std::min<size_t>(t.index_count / 3u, t.indexes.size());
      Indexed<3>(o.vertices, t.vertex_start, n, [&](size_t k) {
        return std::array<u16, 3>{t.indexes[k].p1, t.indexes[k].p2, t.indexes[k].p3};
      });
    }
    if (g.lines.opcode != 0) Lines(o.vertices, g.lines);
    if (g.point_head.opcode != 0) {
      for (u16 i : g.point_indexes) {
        const vertex_rec* v = Geom_Vertex(o.vertices, g.point_head.vertex_start, i);
        if (v == nullptr) continue;  // left out, as the drawing leaves it out
        item_.kind = SceneItem::kPoint;
        item_.at[0] = Place(*v);
        sink_.Item(item_);
      }
    }
    if (g.draw_type == obj_triangle && !g.classic_triangles.indexes.empty()) {
      const BGL_DRAW_TRIANGLE_LIST& t = g.classic_triangles;
      const size_t n = std::min<size_t>(t.index_count / 3u, t.indexes.size());
      // Classic primitives index the part's own vertices, not the object's list.
      Indexed<3>(g.classic_vertices, t.vertex_start, n, [&](size_t k) {
        return std::array<u16, 3>{t.indexes[k].p1, t.indexes[k].p2, t.indexes[k].p3};
      });
    }
    if (g.draw_type == obj_line && !g.classic_lines.lindexes.empty())
      Lines(g.classic_vertices, g.classic_lines);
    if (g.draw_type == obj_point && g.classic_points.index_count > 0) {
      const size_t n =
          std::min<size_t>(g.classic_points.index_count, g.classic_points.points.size());
      for (size_t i = 0; i < n; ++i) {
        const point_rec& pt = g.classic_points.points[i];
        vertex_rec v;
        v.x = pt.x, v.y = pt.y, v.z = pt.z;
        item_.kind = SceneItem::kPoint;
        item_.at[0] = Place(v);
        sink_.Item(item_);
      }
    }
  }

 private:
  std::array<double, 3> Place(const vertex_rec& v) const {
    // Rotation comes first, as the offset is not turned. Each coordinate is tested alone, so a bad
    // one leaves the other two intact.
    const vertex_rec r = Rotate_Vertex(*placement_, v);
    return {Finite(r.x) + offset_[0], Finite(r.y) + offset_[1], Finite(r.z) + offset_[2]};
  }

  // The entities of a list over the vertices, after the drawing's index repair.
  template <size_t N, class Corners>
  void Indexed(const BGL_VERTEX_LIST& vertices, uint32_t start, size_t count, Corners corners) {
    item_.kind = SceneItem::Kind(N);
    for (size_t k = 0; k < count; ++k) {
      // A copy, so a repair leaves the model's list unchanged. The corners are read only after
      // Geom_Repair accepts them, since the vertex access below has no bounds check.
      std::array<u16, N> c = corners(k);
      bool repaired = false;
      if (!Geom_Repair(vertices, start, c, repaired)) continue;
      for (size_t i = 0; i < N; ++i) item_.at[i] = Place(vertices.vertex_list[start + c[i]]);
      sink_.Item(item_);
    }
  }

  void Lines(const BGL_VERTEX_LIST& vertices, const BGL_DRAW_LINE_LIST& list) {
    const size_t n = std::min<size_t>(list.index_count / 2u, list.lindexes.size());
    Indexed<2>(vertices, list.vertex_start, n, [&](size_t k) {
      return std::array<u16, 2>{list.lindexes[k].P1, list.lindexes[k].P2};
    });
  }

  SceneSink& sink_;
  SceneItem item_;
  // Points into the part being handled, so it is valid only during that Part call.
  const GeomPlacement* placement_ = nullptr;
  std::array<double, 3> object_{}, offset_{};
};

}  // namespace

void Walk_Default_Scene(std::string_view path, const BOF_regs& bof, SceneSink& sink) {
  SceneWalk walk(sink);
  Walk_Model_Geometry(path, bof, walk);
}

}  // namespace zarc
