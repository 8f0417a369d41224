#include "scan/BGLGeom.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <unordered_map>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "scan/BGLFlow.h"

namespace zarc {

namespace {

// Part numbers are 16 bits wide and start at 1, so the walk stops here before a number could wrap
// to 0.
constexpr uint32_t kMaxParts = 0xFFFF;

struct PartRef {
  uint16_t object = 0, part = 0;
};

// The smaller of the recorded count and the entries really held, so that BOF[b - 1] stays in range
// for every b up to it.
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
        // try_emplace keeps the entry already there: when parts 2 and 5 of object 1 both call a
        // label, part 2 stays its caller.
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
    // A table without rows leaves the zero row in the link, yet has_translation still turns true:
    // the flag tells of the record, not of a usable row. The rotation below works the same way.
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
  // The chain is moved out first because this assignment would otherwise drop its storage together
  // with the old sums.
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
    // The order of the operands matters: the running product stays on the left and each caller's
    // matrix joins on the right.
    Mul_BGL_TRANSFORM_MATRIX(placement.matrix.q, link.matrix.q, placement.matrix.q);
    // The chain comes back to a label it has met: it ends here.
    bool label_seen = false;
    // Compared before the link is pushed, or it would match itself. A part with a repeated label
    // is still summed and kept as the last link, while a repeated part is dropped above before its
    // records are read. With labels 100, 200, 100 on three different parts, all three count and
    // the climb stops there.
    for (const GeomLink& l : placement.chain)
      label_seen = label_seen || BOF_Part(bof, l.object, l.part)->LBFPos == p->LBFPos;
    placement.chain.push_back(link);
    if (label_seen) break;
    if (!calls.Caller(p->LBFPos, ref)) break;
  }
  // Only the sums are divided; the links keep the values read from the file, and the matrix q has
  // no length to scale. A factor of 0 leaves the sums as they are instead of dividing by it.
  const Real f = BGL_SUPER_SCALE_Meter(BGL_SCALE());
  if (f != 1 && f != 0) {
    for (f32* v : {&placement.ax, &placement.ay, &placement.az, &placement.ttx, &placement.tty,
                   &placement.ttz, &placement.rtx, &placement.rty, &placement.rtz,
                   &placement.rtw, &placement.matrix.tx, &placement.matrix.ty,
                   &placement.matrix.tz})
      *v = f32(Real(*v) / f);
  }
  // Needs the sums already scaled. The table rows are added and rounded to f32 first, and the rest
  // is added in the wider type; another grouping can change the last bits of the result.
  placement.sx = f32((long double)placement.ax + f32(placement.ttx + placement.rtx) +
                     placement.matrix.tx);
  placement.sy = f32((long double)placement.ay + f32(placement.tty + placement.rty) +
                     placement.matrix.ty);
  placement.sz = f32((long double)placement.az + f32(placement.ttz + placement.rtz) +
                     placement.matrix.tz);
}

// An index outside the list gives an empty name. A name that fills its whole field without a
// terminating zero is taken at full width.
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
  // With no material list the texture found above is kept, but known stays false.
  if (held == 0) return;
  m.known = m.from_list = true;
  // An index past the end takes the last material: with 3 held, index 7 becomes 2, and 2 is what
  // the sink sees.
  m.material_index = uint16_t(std::min<size_t>(set.material_index, held - 1));
  m.material = o.materials.material_list[m.material_index];
}

void ARGB_Material(int32_t argb, GeomMaterial& m) {
  uint8_t b[4] = {};
  Get_Color_Argb(argb, b);  // alpha, red, green, blue
  m.known = true;
  // Each byte maps to 0 to 1: 255 gives 1.0 and 51 gives 0.2.
  m.material.diffuse_r = float(b[1]) / 255.0f;
  m.material.diffuse_g = float(b[2]) / 255.0f;
  m.material.diffuse_b = float(b[3]) / 255.0f;
  m.material.diffuse_a = float(b[0]) / 255.0f;
}

void Read_Point_List(std::string_view path, int32_t pos, GeomPart& g) {
  Get_BGL_DRAW_POINT_LIST_Header(path, g.point_head, pos);
  const int32_t size = FileSizeOf(path);
  const int64_t first = int64_t(pos) + 8;
  // A list cut off by the end of the file yields only its whole entries. In a file of 1000 bytes,
  // a list at 990 has its entries from 998 on, so one entry is read even when index_count says 5;
  // point_head keeps the 5.
  const int64_t whole = size > first ? (size - first) / 2 : 0;  // entries wholly in the file
  const size_t n = size_t(std::min<int64_t>(g.point_head.index_count, whole));
  g.point_indexes.resize(n);
  std::vector<uint8_t> bytes(n * 2);
  if (n > 0) ReadAt(path, int32_t(first), bytes.data(), int32_t(bytes.size()));
  // Entries are stored low byte first: 0x34, 0x12 becomes 0x1234.
  for (size_t i = 0; i < n; ++i) g.point_indexes[i] = u16(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

void Scale_Vertices(BGL_VERTEX_LIST& list, double unit) {
  if (unit == 1) return;
  for (vertex_rec& v : list.vertex_list) {
    v.x = f32(v.x * unit);
    v.y = f32(v.y * unit);
    v.z = f32(v.z * unit);
  }
}

// A part as the walk builds it: its record, and the lists it draws (an instance of the part
// may draw fewer than the part holds).
struct PartView {
  const BGL_PART_FPos* p = nullptr;
  int32_t triangles = 0, lines = 0, points = 0;  // its draw lists; 0 for none
  std::span<const int32_t> records;              // classic drawing records, while above 0
  std::span<const int32_t> pools;                // vertex pools, while above 0
  std::span<const uint8_t> ops;  // the opcode of each record, when known (else empty)
};

PartView Whole_Part(const BGL_PART_FPos& p) {
  return {&p, p.DTLFPos, p.DLLFPos, p.DPLFPos, p.xFAxFPos, p.xRLFPos, {}};
}

// What every part record carries, whether or not the sink draws it.
void Part_Head(const GeomObject& o, uint16_t k, const BGL_PART_FPos& p, GeomPart& g) {
  g.object = o.object;
  g.part = k;
  g.color = p.Color;
  g.draw_type = p.DrawType;
}

// Builds the lists of part v (of object o, number k in the object), and its material, when
// the sink draws it. With a flow placement the vertices are scaled by unit and the placement
// is the flow's; else they are scaled by the scale of the scan and placed by the part's
// animation records.
void Build_Part(std::string_view path, const BOF_regs& bof, const CallIndex* calls,
                const GeomObject& o, uint16_t k, const PartView& v, int32_t material_in_force,
                const FlowPlacement* flow, double unit, bool draws, GeomPart& g) {
  const BGL_SUPER_SCALE& scale = BGL_SCALE();
  const BGL_PART_FPos& p = *v.p;
  Part_Head(o, k, p, g);
  if (flow == nullptr) Build_Placement(path, bof, *calls, {o.object, k}, g.placement);
  if (!draws) return;

  if (v.triangles > 0) Get_BGL_DRAW_TRIANGLE_LIST(path, g.triangles, v.triangles);
  if (v.lines > 0) Get_BGL_DRAW_LINE_LIST(path, g.lines, v.lines);
  if (v.points > 0) Read_Point_List(path, v.points, g);
  if (v.triangles > 0 || v.lines > 0 || v.points > 0)
    FS2002_Material(path, o, p.SMFPos > 0 ? p.SMFPos : material_in_force, g.material);
  else if (p.ARGBSet)
    ARGB_Material(p.ARGB, g.material);

  if (v.records.empty()) return;
  // Points carry their own positions; faces and lines are rebuilt in file order with the
  // vertices they were drawn with.
  if (p.DrawType == obj_triangle || p.DrawType == obj_line) {
    Get_BGL_xPART_DRAW_LISTS(path, v.pools, v.records, p.DrawType, g.classic_vertices,
                             g.classic_triangles, &g.classic_facets, g.classic_lines);
    if (flow != nullptr)
      Scale_Vertices(g.classic_vertices, unit);
    else
      BGL_SUPER_SCALE_VERTEX_LIST(g.classic_vertices, scale);
    for (int32_t pos : v.pools) {
      if (pos <= 0) break;
      if (Get_VAR16(path, pos) == 0x29) g.classic_normals = true;
    }
  }
  if (p.DrawType == obj_point) {
    if (v.ops.size() == v.records.size()) {
      // The opcodes known: only the points and lights are read.
      BGL_DRAW_P_LIST& list = g.classic_points;
      list.index_count = 0;
      list.points.clear();
      list.opcode = v.ops.front();
      for (size_t i = 0; i < v.records.size(); ++i) {
        if (v.ops[i] == 0x37) Get_BGL_POINT_DRAW_P_LIST(path, list, v.records[i]);
        if (v.ops[i] == 0xB2) Get_BGL_LIGHT_DRAW_P_LIST(path, list, v.records[i]);
      }
    } else {
      Get_BGL_xFACET_x_DRAW_P_LIST(path, g.classic_points, v.records);
    }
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

constexpr uint32_t kNone = UINT32_MAX;

// Where a position stands in a sorted list: its index there (kNone when the list does not
// hold it), and the index of the first entry after it.
struct Found {
  uint32_t index = kNone;
  size_t next = 0;
};

// The position in the sorted list v, looked for from index c on: a gallop forward from c, or
// back when the list holds nothing from pos to c.
Found Seek(std::span<const int32_t> v, size_t c, int32_t pos) {
  const size_t n = v.size();
  size_t lo, hi;
  if (c < n && v[c] < pos) {
    size_t step = 1;
    lo = c + 1;
    while (c + step < n && v[c + step] < pos) {
      lo = c + step + 1;
      step *= 2;
    }
    hi = std::min(c + step + 1, n);
  } else {
    const size_t end = std::min(c, n);
    size_t step = 1;
    hi = end;
    while (step <= end && v[end - step] >= pos) {
      hi = end - step;
      step *= 2;
    }
    lo = step <= end ? end - step + 1 : 0;
  }
  const size_t i =
      size_t(std::lower_bound(v.begin() + ptrdiff_t(lo), v.begin() + ptrdiff_t(hi), pos) -
             v.begin());
  if (i < n && v[i] == pos) return {uint32_t(i), i + 1};
  return {kNone, i};
}

// Positions looked up in a sorted list, each mostly at or a little after the one before: the
// entry after the last one found first.
class Finder {
 public:
  explicit Finder(std::span<const int32_t> sorted, size_t from = 0) : v_(sorted), at_(from) {}
  // The index of pos in the list, or kNone.
  uint32_t Find(int32_t pos) {
    if (at_ < v_.size() && v_[at_] == pos) return uint32_t(at_++);
    const Found f = Seek(v_, at_, pos);
    at_ = f.next;
    return f.index;
  }

 private:
  std::span<const int32_t> v_;
  size_t at_;
};

// Where and how often the flow draws each part, found once for the whole model: for every
// part the records of its own that the flow reaches (as stretches of the flow's reached
// records that share their ways), and the records the flow draws that the file-order walk
// gave to no part (a facet after a vertex pool that it took for the end of an object), with
// the pools they are drawn with: each goes to the part before it in the file, the first part
// when none is. Then, one part at a time, its instances: each record of the part once per
// placement, in the default view where the flow reaches it there, else in the first branch
// that reaches it with that placement; the default view's instances first.
class FlowParts {
 public:
  FlowParts(const BOF_regs& bof, const ModelFlow& flow)
      : flow_(flow), placed_(flow.placements.size(), 0) {
    const std::span<const int32_t> reached(flow.reached), pools(flow.pools);
    // Which reached records and pools some part holds.
    std::vector<uint8_t> held(reached.size()), pool_held(pools.size());
    uint8_t* const hold = held.data();
    const uint32_t* const list = flow.list.data();
    // Each kind of list runs in file order over the parts, and has its own finders. The pools
    // lie between the records: their misses cost the drawn records' finder a look back.
    size_t drawn = 0;  // the drawn records' finder, kept at hand for the loop below
    Finder pools_found(pools), others_found(pools);
    const auto find_drawn = [&](int32_t pos) {
      if (drawn < reached.size() && reached[drawn] == pos) return uint32_t(drawn++);
      const Found f = Seek(reached, drawn, pos);
      drawn = f.next;
      return f.index;
    };
    const uint16_t objects = Object_Count(bof);
    base_.reserve(objects);
    size_t all_parts = 0;
    for (uint16_t b = 1; b <= objects; ++b) all_parts += BOF_Part_Count(bof, b);
    parts_.reserve(all_parts);
    for (uint16_t b = 1; b <= objects; ++b) {
      base_.push_back(uint32_t(parts_.size()));
      for (uint16_t k = 1; k <= BOF_Part_Count(bof, b); ++k) {
        const BGL_PART_FPos& p = bof.BOF[b - 1].PART[k - 1];
        PartScan s;
        s.from = uint32_t(stretches_.size());
        for (int32_t pos : p.xRLFPos) {
          if (pos <= 0) break;
          s.least = std::min(s.least, pos);
          if (const uint32_t i = find_drawn(pos); i != kNone) hold[i] = 1;
          if (const uint32_t i = pools_found.Find(pos); i != kNone) pool_held[i] = 1;
        }
        // The reached records in file order, as stretches; a part whose records come in
        // another order (or twice) is sorted below. The loop keeps what it changes in locals:
        // a byte written to the held list could be any other byte to the compiler.
        bool in_order = true;
        uint32_t run_first = 0, run_count = 0, run_list = 0;  // the stretch being made
        int32_t least = s.least;
        const auto add = [&](uint32_t i) {
          hold[i] = 1;
          const uint32_t next = run_first + run_count;
          if (i == next && run_count != 0 && list[i] == run_list) {
            ++run_count;
            return;
          }
          if (run_count != 0) {
            in_order = in_order && i >= next;
            stretches_.push_back(Stretch{run_first, run_count, run_list});
          }
          run_first = i, run_count = 1, run_list = list[i];
        };
        const int32_t* const entries = p.xFAxFPos.data();
        const size_t count = p.xFAxFPos.size();
        // The records of the part after the next are on their way while this part's are
        // looked up (the next part's were asked for before).
        if (k + 1u < BOF_Part_Count(bof, b)) {
          const FPos_list& next = bof.BOF[b - 1].PART[k + 1u].xFAxFPos;
          const char* from = reinterpret_cast<const char*>(next.data());
          const size_t bytes = std::min<size_t>(next.size() * sizeof(int32_t), 2048);
          for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(from + at);
        }
        size_t at = drawn;
        bool missed = false;
        size_t e = 0;
        for (; e < count; ++e) {
          const int32_t pos = entries[e];
          if (pos <= 0) break;
          least = std::min(least, pos);
          uint32_t i;
          if (at < reached.size() && reached[at] == pos) {
            i = uint32_t(at++);
          } else {
            const Found f = Seek(reached, at, pos);
            at = f.next;
            if (f.index == kNone) {
              missed = true;
              if (const uint32_t j = others_found.Find(pos); j != kNone) pool_held[j] = 1;
              continue;
            }
            i = f.index;
          }
          add(i);
        }
        drawn = at;
        const std::array<int32_t, 3> lists = {p.DTLFPos, p.DLLFPos, p.DPLFPos};
        for (size_t l = 0; l < lists.size(); ++l) {
          if (lists[l] <= 0) continue;
          least = std::min(least, lists[l]);
          if (const uint32_t i = find_drawn(lists[l]); i != kNone) {
            s.lists[l] = i;
            add(i);
          } else if (const uint32_t j = others_found.Find(lists[l]); j != kNone) {
            pool_held[j] = 1;
          }
        }
        if (run_count != 0) stretches_.push_back(Stretch{run_first, run_count, run_list});
        s.plain = in_order && !missed && !Lists_Of(s);
        s.entries = uint32_t(e);
        s.least = least;
        s.to = uint32_t(stretches_.size());
        parts_.push_back(s);
        if (!in_order) Restretch(parts_.back(), p, p.xFAxFPos);
      }
    }
    const auto all_held = [](const std::vector<uint8_t>& v) {
      return v.empty() || std::memchr(v.data(), 0, v.size()) == nullptr;
    };
    if (!all_held(held) || !all_held(pool_held)) Take_Strays(bof, held, pool_held);
  }

  // The part number gp of the model (from 0, objects in order) of part k of object b.
  uint32_t Part_Number(uint16_t b, uint16_t k) const { return base_[b - 1] + k - 1u; }

  // Part gp's lists as the walk takes them: its own, or with the strays it takes.
  std::span<const int32_t> Records(uint32_t gp, const BGL_PART_FPos& p) const {
    const PartScan& s = parts_[gp];
    if (s.strays != kNone && strays_[s.strays].more_records) return strays_[s.strays].records;
    return p.xFAxFPos;
  }
  std::span<const int32_t> Pools(uint32_t gp, const BGL_PART_FPos& p) const {
    const PartScan& s = parts_[gp];
    if (s.strays != kNone && strays_[s.strays].more_pools) return strays_[s.strays].pools;
    return p.xRLFPos;
  }
  // Whether the flow reaches any of the part's draw lists.
  bool Lists_Reached(uint32_t gp) const { return Lists_Of(parts_[gp]); }

  // What the walk reads of part gp (p) on its way, while the part before it is walked.
  void Prefetch(uint32_t gp, const BGL_PART_FPos& p) const {
    if (gp >= parts_.size()) return;
    const PartScan& s = parts_[gp];
    if (s.from < s.to) {
      const Stretch& first = stretches_[s.from];
      const uint8_t* ops = flow_.ops.data() + first.first;
      for (uint32_t at = 0; at < std::min<uint32_t>(s.entries, 256); at += 64)
        __builtin_prefetch(ops + at);
    }
    const char* records = reinterpret_cast<const char*>(p.xFAxFPos.data());
    const size_t bytes = std::min<size_t>(size_t(s.entries) * sizeof(int32_t), 1024);
    for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(records + at);
  }

  // Finds the instances of part gp.
  void Instances(uint32_t gp) {
    instances_.clear();
    order_.clear();
    ++generation_;
    const PartScan& s = parts_[gp];
    uint32_t last_list = kNone;
    for (uint32_t t = s.from; t < s.to; ++t) {
      const Stretch& st = stretches_[t];
      // The next stretch reached the same ways goes to the same instances.
      if (st.list != last_list) {
        last_list = st.list;
        to_.clear();
        ++stamp_;
        for (uint32_t w = flow_.from[st.list]; w < flow_.from[st.list + 1]; ++w) {
          const FlowReach& r = flow_.ways[w];
          if (placed_[r.placement] == stamp_) continue;  // one instance per placement
          placed_[r.placement] = stamp_;
          to_.push_back(Instance_Of(r));
        }
      }
      for (uint32_t id : to_) {
        std::vector<Interval>& v = records_[id];
        if (!v.empty() && v.back().first + v.back().count == st.first)
          v.back().count += st.count;
        else
          v.push_back({st.first, st.count});
        instances_[id].count += st.count;
      }
    }
    for (uint32_t id = 0; id < instances_.size(); ++id)
      if (instances_[id].way.branch == 0) order_.push_back(id);
    for (uint32_t id = 0; id < instances_.size(); ++id)
      if (instances_[id].way.branch != 0) order_.push_back(id);
  }
  size_t size() const { return order_.size(); }
  const FlowReach& Way(size_t i) const { return instances_[order_[i]].way; }
  // Instances i and j draw the same records.
  bool Same_Records(size_t i, size_t j) const {
    return records_[order_[i]] == records_[order_[j]];
  }
  // Draw list l (0 triangles, 1 lines, 2 points) of part gp, drawn by instance i.
  bool List_Drawn(uint32_t gp, size_t i, size_t l) const {
    const uint32_t at = parts_[gp].lists[l];
    return at != kNone && Holds(order_[i], at);
  }
  bool Lists_Drawn(uint32_t gp, size_t i) const {
    return List_Drawn(gp, i, 0) || List_Drawn(gp, i, 1) || List_Drawn(gp, i, 2);
  }
  // The classic drawing records of part gp (records, as Records gives them) that instance i
  // draws, in their order there, and their opcodes: where the instance draws every record of
  // a part that holds them in file order, views of the part's and the flow's lists, else
  // copies made in room and op_room.
  void Drawn_Records(uint32_t gp, size_t i, std::span<const int32_t> records,
                     std::vector<int32_t>& room, std::vector<uint8_t>& op_room,
                     std::span<const int32_t>& out, std::span<const uint8_t>& ops) const {
    const PartScan& s = parts_[gp];
    uint32_t total = 0;
    for (uint32_t t = s.from; t < s.to; ++t) total += stretches_[t].count;
    const uint32_t id = order_[i];
    const bool all = instances_[id].count == total;
    if (all && s.plain) {
      out = records.first(s.entries);
      if (s.to - s.from == 1) {
        ops = std::span(flow_.ops).subspan(stretches_[s.from].first, total);
        return;
      }
      op_room.clear();
      for (uint32_t t = s.from; t < s.to; ++t) {
        const auto from = flow_.ops.begin() + ptrdiff_t(stretches_[t].first);
        op_room.insert(op_room.end(), from, from + ptrdiff_t(stretches_[t].count));
      }
      ops = op_room;
      return;
    }
    room.resize(records.size());
    op_room.resize(records.size());
    size_t n = 0;
    Finder find(flow_.reached, s.from < s.to ? stretches_[s.from].first : 0);
    for (int32_t pos : records) {
      if (pos <= 0) break;
      const uint32_t at = find.Find(pos);
      if (at != kNone && (all || Holds(id, at))) {
        room[n] = pos;
        op_room[n] = flow_.ops[at];
        ++n;
      }
    }
    out = std::span(room).first(n);
    ops = std::span(op_room).first(n);
  }

 private:
  // Reached records first .. first + count - 1, all reached the same ways (list).
  struct Stretch {
    uint32_t first = 0, count = 0, list = 0;
  };
  struct Interval {
    uint32_t first = 0, count = 0;
    bool operator==(const Interval&) const = default;
  };
  struct PartScan {
    uint32_t from = 0, to = 0;  // its stretches, in file order
    std::array<uint32_t, 3> lists{kNone, kNone, kNone};  // its draw lists as reached records
    int32_t least = INT32_MAX;  // its first record of any kind
    uint32_t strays = kNone;    // its lists with the strays it takes, in strays_
    // Every one of its drawing records (the first `entries` of its list) is reached, in file
    // order, and no draw list is: its stretches are those records, one after another.
    bool plain = false;
    uint32_t entries = 0;
  };
  struct StrayLists {
    bool more_records = false, more_pools = false;
    std::vector<int32_t> records, pools;  // the part's own and the strays, in file order
  };
  struct Instance {
    FlowReach way;
    uint32_t count = 0;  // records
  };

  static bool Lists_Of(const PartScan& s) {
    return s.lists[0] != kNone || s.lists[1] != kNone || s.lists[2] != kNone;
  }

  // The part's stretches again, from its records sorted (each once).
  void Restretch(PartScan& s, const BGL_PART_FPos& p, std::span<const int32_t> records) {
    s.plain = false;
    std::vector<uint32_t> hits;
    Finder find(flow_.reached);
    for (int32_t pos : records) {
      if (pos <= 0) break;
      if (const uint32_t i = find.Find(pos); i != kNone) hits.push_back(i);
    }
    for (const int32_t pos : {p.DTLFPos, p.DLLFPos, p.DPLFPos})
      if (pos > 0)
        if (const uint32_t i = find.Find(pos); i != kNone) hits.push_back(i);
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    // Stretches go at the end (those of the part's first pass stay unused).
    s.from = uint32_t(stretches_.size());
    for (uint32_t i : hits) {
      if (stretches_.size() > s.from) {
        Stretch& last = stretches_.back();
        if (i == last.first + last.count && flow_.list[i] == last.list) {
          ++last.count;
          continue;
        }
      }
      stretches_.push_back({i, 1, flow_.list[i]});
    }
    s.to = uint32_t(stretches_.size());
  }

  void Take_Strays(const BOF_regs& bof, const std::vector<uint8_t>& held,
                   const std::vector<uint8_t>& pool_held) {
    // The first part of each first record, in file order.
    std::vector<std::pair<int32_t, uint32_t>> first;
    for (uint32_t gp = 0; gp < parts_.size(); ++gp)
      if (parts_[gp].least != INT32_MAX) first.push_back({parts_[gp].least, gp});
    if (first.empty()) return;
    std::stable_sort(first.begin(), first.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    first.erase(std::unique(first.begin(), first.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                first.end());
    const auto owner = [&](int32_t pos) {
      auto it = std::upper_bound(first.begin(), first.end(), pos,
                                 [](int32_t v, const auto& e) { return v < e.first; });
      if (it != first.begin()) --it;
      return it->second;
    };
    const auto lists_of = [&](uint32_t gp) -> StrayLists& {
      if (parts_[gp].strays == kNone) {
        parts_[gp].strays = uint32_t(strays_.size());
        strays_.emplace_back();
      }
      return strays_[parts_[gp].strays];
    };
    for (size_t i = 0; i < held.size(); ++i) {
      // The next record no part holds.
      const void* z = std::memchr(held.data() + i, 0, held.size() - i);
      if (z == nullptr) break;
      i = size_t(static_cast<const uint8_t*>(z) - held.data());
      const int32_t pos = flow_.reached[i];
      const uint8_t op = flow_.ops[i];
      if (op == 0xB9 || op == 0xBA || op == 0xBB) continue;
      StrayLists& l = lists_of(owner(pos));
      l.more_records = true;
      l.records.push_back(pos);
    }
    for (size_t i = 0; i < pool_held.size(); ++i) {
      if (pool_held[i]) continue;
      StrayLists& l = lists_of(owner(flow_.pools[i]));
      l.more_pools = true;
      l.pools.push_back(flow_.pools[i]);
    }
    // The part's own entries joined with the strays, in file order.
    const auto merge = [](const FPos_list& own, std::vector<int32_t>& more) {
      std::vector<int32_t> all;
      for (int32_t pos : own) {
        if (pos <= 0) break;
        all.push_back(pos);
      }
      all.insert(all.end(), more.begin(), more.end());
      std::sort(all.begin(), all.end());
      more = std::move(all);
    };
    for (uint32_t b = 0, gp = 0; b < base_.size(); ++b) {
      for (uint16_t k = 1; k <= BOF_Part_Count(bof, uint16_t(b + 1)); ++k, ++gp) {
        if (parts_[gp].strays == kNone) continue;
        const BGL_PART_FPos& p = bof.BOF[b].PART[k - 1];
        StrayLists& l = strays_[parts_[gp].strays];
        if (l.more_records) merge(p.xFAxFPos, l.records);
        if (l.more_pools) merge(p.xRLFPos, l.pools);
        if (l.more_records) Restretch(parts_[gp], p, l.records);
      }
    }
  }

  // The instance of the part for the way r, made when it is new.
  uint32_t Instance_Of(const FlowReach& r) {
    const uint64_t key = uint64_t(r.placement) << 32 | r.branch;
    constexpr size_t kLinear = 8;  // instances looked up one by one; beyond, by a table
    if (instances_.size() <= kLinear) {
      for (uint32_t id = 0; id < instances_.size(); ++id)
        if (instances_[id].way == r) return id;
    } else {
      if (slots_.size() < 2 * (instances_.size() + 1)) Rehash();
      const size_t mask = slots_.size() - 1;
      for (size_t s = Hash(key) & mask;; s = (s + 1) & mask) {
        if (slots_[s].generation != generation_) break;
        if (slots_[s].key == key) return slots_[s].id;
      }
    }
    const uint32_t id = uint32_t(instances_.size());
    instances_.push_back({r, 0});
    if (records_.size() <= id)
      records_.emplace_back();
    else
      records_[id].clear();
    // Past the instances looked up one by one, the table holds them all.
    if (instances_.size() == kLinear + 1 || slots_.size() < 2 * (instances_.size() + 1))
      Rehash();
    else if (instances_.size() > kLinear)
      Put(key, id);
    return id;
  }
  static size_t Hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xFF51AFD7ED558CCDull;
    k ^= k >> 33;
    return size_t(k);
  }
  void Put(uint64_t key, uint32_t id) {
    const size_t mask = slots_.size() - 1;
    size_t s = Hash(key) & mask;
    while (slots_[s].generation == generation_) s = (s + 1) & mask;
    slots_[s] = {key, id, generation_};
  }
  // The table made anew for the part's instances so far, with room for as many again.
  void Rehash() {
    size_t size = 64;
    while (size < 4 * (instances_.size() + 1)) size *= 2;
    if (slots_.size() < size) slots_.assign(size, Slot{});
    ++generation_;
    for (uint32_t id = 0; id < instances_.size(); ++id) {
      const FlowReach& w = instances_[id].way;
      Put(uint64_t(w.placement) << 32 | w.branch, id);
    }
  }
  // Whether instance id draws reached record at.
  bool Holds(uint32_t id, uint32_t at) const {
    const std::vector<Interval>& v = records_[id];
    auto it = std::upper_bound(v.begin(), v.end(), at,
                               [](uint32_t a, const Interval& r) { return a < r.first; });
    return it != v.begin() && at < std::prev(it)->first + std::prev(it)->count;
  }

  const ModelFlow& flow_;
  std::vector<uint32_t> base_;  // per object: the number of its first part
  std::vector<PartScan> parts_;
  std::vector<Stretch> stretches_;
  std::vector<StrayLists> strays_;
  // The instances of the part last asked for: their ways, and their records as intervals of
  // reached records (the fewest, in file order, so that equal sets compare equal).
  std::vector<Instance> instances_;
  std::vector<std::vector<Interval>> records_;
  std::vector<uint32_t> order_;  // the instances, the default view's first
  std::vector<uint32_t> to_;     // the instances of the last list of ways
  std::vector<uint32_t> placed_;  // per placement: the list of ways that last met it
  uint32_t stamp_ = 0;
  struct Slot {
    uint64_t key = 0;
    uint32_t id = 0, generation = 0;
  };
  std::vector<Slot> slots_;  // instance ids by way, of the part when its generation is current
  uint32_t generation_ = 0;
};

// A list emptied as a fresh one is, the room of its entries kept.
template <class List, class Entries>
void Empty(List& list, Entries List::*entries) {
  Entries keep = std::move(list.*entries);
  keep.clear();
  list = List{};
  list.*entries = std::move(keep);
}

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
  Empty(g, &GeomPlacement::chain);
  Zero_BGL_TRANSFORM_MATRIX(g.matrix);
  for (size_t r = 0; r < 3; ++r)
    for (size_t c = 0; c < 3; ++c) g.matrix.q[r][c] = f32(f.m[c][r] / unit);
  g.matrix.tx = g.sx = f32(f.t[0]);
  g.matrix.ty = g.sy = f32(f.t[1]);
  g.matrix.tz = g.sz = f32(f.t[2]);
}

// A part record emptied for the next part, its lists' room kept (the placement is made anew
// for every part).
void Clear_Part(GeomPart& g) {
  g.object = g.part = g.number = 0;
  g.color = 0;
  g.draw_type = obj_triangle;
  Empty(g.material, &GeomMaterial::texture);
  Empty(g.triangles, &BGL_DRAW_TRIANGLE_LIST::indexes);
  Empty(g.lines, &BGL_DRAW_LINE_LIST::lindexes);
  g.point_head = BGL_DRAW_POINT_LIST{};
  g.point_indexes.clear();
  Empty(g.classic_vertices, &BGL_VERTEX_LIST::vertex_list);
  Empty(g.classic_triangles, &BGL_DRAW_TRIANGLE_LIST::indexes);
  g.classic_facets.clear();
  Empty(g.classic_lines, &BGL_DRAW_LINE_LIST::lindexes);
  Empty(g.classic_points, &BGL_DRAW_P_LIST::points);
  g.classic_normals = false;
  g.instance = 0;
  g.same_as = -1;
  g.reached = true;
  g.branch.clear();
}

}  // namespace

vertex_rec Rotate_Vertex(const GeomPlacement& placement, const vertex_rec& v) {
  vertex_rec r;
  Get_BGL_VERTEX_TRANSFORM(v, placement.matrix, r);
  return r;
}

void Get_Part_Placement(std::string_view path, const BOF_regs& bof, uint16_t object,
                        uint16_t part, GeomPlacement& placement) {
  // The call index is built over the whole model for this one part; Walk_Model_Geometry shares a
  // single index among all its parts.
  Build_Placement(path, bof, CallIndex(bof), {object, part}, placement);
}

void Walk_Model_Geometry(std::string_view path, const BOF_regs& bof, GeomSink& sink) {
  const ModelFlow& flow = Get_Model_Flow(path, bof);
  const bool by_flow = flow.walked && !flow.reached.empty();
  // The placement chains of the file-order walk; the flow places by its own.
  std::unique_ptr<CallIndex> calls = by_flow ? nullptr : std::make_unique<CallIndex>(bof);
  std::unique_ptr<FlowParts> flow_parts =
      by_flow ? std::make_unique<FlowParts>(bof, flow) : nullptr;
  uint32_t number = 0;
  GeomPart g;  // one part at a time; its lists keep their room from part to part
  std::vector<double> units;  // of the instances of one part
  // The unit of each placement of the flow, found once (0 until then).
  std::vector<double> unit_of(by_flow ? flow.placements.size() : 0, 0.0);
  const auto unit_at = [&](uint32_t placement) {
    double& u = unit_of[placement];
    if (u == 0) u = Unit_Of(flow.placements[placement]);
    return u;
  };
  std::vector<int32_t> drawn;  // the classic records one instance draws
  std::vector<uint8_t> drawn_ops;  // and their opcodes
  for (uint16_t b = 1; b <= Object_Count(bof) && number < kMaxParts; ++b) {
    const BGL_MODEL_FPos& m = bof.BOF[b - 1];
    SetModelIndex(uint16_t(b - 1));
    GeomObject o;
    o.object = b;
    o.first_part = uint16_t(number + 1);
    const uint16_t parts = BOF_Part_Count(bof, b);
    // The object's vertex list takes the unit of the first placement its parts draw their
    // lists with; a part drawn with another unit gets the difference in its turn.
    double object_unit = 1;
    for (uint16_t k = 1; flow_parts && k <= parts; ++k) {
      const uint32_t gp = flow_parts->Part_Number(b, k);
      if (!flow_parts->Lists_Reached(gp)) continue;
      flow_parts->Instances(gp);
      size_t i = 0;
      while (i < flow_parts->size() && !flow_parts->Lists_Drawn(gp, i)) ++i;
      if (i == flow_parts->size()) continue;
      object_unit = unit_at(flow_parts->Way(i).placement);
      break;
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
      if (!flow_parts) {
        Clear_Part(g);
        g.number = uint16_t(number);
        Part_Head(o, k, p, g);
        Build_Part(path, bof, calls.get(), o, k, Whole_Part(p), material_in_force, nullptr, 1,
                   sink.Draws(g), g);
        sink.Part(o, g);
        if (p.SMFPos > 0) material_in_force = p.SMFPos;
        continue;
      }
      FlowParts& fp = *flow_parts;
      const uint32_t gp = fp.Part_Number(b, k);
      if (k < parts) fp.Prefetch(gp + 1, m.PART[k]);
      fp.Instances(gp);
      if (fp.size() == 0) {
        Clear_Part(g);
        g.number = uint16_t(number);
        Part_Head(o, k, p, g);
        Flow_Placement(FlowPlacement{}, 1, g.placement);
        g.reached = false;
        sink.Part(o, g);
      } else {
        // Each instance's unit once: the search for an earlier one with the same geometry
        // below looks at every earlier instance.
        units.clear();
        for (size_t i = 0; i < fp.size(); ++i)
          units.push_back(unit_at(fp.Way(i).placement));
        for (size_t i = 0; i < fp.size(); ++i) {
          const FlowReach& way = fp.Way(i);
          const FlowPlacement& f = flow.placements[way.placement];
          const double unit = units[i];
          Clear_Part(g);
          g.number = uint16_t(number);
          g.instance = uint16_t(i);
          g.branch = flow.branches[way.branch];
          for (size_t j = 0; j < i; ++j) {
            if (units[j] == unit && fp.Same_Records(j, i)) {
              g.same_as = int16_t(j);
              break;
            }
          }
          Part_Head(o, k, p, g);
          // Only the records of the instance; none at all for a sink that does not draw it.
          if (sink.Draws(g)) {
            std::span<const int32_t> records;
            std::span<const uint8_t> ops;
            fp.Drawn_Records(gp, i, fp.Records(gp, p), drawn, drawn_ops, records, ops);
            const PartView v{&p,
                             fp.List_Drawn(gp, i, 0) ? p.DTLFPos : 0,
                             fp.List_Drawn(gp, i, 1) ? p.DLLFPos : 0,
                             fp.List_Drawn(gp, i, 2) ? p.DPLFPos : 0,
                             records,
                             fp.Pools(gp, p),
                             ops};
            Build_Part(path, bof, nullptr, o, k, v, material_in_force, &f, unit, true, g);
          }
          Flow_Placement(f, fp.Lists_Drawn(gp, i) ? object_unit : unit, g.placement);
          sink.Part(o, g);
        }
      }
      if (p.SMFPos > 0) material_in_force = p.SMFPos;
    }
  }
}

}  // namespace zarc
