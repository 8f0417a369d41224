// The converters fill these in; until then the walk only marks where they run.
#include "scan/BGLHook.h"

namespace zarc {

void Hook_Relocate(Scan&, Field) {}
void Hook_FS9_Record(Scan&) {}
void Hook_Translation_Table(Scan&, const Translation_Table&) {}
void Hook_Rotation_Table(Scan&, const Rotation_Table&) {}
void Hook_VAR_BASE32(Scan&) {}
void Hook_ANIMATE(Scan&) {}
void Hook_TEXTURE_LIST(Scan&) {}
void Hook_SET_MATERIAL(Scan&) {}
void Hook_MATERIAL_LIST(Scan&) {}
void Hook_BEGIN(Scan&) {}

}  // namespace zarc
