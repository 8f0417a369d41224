// Composers of the FS2000 records and animation tables.
//
// Each composer appends one record to b, field by field, and returns the offset at which the
// record starts. Wrong fields are written on purpose with the optional arguments (row
// counts, leading words) or afterwards with Bytes::put_u16 / put_u32 and Bytes::truncate.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "builder/Builder.h"

namespace zarc::test {

struct xyz16 {
  int16_t x = 0, y = 0, z = 0;
};
struct pbh16 {
  int16_t pitch = 0, bank = 0, heading = 0;
};
using matrix3 = std::array<std::array<float, 3>, 3>;  // row by row
inline constexpr matrix3 kIdentity3 = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

size_t var_base32(Bytes& b, int32_t address);                       // 0x89, 6 bytes
size_t call32(Bytes& b, int32_t call);                              // 0x8A, 6
size_t vfile_marker(Bytes& b, int16_t offset);                      // 0x8E, 4
size_t alpha(Bytes& b, int32_t value);                              // 0x8F, 6
size_t reserved_0x93(Bytes& b, uint16_t data);                      // 0x93, 4
size_t crash_start(Bytes& b, uint16_t length, uint16_t ground_radius);  // 0x96, 6
size_t crash_sphere(Bytes& b, int16_t outside, uint16_t radius);    // 0x97, 6
size_t crash_box(Bytes& b, int16_t outside, xyz16 center_bias, xyz16 rectangle,
                 pbh16 pbh);                                        // 0x98, 22
size_t set_crash(Bytes& b, uint16_t ctype);                         // 0x99, 4
struct interpolate_fields {
  int32_t vinput_base = 0;
  uint16_t vinput = 0;
  int32_t voutput_base = 0;
  uint16_t voutput = 0;
  int32_t vtable_base = 0;
  uint16_t vtable = 0;
};
size_t interpolate(Bytes& b, const interpolate_fields& f);          // 0x9E, 20
size_t override_rec(Bytes& b, int32_t vbase);                       // 0x9F, 6
size_t sprite_vicall(Bytes& b, int16_t call, xyz16 offset, pbh16 pbh, int16_t vpitch,
                     int16_t vbank, int16_t vheading);              // 0xA7, 22
size_t ifin_instanced_box_plane(Bytes& b, int16_t fail, xyz16 center, xyz16 size,
                                pbh16 rotation);                    // 0xA9, 22
// 0xAA: the opcode, total_length, then total_length - 4 filler bytes (none when shorter).
size_t new_runway(Bytes& b, uint16_t total_length, uint8_t filler = 0);
size_t zbias(Bytes& b, uint16_t value);                             // 0xAC, 4
struct animate_fields {
  int32_t vinput_base = 0, vinput = 0, vtable_base = 0, vtable = 0;
  float ax = 0, ay = 0, az = 0;
};
size_t animate(Bytes& b, const animate_fields& f);                  // 0xAD, 30
size_t transform_end(Bytes& b);                                     // 0xAE, 2
size_t transform_matrix(Bytes& b, float tx, float ty, float tz,
                        const matrix3& q = kIdentity3);             // 0xAF, 50
struct light_fields {
  uint16_t light_type = 0;
  float lx = 0, ly = 0, lz = 0;
  int32_t reserved1 = 0;
  float reserved2 = 0, reserved3 = 0;
  int32_t color = 0;
  float rx = 0, ry = 0, rz = 0;
};
size_t light(Bytes& b, const light_fields& f);                      // 0xB2, 44
size_t ifinf1(Bytes& b, int32_t fail, uint16_t varsID, float low, float high);  // 0xB3, 16

// ---- Animation tables ------------------------------------------------------------------------
struct translation_row {
  float frame = 0, x = 0, y = 0, z = 0;
};
struct rotation_row {
  float frame = 0, x = 0, y = 0, z = 0, w = 0;
};
// What a table header may carry besides its rows (defaults: a valid header).
struct table_header {
  std::optional<uint16_t> word{};   // leading word; default 1 (translation) or 3 (rotation)
  float frame_previous = -1.0f;
  std::optional<uint16_t> rows{};   // stored row count; default the rows given
  std::array<float, 16> mat_prev{};  // the 4 x 4 matrix, row by row
};
// The 72-byte header and 16-byte rows (frame, x, y, z).
size_t translation_table(Bytes& b, const std::vector<translation_row>& rows,
                         const table_header& header = {});
// The 72-byte header and 20-byte rows (frame, x, y, z, w).
size_t rotation_table(Bytes& b, const std::vector<rotation_row>& rows,
                      const table_header& header = {});
// A bare run of 16-bit values.
size_t interpolation_table(Bytes& b, const std::vector<int16_t>& values);

}  // namespace zarc::test
