// Composers of the FS2002 RIFF sections and geometry lists, the FS2004 records and the CFS2
// model headers.
//
// Each composer appends to b, field by field, and returns the offset at which its part
// starts. Counts and lengths default to the entries given; pass one explicitly to write a
// wrong one on purpose (a count past the capacity, a length that does not match the data).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "builder/Builder.h"

namespace zarc::test {

// ---- RIFF container -------------------------------------------------------------------------
struct mdlh_fields {
  int32_t reserved1 = 0, reserved2 = 0, size_radius = 0, reserved3 = 0, reserved4 = 0;
  int32_t params_length = 152;
  std::string product_code = "FS80";
  int32_t build_number = 2048;
};
size_t mdlh_section(Bytes& b, const mdlh_fields& f);  // the 32 bytes
// "RIFF", riff_length, "MDL8", "MDLH", 32 and the MDLH section: 52 bytes.
size_t riff_header(Bytes& b, int32_t riff_length, const mdlh_fields& f = {});
// Fixes the RIFF length of a model that starts at riff: everything after the length field.
void riff_close(Bytes& b, size_t riff = 0);

// A 16-byte GUID from "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (the first three groups
// little-endian, the last two as written); zero bytes for anything malformed.
std::array<uint8_t, 16> guid_bytes(std::string_view text);

// One 28-byte DICT entry. A remark (type 0 with text) carries up to 24 characters in its
// bytes 4 to 27 instead of offset, length and GUID.
struct dict_entry {
  int32_t type = 0, offset = 0, len = 0;
  std::string guid{};  // text form; empty: zero bytes
  std::string text{};  // remark text
};
dict_entry dict_remark(std::string_view text);
size_t dict_entry_bytes(Bytes& b, const dict_entry& e);
// "DICT", the length (default 28 per entry) and the entries.
size_t dict_section(Bytes& b, const std::vector<dict_entry>& entries,
                    std::optional<int32_t> length = {});
// "BBOX", the length (default the data size) and the data.
size_t bbox(Bytes& b, const std::vector<uint8_t>& data, std::optional<int32_t> length = {});
// "ISFT", the length (default the text size) and the text.
size_t isft(Bytes& b, std::string_view text, std::optional<int32_t> length = {});
// "BGL ", the length (default the code size) and the code.
size_t bgls(Bytes& b, const Bytes& code, std::optional<int32_t> length = {});

// ---- FS2002 geometry records -------------------------------------------------------------
struct vertex_row {
  float x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0, tu = 0, tv = 0;
};
struct material_row {
  std::array<float, 4> diffuse{}, ambient{}, specular{}, emissive{};  // r, g, b, a
  float power = 0;
};
struct texture_row {
  int32_t cat = 0;
  int32_t color = 0;
  std::array<uint8_t, 4> reserved{};
  float texture_size = 0;
  std::string name{};  // 64 characters at most, zero-padded
};
struct triangle_row {
  uint16_t p1 = 0, p2 = 0, p3 = 0;
};
struct line_row {
  uint16_t p1 = 0, p2 = 0;
};

size_t texture_size(Bytes& b, int32_t size);  // 0xB4
// 0xB5 / 0xB6 / 0xB7: opcode, count (default the entries given), 4 reserved bytes, entries.
size_t vertex_list(Bytes& b, const std::vector<vertex_row>& v, std::optional<uint16_t> count = {});
size_t material_list(Bytes& b, const std::vector<material_row>& m,
                     std::optional<uint16_t> count = {});
size_t texture_list(Bytes& b, const std::vector<texture_row>& t,
                    std::optional<uint16_t> count = {});
size_t set_material(Bytes& b, uint16_t material_index, int16_t texture_index);  // 0xB8
// 0xB9 / 0xBA / 0xBB: opcode, vertex_start, vertex_count, index_count (default 3, 2 or 1 per
// entry given), entries.
size_t triangle_list(Bytes& b, uint16_t vertex_start, uint16_t vertex_count,
                     const std::vector<triangle_row>& t, std::optional<uint16_t> index_count = {});
size_t line_list(Bytes& b, uint16_t vertex_start, uint16_t vertex_count,
                 const std::vector<line_row>& l, std::optional<uint16_t> index_count = {});
size_t point_list(Bytes& b, uint16_t vertex_start, uint16_t vertex_count,
                  const std::vector<uint16_t>& p, std::optional<uint16_t> index_count = {});
size_t bgl_begin(Bytes& b, int32_t version);  // 0xBC
size_t bgl_end(Bytes& b);                     // 0xBD

// ---- FS2004 records ----------------------------------------------------------------------
size_t op_0xB1(Bytes& b, std::string_view partname);  // 22 bytes, the name in 20 characters
size_t op_0xBF(Bytes& b);                             // the opcode word alone
size_t op_0xC0(Bytes& b, int16_t data);               // 4
// 16 bytes: data1..data3, 4 reserved bytes, data4, 2 reserved bytes (reserved bytes: fill).
size_t op_0xC1(Bytes& b, uint16_t d1, uint16_t d2, uint16_t d3, uint16_t d4, uint8_t fill = 0);
// 26 bytes: 4 reserved, data1, 6 reserved, data2, 2 reserved, data3, 6 reserved.
size_t op_0xC2(Bytes& b, uint16_t d1, uint16_t d2, uint16_t d3, uint8_t fill = 0);

// ---- CFS2 model headers ------------------------------------------------------------------
struct cfs2_fields {
  std::string name = "MDL2";
  int32_t length = 36;
  mdlh_fields mdlh{.product_code = "CFS2", .build_number = 5000};
  int32_t mdl2_reserved = 0x19B0;
  int32_t dict_reserved = 0xFA000;
};
// 48 header bytes, DICT_offset (default 4 + 28 per entry) and the entries.
size_t cfs2_header(Bytes& b, const cfs2_fields& f, const std::vector<dict_entry>& entries,
                   std::optional<int32_t> dict_offset = {});
// The converted form: 40 header bytes (no reserved longs), DICT_offset and the entries.
size_t cfs2_conver(Bytes& b, const cfs2_fields& f, const std::vector<dict_entry>& entries,
                   std::optional<int32_t> dict_offset = {});


// ---- MDL9 models (the form the FS2004 SDK's compiler writes) -----------------------------
// RIFF "MDL9": an MDLH of 36 bytes (a length word, then the 32 bytes), ISFT, BBOX, and an
// EXTE section holding MATE (material list and return), VERT (vertex list and return), the
// BGL code (0xC4 naming the matrix, a call of the drawing, BGL_END, return; the drawing:
// BGL_SET_MATERIAL 0, the triangle list, return), TRAN (the matrices), ANIP, ANIC, SCEN of one
// node as the compiler writes them, and ATTO with the texts given (none: no ATTO).
struct mdl9_parts {
  std::vector<material_row> materials{{{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}, {}, {}, 0}};
  std::vector<vertex_row> vertices;
  std::vector<triangle_row> triangles;
  std::vector<std::array<float, 16>> matrices{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
  uint16_t matrix = 0;  // the index 0xC4 names
  std::array<float, 6> bbox{};
  std::string tool = "MakeMDL - FS90 (test)";
  std::vector<std::string> attached;  // ATTO texts
};
struct mdl9_file {
  Bytes bytes;
  int32_t code_start = 0, code_end = 0, tran = 0;  // the code's range, the TRAN data
};
mdl9_file Mdl9Model(const mdl9_parts& p);

}  // namespace zarc::test
