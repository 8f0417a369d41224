#include "scan/BGLGeom.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <map>
#include <span>
#include <unordered_map>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "scan/BGLFlow.h"

namespace zarc {

namespace {

constexpr uint32_t kMaxParts = 0xFFFF;

struct PartRef {
  uint16_t object = 0, part = 0;
};

uint16_t Object_Count(const BOF_regs& bof) {
  return uint16_t(std::min<size_t>(bof.object_count, bof.BOF.size()));
}

// The lookup of the placement chains, built once per model: the first part whose CALL32
// calls each label.
class CallIndex {
 public:
  explicit CallIndex(const BOF_regs& bof) {
    for (uint16_t b = 1; b <= Object_Count(bof); ++b) {
      for (uint16_t k = 1; k <= BOF_Part_Count(bof, b); ++k) {
        const BGL_PART_FPos& p = bof.BOF[b - 1].PART[k - 1];
        for (int32_t child : p.CALL32Child) caller_.try_emplace(child, PartRef{b, k});
      }
    }
  }
  // The part that calls the code at label; false when no part does.
  bool Caller(int32_t label, PartRef& ref) const {
    auto it = caller_.find(label);
    if (it == caller_.end()) return false;
    ref = it->second;
    return true;
  }

 private:
  std::unordered_map<int32_t, PartRef> caller_;
};

void Read_Link(std::string_view path, const BGL_PART_FPos& p, GeomLink& link) {
  Zero_BGL_ANIMATE(link.animate);
  Zero_BGL_TRANSFORM_MATRIX(link.matrix);
  const int32_t animate = p.ATTFPos > 0 ? p.ATTFPos : p.ARTFPos;
  if (animate > 0) {
    Get_BGL_ANIMATE(path, link.animate, animate);
    link.has_animate = true;
  }
  if (p.TTFPos > 0) {
    Translation_Table t;
    Get_Translation_Table(path, t, p.TTFPos);
    if (!t.entry.empty()) link.translation = t.entry.front();
    link.has_translation = true;
  }
  if (p.RTFPos > 0) {
    Rotation_Table t;
    Get_Rotation_Table(path, t, p.RTFPos);
    if (!t.entry.empty()) link.rotation = t.entry.front();
    link.has_rotation = true;
  }
  if (p.TMFPos > 0) {
    Get_BGL_TRANSFORM_MATRIX(path, link.matrix, p.TMFPos);
    link.has_matrix = true;
  }
}

// The part itself supplies the first records, so that parts sharing a label (or having none)
// keep their own; then each caller up the chain, until a part no CALL32 reaches or one met
// before (parts that call each other).
void Build_Placement(std::string_view path, const BOF_regs& bof, const CallIndex& calls,
                     PartRef start, GeomPlacement& placement) {
  std::vector<GeomLink> chain = std::move(placement.chain);  // its room is used again
  chain.clear();
  placement = {};
  placement.chain = std::move(chain);
  Zero_BGL_TRANSFORM_MATRIX(placement.matrix);
  PartRef ref = start;
  while (const BGL_PART_FPos* p = BOF_Part(bof, ref.object, ref.part)) {
    // A part met before ends the chain; so does a label met before (below).
    bool seen = false;
    for (const GeomLink& l : placement.chain) seen = seen || (l.object == ref.object && l.part == ref.part);
    if (seen) break;
    GeomLink link;
    link.object = ref.object;
    link.part = ref.part;
    Read_Link(path, *p, link);
    placement.ax += link.animate.ax;
    placement.ay += link.animate.ay;
    placement.az += link.animate.az;
    placement.ttx += link.translation.ttx;
    placement.tty += link.translation.tty;
    placement.ttz += link.translation.ttz;
    placement.rtx += link.rotation.rtx;
    placement.rty += link.rotation.rty;
    placement.rtz += link.rotation.rtz;
    placement.rtw += link.rotation.rtw;
    placement.matrix.tx += link.matrix.tx;
    placement.matrix.ty += link.matrix.ty;
    placement.matrix.tz += link.matrix.tz;
    Mul_BGL_TRANSFORM_MATRIX(placement.matrix.q, link.matrix.q, placement.matrix.q);
    // The chain comes back to a label it has met: it ends here.
    bool label_seen = false;
    for (const GeomLink& l : placement.chain)
      label_seen = label_seen || BOF_Part(bof, l.object, l.part)->LBFPos == p->LBFPos;
    placement.chain.push_back(link);
    if (label_seen) break;
    if (!calls.Caller(p->LBFPos, ref)) break;
  }
  const Real f = BGL_SUPER_SCALE_Meter(BGL_SCALE());
  if (f != 1 && f != 0) {
    for (f32* v : {&placement.ax, &placement.ay, &placement.az, &placement.ttx, &placement.tty,
                   &placement.ttz, &placement.rtx, &placement.rty, &placement.rtz,
                   &placement.rtw, &placement.matrix.tx, &placement.matrix.ty,
                   &placement.matrix.tz})
      *v = f32(Real(*v) / f);
  }
  placement.sx = f32((long double)placement.ax + f32(placement.ttx + placement.rtx) +
                     placement.matrix.tx);
  placement.sy = f32((long double)placement.ay + f32(placement.tty + placement.rty) +
                     placement.matrix.ty);
  placement.sz = f32((long double)placement.az + f32(placement.ttz + placement.rtz) +
                     placement.matrix.tz);
}

std::string Texture_Name(const BGL_TEXTURE_LIST& textures, int16_t index) {
  if (index < 0 || size_t(index) >= std::min<size_t>(textures.count, textures.texture_list.size()))
    return {};
  const CHAR64& n = textures.texture_list[size_t(index)].tname;
  return std::string(n.data(), std::find(n.begin(), n.end(), '\0'));
}

// An FS2002 part's material: the one its BGL_SET_MATERIAL names, or the one in force from an
// earlier part of the object.
void FS2002_Material(std::string_view path, const GeomObject& o, int32_t set_pos,
                     GeomMaterial& m) {
  const size_t held = std::min<size_t>(o.materials.count, o.materials.material_list.size());
  if (set_pos <= 0) return;
  BGL_SET_MATERIAL set;
  Get_BGL_SET_MATERIAL(path, set, set_pos);
  m.texture_index = set.texture_index;
  m.texture = Texture_Name(o.textures, set.texture_index);
  if (held == 0) return;
  m.known = m.from_list = true;
  m.material_index = uint16_t(std::min<size_t>(set.material_index, held - 1));
  m.material = o.materials.material_list[m.material_index];
}

void ARGB_Material(int32_t argb, GeomMaterial& m) {
  uint8_t b[4] = {};
  Get_Color_Argb(argb, b);  // alpha, red, green, blue
  m.known = true;
  m.material.diffuse_r = float(b[1]) / 255.0f;
  m.material.diffuse_g = float(b[2]) / 255.0f;
  m.material.diffuse_b = float(b[3]) / 255.0f;
  m.material.diffuse_a = float(b[0]) / 255.0f;
}

void Read_Point_List(std::string_view path, int32_t pos, GeomPart& g) {
  Get_BGL_DRAW_POINT_LIST_Header(path, g.point_head, pos);
  const int32_t size = FileSizeOf(path);
  const int64_t first = int64_t(pos) + 8;
  const int64_t whole = size > first ? (size - first) / 2 : 0;  // entries wholly in the file
  const size_t n = size_t(std::min<int64_t>(g.point_head.index_count, whole));
  g.point_indexes.resize(n);
  std::vector<uint8_t> bytes(n * 2);
  if (n > 0) ReadAt(path, int32_t(first), bytes.data(), int32_t(bytes.size()));
  for (size_t i = 0; i < n; ++i) g.point_indexes[i] = u16(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

bool Drawing_Record(u16 opcode) {
  switch (opcode) {
    case 0x06: case 0x07: case 0x0F: case 0x10: case 0x20: case 0x2A: case 0x37: case 0x3E:
    case 0x7A: case 0xB2: case 0xB9: case 0xBA: case 0xBB:
      return true;
    default:
      return false;
  }
}

void Scale_Vertices(BGL_VERTEX_LIST& list, double unit) {
  if (unit == 1) return;
  for (vertex_rec& v : list.vertex_list) {
    v.x = f32(v.x * unit);
    v.y = f32(v.y * unit);
    v.z = f32(v.z * unit);
  }
}

// Builds the lists of part p (of object o, number k in the object). With a flow placement
// the vertices are scaled by unit and the placement is the flow's; else they are scaled by
// the scale of the scan and placed by the part's animation records.
void Build_Part(std::string_view path, const BOF_regs& bof, const CallIndex& calls,
                const GeomObject& o, uint16_t k, const BGL_PART_FPos& p, int32_t material_in_force,
                const FlowPlacement* flow, double unit, GeomPart& g) {
  const BGL_SUPER_SCALE& scale = BGL_SCALE();
  g.object = o.object;
  g.part = k;
  g.color = p.Color;
  g.draw_type = p.DrawType;
  if (flow == nullptr) Build_Placement(path, bof, calls, {o.object, k}, g.placement);

  if (p.DTLFPos > 0) Get_BGL_DRAW_TRIANGLE_LIST(path, g.triangles, p.DTLFPos);
  if (p.DLLFPos > 0) Get_BGL_DRAW_LINE_LIST(path, g.lines, p.DLLFPos);
  if (p.DPLFPos > 0) Read_Point_List(path, p.DPLFPos, g);
  if (p.DTLFPos > 0 || p.DLLFPos > 0 || p.DPLFPos > 0)
    FS2002_Material(path, o, p.SMFPos > 0 ? p.SMFPos : material_in_force, g.material);
  else if (p.ARGBSet)
    ARGB_Material(p.ARGB, g.material);

  if (p.xFAxFPos.empty()) return;
  // The list builders read the part from a table of its own: the part as this instance
  // draws it.
  BOF_regs one;
  one.object_count = 1;
  one.BOF.resize(1);
  one.BOF[0].part_count = 1;
  one.BOF[0].PART.push_back(p);
  // Points carry their own positions; faces and lines are rebuilt in file order with the
  // vertices they were drawn with.
  if (p.DrawType == obj_triangle || p.DrawType == obj_line) {
    Get_BGL_xPART_DRAW_LISTS(path, one, 1, 1, p.DrawType, g.classic_vertices,
                             g.classic_triangles, &g.classic_facets, g.classic_lines);
    if (flow != nullptr)
      Scale_Vertices(g.classic_vertices, unit);
    else
      BGL_SUPER_SCALE_VERTEX_LIST(g.classic_vertices, scale);
    for (int32_t pos : p.xRLFPos) {
      if (pos <= 0) break;
      if (Get_VAR16(path, pos) == 0x29) g.classic_normals = true;
    }
  }
  if (p.DrawType == obj_point) {
    Get_BGL_xFACET_x_DRAW_P_LIST(path, g.classic_points, one, 1, 1);
    if (g.classic_points.opcode == 0xB2) {
      if (flow == nullptr) {
        BGL_SUPER_SCALE_DRAW_P_LIST(g.classic_points, scale);
      } else {
        for (point_rec& q : g.classic_points.points)
          q = {f32(q.x * unit), f32(q.y * unit), f32(q.z * unit)};
      }
    }
  }
}

// The words of a file, read from the content the file layer holds where it holds it whole.
// Made afresh after anything is written (which the held view does not outlive).
class Words {
 public:
  explicit Words(std::string_view path) : path_(path), whole_(CachedContent(path, view_)) {}
  u16 operator()(int32_t pos) const {
    if (!whole_ || pos < 0 || size_t(pos) + 2 > view_.size()) return Get_VAR16(path_, pos);
    return u16(view_[size_t(pos)] | view_[size_t(pos) + 1] << 8);
  }

 private:
  std::string_view path_;
  std::span<const uint8_t> view_;
  bool whole_;
};

// One way the flow draws a part: its placement and branch, and the part's drawing records
// it draws there (in file order).
struct Instance {
  uint32_t placement = 0, branch = 0;
  std::vector<int32_t> records;
};

// The instances of a part: each record once per placement, in the default view where the
// flow reaches it there, else in the first branch that reaches it with that placement.
std::vector<Instance> Part_Instances(std::string_view path, const ModelFlow& flow,
                                     const BGL_PART_FPos& p) {
  std::vector<int32_t> records;
  const Words word(path);
  for (int32_t pos : p.xFAxFPos) {
    if (pos <= 0) break;
    if (Drawing_Record(word(pos))) records.push_back(pos);
  }
  for (int32_t pos : {p.DTLFPos, p.DLLFPos, p.DPLFPos})
    if (pos > 0) records.push_back(pos);
  // Mostly in file order already: the sort is left out then.
  if (!std::is_sorted(records.begin(), records.end())) std::sort(records.begin(), records.end());
  records.erase(std::unique(records.begin(), records.end()), records.end());
  std::vector<Instance> out;
  std::unordered_map<uint64_t, size_t> index;
  auto add = [&](uint32_t placement, uint32_t branch, int32_t pos) {
    auto [it, made] = index.try_emplace(uint64_t(placement) << 32 | branch, out.size());
    if (made) out.push_back({placement, branch, {}});
    out[it->second].records.push_back(pos);
  };
  std::vector<uint32_t> placed;
  // The instances of the last list of ways met: the next record reached the same ways (the
  // flow keeps each list once) goes to the same ones.
  std::span<const FlowReach> last;
  std::vector<size_t> last_to;
  for (int32_t pos : records) {
    const std::span<const FlowReach> ways = flow.Reaches(pos);
    if (ways.empty()) continue;
    if (ways.data() == last.data() && ways.size() == last.size()) {
      for (size_t i : last_to) out[i].records.push_back(pos);
      continue;
    }
    placed.clear();
    last_to.clear();
    for (const FlowReach& w : ways) {
      if (std::find(placed.begin(), placed.end(), w.placement) != placed.end()) continue;
      placed.push_back(w.placement);
      add(w.placement, w.branch, pos);
      last_to.push_back(index.find(uint64_t(w.placement) << 32 | w.branch)->second);
    }
    last = ways;
  }
  std::stable_sort(out.begin(), out.end(), [](const Instance& a, const Instance& b) {
    return (a.branch == 0) > (b.branch == 0);
  });
  return out;
}

// The part as an instance draws it: only the records of the instance.
BGL_PART_FPos Instance_Part(const BGL_PART_FPos& p, const Instance& in) {
  BGL_PART_FPos q = p;
  const auto has = [&](int32_t pos) {
    return pos > 0 && std::binary_search(in.records.begin(), in.records.end(), pos);
  };
  q.xFAxFPos.clear();
  // The part's records come in file order: met with the instance's in one pass, a record
  // before one met already searched for.
  const std::vector<int32_t>& mine = in.records;
  size_t j = 0;
  int32_t most = INT32_MIN;
  for (int32_t pos : p.xFAxFPos) {
    if (pos <= 0) break;
    bool drawn;
    if (pos >= most) {
      most = pos;
      while (j < mine.size() && mine[j] < pos) ++j;
      drawn = j < mine.size() && mine[j] == pos;
    } else {
      drawn = has(pos);
    }
    if (drawn) q.xFAxFPos.push_back(pos);
  }
  if (!has(q.DTLFPos)) q.DTLFPos = 0;
  if (!has(q.DLLFPos)) q.DLLFPos = 0;
  if (!has(q.DPLFPos)) q.DPLFPos = 0;
  return q;
}

// Whether the instance draws any of the part's draw lists (a record of its own that places
// the part's vertices).
bool Lists_Drawn(const BGL_PART_FPos& p, const Instance& in) {
  for (int32_t pos : {p.DTLFPos, p.DLLFPos, p.DPLFPos})
    if (pos > 0 && std::binary_search(in.records.begin(), in.records.end(), pos)) return true;
  return false;
}

// The records the flow draws that the file-order walk gave to no part (a facet after a vertex
// pool that it took for the end of an object), and the pools they are drawn with: each goes
// to the part before it in the file, the first part when none is.
class Strays {
 public:
  Strays(std::string_view path, const BOF_regs& bof, const ModelFlow& flow) {
    std::vector<int32_t> known;  // every record a part holds, in file order once the parts are in
    std::map<int32_t, std::pair<uint16_t, uint16_t>> first;  // a part's first record: the part
    for (uint16_t b = 1; b <= Object_Count(bof); ++b) {
      for (uint16_t k = 1; k <= BOF_Part_Count(bof, b); ++k) {
        const BGL_PART_FPos& p = bof.BOF[b - 1].PART[k - 1];
        int32_t least = INT32_MAX;
        for (const FPos_list* list : {&p.xRLFPos, &p.xFAxFPos})
          for (int32_t pos : *list) {
            if (pos <= 0) break;
            known.push_back(pos);
            least = std::min(least, pos);
          }
        for (int32_t pos : {p.DTLFPos, p.DLLFPos, p.DPLFPos})
          if (pos > 0) known.push_back(pos), least = std::min(least, pos);
        if (least != INT32_MAX) first.try_emplace(least, std::make_pair(b, k));
      }
    }
    if (first.empty()) return;
    if (!std::is_sorted(known.begin(), known.end())) std::sort(known.begin(), known.end());
    known.erase(std::unique(known.begin(), known.end()), known.end());
    const auto is_known = [&](int32_t pos) {
      return std::binary_search(known.begin(), known.end(), pos);
    };
    const auto owner = [&](int32_t pos) {
      auto it = first.upper_bound(pos);
      if (it != first.begin()) --it;
      return it->second;
    };
    // The records reached in file order, met with the known ones in one pass.
    const Words word(path);
    size_t j = 0;
    for (int32_t pos : flow.reached) {
      while (j < known.size() && known[j] < pos) ++j;
      if (j < known.size() && known[j] == pos) continue;
      const u16 op = word(pos);
      if (op == 0xB9 || op == 0xBA || op == 0xBB) continue;
      records_[owner(pos)].push_back(pos);
    }
    for (int32_t pos : flow.pools)
      if (!is_known(pos)) pools_[owner(pos)].push_back(pos);
    for (auto* m : {&records_, &pools_})
      for (auto& [key, list] : *m) std::sort(list.begin(), list.end());
  }
  // The part with the strays it takes, its lists in file order.
  BGL_PART_FPos With(const BGL_PART_FPos& p, uint16_t object, uint16_t part) const {
    const auto key = std::make_pair(object, part);
    auto r = records_.find(key);
    auto v = pools_.find(key);
    if (r == records_.end() && v == pools_.end()) return p;
    BGL_PART_FPos q = p;
    const auto merge = [](FPos_list& list, const std::vector<int32_t>& more) {
      FPos_list all;
      for (int32_t pos : list) {
        if (pos <= 0) break;
        all.push_back(pos);
      }
      all.insert(all.end(), more.begin(), more.end());
      std::sort(all.begin(), all.end());
      list = std::move(all);
    };
    if (r != records_.end()) merge(q.xFAxFPos, r->second);
    if (v != pools_.end()) merge(q.xRLFPos, v->second);
    return q;
  }

 private:
  std::map<std::pair<uint16_t, uint16_t>, std::vector<int32_t>> records_, pools_;
};

// Metres a model unit under a placement: the cube root of its determinant (1 when it has
// none).
double Unit_Of(const FlowPlacement& f) {
  const auto& m = f.m;
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  const double u = std::cbrt(std::fabs(det));
  return std::isfinite(u) && u > 1e-12 ? u : 1.0;
}

// The flow's placement for vertices already scaled by unit: the turn left over in the
// matrix (rows as the drawing turns them: v' = v q), the offset in metres.
void Flow_Placement(const FlowPlacement& f, double unit, GeomPlacement& g) {
  std::vector<GeomLink> chain = std::move(g.chain);
  chain.clear();
  g = {};
  g.chain = std::move(chain);
  Zero_BGL_TRANSFORM_MATRIX(g.matrix);
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 3; ++c) g.matrix.q[r][c] = f32(f.m[c][r] / unit);
  g.matrix.tx = g.sx = f32(f.t[0]);
  g.matrix.ty = g.sy = f32(f.t[1]);
  g.matrix.tz = g.sz = f32(f.t[2]);
}

// A part record emptied for the next part, its lists' room kept.
void Clear_Part(GeomPart& g) {
  GeomPlacement placement = std::move(g.placement);
  GeomPart fresh;
  std::swap(fresh.triangles.indexes, g.triangles.indexes);
  std::swap(fresh.lines.lindexes, g.lines.lindexes);
  std::swap(fresh.point_indexes, g.point_indexes);
  std::swap(fresh.classic_vertices.vertex_list, g.classic_vertices.vertex_list);
  std::swap(fresh.classic_triangles.indexes, g.classic_triangles.indexes);
  std::swap(fresh.classic_facets, g.classic_facets);
  std::swap(fresh.classic_lines.lindexes, g.classic_lines.lindexes);
  std::swap(fresh.classic_points.points, g.classic_points.points);
  for (auto* v : {&fresh.triangles.indexes, &fresh.classic_triangles.indexes}) v->clear();
  for (auto* v : {&fresh.lines.lindexes, &fresh.classic_lines.lindexes}) v->clear();
  fresh.point_indexes.clear();
  fresh.classic_vertices.vertex_list.clear();
  fresh.classic_facets.clear();
  fresh.classic_points.points.clear();
  fresh.placement = std::move(placement);
  g = std::move(fresh);
}

}  // namespace

vertex_rec Rotate_Vertex(const GeomPlacement& placement, const vertex_rec& v) {
  vertex_rec r;
  Get_BGL_VERTEX_TRANSFORM(v, placement.matrix, r);
  return r;
}

void Get_Part_Placement(std::string_view path, const BOF_regs& bof, uint16_t object,
                        uint16_t part, GeomPlacement& placement) {
  Build_Placement(path, bof, CallIndex(bof), {object, part}, placement);
}

void Walk_Model_Geometry(std::string_view path, const BOF_regs& bof, GeomSink& sink) {
  const CallIndex calls(bof);
  const ModelFlow& flow = Get_Model_Flow(path, bof);
  const bool by_flow = flow.walked && !flow.reached.empty();
  uint32_t number = 0;
  GeomPart g;  // one part at a time; its lists keep their room from part to part
  std::vector<std::vector<Instance>> instances;
  std::vector<BGL_PART_FPos> with;  // the parts of the object with their strays
  std::vector<double> units;  // of the instances of one part
  const Strays strays = by_flow ? Strays(path, bof, flow) : Strays(path, BOF_regs{}, flow);
  for (uint16_t b = 1; b <= Object_Count(bof) && number < kMaxParts; ++b) {
    const BGL_MODEL_FPos& m = bof.BOF[b - 1];
    SetModelIndex(uint16_t(b - 1));
    GeomObject o;
    o.object = b;
    o.first_part = uint16_t(number + 1);
    const uint16_t parts = BOF_Part_Count(bof, b);
    // The object's vertex list takes the unit of the first placement its parts are drawn
    // with; a part drawn with another unit gets the difference in its turn.
    double object_unit = 1;
    instances.assign(by_flow ? parts : 0, {});
    with.clear();
    bool unit_known = false;
    for (uint16_t k = 1; k <= instances.size(); ++k) {
      with.push_back(strays.With(m.PART[k - 1], b, k));
      instances[k - 1] = Part_Instances(path, flow, with.back());
      for (const Instance& in : instances[k - 1]) {
        if (unit_known || !Lists_Drawn(with.back(), in)) continue;
        object_unit = Unit_Of(flow.placements[in.placement]);
        unit_known = true;
      }
    }
    if (m.VLFPos > 0) {
      Get_BGL_VERTEX_LIST(path, o.vertices, m.VLFPos);
      if (by_flow)
        Scale_Vertices(o.vertices, object_unit);
      else
        BGL_SUPER_SCALE_VERTEX_LIST(o.vertices, BGL_SCALE());
    }
    if (m.MLFPos > 0) Get_BGL_MATERIAL_LIST(path, o.materials, m.MLFPos);
    if (m.TLFPos > 0) Get_BGL_TEXTURE_LIST(path, o.textures, m.TLFPos);
    sink.Object(o);
    int32_t material_in_force = 0;
    for (uint16_t k = 1; k <= parts && number < kMaxParts; ++k) {
      const BGL_PART_FPos& p = m.PART[k - 1];
      ++number;
      if (!by_flow) {
        Clear_Part(g);
        g.number = uint16_t(number);
        Build_Part(path, bof, calls, o, k, p, material_in_force, nullptr, 1, g);
        sink.Part(o, g);
      } else if (instances[k - 1].empty()) {
        Clear_Part(g);
        g.number = uint16_t(number);
        g.object = b, g.part = k, g.color = p.Color, g.draw_type = p.DrawType;
        Flow_Placement(FlowPlacement{}, 1, g.placement);
        g.reached = false;
        sink.Part(o, g);
      } else {
        const std::vector<Instance>& list = instances[k - 1];
        const BGL_PART_FPos& part = with[k - 1];
        // Each instance's unit once: the search for an earlier one with the same geometry
        // below looks at every earlier instance.
        units.clear();
        for (const Instance& in : list) units.push_back(Unit_Of(flow.placements[in.placement]));
        for (size_t i = 0; i < list.size(); ++i) {
          const Instance& in = list[i];
          const FlowPlacement& f = flow.placements[in.placement];
          const BGL_PART_FPos q = Instance_Part(part, in);
          const bool listed = q.DTLFPos + q.DLLFPos + q.DPLFPos != 0;
          const double unit = units[i];
          Clear_Part(g);
          g.number = uint16_t(number);
          g.instance = uint16_t(i);
          g.branch = flow.branches[in.branch];
          for (size_t j = 0; j < i; ++j) {
            if (units[j] == unit && list[j].records == in.records) {
              g.same_as = int16_t(j);
              break;
            }
          }
          Build_Part(path, bof, calls, o, k, q, material_in_force, &f, unit, g);
          Flow_Placement(f, listed ? object_unit : unit, g.placement);
          sink.Part(o, g);
        }
      }
      if (p.SMFPos > 0) material_in_force = p.SMFPos;
    }
  }
}

}  // namespace zarc
