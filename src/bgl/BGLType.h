// Field types shared by the record layouts of every generation.
#pragma once
#include <array>

#include "bgl/Layout.h"

namespace zarc {

using CHAR4 = std::array<char, 4>;
using CHAR14 = std::array<char, 14>;
using CHAR20 = std::array<char, 20>;
using CHAR48 = std::array<char, 48>;
using CHAR64 = std::array<char, 64>;
using SINT48 = std::array<u8, 6>;
using SINT64 = std::array<u8, 8>;

struct XYZ16 {
  s16 x = 0, y = 0, z = 0;
};
ZARC_LAYOUT(XYZ16, x, y, z);

struct PBH16 {
  s16 pitch = 0, bank = 0, heading = 0;
};
ZARC_LAYOUT(PBH16, pitch, bank, heading);

struct altitude {
  SINT48 lat{}, lon{}, alt{};
};
ZARC_LAYOUT(altitude, lat, lon, alt);

struct LLA242416 {
  u16 latlo = 0;
  s8 lathi = 0;
  u16 lonlo = 0;
  s8 lonhi = 0;
  s16 alt = 0;
};
ZARC_LAYOUT(LLA242416, latlo, lathi, lonlo, lonhi, alt);

struct GUID128 {
  s32 id1 = 0, id2 = 0, id3 = 0, id4 = 0;
};
ZARC_LAYOUT(GUID128, id1, id2, id3, id4);

struct ivertex_rec {
  s16 x = 0, y = 0, z = 0;
};
ZARC_LAYOUT(ivertex_rec, x, y, z);

struct gvertex_rec {
  s16 x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0;
};
ZARC_LAYOUT(gvertex_rec, x, y, z, nx, ny, nz);

struct vertic_rec {
  s16 p = 0, tx = 0, tz = 0;
};
ZARC_LAYOUT(vertic_rec, p, tx, tz);

// One DICT entry of an FS2002 model (also in CFS2 headers). An entry whose uType is 0 is a
// remark: its bytes 4 to 27 hold 24 characters of text.
struct DICT_SECTION {
  s32 uType = 0;
  s32 uOffset = 0;
  s32 uLen = 0;
  std::array<u8, 16> guidParam{};
};
ZARC_LAYOUT(DICT_SECTION, uType, uOffset, uLen, guidParam);

inline constexpr size_t MaxDICTCount = 256;

}  // namespace zarc
