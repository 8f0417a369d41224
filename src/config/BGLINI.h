// The INI settings of the program.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarc {

inline constexpr std::string_view IniFilStr = "ZARC";
inline constexpr std::string_view IniExtStr = ".INI";
inline constexpr size_t max_ini_count = 58;
inline constexpr size_t max_ini_digit = 20;
inline constexpr size_t max_keyframe_name_count = 20;

struct mdl_ini_rec {
  std::string ZarcPath;
  int32_t FL_north_bounds = 0, FL_south_bounds = 0;  // metres north of the equator
  int32_t FL_east_bounds = 0, FL_west_bounds = 0;    // 32-bit angle units
  int16_t latmin = 0, latmax = 0;  // units of 512 metres north of the equator
  int32_t lat = 0;                 // metres north of the equator
  int32_t lon = 0;                 // 32-bit angle units
  int32_t size_radius = 0;
  float specular_r = 0, specular_g = 0, specular_b = 0, specular_a = 0;
  float emissive_r = 0, emissive_g = 0, emissive_b = 0, emissive_a = 0;
  float power = 0;
  int32_t cat = 0;
  float mdl_offset_x = 0, mdl_offset_y = 0, mdl_offset_z = 0;
  uint16_t ACI_Transparent = 0, ACI_Warning = 0;
  uint16_t Width = 0, Decimals = 0;
  std::array<std::string, max_keyframe_name_count + 1> keyframe_names;  // index 1..20

  bool operator==(const mdl_ini_rec&) const = default;
};

extern const std::array<std::string_view, max_ini_count> ini_str_array;

mdl_ini_rec& mdl_ini();  // the settings of the run

// Reads the INI file at path into rec (fields not in the file stay as they are).
void Read_mdl_ini(std::string_view path, mdl_ini_rec& rec);
// Normalises the values read (ZarcPath default and trailing "\", ranges).
void Normalise_mdl_ini(mdl_ini_rec& rec);
// Start-up of the INI module: IniPath from the program directory, CheckPath, read, normalise.
// False when the INI file is missing (the run then stops).
bool Start_BGLINI();
void Reset_BGLINI();  // a new run: every setting 0 or empty

}  // namespace zarc
