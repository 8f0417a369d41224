// The library objects met by the scan, listed at the end of the source file.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/OS.h"
#include "bgl/BGLFS60.h"

namespace zarc {

inline constexpr uint16_t max_Library_count = 256;

struct Library_Entry {
  std::string Path;
  FE_LIBRARY_HEADER FLH;
  int32_t FPos = 0;
};

// Entry i (1-based) is [i - 1]; at most max_Library_count entries.
std::vector<Library_Entry>& bgl_Library();

// Adds an entry; a full list takes no more and returns false.
bool Get_Library_list(std::string_view path, const FE_LIBRARY_HEADER& header, int32_t position);
void Put_Library_list(TextFile& F);
void Free_Library_list();
void Reset_BGLLib();

}  // namespace zarc
