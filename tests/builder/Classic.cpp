/*
 * Serializes each record by appending its fields to the caller's buffer in stored order, so the
 * sequence of calls in a body is the byte layout itself. Instruction records start with a 16-bit
 * opcode, while the band and area headers further down use a single byte. Shared helpers write
 * points, identifiers and packed positions, and they take the buffer after the leading fields are
 * already in it. Distances, counts and lengths are stored as passed or derived from a list or
 * title; jump distances are not checked against a target. Changing a field's width or place shifts
 * everything behind it.
 */
#include "builder/Classic.h"

namespace zarc::test {

namespace {
// Six bytes. Callers pass an expression such as b.u16(opcode) as the first argument; it is
// evaluated before this body runs, so the opcode lands ahead of the coordinates.
Bytes& p3(Bytes& b, P3 p) { return b.s16(p.x).s16(p.y).s16(p.z); }
Bytes& guid(Bytes& b, Guid4 g) { return b.s32(g.id1).s32(g.id2).s32(g.id3).s32(g.id4); }
Bytes& lla48(Bytes& b, const Lla48& lla) {
  for (uint8_t v : lla) b.u8(v);
  return b;
}
// An explicit count wins even when it is 0, because the test is for presence and not for value. A
// derived count keeps only the low 16 bits: a list of 65537 entries is counted as 1.
uint16_t CountOf(std::optional<uint16_t> count, size_t n) {
  return count ? *count : uint16_t(n);
}
}  // namespace

Bytes& opcode_only(Bytes& b, uint16_t opcode) { return b.u16(opcode); }

Bytes& spnt(Bytes& b, P3 point, uint16_t opcode) { return p3(b.u16(opcode), point); }

Bytes& jump(Bytes& b, int16_t distance, uint16_t opcode) { return b.u16(opcode).s16(distance); }

Bytes& strres(Bytes& b, uint16_t index, uint16_t opcode) { return b.u16(opcode).u16(index); }

Bytes& color16(Bytes& b, uint16_t opcode, uint16_t color) { return b.u16(opcode).u16(color); }

// The record takes 24 bytes: five 16-bit words, then a 14-byte name field. A name of 14 characters
// or more leaves no room for a terminator.
Bytes& texture(Bytes& b, std::string_view name, uint16_t index, int16_t bias_x, int16_t free,
               int16_t bias_z, uint16_t opcode) {
  return b.u16(opcode).u16(index).s16(bias_x).s16(free).s16(bias_z).chars(name, 14);
}

Bytes& haze(Bytes& b, uint16_t factor, uint16_t opcode) { return b.u16(opcode).u16(factor); }

// The fail distance comes once, before three groups of variable, low and high, for 22 bytes. The
// ranges are written in argument order.
Bytes& ifin3(Bytes& b, int16_t fail, VarRange r1, VarRange r2, VarRange r3, uint16_t opcode) {
  b.u16(opcode).s16(fail);
  for (const VarRange& r : {r1, r2, r3}) b.u16(r.var).s16(r.low).s16(r.high);
  return b;
}

Bytes& call(Bytes& b, int16_t distance, uint16_t opcode) { return b.u16(opcode).s16(distance); }

Bytes& ifin1(Bytes& b, int16_t fail, VarRange r, uint16_t opcode) {
  return b.u16(opcode).s16(fail).u16(r.var).s16(r.low).s16(r.high);
}

// The plane's normal uses 16-bit components but its reference value 32 bits, which makes the
// record 14 bytes long.
Bytes& separation_plane(Bytes& b, int16_t alternate_jump, P3 normal, int32_t dot_ref,
                        uint16_t opcode) {
  return p3(b.u16(opcode).s16(alternate_jump), normal).s32(dot_ref);
}

Bytes& setwrd(Bytes& b, uint16_t var, int16_t value, uint16_t opcode) {
  return b.u16(opcode).u16(var).s16(value);
}

Bytes& color24(Bytes& b, uint16_t opcode, int32_t color) { return b.u16(opcode).s32(color); }

Bytes& scale_2f(Bytes& b, uint16_t opcode) { return b.u16(opcode).zeros(8); }

// The nested calls write from the inside out: the start and count words, then `from`, then `to`,
// 18 bytes in all.
Bytes& resrow(Bytes& b, uint16_t starting, uint16_t count, P3 from, P3 to, uint16_t opcode) {
  return p3(p3(b.u16(opcode).u16(starting).u16(count), from), to);
}

Bytes& instance(Bytes& b, int16_t distance, int16_t pitch, int16_t bank, int16_t heading,
                uint16_t opcode) {
  return b.u16(opcode).s16(distance).s16(pitch).s16(bank).s16(heading);
}

Bytes& super_scale(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t scale,
                   uint16_t opcode) {
  return b.u16(opcode).s16(fail).u16(range).u16(size).u16(scale);
}

Bytes& point(Bytes& b, P3 p, uint16_t opcode) { return p3(b.u16(opcode), p); }

Bytes& ifmsk(Bytes& b, int16_t fail, uint16_t var, uint16_t mask, uint16_t opcode) {
  return b.u16(opcode).s16(fail).u16(var).u16(mask);
}

Bytes& vposition(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t index,
                 uint16_t var, uint16_t opcode) {
  return b.u16(opcode).s16(fail).u16(range).u16(size).u16(index).u16(var);
}

Bytes& vinstance(Bytes& b, int16_t distance, uint16_t var, uint16_t opcode) {
  return b.u16(opcode).s16(distance).u16(var);
}

// The 18 position bytes are copied unchanged after five words, so the caller must already have
// them in stored byte order. The record is 28 bytes.
Bytes& position(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t index,
                const Lla48& lla, uint16_t opcode) {
  return lla48(b.u16(opcode).s16(fail).u16(range).u16(size).u16(index), lla);
}

// The length argument is only stored and does not size the record. Passing 40 still writes 60
// bytes, which produces a record whose declared and real lengths differ.
Bytes& texture2(Bytes& b, std::string_view name, int16_t length, uint16_t index,
                uint8_t characteristics, uint8_t checksum, int32_t color, uint16_t opcode) {
  return b.u16(opcode).s16(length).u16(index).u8(characteristics).u8(checksum).s32(color).chars(
      name, 48);
}

// After the distance and the point come three pairs, each an unsigned angle followed by the
// variable for that axis. The order is pitch, bank, heading, and the total is 22 bytes.
Bytes& point_vicall(Bytes& b, int16_t distance, P3 at, Rot3 pitch, Rot3 bank, Rot3 heading,
                    uint16_t opcode) {
  p3(b.u16(opcode).s16(distance), at);
  for (const Rot3& r : {pitch, bank, heading}) b.u16(r.angle).s16(r.var);
  return b;
}

Bytes& landing_lights(Bytes& b, uint16_t offset, uint16_t offvar, uint16_t lx, uint16_t ly,
                      uint16_t lz, uint16_t opcode) {
  return b.u16(opcode).u16(offset).u16(offvar).u16(lx).u16(ly).u16(lz);
}

// Shares its default opcode with landing_lights but occupies 22 bytes where that one takes 12, so
// the opcode alone does not tell the two forms apart.
Bytes& obsolete_4a(Bytes& b, const std::array<uint8_t, 20>& data, uint16_t opcode) {
  b.u16(opcode);
  for (uint8_t v : data) b.u8(v);
  return b;
}

// The operand order follows the name: global first here, local first in move_g2l. Both operands
// are 16 bits wide, so swapping them would keep the size and change only the meaning.
Bytes& move_l2g(Bytes& b, uint16_t global, int16_t local, uint16_t opcode) {
  return b.u16(opcode).u16(global).s16(local);
}

Bytes& move_g2l(Bytes& b, int16_t local, uint16_t global, uint16_t opcode) {
  return b.u16(opcode).s16(local).u16(global);
}

Bytes& surface_type(Bytes& b, uint8_t type, uint8_t condition, uint16_t size_x, uint16_t size_z,
                    uint16_t alt, uint16_t opcode) {
  return b.u16(opcode).u8(type).u8(condition).u16(size_x).u16(size_z).u16(alt);
}

Bytes& weather_end(Bytes& b, uint16_t length, uint16_t opcode) {
  return b.u16(opcode).u16(length);
}

// The heading is a 32-bit float between two single bytes and two words, giving 12 bytes without
// any padding.
Bytes& set_weather(Bytes& b, uint8_t fixed, uint8_t wtype, float heading, uint16_t scalar,
                   uint16_t extra, uint16_t opcode) {
  return b.u16(opcode).u8(fixed).u8(wtype).f32(heading).u16(scalar).u16(extra);
}

Bytes& ifsizev(Bytes& b, int16_t smaller, uint16_t real_size, uint16_t pixels, uint16_t opcode) {
  return b.u16(opcode).s16(smaller).u16(real_size).u16(pixels);
}

Bytes& library_call(Bytes& b, uint16_t index, Guid4 id, uint16_t opcode) {
  return guid(b.u16(opcode).u16(index), id);
}

Bytes& tmap_light_shade(Bytes& b, uint16_t nx, uint16_t ny, uint16_t nz, uint16_t opcode) {
  return b.u16(opcode).u16(nx).u16(ny).u16(nz);
}

// Bounds are interleaved by axis as low x, high x, low y, high y, low z, high z. Writing the two
// points through p3 would give the same 16 bytes in the wrong order.
Bytes& ifinboxp(Bytes& b, int16_t outside, P3 low, P3 high, uint16_t opcode) {
  return b.u16(opcode).s16(outside).s16(low.x).s16(high.x).s16(low.y).s16(high.y).s16(low.z).s16(
      high.z);
}

Bytes& addcat(Bytes& b, int16_t distance, uint16_t category, uint16_t opcode) {
  return b.u16(opcode).s16(distance).u16(category);
}

// Like position, with a 32-bit scale inserted before the 18 position bytes, which brings it to 32
// bytes.
Bytes& scale_agl(Bytes& b, int16_t fail, uint16_t range, uint16_t size, uint16_t index,
                 int32_t scale, const Lla48& lla, uint16_t opcode) {
  return lla48(b.u16(opcode).s16(fail).u16(range).u16(size).u16(index).s32(scale), lla);
}

Bytes& obsolete_81(Bytes& b, uint16_t data, uint16_t opcode) { return b.u16(opcode).u16(data); }

// The distance is 32 bits here, so the record is 6 bytes against 4 for jump; swapping one for the
// other moves everything that follows.
Bytes& jump32(Bytes& b, int32_t distance, uint16_t opcode) { return b.u16(opcode).s32(distance); }

// ---- Variable records ---------------------------------------------------------------------
Bytes& reslist(Bytes& b, uint16_t start, const std::vector<P3>& points,
               std::optional<uint16_t> count, uint16_t opcode) {
  b.u16(opcode).u16(start).u16(CountOf(count, points.size()));
  for (const P3& p : points) p3(b, p);
  return b;
}

Bytes& greslist(Bytes& b, uint16_t start, const std::vector<GP3>& points,
                std::optional<uint16_t> count, uint16_t opcode) {
  // Each entry is 12 bytes, the position followed by its normal.
  b.u16(opcode).u16(start).u16(CountOf(count, points.size()));
  for (const GP3& p : points) b.s16(p.x).s16(p.y).s16(p.z).s16(p.nx).s16(p.ny).s16(p.nz);
  return b;
}

namespace {
// The 14 bytes common to both facet forms. The count precedes the plane, so it must be known
// before the list is written.
Bytes& facet_head(Bytes& b, uint16_t opcode, uint16_t count, FacetPlane plane) {
  return b.u16(opcode).u16(count).s16(plane.nx).s16(plane.ny).s16(plane.nz).s32(plane.dot_ref);
}
}  // namespace

// A triangle takes 14 + 3 * 2 = 20 bytes.
Bytes& facet(Bytes& b, FacetPlane plane, const std::vector<int16_t>& indices,
             std::optional<uint16_t> count, uint16_t opcode) {
  facet_head(b, opcode, CountOf(count, indices.size()), plane);
  for (int16_t i : indices) b.s16(i);
  return b;
}

// Each corner needs six bytes instead of two, so four corners give 14 + 24 = 38 bytes.
Bytes& facet_tmap(Bytes& b, FacetPlane plane, const std::vector<TexVertex>& corners,
                  std::optional<uint16_t> count, uint16_t opcode) {
  facet_head(b, opcode, CountOf(count, corners.size()), plane);
  for (const TexVertex& c : corners) b.s16(c.p).s16(c.tx).s16(c.tz);
  return b;
}

// ---- Scenery-file headers -----------------------------------------------------------------
Bytes& file_header(Bytes& b, const FileHeaderFields& h) {
  b.u16(h.world_set).s32(h.north).s32(h.south).s32(h.east).s32(h.west);
  b.s32(h.vor_ptr).u16(h.vor_lo).u16(h.vor_hi);
  for (int32_t v : h.free) b.s32(v);
  b.s32(h.msa_data).s32(h.terrain_data).s32(h.object_ptr).s32(h.library_ptr);
  b.s32(h.facilities_ptr).s32(h.free_70).s32(h.free_74).s32(h.adf_data).s32(h.dynamic_data);
  for (uint8_t v : h.library_min) b.u8(v);
  for (uint8_t v : h.library_max) b.u8(v);
  b.s32(h.misc_data).s32(h.title).s32(h.magvar).s32(h.exceptions).s32(h.magic).s32(h.spare2);
  b.u16(h.spare3);
  guid(b, h.guid);
  b.s32(h.product_id).s32(h.build_num).s32(h.ptr_count);
  return b.s32(h.facility2_name_list).s32(h.facility2_band_list).s32(h.facility2_data);
}

Bytes& latband(Bytes& b, int16_t latmin, int16_t latmax, int32_t band_ofs, uint8_t eol,
               uint8_t opcode) {
  return b.u8(opcode).s16(latmin).s16(latmax).s32(band_ofs).u8(eol);
}

// Takes 12 bytes, one more than small_header, because the byte count is 16 bits wide. Both use the
// same default opcode, so it does not show which form was written.
Bytes& large_header(Bytes& b, int32_t lat, int32_t lon, uint8_t power, uint16_t byte_count,
                    uint8_t opcode) {
  return b.u8(opcode).s32(lat).s32(lon).u8(power).u16(byte_count);
}

Bytes& small_header(Bytes& b, int32_t lat, int32_t lon, uint8_t power, uint8_t byte_count,
                    uint8_t opcode) {
  return b.u8(opcode).s32(lat).s32(lon).u8(power).u8(byte_count);
}

Bytes& library_index(Bytes& b, int32_t library_ofs, Guid4 g) {
  return guid(b.s32(library_ofs), g);
}

Bytes& library_header(Bytes& b, const LibraryHeaderFields& h) {
  // A six-character title gives 47. An explicit value is stored as it stands, even when it
  // disagrees with the title.
  const int32_t length = h.header_length ? *h.header_length : 41 + int32_t(h.title.size());
  guid(b, h.guid).u8(h.power).s32(length).s32(h.bgl_code_length);
  b.s32(h.object_size).s32(h.object_scale).s32(h.object_type).s32(h.object_properties);
  // The title field holds 48 characters; a longer stored length describes code that follows.
  if (length > 41) b.chars(h.title, std::min<size_t>(size_t(length - 41), 48));
  return b;
}

// Latitude and longitude are split into an unsigned low word and a signed high byte. Low 0x5678
// with high 0x12 is stored as 78 56 12, which reads as the 24-bit value 0x125678. The record is 11
// bytes.
Bytes& marker(Bytes& b, uint8_t code, uint16_t latlo, int8_t lathi, uint16_t lonlo, int8_t lonhi,
              int16_t alt, uint16_t orientation) {
  return b.u8(code).u16(latlo).s8(lathi).u16(lonlo).s8(lonhi).s16(alt).u16(orientation);
}

}  // namespace zarc::test
