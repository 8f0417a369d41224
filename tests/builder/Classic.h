// Composers of the classic BGL records and of the headers of raw scenery files.
//
// Each composer appends one record to a Bytes, field by field, little-endian, and returns the
// Bytes so that calls chain: `jump(noop(b), 6)`. They never use the program's layouts. Every
// composer takes its opcode as a last, defaulted argument so that a test can write a wrong
// one; list composers take an explicit count that may differ from the list they write, and a
// list can be cut short afterwards with Bytes::truncate.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "builder/Builder.h"

namespace zarc::test {

struct P3 {  // a point of 16-bit coordinates
  int16_t x = 0, y = 0, z = 0;
};
struct GP3 {  // a point with its normal
  int16_t x = 0, y = 0, z = 0, nx = 0, ny = 0, nz = 0;
};
struct TexVertex {  // a facet corner: point index and texture coordinates
  int16_t p = 0, tx = 0, tz = 0;
};
struct Guid4 {
  int32_t id1 = 0, id2 = 0, id3 = 0, id4 = 0;
};
using Lla48 = std::array<uint8_t, 18>;  // latitude, longitude, altitude: three 48-bit groups

// ---- Fixed records -------------------------------------------------------------------------
// The opcode word alone: 0x00 EOF, 0x02 NOOP, 0x05 SURFACE, 0x09 GSURF, 0x22 RETURN,
// 0x38 CONCAVE, 0x76 BGL, 0x7D PERSPECTIVE.
Bytes& opcode_only(Bytes& b, uint16_t opcode);
inline Bytes& eof(Bytes& b) { return opcode_only(b, 0x00); }
inline Bytes& noop(Bytes& b) { return opcode_only(b, 0x02); }
inline Bytes& bgl_return(Bytes& b) { return opcode_only(b, 0x22); }

Bytes& spnt(Bytes& b, P3 point, uint16_t opcode = 0x06);
inline Bytes& cpnt(Bytes& b, P3 point) { return spnt(b, point, 0x07); }
Bytes& jump(Bytes& b, int16_t distance, uint16_t opcode = 0x0D);
Bytes& strres(Bytes& b, uint16_t index, uint16_t opcode = 0x0F);
inline Bytes& cntres(Bytes& b, uint16_t index) { return strres(b, index, 0x10); }
// 0x14 SCOLOR, 0x50 GCOLOR, 0x51 NEW_LCOLOR, 0x52 NEW_SCOLOR.
Bytes& color16(Bytes& b, uint16_t opcode, uint16_t color);
Bytes& texture(Bytes& b, std::string_view name, uint16_t index = 0, int16_t bias_x = 0,
               int16_t free = 0, int16_t bias_z = 0, uint16_t opcode = 0x18);
Bytes& haze(Bytes& b, uint16_t factor, uint16_t opcode = 0x1E);
struct VarRange {
  uint16_t var = 0;
  int16_t low = 0, high = 0;
};
Bytes& ifin3(Bytes& b, int16_t fail, VarRange r1, VarRange r2, VarRange r3,
             uint16_t opcode = 0x21);
// 0x23 CALL, 0x32 ADDOBJ, 0x3F SHADOW_CALL.
Bytes& call(Bytes& b, int16_t distance, uint16_t opcode = 0x23);
Bytes& ifin1(Bytes& b, int16_t fail, VarRange r, uint16_t opcode = 0x24);
Bytes& separation_plane(Bytes& b, int16_t alternate_jump, P3 normal, int32_t dot_ref,
                        uint16_t opcode = 0x25);
// 0x26 SETWRD (locvar, value) and 0x7E SETWRD_GLOBAL (gindex, value).
Bytes& setwrd(Bytes& b, uint16_t var, int16_t value, uint16_t opcode = 0x26);
// 0x2D SCOLOR24, 0x2E LCOLOR24.
Bytes& color24(Bytes& b, uint16_t opcode, int32_t color);
// 0x2F: skipped unread; the opcode and eight bytes.
Bytes& scale_2f(Bytes& b, uint16_t opcode = 0x2F);
Bytes& resrow(Bytes& b, uint16_t starting, uint16_t count, P3 from, P3 to,
              uint16_t opcode = 0x31);
Bytes& instance(Bytes& b, int16_t distance, int16_t pitch, int16_t bank, int16_t heading,
                uint16_t opcode = 0x33);
Bytes& super_scale(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t scale,
                   uint16_t opcode = 0x34);
Bytes& point(Bytes& b, P3 p, uint16_t opcode = 0x37);
Bytes& ifmsk(Bytes& b, int16_t fail, uint16_t var, uint16_t mask, uint16_t opcode = 0x39);
// 0x3A VPOSITION (last word: locvar) and 0x40 SHADOW_VPOSITION (last word: vlla).
Bytes& vposition(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t index,
                 uint16_t var, uint16_t opcode = 0x3A);
// 0x3B VINSTANCE (call, locvar) and 0x41 SHADOW_VICALL (call, vpbh).
Bytes& vinstance(Bytes& b, int16_t distance, uint16_t var, uint16_t opcode = 0x3B);
Bytes& position(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t index,
                const Lla48& lla, uint16_t opcode = 0x3C);
// 12 bytes of fields and the name in 48 bytes: 60 bytes; `length` is the stored length field.
Bytes& texture2(Bytes& b, std::string_view name, int16_t length = 60, uint16_t index = 0,
                uint8_t characteristics = 0, uint8_t checksum = 0, int32_t color = 0,
                uint16_t opcode = 0x43);
struct Rot3 {
  uint16_t angle = 0;
  int16_t var = 0;
};
Bytes& point_vicall(Bytes& b, int16_t distance, P3 at, Rot3 pitch, Rot3 bank, Rot3 heading,
                    uint16_t opcode = 0x46);
Bytes& landing_lights(Bytes& b, uint16_t offset, uint16_t offvar, uint16_t lx, uint16_t ly,
                      uint16_t lz, uint16_t opcode = 0x4A);
// The later form of 0x4A: the opcode and 20 data bytes.
Bytes& obsolete_4a(Bytes& b, const std::array<uint8_t, 20>& data, uint16_t opcode = 0x4A);
Bytes& move_l2g(Bytes& b, uint16_t global, int16_t local, uint16_t opcode = 0x4D);
Bytes& move_g2l(Bytes& b, int16_t local, uint16_t global, uint16_t opcode = 0x4E);
Bytes& surface_type(Bytes& b, uint8_t type, uint8_t condition, uint16_t size_x, uint16_t size_z,
                    uint16_t alt, uint16_t opcode = 0x55);
Bytes& weather_end(Bytes& b, uint16_t length, uint16_t opcode = 0x56);
Bytes& set_weather(Bytes& b, uint8_t fixed, uint8_t wtype, float heading, uint16_t scalar,
                   uint16_t extra, uint16_t opcode = 0x57);
Bytes& ifsizev(Bytes& b, int16_t smaller, uint16_t real_size, uint16_t pixels,
               uint16_t opcode = 0x5F);
Bytes& library_call(Bytes& b, uint16_t index, Guid4 id, uint16_t opcode = 0x63);
Bytes& tmap_light_shade(Bytes& b, uint16_t nx, uint16_t ny, uint16_t nz, uint16_t opcode = 0x68);
Bytes& ifinboxp(Bytes& b, int16_t outside, P3 low, P3 high, uint16_t opcode = 0x73);
Bytes& addcat(Bytes& b, int16_t distance, uint16_t category, uint16_t opcode = 0x74);
Bytes& scale_agl(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t index,
                 int32_t scale, const Lla48& lla, uint16_t opcode = 0x77);
Bytes& obsolete_81(Bytes& b, uint16_t data, uint16_t opcode = 0x81);
Bytes& jump32(Bytes& b, int32_t distance, uint16_t opcode = 0x88);

// ---- Variable records ---------------------------------------------------------------------
// `count` defaults to the size of the list written.
Bytes& reslist(Bytes& b, uint16_t start, const std::vector<P3>& points,
               std::optional<uint16_t> count = {}, uint16_t opcode = 0x1A);
Bytes& greslist(Bytes& b, uint16_t start, const std::vector<GP3>& points,
                std::optional<uint16_t> count = {}, uint16_t opcode = 0x29);
struct FacetPlane {
  int16_t nx = 0, ny = 0, nz = 0;
  int32_t dot_ref = 0;
};
// 0x2A GFACET and 0x3E FACET: point indices.
Bytes& facet(Bytes& b, FacetPlane plane, const std::vector<int16_t>& indices,
             std::optional<uint16_t> count = {}, uint16_t opcode = 0x3E);
// 0x7A GFACET_TMAP and 0x20 FACET_TMAP: corners with texture coordinates.
Bytes& facet_tmap(Bytes& b, FacetPlane plane, const std::vector<TexVertex>& corners,
                  std::optional<uint16_t> count = {}, uint16_t opcode = 0x20);

// ---- Scenery-file headers -----------------------------------------------------------------
// Every field of the 168-byte file header, in file order.
struct FileHeaderFields {
  uint16_t world_set = 0;
  int32_t north = 0, south = 0, east = 0, west = 0;
  int32_t vor_ptr = 0;
  uint16_t vor_lo = 0, vor_hi = 0;
  std::array<int32_t, 6> free{};
  int32_t msa_data = 0, terrain_data = 0, object_ptr = 0, library_ptr = 0;
  int32_t facilities_ptr = 0, free_70 = 0, free_74 = 0, adf_data = 0, dynamic_data = 0;
  std::array<uint8_t, 8> library_min{}, library_max{};
  int32_t misc_data = 0, title = 0, magvar = 0, exceptions = 0, magic = 0, spare2 = 0;
  uint16_t spare3 = 0;
  Guid4 guid;
  int32_t product_id = 0, build_num = 0, ptr_count = 0;
  int32_t facility2_name_list = 0, facility2_band_list = 0, facility2_data = 0;
};
Bytes& file_header(Bytes& b, const FileHeaderFields& h);
Bytes& latband(Bytes& b, int16_t latmin, int16_t latmax, int32_t band_ofs, uint8_t eol = 0,
               uint8_t opcode = 0x15);
Bytes& large_header(Bytes& b, int32_t lat, int32_t lon, uint8_t power, uint16_t byte_count,
                    uint8_t opcode = 0x0C);
Bytes& small_header(Bytes& b, int32_t lat, int32_t lon, uint8_t power, uint8_t byte_count,
                    uint8_t opcode = 0x0C);
Bytes& library_index(Bytes& b, int32_t library_ofs, Guid4 guid);
struct LibraryHeaderFields {
  Guid4 guid;
  uint8_t power = 0;
  std::optional<int32_t> header_length;  // default: 41 + the title's length
  int32_t bgl_code_length = 0, object_size = 0, object_scale = 0, object_type = 0;
  int32_t object_properties = 0;
  std::string_view title;
};
// The 41 fixed bytes, then the title in header_length - 41 bytes (cut or zero-padded).
Bytes& library_header(Bytes& b, const LibraryHeaderFields& h);
// An inner, middle or outer marker: its code byte, packed position and orientation.
Bytes& marker(Bytes& b, uint8_t code, uint16_t latlo, int8_t lathi, uint16_t lonlo, int8_t lonhi,
              int16_t alt, uint16_t orientation);

}  // namespace zarc::test
