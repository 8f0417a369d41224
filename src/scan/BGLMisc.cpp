#include "scan/BGLMisc.h"

namespace zarc {
bool FS90_opcode_exist() { return false; }
}  // namespace zarc
