/*
 * Turns the drawing records of a model file into vertex, triangle, line and point lists, and
 * answers lookups in the object table that says where those records lie. A part's position lists
 * are walked in order, the opcode word at each position picks a reader, and the record read is
 * appended to the list being built. The single-record builders only add, so a list has to be reset
 * before its first record. One builder instead merges vertex pools and drawing records by file
 * position, so that reloaded pool slots resolve correctly. The remaining code scales finished
 * lists and stores part colours.
 */
#include "scan/BGLPartLists.h"

#include <algorithm>
#include <bit>
#include <span>
#include <utility>

#include "base/BGLCode.h"
#include "config/RgbACI.h"

namespace zarc {

// The counters are those of the walk that runs or ran last, so the answer covers only the records
// counted by then.
bool FS90_opcode_exist() {
  const BGL_count_regs& c = BGL_count();
  return c.BGLxB1_count > 0 || c.BGLxBF_count > 0 || c.BGLxC0_count > 0 || c.BGLxC1_count > 0 ||
         c.BGLxC2_count > 0;
}

uint16_t BGL_SCALE_SUPER_SCALE(int32_t x) {
  // Without this test 0 would give 33, as its bit width is 0, and a negative value would be taken
  // as a large unsigned one.
  if (x <= 0) return 32;
  // bit_width - 1 is floor(log2 x): 65536 has a bit width of 17, which gives 32 - 16 = 16; 100000
  // has the same width and also gives 16.
  return uint16_t(32 - (std::bit_width(uint32_t(x)) - 1));
}

void BGL_SCOLOR24_MATERIAL_LIST(BGL_MATERIAL_LIST& list, const BGL_SCOLOR24& rec) {
  uint8_t argb[4] = {};
  Get_Color_Argb(rec.color, argb);  // alpha, red, green, blue
  // Whatever the list held is dropped, so that the entry pushed below is its only one and front()
  // finds it.
  list = {};
  list.opcode = 0xB6;
  list.count = 1;
  material_rec m;
  m.diffuse_r = diffuse(argb[1]);
  m.diffuse_g = diffuse(argb[2]);
  m.diffuse_b = diffuse(argb[3]);
  m.diffuse_a = diffuse(argb[0]);
  list.material_list.push_back(m);
}

// ---- Rebuilt lists --------------------------------------------------------------------------

void GetMem_BGL_DRAW_P_LIST(BGL_DRAW_P_LIST& list, u32 n) { list.points.assign(n, point_rec{}); }
void FreeMem_BGL_DRAW_P_LIST(BGL_DRAW_P_LIST& list, u32) {
  // clear() alone keeps the allocation; shrink_to_fit() asks for it to be given back.
  list.points.clear();
  list.points.shrink_to_fit();
}

namespace {

// Vertex number n (1-based) of a rebuilt list, the list grown to hold it; nullptr beyond the
// capacity.
vertex_rec* Grow_Vertex(BGL_VERTEX_LIST& list, u32 n) {
  if (n < 1 || n > MaxRebuiltVertexCount) return nullptr;
  if (list.vertex_list.size() < n) list.vertex_list.resize(n);
  // The pointer holds only until the list grows again, since a resize may move the vertices; write
  // through it at once.
  return &list.vertex_list[n - 1];
}

// A pool vertex as a list vertex: its coordinates, and a shaded vertex's normal / 32767.
template <class Src>
vertex_rec List_Vertex(const Src& src) {
  vertex_rec v;
  v.x = f32(src.x);
  v.y = f32(src.y);
  v.z = f32(src.z);
  // Decided at compile time, so a pool vertex type without normal fields compiles too; its list
  // vertex keeps the normal that vertex_rec starts with.
  if constexpr (std::is_same_v<Src, gvertex_rec>) {
    v.nx = vertex_normal(src.nx);
    v.ny = vertex_normal(src.ny);
    v.nz = vertex_normal(src.nz);
  }
  return v;
}

// Writes a pool record's vertices at the slots it names, so a later record overwrites an earlier
// one in the same slots. It never clears the list; the caller does that before the first record.
template <class Rec>
void Add_Vertices(BGL_VERTEX_LIST& list, const Rec& rec) {
  list.opcode = 0xB5;
  list.reserved = {};
  // The sum is formed in 32 bits, so it cannot wrap before it is capped. A starting_index of 10
  // with a count of 4 ends at 14 and fills vertex_list[10] to vertex_list[13].
  const u32 end = std::min<u32>(u32(rec.starting_index) + rec.count, MaxRebuiltVertexCount);
  list.count = u16(end);
  // Slots below starting_index that no record has filled come into being here as default vertices,
  // which keeps slot numbers equal to list indexes.
  if (list.vertex_list.size() < end) list.vertex_list.resize(end);
  for (u32 j = 1; j <= rec.vertex.size(); ++j) {
    vertex_rec* v = Grow_Vertex(list, u32(rec.starting_index) + j);
    if (v == nullptr) break;
    *v = List_Vertex(rec.vertex[j - 1]);
  }
}

// Adds the triangles of one polygon with the corner indices v (already in drawing order).
// A polygon of n corners is a fan of n - 2 triangles around its first corner; the whole
// count decides, so that a polygon of 259 corners gives 257 triangles.
void Add_Polygon(BGL_DRAW_TRIANGLE_LIST& list, const std::vector<u16>& v,
                 std::vector<facet_rec>* facets, const facet_rec& facet,
                 const std::vector<std::array<f32, 2>>* uv) {
  // Corners {7, 8, 9, 10} give (7, 8, 9) and (7, 9, 10). Writing the test as i + 1 < size avoids
  // the unsigned wrap of size - 1 on an empty polygon; fewer than three corners add nothing.
  for (size_t i = 1; i + 1 < v.size(); ++i) {
    // At most 21845 triangles are kept, so index_count reaches 65535 at the most and still fits 16
    // bits. Returning before either push keeps facets in step with the triangles.
    if (list.indexes.size() >= MaxRebuiltTriangleCount) return;
    list.indexes.push_back({v[0], v[i], v[i + 1]});
    list.index_count = u16(list.index_count + 3);
    if (facets == nullptr) continue;
    facet_rec f = facet;
    if (uv != nullptr) {
      // The same three corners as the triangle just pushed, so uv must have the order and length
      // of v.
      const size_t corner[3] = {0, i, i + 1};
      for (int c = 0; c < 3; ++c) {
        f.tu[c] = (*uv)[corner[c]][0];
        f.tv[c] = (*uv)[corner[c]][1];
      }
    }
    facets->push_back(f);
  }
}

// The normal is taken as stored, whether or not the caller reverses the corners. The facet starts
// untextured with zero texture coordinates.
facet_rec Facet_Plane(const BGL_FACET_HEAD& head) {
  facet_rec f;
  f.nx = vertex_normal(head.nx);
  f.ny = vertex_normal(head.ny);
  f.nz = vertex_normal(head.nz);
  return f;
}

// Needed before the first Add_Polygon on a list, which appends to indexes and counts on from
// index_count.
void Begin_Triangles(BGL_DRAW_TRIANGLE_LIST& list) {
  list.opcode = 0xB9;
  list.vertex_start = list.vertex_count = list.index_count = 0;
  list.indexes.clear();
}

// An index_count of 0 is also the state "no move-to yet" that the line builders test.
void Begin_Lines(BGL_DRAW_LINE_LIST& list) {
  list.opcode = 0xBA;
  list.vertex_start = list.vertex_count = list.index_count = 0;
  list.lindexes.clear();
}

// Line slot s (1-based) of a list being built, grown to hold it; nullptr beyond the capacity.
lindex* Line_Slot(BGL_DRAW_LINE_LIST& list, u32 s) {
  // One slot more than the line capacity is allowed, because the slot opened after the last full
  // line holds only a start point.
  if (s < 1 || s > MaxRebuiltLineCount + 1) return nullptr;
  if (list.lindexes.size() < s) list.lindexes.resize(s);
  return &list.lindexes[s - 1];
}

void Add_Point(BGL_DRAW_P_LIST& list, const point_rec& p) {
  // The point goes to position index_count, not to the end of the vector, so a list sized ahead by
  // GetMem_BGL_DRAW_P_LIST is filled in place and any other grows by one.
  if (list.points.size() < size_t(list.index_count) + 1) list.points.resize(list.index_count + 1);
  list.points[list.index_count] = p;
  ++list.index_count;
}

// The member pointer chooses which position list of the part is wanted. The result points into
// bof, so it lasts only as long as that table's parts stay where they are.
const FPos_list* Part_List(const BOF_regs& bof, uint16_t object, uint16_t part,
                           FPos_list BGL_PART_FPos::*which) {
  const BGL_PART_FPos* p = BOF_Part(bof, object, part);
  return p != nullptr ? &(p->*which) : nullptr;
}

// Calls add(opcode, pos) for the entries of a position list while they are above 0. The
// opcode words are read from the file's cached content (the records themselves through their
// readers, which only read that same file).
template <class Add>
void Walk_Positions(std::string_view path, std::span<const int32_t> positions, Add add) {
  if (positions.empty()) return;
  std::span<const uint8_t> view;
  const bool cached = CachedContent(path, view);
  for (int32_t pos : positions) {
    // The first entry that is 0 or negative ends the list, even if positive ones follow.
    if (pos <= 0) break;
    const size_t at = size_t(pos);
    // Stays 0 when the word would reach past the end of the cached content; add is still called,
    // but none of the callbacks here acts on opcode 0. The word is little-endian: bytes 1A 00 read
    // as 0x001A.
    u16 opcode = 0;
    if (!cached)
      opcode = Get_VAR16(path, pos);
    else if (at + 2 <= view.size())
      opcode = u16(view[at] | view[at + 1] << 8);
    add(opcode, pos);
  }
}
template <class Add>
void Walk_Positions(std::string_view path, const FPos_list* positions, Add add) {
  // A part that the table does not hold arrives as a null list and makes no calls.
  if (positions != nullptr) Walk_Positions(path, std::span<const int32_t>(*positions), add);
}

}  // namespace

void Get_BGL_RESLIST_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list, int32_t pos) {
  BGL_RESLIST rec;
  Get_BGL_RESLIST(path, rec, pos);
  Add_Vertices(list, rec);
}

void Get_BGL_GRESLIST_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list, int32_t pos) {
  BGL_GRESLIST rec;
  Get_BGL_GRESLIST(path, rec, pos);
  Add_Vertices(list, rec);
}

void Get_BGL_FACET_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list,
                                      int32_t pos, std::vector<facet_rec>* facets) {
  BGL_FACET rec;
  Get_BGL_FACET(path, rec, pos);
  // A plane reference of 0 is a plane through the origin (a tail fin in the plane x = 0):
  // the polygon is drawn like any other.
  std::vector<u16> v(rec.vertices.begin(), rec.vertices.end());
  // A negative reference flips the winding: {1, 2, 3, 4} becomes {4, 3, 2, 1}, drawn as (4, 3, 2)
  // and (4, 2, 1), so the polygon faces the other way.
  if (rec.dot_ref < 0) std::reverse(v.begin(), v.end());
  Add_Polygon(list, v, facets, Facet_Plane(rec), nullptr);
}

void Get_BGL_FACET_TMAP_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list,
                                           int32_t pos, std::vector<facet_rec>* facets) {
  BGL_FACET_TMAP rec;
  Get_BGL_FACET_TMAP(path, rec, pos);
  std::vector<u16> v;
  std::vector<std::array<f32, 2>> uv;
  v.reserve(rec.vertices.size());
  uv.reserve(rec.vertices.size());
  for (const vertic_rec& c : rec.vertices) {
    v.push_back(u16(c.p));
    uv.push_back({f32(c.tx), f32(c.tz)});
  }
  // Both lists are reversed together, or the corners would take each other's texture coordinates.
  if (rec.dot_ref < 0) {
    std::reverse(v.begin(), v.end());
    std::reverse(uv.begin(), uv.end());
  }
  facet_rec plane = Facet_Plane(rec);
  plane.textured = true;
  Add_Polygon(list, v, facets, plane, &uv);
}

// While lines are being built, index_count is twice the number of the open slot, the one whose P1
// is set and whose P2 is still awaited.
void Get_BGL_STRRES_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list, int32_t pos) {
  BGL_STRRES rec;
  Get_BGL_STRRES(path, rec, pos);
  // The first move-to opens slot 1. A later one leaves index_count alone and replaces P1 of the
  // open slot, so the line starts anew without drawing anything.
  if (list.index_count == 0) list.index_count = 2;
  if (lindex* slot = Line_Slot(list, list.index_count / 2u)) slot->P1 = rec.index;
}

void Get_BGL_CNTRES_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list, int32_t pos) {
  BGL_CNTRES rec;
  Get_BGL_CNTRES(path, rec, pos);
  // A draw-to before any move-to has no line to end: it starts one, as a move-to would.
  if (list.index_count == 0) return Get_BGL_STRRES_DRAW_LINE_LIST(path, list, pos);
  // Ends the open line and opens the next at the same point. After move-to 5, draw-to 6 and
  // draw-to 7 the slots are (5, 6), (6, 7) and an open one starting at 7, with index_count at 6.
  const u32 s = list.index_count / 2u;
  if (s > MaxRebuiltLineCount) return;  // the list is full: the rest is left out
  if (lindex* slot = Line_Slot(list, s)) slot->P2 = rec.index;
  list.index_count = u16(list.index_count + 2);
  if (lindex* next = Line_Slot(list, s + 1)) next->P1 = rec.index;
}

void Get_BGL_POINT_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list, int32_t pos) {
  BGL_POINT rec;
  Get_BGL_POINT(path, rec, pos);
  Add_Point(list, {vertex_normal(rec.x), vertex_normal(rec.y), vertex_normal(rec.z)});
}

void Get_BGL_LIGHT_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list, int32_t pos) {
  BGL_LIGHT rec;
  Get_BGL_LIGHT(path, rec, pos);
  // A light's coordinates go in as the record gives them, while a dot's are divided by 32767.
  Add_Point(list, {rec.lx, rec.ly, rec.lz});
}

void Get_BGL_xRESLIST_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list,
                                  const BOF_regs& bof, uint16_t object, uint16_t part) {
  list.opcode = 0xB5;
  list.count = 0;
  list.reserved = {};
  // The list must start empty, as Add_Vertices only grows it and would leave vertices of a former
  // part in slots this one does not load.
  list.vertex_list.clear();
  Walk_Positions(path, Part_List(bof, object, part, &BGL_PART_FPos::xRLFPos),
                 [&](u16 opcode, int32_t pos) {
                   if (opcode == 0x1A) Get_BGL_RESLIST_VERTEX_LIST(path, list, pos);
                   if (opcode == 0x29) Get_BGL_GRESLIST_VERTEX_LIST(path, list, pos);
                 });
  list.vertex_list.resize(list.count);
}

void Get_BGL_xFACET_x_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list,
                                         const BOF_regs& bof, uint16_t object, uint16_t part,
                                         std::vector<facet_rec>* facets) {
  Begin_Triangles(list);
  // Cleared together with the triangles, as the two are matched by position.
  if (facets != nullptr) facets->clear();
  // This position list mixes faces, lines and points; each builder picks out its own opcodes and
  // passes over the rest.
  Walk_Positions(path, Part_List(bof, object, part, &BGL_PART_FPos::xFAxFPos),
                 [&](u16 opcode, int32_t pos) {
                   if (opcode == 0x20 || opcode == 0x7A)
                     Get_BGL_FACET_TMAP_DRAW_TRIANGLE_LIST(path, list, pos, facets);
                   if (opcode == 0x2A || opcode == 0x3E)
                     Get_BGL_FACET_DRAW_TRIANGLE_LIST(path, list, pos, facets);
                 });
}

void Get_BGL_xRES_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list,
                                 const BOF_regs& bof, uint16_t object, uint16_t part) {
  Begin_Lines(list);
  Walk_Positions(path, Part_List(bof, object, part, &BGL_PART_FPos::xFAxFPos),
                 [&](u16 opcode, int32_t pos) {
                   if (opcode == 0x0F) Get_BGL_STRRES_DRAW_LINE_LIST(path, list, pos);
                   if (opcode == 0x10) Get_BGL_CNTRES_DRAW_LINE_LIST(path, list, pos);
                 });
  // The last slot was opened by the last point but never drawn.
  list.index_count = list.index_count >= 2 ? u16(list.index_count - 2) : 0;
  // Drops the open slot. Three slots with index_count 6 become two lines with index_count 4; a
  // lone move-to gives no lines, and an empty list stays at 0.
  list.lindexes.resize(list.index_count / 2u);
}

void Get_BGL_xFACET_x_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list,
                                  const BOF_regs& bof, uint16_t object, uint16_t part) {
  const FPos_list* positions = Part_List(bof, object, part, &BGL_PART_FPos::xFAxFPos);
  Get_BGL_xFACET_x_DRAW_P_LIST(path, list,
                               positions != nullptr ? std::span<const int32_t>(*positions)
                                                    : std::span<const int32_t>());
}

void Get_BGL_xFACET_x_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list,
                                  std::span<const int32_t> positions) {
  // Add_Point writes at index_count, so it has to go back to 0 along with the points.
  list.index_count = 0;
  list.points.clear();
  // Taken from the first record whatever its kind, and 0 when there is none.
  list.opcode =
      !positions.empty() && positions.front() > 0 ? Get_VAR16(path, positions.front()) : 0;
  Walk_Positions(path, positions, [&](u16 opcode, int32_t pos) {
    if (opcode == 0x37) Get_BGL_POINT_DRAW_P_LIST(path, list, pos);
    if (opcode == 0xB2) Get_BGL_LIGHT_DRAW_P_LIST(path, list, pos);
  });
}

namespace {

// Slots of the vertex pools, mapped to the vertices appended for them.
class SlotMap {
 public:
  // Slot numbers have 16 bits and vertex numbers stay below 65535, so neither can have this top
  // bit set by itself.
  static constexpr u32 kPending = 0x80000000u;  // resolved at the end by the slot's last load
  // Appends the vertices of a pool record and points its slots at them.
  template <class Rec>
  void Load(BGL_VERTEX_LIST& list, const Rec& rec) {
    for (size_t j = 0; j < rec.vertex.size(); ++j) {
      // Once the list is full, the rest of the record is left out and its slots keep what they
      // pointed at before.
      if (list.vertex_list.size() >= MaxRebuiltVertexCount) return;
      const size_t slot = size_t(rec.starting_index) + j;
      if (slot_.size() <= slot) slot_.resize(slot + 1, kUnloaded);
      // The list's size before the push is the index the new vertex will get. If slot 5 pointed at
      // vertex 5 and is loaded again when the list holds 40, it now points at vertex 40, while
      // indexes already taken stay at 5.
      slot_[slot] = u32(list.vertex_list.size());
      list.vertex_list.push_back(List_Vertex(rec.vertex[j]));
    }
  }
  // The vertex of a slot now, or the slot marked to be resolved at the end.
  u32 Now(u16 slot) const {
    // An unloaded slot 12 gives 0x8000000C, which Final recognises by its top bit.
    return slot < slot_.size() && slot_[slot] != kUnloaded ? slot_[slot] : (kPending | slot);
  }
  // A resolved index: beyond the list when the slot was never loaded (the writers repair it).
  u16 Final(u32 v, size_t count) const {
    if ((v & kPending) == 0) return u16(v);
    const u32 slot = v & ~kPending;
    if (slot < slot_.size() && slot_[slot] != kUnloaded) return u16(slot_[slot]);
    // With 100 vertices, the unloaded slot 12 becomes 112, outside the valid 0 to 99. The cap of
    // 0xFFFF is outside as well, as the last possible vertex index is 65534.
    return u16(std::min<size_t>(count + slot, 0xFFFF));
  }

 private:
  static constexpr u32 kUnloaded = 0xFFFFFFFFu;
  std::vector<u32> slot_;
};

}  // namespace

void Get_BGL_xPART_DRAW_LISTS(std::string_view path, const BOF_regs& bof, uint16_t object,
                              uint16_t part, uint8_t draw_type, BGL_VERTEX_LIST& vertices,
                              BGL_DRAW_TRIANGLE_LIST& triangles, std::vector<facet_rec>* facets,
                              BGL_DRAW_LINE_LIST& lines) {
  const BGL_PART_FPos* p = BOF_Part(bof, object, part);
  if (p == nullptr) {
    // The builder still runs, with empty position lists, so that the outputs are reset and do not
    // keep the lists of a former part.
    Get_BGL_xPART_DRAW_LISTS(path, {}, {}, draw_type, vertices, triangles, facets, lines);
    return;
  }
  Get_BGL_xPART_DRAW_LISTS(path, p->xRLFPos, p->xFAxFPos, draw_type, vertices, triangles,
                           facets, lines);
}

void Get_BGL_xPART_DRAW_LISTS(std::string_view path, std::span<const int32_t> pools,
                              std::span<const int32_t> records, uint8_t draw_type,
                              BGL_VERTEX_LIST& vertices, BGL_DRAW_TRIANGLE_LIST& triangles,
                              std::vector<facet_rec>* facets, BGL_DRAW_LINE_LIST& lines) {
  vertices.vertex_list.clear();
  vertices.count = 0;
  vertices.reserved = {};
  vertices.opcode = 0xB5;
  Begin_Triangles(triangles);
  Begin_Lines(lines);
  if (facets != nullptr) facets->clear();
  // Both position lists are in file order; they are merged by position.
  std::vector<int32_t> order;
  for (std::span<const int32_t> list : {pools, records}) {
    for (int32_t pos : list) {
      // Each list has to be cut at its own end mark before the merge: after sorting, a 0 would
      // come first and end the walk at once.
      if (pos <= 0) break;
      order.push_back(pos);
    }
  }
  std::sort(order.begin(), order.end());
  // A position found in both lists is handled once, so a pool is not appended twice and a face is
  // not drawn twice. Pools {100, 400} and records {250, 500} are walked as 100, 250, 400, 500.
  order.erase(std::unique(order.begin(), order.end()), order.end());
  SlotMap slots;
  std::vector<std::array<u32, 3>> tri;   // vertex numbers, or slots still to resolve
  std::vector<std::array<u32, 2>> line;
  bool open = false;  // a move-to has started a line
  u32 from = 0;
  Walk_Positions(path, std::span<const int32_t>(order), [&](u16 opcode, int32_t pos) {
    switch (opcode) {
      case 0x1A: {
        BGL_RESLIST rec;
        Get_BGL_RESLIST(path, rec, pos);
        slots.Load(vertices, rec);
        break;
      }
      case 0x29: {
        BGL_GRESLIST rec;
        Get_BGL_GRESLIST(path, rec, pos);
        slots.Load(vertices, rec);
        break;
      }
      case 0x20: case 0x7A: case 0x2A: case 0x3E: {
        // Only drawing records depend on draw_type; pools are loaded for either kind, as the
        // indexes need them.
        if (draw_type != obj_triangle) break;
        // A scratch list for one polygon: its indexes are still pool slots, which are turned into
        // vertex numbers below. The facets go straight to the caller's list.
        BGL_DRAW_TRIANGLE_LIST raw;
        Begin_Triangles(raw);
        if (opcode == 0x20 || opcode == 0x7A)
          Get_BGL_FACET_TMAP_DRAW_TRIANGLE_LIST(path, raw, pos, facets);
        else
          Get_BGL_FACET_DRAW_TRIANGLE_LIST(path, raw, pos, facets);
        for (const index& t : raw.indexes) {
          if (tri.size() >= MaxRebuiltTriangleCount) break;
          tri.push_back({slots.Now(t.p1), slots.Now(t.p2), slots.Now(t.p3)});
        }
        // When tri filled up partway through the polygon, its surplus facets are cut off so that
        // both lists keep the same length.
        if (facets != nullptr && facets->size() > tri.size()) facets->resize(tri.size());
        break;
      }
      case 0x0F: case 0x10: {
        if (draw_type != obj_line) break;
        // Both opcodes are read through this one record type, since only the point index is
        // needed.
        BGL_STRRES rec;
        Get_BGL_STRRES(path, rec, pos);
        // Resolved when the point is met, so the start of a line keeps its vertex even if its slot
        // is loaded again before the draw-to.
        const u32 at = slots.Now(rec.index);
        // A draw-to before any move-to starts the line, as a move-to would.
        if (opcode == 0x10 && open && line.size() < MaxRebuiltLineCount) line.push_back({from, at});
        // The point moves on even when the line list is full or nothing was drawn.
        from = at;
        open = true;
        break;
      }
      default:
        break;
    }
  });
  // Pending slots can be resolved only now that every pool is loaded and the vertex count is
  // final.
  const size_t count = vertices.vertex_list.size();
  vertices.count = u16(count);
  for (const auto& t : tri) {
    triangles.indexes.push_back({slots.Final(t[0], count), slots.Final(t[1], count),
                                 slots.Final(t[2], count)});
  }
  // At most 3 * 21845 = 65535, which just fits; the line count below reaches 2 * 32766 = 65532 at
  // the most.
  triangles.index_count = u16(3 * triangles.indexes.size());
  for (const auto& l : line) lines.lindexes.push_back({slots.Final(l[0], count), slots.Final(l[1], count)});
  lines.index_count = u16(2 * lines.lindexes.size());
}

// ---- Super scale ----------------------------------------------------------------------------

namespace {

template <class... F>
void Divide(Real factor, F&... values) {
  // A factor of 1 leaves the values untouched, and a factor of 0 is skipped because it cannot
  // divide.
  if (factor == 1 || factor == 0) return;
  ((values = f32(Real(values) / factor)), ...);
}

}  // namespace

void BGL_SUPER_SCALE_VERTEX_LIST(BGL_VERTEX_LIST& list, const BGL_SUPER_SCALE& scale) {
  const Real f = BGL_SUPER_SCALE_Meter(scale);
  // Only the position is scaled; the normal is a direction and keeps its length.
  for (vertex_rec& v : list.vertex_list) Divide(f, v.x, v.y, v.z);
}

void BGL_SUPER_SCALE_DRAW_P_LIST(BGL_DRAW_P_LIST& list, const BGL_SUPER_SCALE& scale) {
  const Real f = BGL_SUPER_SCALE_Meter(scale);
  // Runs over the whole vector, not just the first index_count points.
  for (point_rec& p : list.points) Divide(f, p.x, p.y, p.z);
}

void BGL_SUPER_SCALE_ANIMATE(BGL_ANIMATE& rec, const BGL_SUPER_SCALE& scale) {
  Divide(BGL_SUPER_SCALE_Meter(scale), rec.ax, rec.ay, rec.az);
}

void BGL_SUPER_SCALE_Translation_Table(Translation_Table& table, const BGL_SUPER_SCALE& scale) {
  const Real f = BGL_SUPER_SCALE_Meter(scale);
  for (Translation_Entry& e : table.entry) Divide(f, e.ttx, e.tty, e.ttz);
}

void BGL_SUPER_SCALE_Rotation_Table(Rotation_Table& table, const BGL_SUPER_SCALE& scale) {
  const Real f = BGL_SUPER_SCALE_Meter(scale);
  for (Rotation_Entry& e : table.entry) Divide(f, e.rtx, e.rty, e.rtz, e.rtw);
}

void BGL_SUPER_SCALE_TRANSFORM_MATRIX(BGL_TRANSFORM_MATRIX& rec, const BGL_SUPER_SCALE& scale) {
  // Only tx, ty and tz are divided; the other elements of the matrix stay as they are.
  Divide(BGL_SUPER_SCALE_Meter(scale), rec.tx, rec.ty, rec.tz);
}

// ---- Object table lookups -------------------------------------------------------------------

BGL_PART_FPos* BOF_Part(BOF_regs& bof, uint16_t object, uint16_t part) {
  // as_const picks the const overload, without which this function would call itself. Casting the
  // const away is sound because bof came in as non-const.
  return const_cast<BGL_PART_FPos*>(BOF_Part(std::as_const(bof), object, part));
}

const BGL_PART_FPos* BOF_Part(const BOF_regs& bof, uint16_t object, uint16_t part) {
  // Numbers are 1-based and 0 means none, so 0 has to be caught before the subtraction below.
  if (object < 1 || object > bof.BOF.size()) return nullptr;
  const auto& parts = bof.BOF[object - 1].PART;
  if (part < 1 || part > parts.size()) return nullptr;
  return &parts[part - 1];
}

uint16_t BOF_Part_Count(const BOF_regs& bof, uint16_t object) {
  if (object < 1 || object > bof.BOF.size()) return 0;
  const BGL_MODEL_FPos& o = bof.BOF[object - 1];
  // Bounded by the vector's size, so loops up to this count can index PART[k - 1] without a
  // further check.
  return uint16_t(std::min<size_t>(o.part_count, o.PART.size()));
}

namespace {
uint16_t Object_Count(const BOF_regs& bof) {
  return uint16_t(std::min<size_t>(bof.object_count, bof.BOF.size()));
}
}  // namespace

uint16_t BGL_PART_Count(const BOF_regs& bof) {
  // Summed in 32 bits and capped at the end, as the total over all objects can exceed 16 bits.
  uint32_t n = 0;
  for (uint16_t b = 1; b <= Object_Count(bof); ++b) n += BOF_Part_Count(bof, b);
  return uint16_t(std::min<uint32_t>(n, 0xFFFF));
}

void Get_BGL_OBJECT_Index(const BOF_regs& bof, uint32_t n, uint16_t& object, uint16_t& part) {
  object = part = 0;
  uint32_t sum = 0;
  for (uint16_t b = 1; b <= Object_Count(bof) && n > 0; ++b) {
    const uint16_t count = BOF_Part_Count(bof, b);
    // With objects of 3, 2 and 4 parts, n = 5 passes the first (sum 3) and stops at the second as
    // part 5 - 3 = 2. An object without parts is passed over, since sum is still below n there.
    if (sum + count >= n) {
      object = b;
      part = uint16_t(n - sum);
      return;
    }
    sum += count;
  }
}

uint8_t BGL_PART_Color(const BOF_regs& bof, uint32_t n) {
  uint16_t object = 0, part = 0;
  // An n outside the table gives 0, 0, which BOF_Part answers with nullptr.
  Get_BGL_OBJECT_Index(bof, n, object, part);
  const BGL_PART_FPos* p = BOF_Part(bof, object, part);
  return p != nullptr ? p->Color : 0;
}

// Climbs one level only: the result is the direct caller's position, which may itself be called
// from another part.
int32_t Get_CALL32_parent(const BOF_regs& bof, int32_t label) {
  for (uint16_t b = 1; b <= Object_Count(bof); ++b) {
    for (uint16_t k = 1; k <= BOF_Part_Count(bof, b); ++k) {
      const BGL_PART_FPos& p = bof.BOF[b - 1].PART[k - 1];
      for (int32_t child : p.CALL32Child)
        if (child == label) return p.LBFPos;
    }
  }
  return label;
}

void Get_BGL_CALL32_Index(const BOF_regs& bof, int32_t label, uint16_t& object, uint16_t& part) {
  for (uint16_t b = 1; b <= Object_Count(bof); ++b) {
    for (uint16_t k = 1; k <= BOF_Part_Count(bof, b); ++k) {
      if (bof.BOF[b - 1].PART[k - 1].LBFPos == label) {
        object = b;
        part = k;
        return;
      }
    }
  }
}

// ---- Part colours ---------------------------------------------------------------------------

void Get_BGL_OBJECT_Color(BOF_regs& bof, int32_t color, uint16_t object, uint16_t part) {
  if (BGL_PART_FPos* p = BOF_Part(bof, object, part)) {
    p->Color = ACIColor_ARGB(color);
    // Marks ARGB as filled in, which its value alone could not tell, since 0 is a possible colour
    // too.
    p->ARGBSet = true;
    p->ARGB = color;
  }
}

void Get_BGL_OBJECT_CFPos(BOF_regs& bof, std::string_view path, int32_t pos, uint16_t object,
                          uint16_t part) {
  // Tested along with the lookup below before the file is read, so a colour record met outside a
  // part costs no access.
  if (object == 0 || part == 0) return;
  BGL_PART_FPos* p = BOF_Part(bof, object, part);
  if (p == nullptr) return;
  BGL_SCOLOR24 rec;
  Get_BGL_SCOLOR24(path, rec, pos);
  BGL_MATERIAL_LIST material;
  // The material conversion supplies the colour as diffuse fractions, the form ACIColor_Opaque is
  // given, and always leaves one entry for front().
  BGL_SCOLOR24_MATERIAL_LIST(material, rec);
  const material_rec& m = material.material_list.front();
  p->Color = ACIColor_Opaque(m.diffuse_r, m.diffuse_g, m.diffuse_b, m.diffuse_a);
  p->ARGBSet = true;
  // The full colour is kept as the record holds it, not recomputed from the fractions.
  p->ARGB = rec.color;
}

// object and part are references here but stay unchanged, as the overload called takes them by
// value.
void Get_BGL_OBJECT_CFPos(BOF_regs& bof, int32_t pos, uint16_t& object, uint16_t& part) {
  Get_BGL_OBJECT_CFPos(bof, Run().MdlPath, pos, object, part);
}

}  // namespace zarc
