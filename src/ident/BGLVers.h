// Model file identification: simulator version, design tool, RIFF sections, BGL range.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bgl/BGLFS80.h"
#include "bgl/BGLType.h"

namespace zarc {

inline constexpr uint16_t fs_Unknown = 0, fs_FS98 = 1, fs_FSIM = 2, fs_CBFS = 3, fs_FS2J = 4,
                          fs_CFS2 = 5, fs_FS80 = 6, fs_FS90 = 7;
inline constexpr uint16_t max_fs_name_index = 7;
inline constexpr uint16_t ds_stock = 0, ds_AF99 = 1, ds_AF99C = 2, ds_FSDS = 3, ds_FSDSC = 4,
                          ds_SCASM = 5, ds_BGLC = 6, ds_FSDS2 = 7, ds_gmax = 8,
                          ds_Converted = 9, ds_ZARC = 10, ds_Unknown = 11;
inline constexpr uint16_t max_ds_name_index = 11;

extern const std::array<std::string_view, 8> FSName;
extern const std::array<std::string_view, 12> DSName;

struct mdl_registers {
  uint16_t FSVer = 0;
  uint16_t DSVer = 0;
  std::string DSVerS;
  int32_t RIFF_start = 0;
  int32_t DICT_start = 0;
  uint16_t DICT_length = 0;
  std::vector<DICT_SECTION> DICT;  // at most 256 entries; entry i (1-based) is DICT[i - 1]
  int32_t BBOX_start = 0, ISFT_start = 0, BGLS_start = 0;
  int32_t BGL_start = 0, BGL_end = 0;
  int32_t EXTE_start = 0;  // the EXTE section of an MDL9 model
  // The RIFF model's section list as walked from RIFF_start (empty for other files): where
  // it names a section, its offsets stand over those of the fixed layout.
  RIFF_sections sections;
};

// The RIFF form of the model is MDL9: code, vertices, materials and matrices in sections of
// their own inside EXTE.
bool Is_MDL9(const mdl_registers& regs);

mdl_registers& mdl_regs();  // the identification of the run's input
void Reset_BGLVers();       // a new run: mdl_regs() zero

bool IsRiffTool(uint16_t DSVer);  // 6, 7, 8 or 10

void Get_mdl_regs(std::string_view path, mdl_registers& regs);
void Get_mdl_version(std::string_view path, mdl_registers& regs);
std::string mdl_version(uint16_t FSVer, uint16_t DSVer);
void Chk_mdl_regs(std::string_view path, mdl_registers& regs);
void Get_bgx_regs(std::string_view path, mdl_registers& regs);
bool bgl_raw_object(std::string_view path);
int32_t Get_DICT_end_FS80(std::string_view path, int32_t base);

}  // namespace zarc
