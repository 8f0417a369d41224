#include "convert/BGLOutp.h"

namespace zarc {

// The converters fill these in; until then each step writes nothing.
void OBJECT_MDD_Output() {}
void OBJECT_BGL_Output() {}
void OBJECT_BGX_Output() {}
void OBJECT_BGK_Output() {}
void OBJECT_MDM_Output() {}
void OBJECT_MDK_Output() {}

}  // namespace zarc
