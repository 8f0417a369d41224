#include "dxf/BGLDxf.h"

namespace zarc {

// The DXF writer fills this in; until then nothing is drawn.
void OBJECT_DXF_Output(BOF_regs&, uint16_t&, uint16_t&) {}

}  // namespace zarc
