// AutoCAD Color Index mapping of RGB colours: the colours the scan gives parts and that the
// drawings write, with the INI's warning and transparent colours.
#pragma once
#include <array>
#include <cstdint>

namespace zarc {

inline constexpr int MaxColor = 255;
inline constexpr int ACI_full_opaque = 239;

// One colour of the index table: red, green, blue as fractions and the index.
struct ACIEntry {
  float r = 0, g = 0, b = 0, index = 0;
};
// The 255 colours sorted by red, then green, then blue, then index: the order of the search.
const std::array<ACIEntry, MaxColor>& ACITable();

float diffuse(uint8_t b);   // b / 255
uint8_t ACIValue(float x);  // x * 255, truncated
// The index of the first table colour within 0.1 on each channel, else the INI warning colour.
uint8_t ACIColor(float r, float g, float b);

// The colour of a part from a 32-bit ARGB value (a light's colour): the mapped colour when
// its alpha is at least ACI_full_opaque, else the INI transparent colour.
uint8_t ACIColor_ARGB(int32_t color);
// The colour of a part from diffuse fractions with the same opacity test on alpha x 255
// (a classic 24-bit colour record turned into a one-entry material).
uint8_t ACIColor_Opaque(float r, float g, float b, float a);
// The colour of a part from an FS2002 material: mapped when its alpha is at least 1.0, else
// the INI transparent colour.
uint8_t ACIColor_Material(float r, float g, float b, float a);

}  // namespace zarc
