/*
 * Builds model files in memory, from single records up to a whole MDL9 file. The composers share
 * one buffer and put each length before its data, so a length is either worked out from the
 * entries beforehand or patched once everything is in place. One 32-byte block from mdlh_section
 * serves the RIFF, CFS2 and MDL9 headers alike. Mdl9Model fills each section in a buffer of its
 * own and adds up absolute offsets as it nests them, so the order of its steps matters.
 */
#include "builder/Riff.h"

#include <cctype>

namespace zarc::test {

// ---- RIFF container -------------------------------------------------------------------------

size_t mdlh_section(Bytes& b, const mdlh_fields& f) {
  // Eight fields of 4 bytes each make the 32 that riff_header writes as the section length; the
  // product code must stay 4 characters wide for that to hold.
  const size_t at = b.size();
  b.s32(f.reserved1).s32(f.reserved2).s32(f.size_radius).s32(f.reserved3).s32(f.reserved4);
  b.s32(f.params_length).chars(f.product_code, 4).s32(f.build_number);
  return at;
}

size_t riff_header(Bytes& b, int32_t riff_length, const mdlh_fields& f) {
  // riff_length goes in as given, so any value will do if riff_close is called later.
  const size_t at = b.size();
  b.str("RIFF").s32(riff_length).str("MDL8").str("MDLH").s32(32);
  mdlh_section(b, f);
  return at;
}

// Call this after the last append. The length field is at riff + 4 and counting starts at riff +
// 8: a model at 0x5000 in a buffer of 0x5100 bytes gets 0xF8.
void riff_close(Bytes& b, size_t riff) { b.put_u32(riff + 4, uint32_t(b.size() - (riff + 8))); }

std::array<uint8_t, 16> guid_bytes(std::string_view text) {
  std::array<uint8_t, 16> g{};
  // Positions of the 16 bytes' digit pairs in the text, in file order.
  static constexpr size_t kPairs[16] = {7, 5, 3, 1, 12, 10, 17, 15, 20, 22, 25, 27, 29, 31, 33, 35};
  // The length is tested first, which keeps every index used here and in kPairs inside the text.
  if (text.size() != 38 || text[0] != '{' || text[37] != '}') return {};
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast is needed because toupper is undefined for negative char values.
    c = char(std::toupper(static_cast<unsigned char>(c)));
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  // The descending pairs reverse the bytes of the first three groups: "{12345678-" begins the
  // result with 78 56 34 12.
  for (size_t i = 0; i < 16; ++i) {
    const int hi = digit(text[kPairs[i]]), lo = digit(text[kPairs[i] + 1]);
    if (hi < 0 || lo < 0) return {};
    g[i] = uint8_t(hi * 16 + lo);
  }
  return g;
}

dict_entry dict_remark(std::string_view text) {
  // The type stays 0, which together with a non-empty text selects the remark branch in
  // dict_entry_bytes.
  dict_entry e;
  e.text = std::string(text.substr(0, 24));
  return e;
}

size_t dict_entry_bytes(Bytes& b, const dict_entry& e) {
  const size_t at = b.size();
  b.s32(e.type);
  // Both forms fill 28 bytes (4 + 24, or 4 + 4 + 4 + 16), as the default lengths of the DICT
  // composers assume. A type 0 entry without text takes the ordinary form.
  if (e.type == 0 && !e.text.empty()) {
    b.chars(e.text, 24);
    return at;
  }
  b.s32(e.offset).s32(e.len);
  for (uint8_t g : guid_bytes(e.guid)) b.u8(g);
  return at;
}

size_t dict_section(Bytes& b, const std::vector<dict_entry>& entries,
                    std::optional<int32_t> length) {
  const size_t at = b.size();
  // An explicit length changes this word only; the entries are all written regardless.
  b.str("DICT").s32(length.value_or(int32_t(28 * entries.size())));
  for (const auto& e : entries) dict_entry_bytes(b, e);
  return at;
}

size_t bbox(Bytes& b, const std::vector<uint8_t>& data, std::optional<int32_t> length) {
  const size_t at = b.size();
  b.str("BBOX").s32(length.value_or(int32_t(data.size()))).append(data);
  return at;
}

size_t isft(Bytes& b, std::string_view text, std::optional<int32_t> length) {
  const size_t at = b.size();
  b.str("ISFT").s32(length.value_or(int32_t(text.size()))).str(text);
  return at;
}

size_t bgls(Bytes& b, const Bytes& code, std::optional<int32_t> length) {
  // The code itself begins 8 bytes behind the returned offset.
  const size_t at = b.size();
  b.str("BGL ").s32(length.value_or(int32_t(code.size()))).append(code);
  return at;
}

// ---- FS2002 geometry records -------------------------------------------------------------

size_t texture_size(Bytes& b, int32_t size) {
  const size_t at = b.size();
  b.u16(0xB4).s32(size);
  return at;
}

size_t vertex_list(Bytes& b, const std::vector<vertex_row>& v, std::optional<uint16_t> count) {
  const size_t at = b.size();
  // The count is 16 bits wide, so the default wraps above 65535 rows. Each row takes 32 bytes.
  b.u16(0xB5).u16(count.value_or(uint16_t(v.size()))).zeros(4);
  for (const auto& e : v) b.f32(e.x).f32(e.y).f32(e.z).f32(e.nx).f32(e.ny).f32(e.nz).f32(e.tu).f32(e.tv);
  return at;
}

size_t material_list(Bytes& b, const std::vector<material_row>& m, std::optional<uint16_t> count) {
  const size_t at = b.size();
  b.u16(0xB6).u16(count.value_or(uint16_t(m.size()))).zeros(4);
  for (const auto& e : m) {
    // The order of this list is the order in the file. Four colours and the power make 17 floats,
    // 68 bytes per material.
    for (const auto* colour : {&e.diffuse, &e.ambient, &e.specular, &e.emissive})
      for (float c : *colour) b.f32(c);
    b.f32(e.power);
  }
  return at;
}

size_t texture_list(Bytes& b, const std::vector<texture_row>& t, std::optional<uint16_t> count) {
  const size_t at = b.size();
  b.u16(0xB7).u16(count.value_or(uint16_t(t.size()))).zeros(4);
  for (const auto& e : t) {
    // A row is 80 bytes: four 4-byte fields, then the name in a fixed 64.
    b.s32(e.cat).s32(e.color);
    for (uint8_t r : e.reserved) b.u8(r);
    b.f32(e.texture_size).chars(e.name, 64);
  }
  return at;
}

size_t set_material(Bytes& b, uint16_t material_index, int16_t texture_index) {
  const size_t at = b.size();
  b.u16(0xB8).u16(material_index).s16(texture_index);
  return at;
}

namespace {
// Common 8-byte head of the three draw lists. The last word counts indexes, not primitives: two
// triangles give 6.
size_t draw_head(Bytes& b, uint16_t opcode, uint16_t start, uint16_t count, uint16_t indexes) {
  const size_t at = b.size();
  b.u16(opcode).u16(start).u16(count).u16(indexes);
  return at;
}
}  // namespace

size_t triangle_list(Bytes& b, uint16_t vertex_start, uint16_t vertex_count,
                     const std::vector<triangle_row>& t, std::optional<uint16_t> index_count) {
  const size_t at = draw_head(b, 0xB9, vertex_start, vertex_count,
                              index_count.value_or(uint16_t(3 * t.size())));
  for (const auto& e : t) b.u16(e.p1).u16(e.p2).u16(e.p3);
  return at;
}

size_t line_list(Bytes& b, uint16_t vertex_start, uint16_t vertex_count,
                 const std::vector<line_row>& l, std::optional<uint16_t> index_count) {
  const size_t at = draw_head(b, 0xBA, vertex_start, vertex_count,
                              index_count.value_or(uint16_t(2 * l.size())));
  for (const auto& e : l) b.u16(e.p1).u16(e.p2);
  return at;
}

size_t point_list(Bytes& b, uint16_t vertex_start, uint16_t vertex_count,
                  const std::vector<uint16_t>& p, std::optional<uint16_t> index_count) {
  const size_t at = draw_head(b, 0xBB, vertex_start, vertex_count,
                              index_count.value_or(uint16_t(p.size())));
  for (uint16_t e : p) b.u16(e);
  return at;
}

size_t bgl_begin(Bytes& b, int32_t version) {
  const size_t at = b.size();
  b.u16(0xBC).s32(version);
  return at;
}

size_t bgl_end(Bytes& b) {
  const size_t at = b.size();
  b.u16(0xBD);
  return at;
}

// ---- FS2004 records ----------------------------------------------------------------------

size_t op_0xB1(Bytes& b, std::string_view partname) {
  const size_t at = b.size();
  b.u16(0xB1).chars(partname, 20);
  return at;
}

size_t op_0xBF(Bytes& b) {
  const size_t at = b.size();
  b.u16(0xBF);
  return at;
}

size_t op_0xC0(Bytes& b, int16_t data) {
  const size_t at = b.size();
  b.u16(0xC0).s16(data);
  return at;
}

size_t op_0xC1(Bytes& b, uint16_t d1, uint16_t d2, uint16_t d3, uint16_t d4, uint8_t fill) {
  // The fill bytes lie between the data words, which puts d4 at offset 12.
  const size_t at = b.size();
  b.u16(0xC1).u16(d1).u16(d2).u16(d3).fill(4, fill).u16(d4).fill(2, fill);
  return at;
}

size_t op_0xC2(Bytes& b, uint16_t d1, uint16_t d2, uint16_t d3, uint8_t fill) {
  // With the fill bytes between them, d1, d2 and d3 stand at offsets 6, 14 and 18.
  const size_t at = b.size();
  b.u16(0xC2).fill(4, fill).u16(d1).fill(6, fill).u16(d2).fill(2, fill).u16(d3).fill(6, fill);
  return at;
}

// ---- CFS2 model headers ------------------------------------------------------------------

namespace {
void dict_data(Bytes& b, const std::vector<dict_entry>& entries, std::optional<int32_t> offset) {
  // The offset counts its own 4 bytes and so leads from this field to the first byte behind the
  // entries: three entries give 4 + 84 = 88.
  b.s32(offset.value_or(int32_t(4 + 28 * entries.size())));
  for (const auto& e : entries) dict_entry_bytes(b, e);
}
}  // namespace

size_t cfs2_header(Bytes& b, const cfs2_fields& f, const std::vector<dict_entry>& entries,
                   std::optional<int32_t> dict_offset) {
  const size_t at = b.size();
  b.chars(f.name, 4).s32(f.length);
  mdlh_section(b, f.mdlh);
  // These two longs put the DICT offset field at +48; cfs2_conver leaves them out and has it at
  // +40.
  b.s32(f.mdl2_reserved).s32(f.dict_reserved);
  dict_data(b, entries, dict_offset);
  return at;
}

size_t cfs2_conver(Bytes& b, const cfs2_fields& f, const std::vector<dict_entry>& entries,
                   std::optional<int32_t> dict_offset) {
  const size_t at = b.size();
  b.chars(f.name, 4).s32(f.length);
  mdlh_section(b, f.mdlh);
  dict_data(b, entries, dict_offset);
  return at;
}


// ---- MDL9 models -----------------------------------------------------------------------------

mdl9_file Mdl9Model(const mdl9_parts& p) {
  // Writes an 8-byte head and the data without padding; the offset sums below add the same 8.
  auto section = [](Bytes& b, std::string_view tag, const Bytes& data) {
    b.str(tag).u32(uint32_t(data.size())).append(data);
  };
  mdl9_file f;
  Bytes& b = f.bytes;
  // The zero holds the place of the RIFF length, which is set at the end.
  b.str("RIFF").u32(0).str("MDL9").str("MDLH").u32(36).u32(32);
  mdlh_section(b, {.size_radius = 100, .build_number = 0x900});
  Bytes text;
  text.strz(p.tool);
  section(b, "ISFT", text);
  Bytes box;
  for (float v : p.bbox) box.f32(v);
  section(b, "BBOX", box);
  Bytes exte;
  Bytes mate;
  material_list(mate, p.materials);
  mate.u16(0x22);
  section(exte, "MATE", mate);
  Bytes vert;
  vertex_list(vert, p.vertices);
  vert.u16(0x22);
  section(exte, "VERT", vert);
  Bytes code;
  code.u16(0xC4).u16(p.matrix);
  // The offset counts from the call record itself, at 4 in the code: 6 bytes of call, 2 of BGL_END
  // and 2 of return lead to the drawing at 14. A record added between them changes the 10.
  code.u16(0x8A).s32(10);  // calls the drawing behind the return
  bgl_end(code);
  code.u16(0x22);
  set_material(code, 0, -1);
  triangle_list(code, 0, uint16_t(p.vertices.size()), p.triangles);
  code.u16(0x22);
  // Where the EXTE data will start in the file. It holds only if nothing but the EXTE section is
  // appended to b from here on.
  const size_t exte_at = b.size() + 8;
  // Must be taken before the BGL section joins exte, while its size still marks where that
  // section's head goes. With no vertices and defaults otherwise, exte_at is 126 and exte holds
  // 104 bytes, so the code starts at 238.
  f.code_start = int32_t(exte_at + exte.size() + 8);
  f.code_end = f.code_start + int32_t(code.size());
  section(exte, "BGL ", code);
  Bytes tran;
  for (const auto& m : p.matrices)
    for (float v : m) tran.f32(v);
  // Taken before the append for the same reason; it points at the first matrix, not at the section
  // head.
  f.tran = int32_t(exte_at + exte.size() + 8);
  section(exte, "TRAN", tran);
  section(exte, "ANIP", Bytes());
  // The temporary buffer lives until the call returns, long enough for section to copy from it.
  section(exte, "ANIC", Bytes().u16(0xC6).u32(0));
  section(exte, "SCEN", Bytes().u32(1).s16(-1).s16(-1).u16(6).s32(-16));
  if (!p.attached.empty()) {
    Bytes atto;
    // Twelve zero bytes lead the section; each text then has its terminator and three more zeros.
    atto.zeros(12);
    for (const std::string& t : p.attached) atto.strz(t).zeros(3);
    section(exte, "ATTO", atto);
  }
  section(b, "EXTE", exte);
  // Everything behind the length field counts, so this has to follow the EXTE section.
  b.put_u32(4, uint32_t(b.size() - 8));
  return f;
}

}  // namespace zarc::test
