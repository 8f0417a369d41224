#include "sca/BGLLib.h"

namespace zarc {
void Free_Library_list() {}
void Reset_BGLLib() {}
}  // namespace zarc
