/*
 * Expands the opcode list into the summary's row table, where each row points at its name
 * constant, and finds a row again from that constant.
 */
#include "bgl/BGLStr.h"

namespace zarc {

namespace {
constexpr bgl_str_row header(const bgl_str_array& s) { return {&s, std::nullopt, true}; }
// Stores the address of s, so s must outlive the table.
constexpr bgl_str_row row(const bgl_str_array& s, uint16_t opcode, bool counted = true) {
  return {&s, opcode, counted};
}
}  // namespace

// The order of the count summary: the order of the opcode list.
const std::array<bgl_str_row, bgl_str_count> bgl_str_table = {{
#define BGL_HEADER(id, ...) header(bgl_##id##_str),
#define BGL_OPCODE(o, ...) row(bgl_##o##_str, o),
#define BGL_UNLISTED(o, ...) row(bgl_##o##_str, o, false),
#define BGL_TABLE(id, o, ...) row(bgl_##id##_str, 0xFF00 | o),
#define BGL_ITABLE(id, ...) row(bgl_##id##_str, 0xFF00),
#include "bgl/BGLOpcodes.def"
}};

int bgl_str_row_index(const bgl_str_array& str) {
  // Compares addresses, not text, so a copy of a constant gives -1 even when its names are equal.
  for (size_t i = 0; i < bgl_str_table.size(); ++i)
    if (bgl_str_table[i].str == &str) return int(i);
  return -1;
}

}  // namespace zarc
