#include "bgl/BGLClass.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>

#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

uint16_t Get_bgl_class(uint16_t FSVer, uint16_t DSVer) {
  const unsigned fs = FSVer & 0xFF, ds = DSVer & 0xFF;
  const bool old_tool = ds >= 1 && ds <= 4;  // Aircraft Factory 99, FS Design Studio, conversions
  uint16_t cls = bgl_class_FS60;
  if (fs <= 7 || old_tool) cls = bgl_class_FS70;
  if ((fs == 0 || (fs >= 5 && fs <= 7)) && !old_tool) cls = bgl_class_FS80;
  if ((fs == 0 || fs == 7) && ((ds >= 6 && ds <= 8) || ds == 10)) cls = bgl_class_FS90;
  return cls;
}

opcode_set Get_bgl_opcodes(uint16_t cls) {
  opcode_set set = opcodes_FS60;
  if (cls >= bgl_class_FS70) set.add(opcodes_FS70);
  if (cls >= bgl_class_FS80) set.add(opcodes_FS80);
  if (cls >= bgl_class_FS90) set.add(opcodes_FS90);
  return set;
}

std::string opcode_str(uint16_t opcode, int kind) {
  if (kind != 1 && kind != 2) return {};
  std::string_view prefix = "0x";
  if ((opcode >> 8) == 0xFF) {
    opcode &= 0xFF;
    prefix = {};
  }
  std::string s = " (";
  s += prefix;
  s += Hex(opcode);
  s += ')';
  return s;
}

// ---- The catalogue ---------------------------------------------------------------------------
namespace {

using R = length_rule;

// An opcode with a summary row: its name and keyword are the row's.
constexpr opcode_info Row(uint8_t op, const bgl_str_array& row, uint16_t cls,
                          std::string_view layout, uint16_t bytes, R rule = R::fixed) {
  return {op, row.name, row.keyword, &row, cls, layout, rule, bytes};
}
// An animation table: counted in a summary row, but without a keyword of its own.
constexpr opcode_info Table(uint8_t op, const bgl_str_array& row, std::string_view layout,
                            R rule) {
  return {op, row.name, std::nullopt, &row, bgl_class_FS70, layout, rule, 72};
}
// An opcode without a summary row.
constexpr opcode_info Bare(uint8_t op, std::string_view name, uint16_t cls,
                           std::string_view layout, uint16_t bytes) {
  return {op, name, std::nullopt, nullptr, cls, layout, R::fixed, bytes};
}

constexpr uint16_t C0 = bgl_class_FS60, C1 = bgl_class_FS70, C2 = bgl_class_FS80,
                   C3 = bgl_class_FS90;

constexpr std::array<opcode_info, 99> kCatalogue = {{
    Row(0x00, bgl_0x00_str, C0, "BGL_EOF", 2),
    Table(0x01, bgl_0001_str, "Translation_Table", R::translation_rows),
    Row(0x02, bgl_0x02_str, C0, "BGL_NOOP", 2),
    Table(0x03, bgl_0003_str, "Rotation_Table", R::rotation_rows),
    Row(0x05, bgl_0x05_str, C0, "BGL_SURFACE", 2),
    Row(0x06, bgl_0x06_str, C0, "BGL_SPNT", 8),
    Row(0x07, bgl_0x07_str, C0, "BGL_CPNT", 8),
    Bare(0x09, "BGL_GSURF (0x09)", C0, "BGL_GSURF", 2),
    Row(0x0D, bgl_0x0D_str, C0, "BGL_JUMP", 4),
    Row(0x0F, bgl_0x0F_str, C0, "BGL_STRRES", 4),
    Row(0x10, bgl_0x10_str, C0, "BGL_CNTRES", 4),
    Row(0x14, bgl_0x14_str, C0, "BGL_SCOLOR", 4),
    Row(0x18, bgl_0x18_str, C0, "BGL_TEXTURE", 24),
    Row(0x1A, bgl_0x1A_str, C0, "BGL_RESLIST", 6, R::reslist),
    Row(0x1E, bgl_0x1E_str, C0, "BGL_HAZE", 4),
    Row(0x20, bgl_0x20_str, C0, "BGL_GFACET_TMAP", 14, R::facet_tmap),
    Row(0x21, bgl_0x21_str, C0, "BGL_IFIN3", 22),
    Row(0x22, bgl_0x22_str, C0, "BGL_RETURN", 2),
    Row(0x23, bgl_0x23_str, C0, "BGL_CALL", 4),
    Row(0x24, bgl_0x24_str, C0, "BGL_IFIN1", 10),
    Row(0x25, bgl_0x25_str, C0, "BGL_SEPARATION_PLANE", 14),
    Bare(0x26, "BGL_SETWRD (0x26)", C0, "BGL_SETWRD", 6),
    Row(0x29, bgl_0x29_str, C0, "BGL_GRESLIST", 6, R::greslist),
    Row(0x2A, bgl_0x2A_str, C0, "BGL_GFACET", 14, R::gfacet),
    Row(0x2D, bgl_0x2D_str, C0, "BGL_SCOLOR24", 6),
    Row(0x2E, bgl_0x2E_str, C0, "BGL_SCOLOR24", 6),
    Row(0x2F, bgl_0x2F_str, C0, "not read", 10),
    Row(0x31, bgl_0x31_str, C0, "BGL_RESROW", 18),
    Row(0x32, bgl_0x32_str, C0, "BGL_ADDOBJ", 4),
    Row(0x33, bgl_0x33_str, C0, "BGL_INSTANCE", 10),
    Row(0x34, bgl_0x34_str, C0, "BGL_SUPER_SCALE", 10),
    Row(0x37, bgl_0x37_str, C0, "BGL_POINT", 8),
    Row(0x38, bgl_0x38_str, C0, "BGL_CONCAVE", 2),
    Row(0x39, bgl_0x39_str, C0, "BGL_IFMSK", 8),
    Row(0x3A, bgl_0x3A_str, C0, "BGL_VPOSITION", 12),
    Row(0x3B, bgl_0x3B_str, C0, "BGL_VINSTANCE", 6),
    Bare(0x3C, "BGL_POSITION (0x3C)", C0, "BGL_POSITION", 28),
    Row(0x3E, bgl_0x3E_str, C0, "BGL_GFACET", 14, R::gfacet),
    Row(0x3F, bgl_0x3F_str, C0, "BGL_SHADOW_CALL", 4),
    Row(0x40, bgl_0x40_str, C0, "BGL_SHADOW_VPOSITION", 12),
    Row(0x41, bgl_0x41_str, C0, "BGL_SHADOW_VICALL", 6),
    Row(0x43, bgl_0x43_str, C0, "BGL_TEXTURE2", 60, R::texture2_length),
    Row(0x46, bgl_0x46_str, C0, "BGL_POINT_VICALL", 22),
    Row(0x4A, bgl_0x4A_str, C0, "BGL_LANDING_LIGHTS_VICALL", 12),
    Row(0x4D, bgl_0x4D_str, C0, "BGL_MOVE_L2G", 6),
    Row(0x4E, bgl_0x4E_str, C0, "BGL_MOVE_G2L", 6),
    Row(0x50, bgl_0x50_str, C0, "BGL_GCOLOR", 4),
    Row(0x51, bgl_0x51_str, C0, "BGL_NEW_LCOLOR", 4),
    Row(0x52, bgl_0x52_str, C0, "BGL_NEW_SCOLOR", 4),
    Row(0x55, bgl_0x55_str, C0, "BGL_SURFACE_TYPE", 10),
    Row(0x56, bgl_0x56_str, C0, "BGL_WEATHER_END", 4),
    Row(0x57, bgl_0x57_str, bgl_class_none, "BGL_SET_WEATHER", 12, R::not_accepted),
    Row(0x5F, bgl_0x5F_str, C0, "BGL_IFSIZEV", 8),
    Row(0x63, bgl_0x63_str, C0, "BGL_LIBRARY_CALL", 20),
    Row(0x68, bgl_0x68_str, C0, "BGL_TMAP_LIGHT_SHADE", 8),
    Row(0x73, bgl_0x73_str, C0, "BGL_IFINBOXP", 16),
    Row(0x74, bgl_0x74_str, C0, "BGL_ADDCAT", 6),
    Row(0x76, bgl_0x76_str, C0, "BGL_BGL", 2),
    Row(0x77, bgl_0x77_str, C0, "BGL_SCALE", 32),
    Row(0x7A, bgl_0x7A_str, C0, "BGL_GFACET_TMAP", 14, R::facet_tmap),
    Row(0x7D, bgl_0x7D_str, C0, "BGL_PERSPECTIVE", 2),
    Bare(0x7E, "BGL_SETWRD_GLOBAL (0x7E)", C0, "BGL_SETWRD_GLOBAL", 6),
    Row(0x81, bgl_0x81_str, C0, "OBSOLETE_0x81", 4),
    Row(0x88, bgl_0x88_str, C0, "BGL_JUMP32", 6),
    Row(0x89, bgl_0x89_str, C1, "BGL_VAR_BASE32", 6),
    Row(0x8A, bgl_0x8A_str, C1, "BGL_CALL32", 6),
    Row(0x8E, bgl_0x8E_str, C1, "BGL_VFILE_MARKER", 4),
    Row(0x8F, bgl_0x8F_str, C1, "BGL_ALPHA", 6),
    Row(0x93, bgl_0x93_str, C1, "RESERVED_0x93", 4),
    Row(0x96, bgl_0x96_str, C1, "BGL_CRASH_START", 6),
    Row(0x97, bgl_0x97_str, C1, "BGL_CRASH_SPHERE", 6),
    Row(0x98, bgl_0x98_str, C1, "BGL_CRASH_BOX", 22),
    Bare(0x99, "BGL_SET_CRASH (0x99)", C1, "BGL_SET_CRASH", 4),
    Row(0x9E, bgl_0x9E_str, C1, "BGL_INTERPOLATE", 20),
    Row(0x9F, bgl_0x9F_str, C1, "BGL_OVERRIDE", 6),
    Row(0xA7, bgl_0xA7_str, C1, "BGL_SPRITE_VICALL", 22),
    Row(0xA9, bgl_0xA9_str, C1, "BGL_IFIN_INSTANCED_BOX_PLANE", 22),
    Row(0xAA, bgl_0xAA_str, C1, "BGL_NEW_RUNWAY", 4, R::runway_length),
    Row(0xAC, bgl_0xAC_str, C1, "BGL_ZBIAS", 4),
    Row(0xAD, bgl_0xAD_str, C1, "BGL_ANIMATE", 30),
    Row(0xAE, bgl_0xAE_str, C1, "BGL_TRANSFORM_END", 2),
    Row(0xAF, bgl_0xAF_str, C1, "BGL_TRANSFORM_MATRIX", 50),
    Row(0xB1, bgl_0xB1_str, C3, "BGL_0xB1", 22),
    Row(0xB2, bgl_0xB2_str, C1, "BGL_LIGHT", 44),
    Row(0xB3, bgl_0xB3_str, C1, "BGL_IFINF1", 16),
    Row(0xB4, bgl_0xB4_str, C2, "BGL_TEXTURE_SIZE", 6),
    Row(0xB5, bgl_0xB5_str, C2, "BGL_VERTEX_LIST", 8, R::vertex_list),
    Row(0xB6, bgl_0xB6_str, C2, "BGL_MATERIAL_LIST", 8, R::material_list),
    Row(0xB7, bgl_0xB7_str, C2, "BGL_TEXTURE_LIST", 8, R::texture_list),
    Row(0xB8, bgl_0xB8_str, C2, "BGL_SET_MATERIAL", 6),
    Row(0xB9, bgl_0xB9_str, C2, "BGL_DRAW_TRIANGLE_LIST", 8, R::triangle_list),
    Row(0xBA, bgl_0xBA_str, C2, "BGL_DRAW_LINE_LIST", 8, R::line_list),
    Row(0xBB, bgl_0xBB_str, C2, "BGL_DRAW_POINT_LIST", 8, R::point_list),
    Row(0xBC, bgl_0xBC_str, C2, "BGL_BEGIN", 6),
    Row(0xBD, bgl_0xBD_str, C2, "BGL_END", 2),
    Row(0xBF, bgl_0xBF_str, C3, "BGL_0xBF", 2, R::to_vertex_list),
    Row(0xC0, bgl_0xC0_str, C3, "BGL_0xC0", 4),
    Row(0xC1, bgl_0xC1_str, C3, "BGL_0xC1", 16),
    Row(0xC2, bgl_0xC2_str, C3, "BGL_0xC2", 26),
}};

// Catalogue position of every byte value (-1 where there is none).
constexpr std::array<int16_t, 256> kIndex = [] {
  std::array<int16_t, 256> index{};
  index.fill(-1);
  for (size_t i = 0; i < kCatalogue.size(); ++i) index[kCatalogue[i].opcode] = int16_t(i);
  return index;
}();

constexpr bool SortedAndComplete() {
  opcode_set known;
  for (size_t i = 0; i < kCatalogue.size(); ++i) {
    if (i > 0 && kCatalogue[i - 1].opcode >= kCatalogue[i].opcode) return false;
    known.add(kCatalogue[i].opcode);
  }
  opcode_set all = opcodes_FS60;
  all.add(opcodes_FS70);
  all.add(opcodes_FS80);
  all.add(opcodes_FS90);
  all.add(0x57);
  return known == all;
}
static_assert(SortedAndComplete(), "the catalogue lists every opcode once, in order");

// Where the field that decides a variable length lies in the record.
constexpr int32_t FieldOffset(R rule) {
  switch (rule) {
    case R::reslist:
    case R::greslist: return 4;
    case R::translation_rows:
    case R::rotation_rows: return 70;
    case R::triangle_list:
    case R::line_list:
    case R::point_list: return 6;
    default: return 2;
  }
}

}  // namespace

const std::array<opcode_info, 99> opcode_catalogue = kCatalogue;
const opcode_info opcode_0x4A_obsolete = {
    0x4A, "OBSOLETE (0x4A)", "LightBeamCall", nullptr, bgl_class_FS60, "OBSOLETE_0x4A",
    R::fixed, 22};

const opcode_info* Get_opcode_info(uint16_t opcode, uint16_t FSVer) {
  if (opcode > 0xFF) return nullptr;
  if (opcode == 0x4A && FSVer >= 4) return &opcode_0x4A_obsolete;
  const int16_t i = kIndex[opcode];
  return i < 0 ? nullptr : &opcode_catalogue[size_t(i)];
}

int32_t opcode_rule_length(length_rule rule, uint16_t bytes, uint16_t field) {
  const int32_t n = field;
  switch (rule) {
    case R::fixed: return bytes;
    case R::reslist: return 6 + 6 * n;
    case R::greslist: return 6 + 12 * n;
    case R::gfacet: return 14 + 2 * n;
    case R::facet_tmap: return 14 + 6 * n;
    case R::texture2_length:
    case R::runway_length: return n;
    case R::translation_rows: return 72 + 16 * n;
    case R::rotation_rows: return 72 + 20 * n;
    case R::vertex_list: return 8 + 32 * n;
    case R::material_list: return 8 + 68 * n;
    case R::texture_list: return 8 + 80 * n;
    case R::triangle_list: return 8 + 6 * (n / 3);
    case R::line_list: return 8 + 4 * (n / 2);
    case R::point_list: return 8 + 2 * n;
    case R::to_vertex_list:
    case R::not_accepted: return 0;
  }
  return 0;
}

// ---- FileWindow --------------------------------------------------------------------------------
namespace {
constexpr int32_t kWindow = 64 * 1024;
}

FileWindow::FileWindow(std::string_view path) : path_(path) {
  size_ = std::max<int32_t>(FileSizeOf(path), 0);
  std::span<const uint8_t> content;
  if (size_ > 0 && CachedContent(path, content)) {
    // The whole file is one window, read in place.
    size_ = int32_t(std::min<size_t>(content.size(), size_t(size_)));
    data_ = content.data();
    filled_ = size_;
  }
}

void FileWindow::Fill(int64_t p) {
  base_ = p;
  filled_ = int32_t(std::min<int64_t>(kWindow, size_ - p));
  if (buf_.size() < size_t(kWindow)) buf_.resize(size_t(kWindow));
  ReadAt(path_, int32_t(base_), buf_.data(), filled_);
  data_ = buf_.data();
}

namespace {
uint16_t WordAt(std::string_view path, int64_t pos) {
  if (pos < 0 || pos > INT32_MAX) return 0;
  uint8_t b[2] = {0, 0};
  ReadAt(path, int32_t(pos), b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}
}  // namespace

int64_t FileWindow::find(uint8_t b, int64_t from, int64_t to) {
  from = std::max<int64_t>(from, 0);
  to = std::min<int64_t>(to, size_);
  while (from < to) {
    if (from < base_ || from >= base_ + int64_t(filled_)) Fill(from);
    const int64_t n = std::min<int64_t>(to, base_ + filled_) - from;
    const uint8_t* start = data_ + (from - base_);
    if (const void* hit = std::memchr(start, b, size_t(n)))
      return from + (static_cast<const uint8_t*>(hit) - start);
    from += n;
  }
  return -1;
}

int32_t Get_opcode_length(std::string_view path, int32_t pos, uint16_t FSVer) {
  const opcode_info* info = Get_opcode_info(WordAt(path, pos), FSVer);
  if (info == nullptr) return 0;
  switch (info->rule) {
    case R::fixed: return info->bytes;
    case R::not_accepted: return 0;
    case R::to_vertex_list: {
      // The opcode word, then every word up to the next word 0x00B5.
      FileWindow file(path);
      const int64_t start = int64_t(pos) + 2;
      for (int64_t p = start; p + 2 <= file.size();) {
        const int64_t hit = file.find(0xB5, p, file.size() - 1);
        if (hit < 0) break;
        if ((hit - start) % 2 == 0 && file.byte(hit + 1) == 0) return int32_t(hit - pos);
        p = hit + 1;
      }
      return 0;
    }
    default:
      return opcode_rule_length(info->rule, info->bytes,
                                WordAt(path, int64_t(pos) + FieldOffset(info->rule)));
  }
}

}  // namespace zarc
