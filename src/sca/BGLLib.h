// The library objects met by the scan, listed at the end of the source file; the extraction
// and the packing of scenery libraries work from the same list.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/OS.h"
#include "bgl/BGLFS60.h"

namespace zarc {

// The list grows with the library. The scan adds one entry per library header it walks past
// (at least 41 bytes of the file each) and the packer one per line of its list file, so the
// file bounds the list; entries are numbered with 16 bits, as the library's objects are
// counted everywhere, which caps it at 65535.
inline constexpr size_t max_Library_count = 65535;

struct Library_Entry {
  std::string Path;
  FE_LIBRARY_HEADER FLH;
  int32_t FPos = 0;
};

// Entry i (1-based) is [i - 1].
std::vector<Library_Entry>& bgl_Library();
uint16_t Library_index();  // the number of entries

// Adds an entry; a full list takes no more and returns false.
bool Get_Library_list(std::string_view path, const FE_LIBRARY_HEADER& header, int32_t position);
// Part kind (1 id1 .. 4 id4) of entry i's GUID in eight hexadecimal digits; empty for an
// entry or a kind that does not exist.
std::string Library_idS(uint16_t index, uint16_t kind);
// The entry whose part kind has the smallest (largest) text; the first of equal ones. 0 for
// an empty list.
uint16_t Library_min_index(uint16_t kind);
uint16_t Library_max_index(uint16_t kind);
// The GUID made from the entry's title: its first 16 characters, filled with blanks, four to
// each part in memory order.
void New_Library_guid(uint16_t index);
// One row of the library table: the GUID parts, power, size, scale, type and title in their
// columns (130 characters unless a value is wider than its column).
std::string Library_str(uint16_t index);
void Put_Library_list(TextFile& F);
void Free_Library_list();
void Reset_BGLLib();

}  // namespace zarc
