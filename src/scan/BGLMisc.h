// Geometry lookups over the object table used by the scan and the outputs: part colours,
// the super-scale shift, and whether a model holds FS2004 records.
#pragma once
#include <cstdint>
#include <string_view>

#include "bgl/BGLFS60.h"
#include "bgl/BGLFS80.h"
#include "scan/BGLObj.h"

namespace zarc {

// The model holds FS2004 records (any of the 0xB1, 0xBF, 0xC0, 0xC1, 0xC2 counters above 0).
bool FS90_opcode_exist();

// The super-scale shift of a scale: 32 - floor(log2 x) for x >= 1, 32 for x <= 0.
uint16_t BGL_SCALE_SUPER_SCALE(int32_t x);

// A one-entry material list from a 24-bit colour record: diffuse red, green, blue and alpha
// are the colour's bytes / 255, the rest 0.
void BGL_SCOLOR24_MATERIAL_LIST(BGL_MATERIAL_LIST& list, const BGL_SCOLOR24& rec);

// The part of bof at (object, part), or nullptr when the table holds no such part.
BGL_PART_FPos* BOF_Part(BOF_regs& bof, uint16_t object, uint16_t part);

// Sets the Color of the part (object, part) from an ARGB colour (a light's colour).
void Get_BGL_OBJECT_Color(BOF_regs& bof, int32_t color, uint16_t object, uint16_t part);
// Sets the Color of the part (object, part) from the 24-bit colour record at pos of the
// file at path (the scanned file); nothing unless object and part are above 0.
void Get_BGL_OBJECT_CFPos(BOF_regs& bof, std::string_view path, int32_t pos, uint16_t object,
                          uint16_t part);
// The same for a record of the run's input model.
void Get_BGL_OBJECT_CFPos(BOF_regs& bof, int32_t pos, uint16_t& object, uint16_t& part);

}  // namespace zarc
