// FS2002 models: the RIFF container and its sections (model header, DICT, BBOX, ISFT, BGL
// section head), the parameter dictionary and its rewriting, and the records of the class-2
// opcodes 0xB4 to 0xBD with their geometry lists.
//
// Readers take the file by path and fill the whole record: bytes past the end of the file
// read as zero, and so do list entries that a short file leaves unread. Counts read from a
// file are kept as stored (they give the length on file), but the entries held in memory are
// bounded to the capacity of the list; walk the entries held, not the count.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/BGLCode.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLType.h"
#include "bgl/Layout.h"

namespace zarc {

// ---- RIFF container -----------------------------------------------------------------------

// A four-character tag from text (cut or zero-padded), and its comparison with text.
inline CHAR4 Char4(std::string_view s) {
  CHAR4 c{};
  for (size_t i = 0; i < c.size() && i < s.size(); ++i) c[i] = s[i];
  return c;
}
inline bool Char4Is(const CHAR4& c, std::string_view s) { return c == Char4(s); }

struct MDLH_SECTION {
  s32 reserved1 = 0;
  s32 reserved2 = 0;
  s32 size_radius = 0;
  s32 reserved3 = 0;
  s32 reserved4 = 0;
  s32 params_length = 0;
  CHAR4 product_code{};  // "FS80" as built here, "CFS2" after Fix_MDL_FILE_HEADER_MDLH
  s32 build_number = 0;
};
ZARC_LAYOUT(MDLH_SECTION, reserved1, reserved2, size_radius, reserved3, reserved4,
            params_length, product_code, build_number);

// The first 52 bytes of a RIFF model.
struct MDL_FILE_HEADER {
  CHAR4 RIFF_name{};  // "RIFF"
  s32 RIFF_length = 0;  // everything after this field
  CHAR4 MDL8_name{};  // "MDL8"
  CHAR4 MDLH_name{};  // "MDLH"
  s32 MDLH_length = 0;  // 32
  MDLH_SECTION MDLH;
};
ZARC_LAYOUT(MDL_FILE_HEADER, RIFF_name, RIFF_length, MDL8_name, MDLH_name, MDLH_length, MDLH);

inline constexpr int32_t MDL_BASE_Length = 8;  // tag and length of every further section
inline constexpr size_t MaxBBOXCount = 128;
inline constexpr size_t MaxISFTCount = 128;
inline constexpr int32_t DICT_entry_Length = 28;  // kSize<DICT_SECTION>

// "DICT" and DICT_length div 28 entries. entry holds at most MaxDICTCount of them; entry i
// (1-based) is entry[i - 1]. DICT_length stays as stored: it is the section's length on file.
struct MDL_DICT_REC {
  CHAR4 DICT_name{};
  s32 DICT_length = 0;
  std::vector<DICT_SECTION> entry;
};
ZARC_LAYOUT(MDL_DICT_REC, DICT_name, DICT_length);

// "BBOX", BBOX_length and that many bytes (at most MaxBBOXCount are held).
struct MDL_BBOX_REC {
  CHAR4 BBOX_name{};
  s32 BBOX_length = 0;
  std::array<u8, MaxBBOXCount> BBOX{};
};
ZARC_LAYOUT(MDL_BBOX_REC, BBOX_name, BBOX_length);

// "ISFT", ISFT_length and that many characters of the tool signature (at most MaxISFTCount).
struct MDL_ISFT_REC {
  CHAR4 ISFT_name{};
  s32 ISFT_length = 0;
  std::array<char, MaxISFTCount> ISFT{};
};
ZARC_LAYOUT(MDL_ISFT_REC, ISFT_name, ISFT_length);

// "BGL " and BGLS_length; the BGL code follows.
struct MDL_BGLS_REC {
  CHAR4 BGLS_name{};
  s32 BGLS_length = 0;
};
ZARC_LAYOUT(MDL_BGLS_REC, BGLS_name, BGLS_length);

// ---- The section list ------------------------------------------------------------------------

// One section of a RIFF model: its tag, where its 8-byte head stands and how many data bytes
// follow the head. depth is 1 for the sections of the file, 2 for those inside an EXTE
// section; parent is the list index of that EXTE section (-1 at depth 1).
struct RIFF_section {
  CHAR4 tag{};
  int32_t start = 0;   // the head: tag and length
  int32_t length = 0;  // the data bytes, from start + 8
  int depth = 1;
  int parent = -1;
  int32_t data() const { return start + MDL_BASE_Length; }
  int32_t end() const { return start + MDL_BASE_Length + length; }
};

inline constexpr size_t MaxRIFFSectionCount = 2048;

// The sections of one RIFF model in file order, and how far the walk got: whole is true when
// every section ended inside its container and the last one at the container's end.
struct RIFF_sections {
  int32_t base = 0;   // the RIFF file header
  CHAR4 form{};       // "MDL8", "MDL9", ...
  int32_t end = 0;    // base + 8 + the RIFF length, within the file
  bool whole = false;
  std::vector<RIFF_section> list;  // at most MaxRIFFSectionCount
  // The first section with this tag (at any depth), or nullptr.
  const RIFF_section* find(std::string_view tag) const;
};

// Walks the section list of the RIFF model whose file header ("RIFF", length, form) starts at
// base, descending into EXTE sections. Each section is found by the lengths of the ones before
// it, whatever their lengths; the walk stops at the first section that would run past its
// container (the EXTE section, the RIFF length or the file). A file without "RIFF" at base has
// no sections. Also used for the models held inside other files: base is where one begins.
RIFF_sections Get_RIFF_sections(std::string_view path, int32_t base);

// The TRAN matrix that an MDL9 model's scene graph places its code with, or -1: the graph
// (SCEN) of one node, whose animation code (ANIC) opens with the matrix record 0xC6 and the
// matrix's index in the word behind it. Code that names no matrix of its own (0xC4) is drawn
// with this one; a graph of more nodes places nothing here.
int32_t Get_MDL9_scene_matrix(std::string_view path, const RIFF_sections& sections);

// An effect that an MDL9 model attaches (its ATTO section): the effect's name and the name of
// the attach point it is placed at (empty when the section names none after it).
struct MDL9_attachment {
  std::string effect, point;
};
// The attachments of the ATTO section: its texts (zero-terminated runs of printable
// characters), each effect followed by its attach point. At most 256.
std::vector<MDL9_attachment> Get_MDL9_attachments(std::string_view path, const RIFF_section& atto);

// The first 150 bytes of the parameter block that DICT entries address by uOffset.
struct param_block {
  s32 params_length = 0;
  std::array<u8, 24> llapbh{};
  std::array<u8, 12> pbh{};
  std::array<u8, 26> visual_lla{};
  std::array<u16, 16> color_table{};
  u16 texture = 0;
  s32 texture_dir = 0;
  s32 gen_model = 0;
  u16 gear_smoke = 0, left_ailer = 0, right_ailer = 0, left_flap = 0, right_flap = 0;
  u16 elevator = 0, rudder = 0, engine_rpm = 0, prop_pos = 0, front_gear_p = 0;
  u16 left_gear_p = 0, left_gear_b = 0, right_gear_p = 0, right_gear_b = 0, lights = 0;
  u16 strobe = 0, prop_visible = 0, bomb_rocket_visible = 0, parts_visible = 0;
  s32 scale = 0;
};
ZARC_LAYOUT(param_block, params_length, llapbh, pbh, visual_lla, color_table, texture,
            texture_dir, gen_model, gear_smoke, left_ailer, right_ailer, left_flap, right_flap,
            elevator, rudder, engine_rpm, prop_pos, front_gear_p, left_gear_p, left_gear_b,
            right_gear_p, right_gear_b, lights, strobe, prop_visible, bomb_rocket_visible,
            parts_visible, scale);

inline constexpr s32 min_uOffset = 152;  // 0x98
inline constexpr s32 max_uOffset = 65535;

void Get_MDL_FILE_HEADER(std::string_view path, MDL_FILE_HEADER& rec, int32_t pos);
void Put_MDL_FILE_HEADER(std::string_view path, const MDL_FILE_HEADER& rec, int32_t pos);
// "RIFF", "MDL8", "MDLH" 32, size_radius from the INI, params_length from dict, "FS80", 2048.
void New_MDL_FILE_HEADER(MDL_FILE_HEADER& rec, const MDL_DICT_REC& dict);
void Fix_MDL_FILE_HEADER_MDLH(MDL_FILE_HEADER& rec);  // product_code "CFS2"

// The largest uOffset among the parameter entries (uType not 0 and an offset that passes
// DICT_uOffset_Valid), at least min_uOffset. Remark entries hold text, not offsets.
u16 param_block_length(const MDL_DICT_REC& dict);
u16 param_block_length(int32_t length, const std::vector<DICT_SECTION>& entries);

int32_t MDL_DICT_REC_Length(const MDL_DICT_REC& rec);  // 8 + DICT_length
int32_t MDL_BBOX_REC_Length(const MDL_BBOX_REC& rec);  // 8 + BBOX_length
int32_t MDL_ISFT_REC_Length(const MDL_ISFT_REC& rec);  // 8 + ISFT_length
// Writes length into the length field of the section that starts at pos.
void Put_MDL_X_REC_length(std::string_view path, int32_t pos, int32_t length);

bool MDL_DICT_REC_Exist(std::string_view path, int32_t pos);  // "DICT" at pos
void Get_MDL_DICT_REC(std::string_view path, MDL_DICT_REC& rec, int32_t pos);
void Put_MDL_DICT_REC(std::string_view path, const MDL_DICT_REC& rec, int32_t pos);
void Free_MDL_DICT_REC(MDL_DICT_REC& rec);
void New_MDL_DICT_REC(MDL_DICT_REC& rec);  // empty, tag "DICT"
// A DICT listing every parameter of the DICT GUID list at offsets 152, 154, ...
void Gen_MDL_DICT_REC(MDL_DICT_REC& rec);
// The number of entries that are both counted by DICT_length and held in memory.
size_t DICT_entry_count(int32_t length, const std::vector<DICT_SECTION>& entries);

// Data bytes beyond MaxBBOXCount / MaxISFTCount are not read (the length field stays).
void Get_MDL_BBOX_REC(std::string_view path, MDL_BBOX_REC& rec, int32_t pos);
void Put_MDL_BBOX_REC(std::string_view path, const MDL_BBOX_REC& rec, int32_t pos);
void New_MDL_BBOX_REC(MDL_BBOX_REC& rec);  // length 36, data zero
void Get_MDL_ISFT_REC(std::string_view path, MDL_ISFT_REC& rec, int32_t pos);
void Put_MDL_ISFT_REC(std::string_view path, const MDL_ISFT_REC& rec, int32_t pos);
void New_MDL_ISFT_REC(MDL_ISFT_REC& rec);  // length 40, the program's product name
void Get_MDL_BGLS_REC(std::string_view path, MDL_BGLS_REC& rec, int32_t pos);
void Put_MDL_BGLS_REC(std::string_view path, const MDL_BGLS_REC& rec, int32_t pos);
void New_MDL_BGLS_REC(MDL_BGLS_REC& rec, int32_t length);  // "BGL "

// ---- DICT queries -------------------------------------------------------------------------

bool DICT_uOffset_Valid(s32 uOffset);  // 152 <= uOffset <= 65535
// 1-based index of the first entry with this uOffset among length div 28; 0 when none.
u16 DICT_uName_Index(int32_t length, const std::vector<DICT_SECTION>& entries, s32 uOffset);
// The parameter name of the entry at uOffset, or the slow/still/blurred name of the engine or
// tyre parameter at uOffset - 2; empty otherwise.
std::string DICT_uName(int32_t length, const std::vector<DICT_SECTION>& entries, s32 uOffset);
// The remark text of the entries from index (1-based) on, while they are remark entries, with
// zero bytes and tabs as blanks; below 255 characters: when another entry would not fit,
// index stays on it and more is set.
std::string DICT_Remark(int32_t length, const std::vector<DICT_SECTION>& entries,
                        u16& index, bool& more);
std::string param_block_str(int32_t offset);  // field name of param_block at offset, or ""

// ---- Rewriting the DICT for another simulator ---------------------------------------------

// Keeps the entries that the DICT GUID list names, gives keyframe names to the generic
// animation entries of older models, drops the rest and closes the gaps; prints one line per
// renamed entry and pauses one second.
void Fix_MDL_DICT_REC(MDL_DICT_REC& rec);
// Renames flap and cowl-flap parameters to the names of the older simulator.
void Chk_MDL_DICT_REC(MDL_DICT_REC& rec);

// ---- FS2002 geometry records --------------------------------------------------------------

inline constexpr u32 MaxMaterialCount = SegVertexCount;  // 16382
inline constexpr u32 MaxTextureCount = SegVertexCount;
inline constexpr u32 MaxVertexCount = u32(MaxVertexSegs) * SegVertexCount;  // 4 blocks: 65528

struct BGL_TEXTURE_SIZE {  // 0xB4
  u16 opcode = 0;
  s32 size = 0;
};
ZARC_LAYOUT(BGL_TEXTURE_SIZE, opcode, size);

struct vertex_rec {
  f32 x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0, tu = 0, tv = 0;
};
ZARC_LAYOUT(vertex_rec, x, y, z, nx, ny, nz, tu, tv);

// The fixed part that the vertex, material and texture lists share; count entries follow.
struct BGL_LIST_HEAD {
  u16 opcode = 0;
  u16 count = 0;
  std::array<u8, 4> reserved{};
};
ZARC_LAYOUT(BGL_LIST_HEAD, opcode, count, reserved);

struct BGL_VERTEX_LIST : BGL_LIST_HEAD {  // 0xB5: count vertices of 32 bytes
  std::vector<vertex_rec> vertex_list;  // at most MaxVertexCount, in blocks of 16382
};

struct material_rec {
  f32 diffuse_r = 0, diffuse_g = 0, diffuse_b = 0, diffuse_a = 0;
  f32 ambient_r = 0, ambient_g = 0, ambient_b = 0, ambient_a = 0;
  f32 specular_r = 0, specular_g = 0, specular_b = 0, specular_a = 0;
  f32 emissive_r = 0, emissive_g = 0, emissive_b = 0, emissive_a = 0;
  f32 power = 0;
};
ZARC_LAYOUT(material_rec, diffuse_r, diffuse_g, diffuse_b, diffuse_a, ambient_r, ambient_g,
            ambient_b, ambient_a, specular_r, specular_g, specular_b, specular_a, emissive_r,
            emissive_g, emissive_b, emissive_a, power);

struct BGL_MATERIAL_LIST : BGL_LIST_HEAD {  // 0xB6: count materials of 68 bytes
  std::vector<material_rec> material_list;  // at most MaxMaterialCount
};

struct texture_rec {
  s32 cat = 0;
  s32 color = 0;
  std::array<u8, 4> reserved{};
  f32 texture_size = 0;
  CHAR64 tname{};  // file name, zero-terminated when shorter
};
ZARC_LAYOUT(texture_rec, cat, color, reserved, texture_size, tname);

struct BGL_TEXTURE_LIST : BGL_LIST_HEAD {  // 0xB7: count textures of 80 bytes
  std::vector<texture_rec> texture_list;  // at most MaxTextureCount
};

struct BGL_SET_MATERIAL {  // 0xB8
  u16 opcode = 0;
  u16 material_index = 0;  // from 0
  s16 texture_index = 0;   // from 0, -1 for none
};
ZARC_LAYOUT(BGL_SET_MATERIAL, opcode, material_index, texture_index);

struct index {  // a triangle: vertex indices counted from vertex_start
  u16 p1 = 0, p2 = 0, p3 = 0;
};
ZARC_LAYOUT(index, p1, p2, p3);

struct lindex {  // a line
  u16 P1 = 0, P2 = 0;
};
ZARC_LAYOUT(lindex, P1, P2);

struct pindex {  // a point
  u16 P = 0;
};
ZARC_LAYOUT(pindex, P);

// The fixed part that the triangle, line and point lists share.
struct BGL_DRAW_LIST_HEAD {
  u16 opcode = 0;
  u16 vertex_start = 0;
  u16 vertex_count = 0;
  u16 index_count = 0;
};
ZARC_LAYOUT(BGL_DRAW_LIST_HEAD, opcode, vertex_start, vertex_count, index_count);

struct BGL_DRAW_TRIANGLE_LIST : BGL_DRAW_LIST_HEAD {  // 0xB9: index_count div 3 triangles
  std::vector<index> indexes;
};
struct BGL_DRAW_LINE_LIST : BGL_DRAW_LIST_HEAD {  // 0xBA: index_count div 2 lines
  std::vector<lindex> lindexes;
};
using BGL_DRAW_POINT_LIST = BGL_DRAW_LIST_HEAD;  // 0xBB: index_count points (fixed part only)

struct BGL_BEGIN {  // 0xBC
  u16 opcode = 0;
  s32 version = 0;
};
ZARC_LAYOUT(BGL_BEGIN, opcode, version);

using BGL_END = BGL_OPCODE_REC;  // 0xBD

// Entry k (1-based) of a list; nullptr outside the entries held.
template <class E>
E* ListEntry(std::vector<E>& list, uint32_t k) {
  return k >= 1 && k <= list.size() ? &list[k - 1] : nullptr;
}
template <class E>
const E* ListEntry(const std::vector<E>& list, uint32_t k) {
  return k >= 1 && k <= list.size() ? &list[k - 1] : nullptr;
}
// Entry ofs (1-based) of block seg (1-based) of a list kept in blocks of 16382 entries
// (see VertexSeg and VertexOfs); nullptr outside the entries held.
template <class E>
E* BlockEntry(std::vector<E>& list, uint16_t seg, uint16_t ofs) {
  if (seg < 1 || seg > MaxVertexSegs || ofs < 1 || ofs > SegVertexCount) return nullptr;
  return ListEntry(list, uint32_t(seg - 1) * SegVertexCount + ofs);
}
template <class E>
const E* BlockEntry(const std::vector<E>& list, uint16_t seg, uint16_t ofs) {
  if (seg < 1 || seg > MaxVertexSegs || ofs < 1 || ofs > SegVertexCount) return nullptr;
  return ListEntry(list, uint32_t(seg - 1) * SegVertexCount + ofs);
}

// Fixed records.
inline void Get_BGL_TEXTURE_SIZE(std::string_view path, BGL_TEXTURE_SIZE& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_SET_MATERIAL(std::string_view path, BGL_SET_MATERIAL& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Put_BGL_SET_MATERIAL(std::string_view path, const BGL_SET_MATERIAL& rec, int32_t pos) { PutRecord(path, rec, pos); }
inline void Get_BGL_BEGIN(std::string_view path, BGL_BEGIN& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Put_BGL_BEGIN(std::string_view path, const BGL_BEGIN& rec, int32_t pos) { PutRecord(path, rec, pos); }

// Fixed parts (8 bytes) of the lists; the entries are left alone.
void Get_BGL_VERTEX_LIST_Header(std::string_view path, BGL_LIST_HEAD& list, int32_t pos);
void Get_BGL_MATERIAL_LIST_Header(std::string_view path, BGL_LIST_HEAD& list, int32_t pos);
void Get_BGL_TEXTURE_LIST_Header(std::string_view path, BGL_LIST_HEAD& list, int32_t pos);
void Get_BGL_DRAW_TRIANGLE_LIST_Header(std::string_view path, BGL_DRAW_LIST_HEAD& list, int32_t pos);
void Get_BGL_DRAW_LINE_LIST_Header(std::string_view path, BGL_DRAW_LIST_HEAD& list, int32_t pos);
void Get_BGL_DRAW_POINT_LIST_Header(std::string_view path, BGL_DRAW_LIST_HEAD& list, int32_t pos);

// Whole lists: the fixed part and the entries (bounded to the list's capacity).
void Get_BGL_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list, int32_t pos);
void Get_BGL_MATERIAL_LIST(std::string_view path, BGL_MATERIAL_LIST& list, int32_t pos);
void Get_BGL_TEXTURE_LIST(std::string_view path, BGL_TEXTURE_LIST& list, int32_t pos);
// Triangles and lines are read only while they lie wholly inside the file; the others are zero.
void Get_BGL_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list, int32_t pos);
void Get_BGL_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list, int32_t pos);
// The fixed part and the entries held, in place.
void Put_BGL_MATERIAL_LIST(std::string_view path, const BGL_MATERIAL_LIST& list, int32_t pos);
void Put_BGL_TEXTURE_LIST(std::string_view path, const BGL_TEXTURE_LIST& list, int32_t pos);

void Free_BGL_VERTEX_LIST(BGL_VERTEX_LIST& list);
void Free_BGL_MATERIAL_LIST(BGL_MATERIAL_LIST& list);
void Free_BGL_TEXTURE_LIST(BGL_TEXTURE_LIST& list);
void Free_BGL_DRAW_TRIANGLE_LIST(BGL_DRAW_TRIANGLE_LIST& list);
void Free_BGL_DRAW_LINE_LIST(BGL_DRAW_LINE_LIST& list);

// Zeroed entries for a list built in memory (count vertices, index_count div 3 triangles,
// index_count div 2 lines; bounded to the capacity). The fixed part is left alone.
void GetMem_BGL_VERTEX_LIST(BGL_VERTEX_LIST& list, u32 count);
void GetMem_BGL_DRAW_TRIANGLE_LIST(BGL_DRAW_TRIANGLE_LIST& list, u32 index_count);
void GetMem_BGL_DRAW_LINE_LIST(BGL_DRAW_LINE_LIST& list, u32 index_count);
void FreeMem_BGL_VERTEX_LIST(BGL_VERTEX_LIST& list, u32 count);
void FreeMem_BGL_DRAW_TRIANGLE_LIST(BGL_DRAW_TRIANGLE_LIST& list, u32 index_count);
void FreeMem_BGL_DRAW_LINE_LIST(BGL_DRAW_LINE_LIST& list, u32 index_count);

// Material i (1-based) has a diffuse alpha below 1.0; false for a material not held.
bool BGL_MATERIAL_LIST_Transparent(const BGL_MATERIAL_LIST& list, u32 i);
// dst = src with its position rotated by the matrix q of transform (as a row vector);
// translation, normal and texture coordinates unchanged.
void Get_BGL_VERTEX_TRANSFORM(const vertex_rec& src, const BGL_TRANSFORM_MATRIX& transform,
                              vertex_rec& dst);

// Lengths on file, from the counts of the fixed parts.
int32_t BGL_VERTEX_LIST_Length(const BGL_LIST_HEAD& list);    // 8 + 32 x count
int32_t BGL_MATERIAL_LIST_Length(const BGL_LIST_HEAD& list);  // 8 + 68 x count
int32_t BGL_TEXTURE_LIST_Length(const BGL_LIST_HEAD& list);   // 8 + 80 x count
int32_t BGL_DRAW_TRIANGLE_LIST_Length(const BGL_DRAW_LIST_HEAD& list);  // 8 + 6 x (n div 3)
int32_t BGL_DRAW_LINE_LIST_Length(const BGL_DRAW_LIST_HEAD& list);      // 8 + 4 x (n div 2)
int32_t BGL_DRAW_POINT_LIST_Length(const BGL_DRAW_LIST_HEAD& list);     // 8 + 2 x n

}  // namespace zarc
