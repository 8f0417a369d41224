// The library objects met by the scan, listed at the end of the source file.
#pragma once

namespace zarc {
void Free_Library_list();
void Reset_BGLLib();
}  // namespace zarc
