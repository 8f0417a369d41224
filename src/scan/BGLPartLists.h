// Geometry over the object table: FS2002-style vertex, triangle, line and point lists rebuilt
// from the records of classic parts and lights, the super-scale factor, part colours, and the
// lookups the scan and the drawing outputs make (part counts, parents of called code).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "bgl/BGLFS60.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "scan/BGLObj.h"

namespace zarc {

// The model holds FS2004 records (any of the 0xB1, 0xBF, 0xC0, 0xC1, 0xC2 counters above 0).
bool FS90_opcode_exist();

// The super-scale shift of a scale: 32 - floor(log2 x) for x >= 1, 32 for x <= 0.
uint16_t BGL_SCALE_SUPER_SCALE(int32_t x);

// A one-entry material list from a 24-bit colour record: diffuse red, green, blue and alpha
// are the colour's bytes / 255, the rest 0.
void BGL_SCOLOR24_MATERIAL_LIST(BGL_MATERIAL_LIST& list, const BGL_SCOLOR24& rec);

// ---- Rebuilt lists ------------------------------------------------------------------------
// A point of a point list.
struct point_rec {
  f32 x = 0, y = 0, z = 0;
};
// The points of a part: opcode is the kind of its first record (0x37 dots, 0xB2 lights; 0xBB
// for the points of an FS2002 point list). index_count is the number of points; point i
// (1-based) is points[i - 1].
struct BGL_DRAW_P_LIST {
  u16 opcode = 0;
  u16 index_count = 0;
  std::vector<point_rec> points;
};
void GetMem_BGL_DRAW_P_LIST(BGL_DRAW_P_LIST& list, u32 n);  // n zeroed points
void FreeMem_BGL_DRAW_P_LIST(BGL_DRAW_P_LIST& list, u32 n);

// The capacities of the rebuilt lists: a 16-bit vertex count, and the triangles and lines
// whose 16-bit index count still holds them. Records beyond them are left out.
inline constexpr u32 MaxRebuiltVertexCount = 65535;
inline constexpr u32 MaxRebuiltTriangleCount = 65535 / 3;
inline constexpr u32 MaxRebuiltLineCount = 65535 / 2 - 1;

// What a classic polygon adds beside its triangles: its plane normal and, for a textured
// polygon, the texture coordinates of each triangle's corners. facets[k] belongs to
// triangle k + 1 of the list built with it.
struct facet_rec {
  f32 nx = 0, ny = 0, nz = 0;  // the plane normal / 32767
  bool textured = false;
  f32 tu[3] = {0, 0, 0}, tv[3] = {0, 0, 0};  // corners p1, p2, p3: the texture's tx, tz
};

// One record added to a list (the file at path, the record at pos).
void Get_BGL_RESLIST_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list, int32_t pos);
void Get_BGL_GRESLIST_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list, int32_t pos);
void Get_BGL_FACET_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list,
                                      int32_t pos, std::vector<facet_rec>* facets = nullptr);
void Get_BGL_FACET_TMAP_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list,
                                           int32_t pos, std::vector<facet_rec>* facets = nullptr);
void Get_BGL_STRRES_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list, int32_t pos);
void Get_BGL_CNTRES_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list, int32_t pos);
void Get_BGL_POINT_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list, int32_t pos);
void Get_BGL_LIGHT_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list, int32_t pos);

// The lists of the part (object, part) rebuilt from its position lists: the vertices from
// xRLFPos, the triangles, lines and points from the records in xFAxFPos. A part the table
// does not hold gives empty lists.
void Get_BGL_xRESLIST_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list,
                                  const BOF_regs& bof, uint16_t object, uint16_t part);
void Get_BGL_xFACET_x_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list,
                                         const BOF_regs& bof, uint16_t object, uint16_t part,
                                         std::vector<facet_rec>* facets = nullptr);
void Get_BGL_xRES_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list,
                                 const BOF_regs& bof, uint16_t object, uint16_t part);
void Get_BGL_xFACET_x_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list,
                                  const BOF_regs& bof, uint16_t object, uint16_t part);
// The same from the drawing records at records (taken while they are above 0).
void Get_BGL_xFACET_x_DRAW_P_LIST(std::string_view path, BGL_DRAW_P_LIST& list,
                                  std::span<const int32_t> records);

// The faces or lines of a classic part together with the vertices they were drawn with. Real
// models load vertex pools again into slots that earlier records already drew with; here the
// records are taken in file order, every pool's vertices are appended to the list, and each
// index names the vertex its slot held when the record was drawn (a slot not loaded yet, the
// vertex it holds at the end). Where no slot is loaded twice, the coordinates drawn are those
// of the builders above. draw_type obj_triangle builds triangles (and facets), obj_line lines.
void Get_BGL_xPART_DRAW_LISTS(std::string_view path, const BOF_regs& bof, uint16_t object,
                              uint16_t part, uint8_t draw_type, BGL_VERTEX_LIST& vertices,
                              BGL_DRAW_TRIANGLE_LIST& triangles, std::vector<facet_rec>* facets,
                              BGL_DRAW_LINE_LIST& lines);
// The same from position lists of the caller's (each taken while its entries are above 0):
// pools the vertex lists, records the drawing records.
void Get_BGL_xPART_DRAW_LISTS(std::string_view path, std::span<const int32_t> pools,
                              std::span<const int32_t> records, uint8_t draw_type,
                              BGL_VERTEX_LIST& vertices, BGL_DRAW_TRIANGLE_LIST& triangles,
                              std::vector<facet_rec>* facets, BGL_DRAW_LINE_LIST& lines);

// ---- Super scale --------------------------------------------------------------------------
// Each divides the coordinates of its record by BGL_SUPER_SCALE_Meter(scale).
void BGL_SUPER_SCALE_VERTEX_LIST(BGL_VERTEX_LIST& list, const BGL_SUPER_SCALE& scale);
void BGL_SUPER_SCALE_DRAW_P_LIST(BGL_DRAW_P_LIST& list, const BGL_SUPER_SCALE& scale);
void BGL_SUPER_SCALE_ANIMATE(BGL_ANIMATE& rec, const BGL_SUPER_SCALE& scale);
void BGL_SUPER_SCALE_Translation_Table(Translation_Table& table, const BGL_SUPER_SCALE& scale);
void BGL_SUPER_SCALE_Rotation_Table(Rotation_Table& table, const BGL_SUPER_SCALE& scale);
void BGL_SUPER_SCALE_TRANSFORM_MATRIX(BGL_TRANSFORM_MATRIX& rec, const BGL_SUPER_SCALE& scale);

// ---- Object table lookups -----------------------------------------------------------------
// The part of bof at (object, part), or nullptr when the table holds no such part.
BGL_PART_FPos* BOF_Part(BOF_regs& bof, uint16_t object, uint16_t part);
const BGL_PART_FPos* BOF_Part(const BOF_regs& bof, uint16_t object, uint16_t part);
// The parts an object holds: its part_count, bounded to the parts the table keeps.
uint16_t BOF_Part_Count(const BOF_regs& bof, uint16_t object);

// The sum of the part counts of all objects, at most 65535.
uint16_t BGL_PART_Count(const BOF_regs& bof);
// The (object, part) of the global part n (1-based, objects in order); 0, 0 when none.
void Get_BGL_OBJECT_Index(const BOF_regs& bof, uint32_t n, uint16_t& object, uint16_t& part);
// The Color of the global part n; 0 when there is no such part.
uint8_t BGL_PART_Color(const BOF_regs& bof, uint32_t n);
// The LBFPos of the first part whose CALL32Child list holds label; label when none does.
int32_t Get_CALL32_parent(const BOF_regs& bof, int32_t label);
// The first (object, part) whose LBFPos is label; object and part unchanged when none.
void Get_BGL_CALL32_Index(const BOF_regs& bof, int32_t label, uint16_t& object, uint16_t& part);

// ---- Part colours -------------------------------------------------------------------------
// Sets the Color of the part (object, part) from an ARGB colour (a light's colour).
void Get_BGL_OBJECT_Color(BOF_regs& bof, int32_t color, uint16_t object, uint16_t part);
// Sets the Color of the part (object, part) from the 24-bit colour record at pos of the
// file at path (the scanned file); nothing unless object and part are above 0.
void Get_BGL_OBJECT_CFPos(BOF_regs& bof, std::string_view path, int32_t pos, uint16_t object,
                          uint16_t part);
// The same for a record of the run's input model.
void Get_BGL_OBJECT_CFPos(BOF_regs& bof, int32_t pos, uint16_t& object, uint16_t& part);

}  // namespace zarc
