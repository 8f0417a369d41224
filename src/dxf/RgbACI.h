// AutoCAD Color Index mapping of RGB colours.
#pragma once
#include <cstdint>

namespace zarc {

inline constexpr int MaxColor = 255;
inline constexpr int ACI_full_opaque = 239;

float diffuse(uint8_t b);      // b / 255
uint8_t ACIValue(float x);     // x * 255, truncated
uint8_t ACIColor(float r, float g, float b);  // first table entry within 0.1 on each channel

}  // namespace zarc
