// Combat Flight Simulator 2 models: the "MDL1"/"MDL2" model header with its DICT entries, the
// header built from the sections of an FS2002 model, the fixed offsets of a stock header
// template, and the material and texture-list operations of the shine and reflection patches.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "bgl/BGLFS80.h"
#include "bgl/BGLType.h"
#include "bgl/Layout.h"

namespace zarc {

// DICT_offset (the length of the DICT data including these 4 bytes) and
// (DICT_offset - 4) div 28 entries; entry holds at most MaxDICTCount of them.
struct MDL_DICT_DAT {
  s32 DICT_offset = 0;
  std::vector<DICT_SECTION> entry;
};
ZARC_LAYOUT(MDL_DICT_DAT, DICT_offset);

// On file: 48 header bytes, then DICT_offset and the entries.
struct MDL_CFS2_HEADER {
  CHAR4 MDL2_name{};  // "MDL1" or "MDL2"
  s32 MDL2_length = 0;
  MDLH_SECTION MDL2;  // product_code "CFS2"
  s32 MDL2_reserved = 0;
  s32 DICT_reserved = 0;
  MDL_DICT_DAT DICT;
};
ZARC_LAYOUT(MDL_CFS2_HEADER, MDL2_name, MDL2_length, MDL2, MDL2_reserved, DICT_reserved, DICT);

// The converted form: the same without the two reserved longs (40 header bytes).
struct MDL_CFS2_CONVER {
  CHAR4 MDL2_name{};  // "MDL2"
  s32 MDL2_length = 0;
  MDLH_SECTION MDL2;
  MDL_DICT_DAT DICT;
};
ZARC_LAYOUT(MDL_CFS2_CONVER, MDL2_name, MDL2_length, MDL2, DICT);

inline constexpr size_t MDL_CFS2_HEADER_Fixed = 48;  // bytes before DICT_offset
inline constexpr size_t MDL_CFS2_CONVER_Fixed = 40;

bool MDL_CFS2_HEADER_Valid(const MDL_CFS2_HEADER& rec);  // "MDL1"/"MDL2" and "CFS2"
bool MDL_CFS2_CONVER_Valid(const MDL_CFS2_CONVER& rec);  // "MDL2"

void Get_MDL_DICT_DAT(std::string_view path, MDL_DICT_DAT& dat, int32_t pos);
// The fixed bytes at pos; the DICT data after them only when the header is valid (an invalid
// header leaves an empty DICT part).
void Get_MDL_CFS2_HEADER(std::string_view path, MDL_CFS2_HEADER& rec, int32_t pos);
void Get_MDL_CFS2_CONVER(std::string_view path, MDL_CFS2_CONVER& rec, int32_t pos);
// The 52 bytes up to DICT_offset, then the entries held, in place.
void Put_MDL_CFS2_HEADER(std::string_view path, const MDL_CFS2_HEADER& rec, int32_t pos);
void Put_MDL_CFS2_CONVER(std::string_view path, const MDL_CFS2_CONVER& rec, int32_t pos);
void Free_MDL_CFS2_HEADER(MDL_CFS2_HEADER& rec);
void Free_MDL_CFS2_CONVER(MDL_CFS2_CONVER& rec);
// Length on file: the fixed bytes, DICT_offset and the entries.
int32_t MDL_CFS2_HEADER_Length(const MDL_CFS2_HEADER& rec);

// A CFS2 header built from the sections of an FS2002 model. A section record without its tag
// stands for a section the model does not have: its head is not taken off the code length.
void Get_MDL_FILE_CFS2_HEADER(const MDL_FILE_HEADER& riff, const MDL_DICT_REC& dict,
                              const MDL_BBOX_REC& bbox, const MDL_ISFT_REC& isft,
                              MDL_CFS2_HEADER& rec);
// Patches the fixed offsets of a model assembled from the stock CFS2 header template; pos is
// the end of the model's code. A file too small to hold those offsets is left alone: false.
bool Set_MDL_CFS2_HEADER_JUMPER(std::string_view path, int32_t pos);

// Specular, emissive and power of every material from the INI settings.
void Set_BGL_MATERIAL_LIST(BGL_MATERIAL_LIST& list);

// A deep copy of a texture list.
void Bak_BGL_TEXTURE_LIST(const BGL_TEXTURE_LIST& list, BGL_TEXTURE_LIST& copy);
// The copy with a reflective twin (cat 0x200) inserted after every texture of cat 1, as long
// as the list stays within MaxTextureCount entries.
void Ref_BGL_TEXTURE_LIST(const BGL_TEXTURE_LIST& list, BGL_TEXTURE_LIST& copy);
// The 1-based index in copy of texture i of list (0 for i = 0 or when not found).
u16 BGL_TEXTURE_LIST_Reflective_Index(const BGL_TEXTURE_LIST& list,
                                      const BGL_TEXTURE_LIST& copy, u16 i);
// Growth in bytes of the extended copy over the list it was made from.
int32_t BGL_TEXTURE_LIST_Extend(const BGL_TEXTURE_LIST& list, const BGL_TEXTURE_LIST& copy);

}  // namespace zarc
