// The geometry of a scanned model, part by part, for the drawing outputs (the DXF drawing, the
// glTF file): each part's vertex, triangle, line and point lists with normals and texture
// coordinates where the model has them, its colour and material, and its placement from the
// animation records of the part and of the parts that call it. Built from the object table
// and the input file; the scan is not run again.
//
//   struct MySink : GeomSink { void Part(const GeomObject& o, const GeomPart& p) override; };
//   MySink sink;
//   Walk_Model_Geometry(Run().MdlPath, BOF(), sink);
//
// Coordinates are those of the model after its scale (BGL_SUPER_SCALE_Meter of BGL_SCALE()),
// in the simulator's axes (x right, y up, z forward), before any placement. The placement is
// data beside them: the DXF drawing rotates each vertex by its matrix (points are not
// rotated) and adds the offset sx, sy, sz.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "scan/BGLPartLists.h"
#include "scan/BGLObj.h"

namespace zarc {

// One part on a placement chain with its own records as read from the file (before the
// scale): its BGL_ANIMATE (the one using its translation table, else the one using its
// rotation table), the first rows of its translation and rotation tables, its matrix.
struct GeomLink {
  uint16_t object = 0, part = 0;
  bool has_animate = false, has_translation = false, has_rotation = false, has_matrix = false;
  BGL_ANIMATE animate;            // zero when none
  Translation_Entry translation;  // the first row; zero when none
  Rotation_Entry rotation;        // the first row (a quaternion x, y, z, w); zero when none
  BGL_TRANSFORM_MATRIX matrix;    // identity with no translation when none
};

// The placement of a part: its own records, then those of each calling part up the CALL32
// chain (a chain that comes back to a label it has visited ends there), summed.
struct GeomPlacement {
  std::vector<GeomLink> chain;  // the part first, then its caller, its caller's caller, ...
  // Sums over the chain, divided by the scale factor.
  f32 ax = 0, ay = 0, az = 0;            // BGL_ANIMATE offsets
  f32 ttx = 0, tty = 0, ttz = 0;         // first translation rows
  f32 rtx = 0, rty = 0, rtz = 0, rtw = 0;  // first rotation rows
  BGL_TRANSFORM_MATRIX matrix;           // translations summed; q the product part x caller x ...
  // The offset the drawing adds to each rotated vertex: animate + translation + rotation
  // rows + matrix translation.
  f32 sx = 0, sy = 0, sz = 0;
};

// The material of a part: an FS2002 material, or for a classic part or a light the diffuse
// colour of its colour record (alpha byte / 255), the rest zero.
struct GeomMaterial {
  bool known = false;          // false: the part met no material or colour record
  bool from_list = false;      // an FS2002 material of the object's material list
  uint16_t material_index = 0;  // its index (from 0) when from_list
  material_rec material;
  int16_t texture_index = -1;  // FS2002: into the object's texture list; -1 for none
  std::string texture;         // the texture file name; empty for none
};

// The vertex list a part's indices refer to: index i is vertex vertex_start + i + 1.
struct GeomObject {
  uint16_t object = 0;          // 1-based
  uint16_t first_part = 0;      // the running number of its first part (over the model)
  BGL_VERTEX_LIST vertices;     // the object's FS2002 vertex list, scaled (empty when none)
  BGL_MATERIAL_LIST materials;  // its material list (empty when none)
  BGL_TEXTURE_LIST textures;    // its texture list (empty when none)
};

struct GeomPart {
  uint16_t object = 0, part = 0;  // 1-based
  uint16_t number = 0;            // running number over the model (parts of object 1 first)
  uint8_t color = 0;              // AutoCAD colour index (the part's Color)
  uint8_t draw_type = obj_triangle;
  GeomMaterial material;
  GeomPlacement placement;

  // FS2002 lists, indices into the object's vertex list (each empty when the part has none).
  BGL_DRAW_TRIANGLE_LIST triangles;
  BGL_DRAW_LINE_LIST lines;
  BGL_DRAW_POINT_LIST point_head;   // the fixed part of its point list
  std::vector<u16> point_indexes;   // its entries

  // Classic lists rebuilt from the part's records (Get_BGL_x... of BGLPartLists): only the kind of
  // draw_type is built. Indices refer to classic_vertices (vertex_start 0).
  BGL_VERTEX_LIST classic_vertices;       // scaled
  BGL_DRAW_TRIANGLE_LIST classic_triangles;
  std::vector<facet_rec> classic_facets;  // one per classic triangle
  BGL_DRAW_LINE_LIST classic_lines;
  BGL_DRAW_P_LIST classic_points;         // scaled when they are lights (opcode 0xB2)

  bool classic_normals = false;  // classic_vertices carry normals (from shaded vertex lists)

  // Where the program's flow draws the part: a part reached with several placements, or in
  // several branches, comes as several instances, each with the records drawn there.
  uint16_t instance = 0;        // 0 for the first instance of the part
  int16_t same_as = -1;         // an earlier instance of the part with the same geometry
  bool reached = true;          // false: the flow never reaches the part (nothing to draw)
  std::string branch;           // empty: the default view; else the condition that selects it
  bool In_Default_Scene() const { return reached && branch.empty(); }
};

class GeomSink {
 public:
  virtual ~GeomSink() = default;
  // Before the parts of each object (objects with no parts included).
  virtual void Object(const GeomObject& object) { (void)object; }
  // Whether the sink draws the part it gets next, asked with its numbers, instance, branch,
  // colour and draw type set: false spares reading its lists and material, which then come
  // empty (its placement comes all the same).
  virtual bool Draws(const GeomPart& part) const {
    (void)part;
    return true;
  }
  virtual void Part(const GeomObject& object, const GeomPart& part) = 0;
};

// Rebuilds every part of bof from the file at path, in object and part order, at most 65535
// parts in all. Sets the model index of each object (SetModelIndex) before its parts.
//
// A model whose code the flow walk follows (scan/BGLFlow.h) gets each part once per placement
// and branch the flow reaches it with, instances of a part one after another, the default
// view first; its coordinates are metres. A part the flow never reaches comes once, not
// reached and empty. Scenery files, and code whose flow reaches no drawing record, are drawn
// in file order as they are: every part once, placed by its animation records.
void Walk_Model_Geometry(std::string_view path, const BOF_regs& bof, GeomSink& sink);

// The placement of the part (object, part), its records read from the file at path.
void Get_Part_Placement(std::string_view path, const BOF_regs& bof, uint16_t object,
                        uint16_t part, GeomPlacement& placement);

// Vertex i (0-based index into a list that starts at vertex_start) of a list, or nullptr
// when the list has no such vertex.
inline const vertex_rec* Geom_Vertex(const BGL_VERTEX_LIST& list, uint32_t vertex_start,
                                     uint32_t i) {
  const uint64_t n = uint64_t(vertex_start) + i;  // 0-based
  return n < list.vertex_list.size() ? &list.vertex_list[n] : nullptr;
}

// The index repair of the drawing outputs, for the corners c of a face or line of a list that
// starts at vertex_start: an index outside the list becomes 0 for the first corner and the
// previous corner's index + 1 for the others, and repaired turns true. False when a corner
// still lies outside (the entity is then left out).
template <size_t N>
bool Geom_Repair(const BGL_VERTEX_LIST& list, uint32_t vertex_start, std::array<u16, N>& c,
                 bool& repaired) {
  const uint64_t n = list.vertex_list.size();
  bool inside = true;
  for (size_t i = 0; i < N; ++i) {
    if (uint64_t(vertex_start) + c[i] + 1 > n) {
      c[i] = i == 0 ? 0 : u16(c[i - 1] + 1);
      repaired = true;
    }
    inside = inside && uint64_t(vertex_start) + c[i] + 1 <= n;
  }
  return inside;
}

// The position of a vertex rotated by the placement matrix (the offset is added by the
// writer, so that it can sum in one precision).
vertex_rec Rotate_Vertex(const GeomPlacement& placement, const vertex_rec& v);

}  // namespace zarc
