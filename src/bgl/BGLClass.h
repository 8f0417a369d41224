// The opcode catalogue: which opcodes each simulator generation knows, which of them a model
// accepts, and for every opcode its log name, keyword, layout and length on file.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bgl/BGLStr.h"

namespace zarc {

// ---- Opcode sets -----------------------------------------------------------------------------
// A set of byte values 0 to 255, 32 bytes: member n is bit (n mod 8) of byte (n div 8).
struct opcode_set {
  std::array<uint8_t, 32> bits{};

  constexpr opcode_set() = default;
  constexpr opcode_set(std::initializer_list<uint8_t> members) {
    for (uint8_t m : members) add(m);
  }
  constexpr void add(uint8_t n) { bits[n >> 3] = uint8_t(bits[n >> 3] | (1u << (n & 7))); }
  constexpr void add(const opcode_set& other) {
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(bits[i] | other.bits[i]);
  }
  constexpr void clear() { bits = {}; }
  constexpr bool contains(uint8_t n) const { return (bits[n >> 3] >> (n & 7)) & 1u; }
  constexpr size_t size() const {
    size_t n = 0;
    for (uint8_t b : bits)
      for (int i = 0; i < 8; ++i) n += (b >> i) & 1u;
    return n;
  }
  constexpr bool operator==(const opcode_set&) const = default;
};

// ---- Opcode classes ----------------------------------------------------------------------------
// The simulator generations in increasing order; a higher class accepts every opcode of the
// lower ones.
inline constexpr uint16_t bgl_class_FS60 = 0;
inline constexpr uint16_t bgl_class_FS70 = 1;
inline constexpr uint16_t bgl_class_FS80 = 2;
inline constexpr uint16_t bgl_class_FS90 = 3;
inline constexpr uint16_t bgl_class_none = 0xFFFF;  // in no set (0x57)

// ---- Opcode sets of the generations, from the opcode list ---------------------------------------
namespace opcode_list {
inline constexpr uint16_t C0 = bgl_class_FS60, C1 = bgl_class_FS70, C2 = bgl_class_FS80,
                          C3 = bgl_class_FS90, CN = bgl_class_none;
struct opcode_class {
  uint8_t opcode;
  uint16_t cls;
};
inline constexpr opcode_class classes[] = {
#define BGL_OPCODE(o, counter, name, keyword, cls, ...) {o, cls},
#define BGL_UNLISTED BGL_OPCODE
#define BGL_BARE(o, counter, name, cls, ...) {o, cls},
#define BGL_TABLE(id, o, ...) {o, C1},
#include "bgl/BGLOpcodes.def"
};
constexpr opcode_set Set_Of(uint16_t cls) {
  opcode_set set;
  for (const opcode_class& c : classes)
    if (c.cls == cls) set.add(c.opcode);
  return set;
}
}  // namespace opcode_list

inline constexpr opcode_set opcodes_FS60 = opcode_list::Set_Of(bgl_class_FS60);
inline constexpr opcode_set opcodes_FS70 = opcode_list::Set_Of(bgl_class_FS70);
inline constexpr opcode_set opcodes_FS80 = opcode_list::Set_Of(bgl_class_FS80);
inline constexpr opcode_set opcodes_FS90 = opcode_list::Set_Of(bgl_class_FS90);

// The class of a model from its identified simulator version and design tool (low bytes).
uint16_t Get_bgl_class(uint16_t FSVer, uint16_t DSVer);
inline void Get_bgl_class(uint16_t FSVer, uint16_t DSVer, uint16_t& cls) {
  cls = Get_bgl_class(FSVer, DSVer);
}
// The opcodes a model of class cls accepts: the sets of its class and of every lower one.
opcode_set Get_bgl_opcodes(uint16_t cls);
inline void Get_bgl_opcodes(uint16_t cls, opcode_set& set) { set = Get_bgl_opcodes(cls); }

// True exactly when the word is below 256 and a member of the set.
constexpr bool opcode_valid(uint16_t opcode, const opcode_set& set) {
  return opcode < 256 && set.contains(uint8_t(opcode));
}

// " (0xB4)" for kind 1 or 2; a word whose high byte is 0xFF prints its low byte without the
// prefix (" (05)"); any other kind gives the empty string.
std::string opcode_str(uint16_t opcode, int kind);

// ---- The catalogue ---------------------------------------------------------------------------
// How many bytes a record occupies on file (the scan's advance past it).
enum class length_rule : uint8_t {
  fixed,              // `bytes`
  reslist,            // 6 + 6 * count           (u16 at +4)
  greslist,           // 6 + 12 * count          (u16 at +4)
  gfacet,             // 14 + 2 * count          (u16 at +2)
  facet_tmap,         // 14 + 6 * count          (u16 at +2)
  texture2_length,    // the record's length field (u16 at +2)
  runway_length,      // the record's total_length field (u16 at +2)
  translation_rows,   // 72 + 16 * rows          (u16 at +70)
  rotation_rows,      // 72 + 20 * rows          (u16 at +70)
  vertex_list,        // 8 + 32 * count          (u16 at +2)
  material_list,      // 8 + 68 * count          (u16 at +2)
  texture_list,       // 8 + 80 * count          (u16 at +2)
  triangle_list,      // 8 + 6 * (index_count div 3)  (u16 at +6)
  line_list,          // 8 + 4 * (index_count div 2)  (u16 at +6)
  point_list,         // 8 + 2 * index_count     (u16 at +6)
  to_vertex_list,     // the opcode word, then every word up to the next word 0x00B5
  not_accepted,       // no class accepts it (0x57)
};

struct opcode_info {
  uint8_t opcode;
  std::string_view name;                    // as the log writes it
  std::optional<std::string_view> keyword;  // none where the opcode has no summary row
  const bgl_str_array* row;                 // its summary row, or nullptr
  uint16_t cls;                             // the class whose set first contains it
  std::string_view layout;                  // the record layout on file
  length_rule rule;
  uint16_t bytes;  // fixed: the length; otherwise the part read (fixed part, table header)
};

// Every opcode of the four sets and 0x57, in increasing order. 0x4A is listed in the form
// it has in models of version index below 4; opcode_0x4A_obsolete is its later form.
inline constexpr size_t opcode_catalogue_size = std::size(opcode_list::classes);
extern const std::array<opcode_info, opcode_catalogue_size> opcode_catalogue;
extern const opcode_info opcode_0x4A_obsolete;

// The catalogue entry of an opcode word (nullptr for a word the catalogue does not know).
// FSVer decides the form of 0x4A.
const opcode_info* Get_opcode_info(uint16_t opcode, uint16_t FSVer = 0);

// The length of a variable record from the 16-bit field its rule names (32-bit arithmetic).
// 0 for `to_vertex_list` and `not_accepted`, whose length no field gives.
int32_t opcode_rule_length(length_rule rule, uint16_t bytes, uint16_t field);

// ---- Reading the code stream forward ----------------------------------------------------------
// A read-only window over a file for walks that look at every byte or word of it. A file the
// platform layer holds in memory is searched in place; a larger one through a buffer, one
// positioned read per window. Bytes outside the file read as zero. A window lives within one
// walk: no file is written, forgotten or opened between its construction and its last use.
class FileWindow {
 public:
  explicit FileWindow(std::string_view path);
  int32_t size() const { return size_; }  // 0 when the file cannot be opened
  uint8_t byte(int64_t p) {
    if (p < 0 || p >= size_) return 0;
    if (p < base_ || p >= base_ + int64_t(filled_)) Fill(p);
    return data_[size_t(p - base_)];
  }
  uint16_t word(int64_t p) { return uint16_t(byte(p) | (byte(p + 1) << 8)); }
  // The first position in [from, to) whose byte is b, or -1.
  int64_t find(uint8_t b, int64_t from, int64_t to);

 private:
  void Fill(int64_t p);
  std::string path_;
  int32_t size_ = 0;
  int64_t base_ = 0;
  int32_t filled_ = 0;
  const uint8_t* data_ = nullptr;  // byte base_ of the file: the cached content or buf_
  std::vector<uint8_t> buf_;
};

// The number of bytes the record at pos of the file occupies, by the catalogue: the opcode
// word and the field its rule names are read from the file (bytes past the end read as
// zero). 0 when the record has no length: a word the catalogue does not know, 0x57, or a
// 0xBF that no word 0x00B5 follows.
int32_t Get_opcode_length(std::string_view path, int32_t pos, uint16_t FSVer = 0);

}  // namespace zarc
