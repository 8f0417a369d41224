// Geometry lookups over the object table used by the scan and the outputs.
#pragma once

namespace zarc {
// The model holds FS2004 records (any of the 0xB1, 0xBF, 0xC0, 0xC1, 0xC2 counters above 0).
bool FS90_opcode_exist();
}  // namespace zarc
