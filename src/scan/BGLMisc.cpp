/*
 * Derives the super-scale shift from a scale, and part colours from colour values or file records,
 * storing them through one bounds-checked lookup that leaves missing parts untouched.
 */
#include "scan/BGLMisc.h"

#include <bit>

#include "base/BGLCode.h"
#include "dxf/RgbACI.h"

namespace zarc {

// The counters belong to the current walk, so the answer covers only what it has counted so far.
bool FS90_opcode_exist() {
  const BGL_count_regs& c = BGL_count();
  return c.BGLxB1_count > 0 || c.BGLxBF_count > 0 || c.BGLxC0_count > 0 || c.BGLxC1_count > 0 ||
         c.BGLxC2_count > 0;
}

uint16_t BGL_SCALE_SUPER_SCALE(int32_t x) {
  if (x <= 0) return 32;
  // bit_width - 1 is floor(log2 x): 65536 has width 17, giving 32 - 16 = 16.
  return uint16_t(32 - (std::bit_width(uint32_t(x)) - 1));
}

void BGL_SCOLOR24_MATERIAL_LIST(BGL_MATERIAL_LIST& list, const BGL_SCOLOR24& rec) {
  uint8_t argb[4] = {};
  Get_Color_Argb(rec.color, argb);  // alpha, red, green, blue
  // Clearing first drops entries from an earlier use, so count matches the single one pushed
  // below.
  list = {};
  list.opcode = 0xB6;
  list.count = 1;
  material_rec m;
  m.diffuse_r = float(argb[1]) / 255.0f;
  m.diffuse_g = float(argb[2]) / 255.0f;
  m.diffuse_b = float(argb[3]) / 255.0f;
  m.diffuse_a = float(argb[0]) / 255.0f;
  list.material_list.push_back(m);
}

// Numbers are 1-based, so 0 is refused before the subtraction; resizing BOF or PART can invalidate
// the pointer.
BGL_PART_FPos* BOF_Part(BOF_regs& bof, uint16_t object, uint16_t part) {
  if (object < 1 || object > bof.BOF.size()) return nullptr;
  auto& parts = bof.BOF[object - 1].PART;
  if (part < 1 || part > parts.size()) return nullptr;
  return &parts[part - 1];
}

void Get_BGL_OBJECT_Color(BOF_regs& bof, int32_t color, uint16_t object, uint16_t part) {
  if (BGL_PART_FPos* p = BOF_Part(bof, object, part)) p->Color = ACIColor_ARGB(color);
}

void Get_BGL_OBJECT_CFPos(BOF_regs& bof, std::string_view path, int32_t pos, uint16_t object,
                          uint16_t part) {
  if (object == 0 || part == 0) return;
  BGL_PART_FPos* p = BOF_Part(bof, object, part);
  if (p == nullptr) return;
  BGL_SCOLOR24 rec;
  Get_BGL_SCOLOR24(path, rec, pos);
  BGL_MATERIAL_LIST material;
  BGL_SCOLOR24_MATERIAL_LIST(material, rec);
  // front() is valid because the conversion pushes exactly one entry.
  const material_rec& m = material.material_list.front();
  p->Color = ACIColor_Opaque(m.diffuse_r, m.diffuse_g, m.diffuse_b, m.diffuse_a);
}

void Get_BGL_OBJECT_CFPos(BOF_regs& bof, int32_t pos, uint16_t& object, uint16_t& part) {
  Get_BGL_OBJECT_CFPos(bof, Run().MdlPath, pos, object, part);
}

}  // namespace zarc
