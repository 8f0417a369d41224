#include "config/RgbACI.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "base/BGLCode.h"
#include "config/BGLINI.h"

namespace zarc {

namespace {

// Every table fraction is a whole number of 1/800 (hue components are multiples of 1/8 and the
// shade levels whole hundredths); rounding it to four decimals is then exact arithmetic.
float FourDecimals800(int n800) {
  int tenthousandths = (n800 * 25 + 1) / 2;  // n / 800 * 10000, halves away from zero
  return float(tenthousandths / 10000.0);
}

// Hue component n (red 5, green 3, blue 1) of hue number h, in eighths.
int HueEighths(int n, int h) {
  // k = (n + h / 4) mod 6, in quarters.
  int k4 = (4 * n + h) % 24;
  int ramp4 = std::max(0, std::min({k4, 16 - k4, 4}));  // max(0, min(k, 4 - k, 1)), quarters
  return 8 - 2 * ramp4;
}

std::array<ACIEntry, MaxColor> BuildTable() {
  std::array<ACIEntry, MaxColor> t{};
  auto set = [&](int i, float r, float g, float b) { t[size_t(i - 1)] = {r, g, b, float(i)}; };
  set(1, 1, 0, 0);
  set(2, 1, 1, 0);
  set(3, 0, 1, 0);
  set(4, 0, 1, 1);
  set(5, 0, 0, 1);
  set(6, 1, 0, 1);
  for (int i = 7; i <= 9; ++i) set(i, 0, 0, 0);
  static constexpr int levels[5] = {100, 65, 50, 30, 15};
  for (int h = 0; h < 24; ++h) {
    for (int j = 0; j < 10; ++j) {
      int c[3] = {HueEighths(5, h), HueEighths(3, h), HueEighths(1, h)};
      for (int& e : c) {
        if (j % 2 == 1) e = e + (8 - e) / 2;
        e *= levels[j / 2];
      }
      set(10 + 10 * h + j, FourDecimals800(c[0]), FourDecimals800(c[1]), FourDecimals800(c[2]));
    }
  }
  for (int i = 250; i <= 254; ++i) {
    float grey = float((3300 + 1340 * (i - 250)) / 10000.0);
    set(i, grey, grey, grey);
  }
  set(255, 1, 1, 1);
  std::sort(t.begin(), t.end(), [](const ACIEntry& a, const ACIEntry& b) {
    return std::tie(a.r, a.g, a.b, a.index) < std::tie(b.r, b.g, b.b, b.index);
  });
  return t;
}

bool Near(float entry, float value) {
  return std::fabs((long double)entry - (long double)value) <= 0.1L;
}

// The bit patterns of a colour's three channels.
struct ColorKey {
  uint32_t r, g, b;
  bool operator==(const ColorKey&) const = default;
};
struct ColorKeyHash {
  size_t operator()(const ColorKey& k) const {
    return size_t((uint64_t(k.r) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(k.g) << 21) ^ k.b);
  }
};

}  // namespace

const std::array<ACIEntry, MaxColor>& ACITable() {
  static const std::array<ACIEntry, MaxColor> table = BuildTable();
  return table;
}

float diffuse(uint8_t b) { return float(b) / 255.0f; }

uint8_t ACIValue(float x) {
  float v = x * 255.0f;
  if (!(v > 0)) return 0;  // negative and not-a-number
  if (v >= 255.0f) return 255;
  return uint8_t(v);
}

uint8_t ACIColor(float r, float g, float b) {
  // Models use few colours, each many times: a colour looked up once is remembered with the
  // index found (0 for none; the warning colour is applied on the way out).
  static std::unordered_map<ColorKey, uint8_t, ColorKeyHash> known;
  const ColorKey key{std::bit_cast<uint32_t>(r), std::bit_cast<uint32_t>(g),
                     std::bit_cast<uint32_t>(b)};
  uint8_t index = 0;
  if (auto it = known.find(key); it != known.end()) {
    index = it->second;
  } else {
    for (const ACIEntry& e : ACITable()) {
      if (Near(e.r, r) && Near(e.g, g) && Near(e.b, b)) {
        index = uint8_t(e.index);
        break;
      }
    }
    if (known.size() >= 4096) known.clear();
    known.emplace(key, index);
  }
  return index > 0 ? index : uint8_t(mdl_ini().ACI_Warning & 0xFF);
}

uint8_t ACIColor_ARGB(int32_t color) {
  uint8_t argb[4] = {};
  Get_Color_Argb(color, argb);  // alpha, red, green, blue
  return ACIColor_Opaque(diffuse(argb[1]), diffuse(argb[2]), diffuse(argb[3]), diffuse(argb[0]));
}

uint8_t ACIColor_Opaque(float r, float g, float b, float a) {
  if (ACIValue(a) >= ACI_full_opaque) return ACIColor(r, g, b);
  return uint8_t(mdl_ini().ACI_Transparent & 0xFF);
}

uint8_t ACIColor_Material(float r, float g, float b, float a) {
  if (a >= 1.0f) return ACIColor(r, g, b);
  return uint8_t(mdl_ini().ACI_Transparent & 0xFF);
}

}  // namespace zarc
