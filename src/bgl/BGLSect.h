// The scenery file of the section-table form (FS2004 and later): a 0x38-byte file header,
// then a table of sections; each section names its subsections, and each subsection a block
// of records of the section's type. A model-data block opens with one entry per model (its
// GUID, its offset from the block's start and its size), and each model follows as a whole
// RIFF model file.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "bgl/BGLType.h"
#include "bgl/Layout.h"

namespace zarc {

inline constexpr u32 bgl_section_magic = 0x19920201;   // the first dword of the file
inline constexpr u32 bgl_section_magic2 = 0x08051803;  // the fifth
inline constexpr u32 bgl_section_model_data = 0x2B;

struct BGL_SECTION_HEADER {
  u32 magic = bgl_section_magic;
  u32 header_size = 0x38;
  u32 time_low = 0, time_high = 0;  // when the file was written: 100 ns since 1601, UTC
  u32 magic2 = bgl_section_magic2;
  u32 section_count = 0;
  std::array<u32, 8> words{};  // the rest of the header, kept as it is
};
ZARC_LAYOUT(BGL_SECTION_HEADER, magic, header_size, time_low, time_high, magic2, section_count,
            words);
inline constexpr int32_t BGL_SECTION_HEADER_Length = int32_t(kSize<BGL_SECTION_HEADER>);
inline constexpr int32_t BGL_SECTION_HEADER_time_pos = 8;

// One entry of the section table. `subsection_size` is the bytes of all its subsection
// entries together.
struct BGL_SECTION {
  u32 type = 0;
  u32 flags = 0;  // its meaning is not known; kept as it is
  u32 subsection_count = 0;
  u32 subsection_ofs = 0;  // from the start of the file
  u32 subsection_size = 0;
};
ZARC_LAYOUT(BGL_SECTION, type, flags, subsection_count, subsection_ofs, subsection_size);
inline constexpr int32_t BGL_SECTION_Length = int32_t(kSize<BGL_SECTION>);

// One subsection entry: the records of one block.
struct BGL_SUBSECTION {
  u32 id = 0;  // which part of the world the block covers; kept as it is
  u32 record_count = 0;
  u32 data_ofs = 0;  // from the start of the file
  u32 data_size = 0;
};
ZARC_LAYOUT(BGL_SUBSECTION, id, record_count, data_ofs, data_size);
inline constexpr int32_t BGL_SUBSECTION_Length = int32_t(kSize<BGL_SUBSECTION>);

// One model of a model-data block.
struct BGL_MODEL_ENTRY {
  GUID128 guid;
  s32 model_ofs = 0;  // from the start of the block
  s32 model_size = 0;
};
ZARC_LAYOUT(BGL_MODEL_ENTRY, guid, model_ofs, model_size);
inline constexpr int32_t BGL_MODEL_ENTRY_Length = int32_t(kSize<BGL_MODEL_ENTRY>);

// True when the file opens with the form's first dword.
bool BGL_SECTION_form(std::string_view path);

void Get_BGL_SECTION_HEADER(std::string_view path, BGL_SECTION_HEADER& rec, int32_t pos);
void Put_BGL_SECTION_HEADER(std::string_view path, const BGL_SECTION_HEADER& rec, int32_t pos);
void Get_BGL_SECTION(std::string_view path, BGL_SECTION& rec, int32_t pos);
void Put_BGL_SECTION(std::string_view path, const BGL_SECTION& rec, int32_t pos);
void Get_BGL_SUBSECTION(std::string_view path, BGL_SUBSECTION& rec, int32_t pos);
void Put_BGL_SUBSECTION(std::string_view path, const BGL_SUBSECTION& rec, int32_t pos);
void Get_BGL_MODEL_ENTRY(std::string_view path, BGL_MODEL_ENTRY& rec, int32_t pos);
void Put_BGL_MODEL_ENTRY(std::string_view path, const BGL_MODEL_ENTRY& rec, int32_t pos);

// What a section type holds, in words; empty for a type the program does not know.
std::string_view BGL_SECTION_name(u32 type);

}  // namespace zarc
