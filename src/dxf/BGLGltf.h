// The model as a binary glTF 2.0 file (.GLB), built from the same part geometry as the DXF
// drawing: one node per object holding one node per part, each part's triangles, lines and
// points as primitives of its mesh, its placement as the node's transform, one material per
// distinct colour. An FS2002 object's vertex list is written once and indexed by its parts.
//
// The simulator's axes (x right, y up, z forward) are left-handed; glTF's are right-handed
// with y up and the asset's front towards +z, its right towards -x. Mirroring x keeps up,
// front and right as they are; every triangle's winding is reversed so that faces still
// point outward.
#pragma once
#include <cstddef>

#include "scan/BGLObj.h"

namespace zarc {

// Writes the GLB of the scanned model to the run's GlbPath. A model with no drawable part
// writes nothing, says so and sets exit status 1.
void OBJECT_GLB_Output(BOF_regs& bof);

// The megabytes of binary data a GLB is held in while it is made (16). A file with more is
// made in two walks of the model, the second writing the data straight into the file; 0
// makes every file so (for the tests). Returns the size it replaces.
size_t SetGlbHoldMegabytes(size_t megabytes);

}  // namespace zarc
