// The DXF drawing of the geometry the scan extracted, one layer per part.
#pragma once
#include <cstdint>

#include "scan/BGLObj.h"

namespace zarc {

// Writes the drawing of bof's parts; part_count receives the number of parts drawn, and
// spilt_count (when not 65535) the most parts one split file may hold.
void OBJECT_DXF_Output(BOF_regs& bof, uint16_t& part_count, uint16_t& spilt_count);

}  // namespace zarc
