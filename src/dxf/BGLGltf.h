// The model as a binary glTF 2.0 file (.GLB), built from the same part geometry
// as the DXF drawing: one node per object holding one node per part, each
// part's triangles, lines and points as primitives of its mesh, its placement
// as the node's transform, one material per distinct colour.
//
// The simulator's axes (x right, y up, z forward) are left-handed; glTF's are
// right-handed with y up and the asset's front towards +z, its right towards
// -x. Mirroring x keeps up, front and right as they are; every triangle's
// winding is reversed so that faces still point outward.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "scan/BGLObj.h"

namespace zarc {

// Builds the GLB of bof's parts (the model read from path) into out; false when
// no part has anything to draw (out is then empty).
bool Build_GLB(std::string_view path, const BOF_regs &bof, std::vector<uint8_t> &out,
               uint32_t &part_count);

// Writes the GLB of the scanned model to the run's GlbPath. A model with no
// drawable part writes nothing, says so and sets exit status 1.
void OBJECT_GLB_Output(BOF_regs &bof);

}  // namespace zarc
