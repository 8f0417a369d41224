/*
 * Decides which opcodes a BGL class knows and how many bytes a record takes. The entries of
 * BGLOpcodes.def become a table sorted at compile time, with an index by byte value, and a static
 * assertion holds it against the opcode sets. Get_opcode_length reads the word at a position and
 * looks it up through Get_opcode_info. It then takes a fixed size, passes a field of the record to
 * opcode_rule_length, or searches for the record's end through a FileWindow. An unknown opcode has
 * length 0.
 */
#include "bgl/BGLClass.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <span>

#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

uint16_t Get_bgl_class(uint16_t FSVer, uint16_t DSVer) {
  // Only the low byte of each version counts.
  const unsigned fs = FSVer & 0xFF, ds = DSVer & 0xFF;
  const bool old_tool = ds >= 1 && ds <= 4;  // Aircraft Factory 99, FS Design Studio, conversions
  uint16_t cls = bgl_class_FS60;
  // Each of these tests may override the one before, so their order matters. fs 7 with ds 6 passes
  // through FS70 and FS80 to end at FS90; fs 7 with ds 2 stays at FS70.
  if (fs <= 7 || old_tool) cls = bgl_class_FS70;
  if ((fs == 0 || (fs >= 5 && fs <= 7)) && !old_tool) cls = bgl_class_FS80;
  if ((fs == 0 || fs == 7) && ((ds >= 6 && ds <= 8) || ds == 10)) cls = bgl_class_FS90;
  return cls;
}

opcode_set Get_bgl_opcodes(uint16_t cls) {
  opcode_set set = opcodes_FS60;
  // The sets build up: a class knows its own opcodes and those of every class below it. This
  // relies on the class constants rising with the version.
  if (cls >= bgl_class_FS70) set.add(opcodes_FS70);
  if (cls >= bgl_class_FS80) set.add(opcodes_FS80);
  if (cls >= bgl_class_FS90) set.add(opcodes_FS90);
  return set;
}

std::string opcode_str(uint16_t opcode, int kind) {
  if (kind != 1 && kind != 2) return {};
  std::string_view prefix = "0x";
  // A word with the high byte 0xFF is shown as its low byte without prefix: 0xFF4A gives " (4A)",
  // while 0x004A gives " (0x4A)".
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
  // 72 is the fixed part to which opcode_rule_length adds the rows of an animation table.
  return {op, row.name, std::nullopt, &row, bgl_class_FS70, layout, rule, 72};
}
// An opcode without a summary row.
constexpr opcode_info Bare(uint8_t op, std::string_view name, uint16_t cls,
                           std::string_view layout, uint16_t bytes) {
  return {op, name, std::nullopt, nullptr, cls, layout, R::fixed, bytes};
}

using namespace opcode_list;

// The catalogue in opcode order: the opcode list sorted.
constexpr std::array<opcode_info, opcode_catalogue_size> kCatalogue = [] {
  std::array<opcode_info, opcode_catalogue_size> c = {{
#define BGL_OPCODE(o, counter, name, keyword, cls, layout, rule, bytes, statement) \
  Row(o, bgl_##o##_str, cls, layout, bytes, R::rule),
#define BGL_UNLISTED BGL_OPCODE
#define BGL_BARE(o, counter, name, cls, layout, bytes, statement) Bare(o, name, cls, layout, bytes),
#define BGL_TABLE(id, o, counter, name, keyword, layout, rule, statement) \
  Table(o, bgl_##id##_str, layout, R::rule),
#include "bgl/BGLOpcodes.def"
  }};
  // Insertion sort. Equal opcodes would end up side by side, where SortedAndComplete finds them.
  for (size_t i = 1; i < c.size(); ++i)
    for (size_t j = i; j > 0 && c[j - 1].opcode > c[j].opcode; --j) std::swap(c[j - 1], c[j]);
  return c;
}();

// Catalogue position of every byte value (-1 where there is none).
constexpr std::array<int16_t, 256> kIndex = [] {
  std::array<int16_t, 256> index{};
  // 0 is a valid position, so empty places need a value of their own.
  index.fill(-1);
  for (size_t i = 0; i < kCatalogue.size(); ++i) index[kCatalogue[i].opcode] = int16_t(i);
  return index;
}();

constexpr bool SortedAndComplete() {
  opcode_set known;
  for (size_t i = 0; i < kCatalogue.size(); ++i) {
    // Using >= rejects a repeated opcode as well as a wrong order.
    if (i > 0 && kCatalogue[i - 1].opcode >= kCatalogue[i].opcode) return false;
    known.add(kCatalogue[i].opcode);
  }
  opcode_set all = opcodes_FS60;
  all.add(opcodes_FS70);
  all.add(opcodes_FS80);
  all.add(opcodes_FS90);
  // Added by itself, so the catalogue must list 0x57 whether or not one of the four sets has it.
  all.add(0x57);
  return known == all;
}
static_assert(SortedAndComplete(), "the catalogue lists every opcode once, in order");

// Where the field that decides a variable length lies in the record.
constexpr int32_t FieldOffset(R rule) {
  // Offsets count from the opcode word. 4, 6 and 70 point at the last word of heads of 6, 8 and 72
  // bytes; the default 2 is the word right after the opcode.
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

const std::array<opcode_info, opcode_catalogue_size> opcode_catalogue = kCatalogue;
// Kept apart because the catalogue has one place for each byte value. Get_opcode_info returns this
// entry in place of the catalogue's from FSVer 4 on.
const opcode_info opcode_0x4A_obsolete = {
    0x4A, "OBSOLETE (0x4A)", "LightBeamCall", nullptr, bgl_class_FS60, "OBSOLETE_0x4A",
    R::fixed, 22};

const opcode_info* Get_opcode_info(uint16_t opcode, uint16_t FSVer) {
  // Keeps the index below within its 256 places.
  if (opcode > 0xFF) return nullptr;
  if (opcode == 0x4A && FSVer >= 4) return &opcode_0x4A_obsolete;
  const int16_t i = kIndex[opcode];
  return i < 0 ? nullptr : &opcode_catalogue[size_t(i)];
}

int32_t opcode_rule_length(length_rule rule, uint16_t bytes, uint16_t field) {
  // Widened to 32 bits so the products fit: 80 * 65535 + 8 is 5242808.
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
    // n counts indices, not triangles, and an incomplete group is dropped: 7 gives 8 + 6 * 2 = 20.
    // The line list does the same with pairs.
    case R::triangle_list: return 8 + 6 * (n / 3);
    case R::line_list: return 8 + 4 * (n / 2);
    case R::point_list: return 8 + 2 * n;
    case R::to_vertex_list:
    // The field cannot give these lengths; Get_opcode_length handles both rules before it would
    // come here.
    case R::not_accepted: return 0;
  }
  return 0;
}

// ---- FileWindow --------------------------------------------------------------------------------
namespace {
constexpr int32_t kWindow = 64 * 1024;
}

FileWindow::FileWindow(std::string_view path) : path_(path) {
  // A negative size becomes 0, so a search in an absent file ends at once.
  size_ = std::max<int32_t>(FileSizeOf(path), 0);
  std::span<const uint8_t> content;
  if (size_ > 0 && CachedContent(path, content)) {
    // The whole file is one window, read in place.
    size_ = int32_t(std::min<size_t>(content.size(), size_t(size_)));
    // No copy is made, so the cached bytes must stay in place as long as this window is used.
    data_ = content.data();
    filled_ = size_;
  }
}

// p must lie below size_, or filled_ would not be positive. The last window of a file may be
// shorter than kWindow.
void FileWindow::Fill(int64_t p) {
  base_ = p;
  filled_ = int32_t(std::min<int64_t>(kWindow, size_ - p));
  if (buf_.size() < size_t(kWindow)) buf_.resize(size_t(kWindow));
  ReadAt(path_, int32_t(base_), buf_.data(), filled_);
  data_ = buf_.data();
}

namespace {
uint16_t WordAt(std::string_view path, int64_t pos) {
  // Callers add offsets in 64 bits; a sum beyond the 32-bit file positions reads as 0.
  if (pos < 0 || pos > INT32_MAX) return 0;
  uint8_t b[2] = {0, 0};
  ReadAt(path, int32_t(pos), b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}
}  // namespace

// Searches from up to but not including to, and returns a position in the file or -1.
int64_t FileWindow::find(uint8_t b, int64_t from, int64_t to) {
  from = std::max<int64_t>(from, 0);
  to = std::min<int64_t>(to, size_);
  while (from < to) {
    if (from < base_ || from >= base_ + int64_t(filled_)) Fill(from);
    // Stops at the end of the window; without a hit, from moves there and the next round loads the
    // following piece.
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
        // The end is one byte short of the file's, so that a hit always has a second byte to test.
        const int64_t hit = file.find(0xB5, p, file.size() - 1);
        if (hit < 0) break;
        // The hit must start a word counted from start and have a zero high byte. With pos 100, a
        // 0xB5 at 105 is skipped as odd, and B5 00 at 110 gives length 10.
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
