/*
 * Appends records with 32-bit operands, crash shapes, animation data and lookup tables to a
 * buffer. Each composer notes the buffer size before it writes and returns it, so the caller gets
 * the record's starting offset, not a chainable buffer. That offset can serve to compute distances
 * or to patch a field later with the put calls of Bytes. Opcodes are fixed in the bodies; only the
 * two tables built on table_head accept substitutes for their leading word and row count.
 */
#include "builder/Fs2000.h"

namespace zarc::test {

namespace {
// The overloads are chosen by argument type, so a point and a rotation each take six bytes but
// keep their own field order.
Bytes& put(Bytes& b, xyz16 v) { return b.s16(v.x).s16(v.y).s16(v.z); }
Bytes& put(Bytes& b, pbh16 v) { return b.s16(v.pitch).s16(v.bank).s16(v.heading); }

// Writes what comes before the rows and passes on the table's start, since by the time the rows
// follow, the buffer size no longer gives it. The row count comes after the previous-frame data,
// not next to the leading word.
size_t table_head(Bytes& b, uint16_t word, size_t rows, const table_header& h) {
  const size_t at = b.size();
  b.u16(h.word.value_or(word)).f32(h.frame_previous);
  for (float m : h.mat_prev) b.f32(m);
  // A substituted count changes only this field, so a table can announce more or fewer rows than
  // it holds. Without one, the real number is cut to 16 bits.
  b.u16(h.rows.value_or(uint16_t(rows)));
  return at;
}
}  // namespace

size_t var_base32(Bytes& b, int32_t address) {
  const size_t at = b.size();
  b.u16(0x89).s32(address);
  return at;
}
size_t call32(Bytes& b, int32_t call) {
  const size_t at = b.size();
  b.u16(0x8A).s32(call);
  return at;
}
size_t vfile_marker(Bytes& b, int16_t offset) {
  const size_t at = b.size();
  b.u16(0x8E).s16(offset);
  return at;
}
size_t alpha(Bytes& b, int32_t value) {
  const size_t at = b.size();
  b.u16(0x8F).s32(value);
  return at;
}
size_t reserved_0x93(Bytes& b, uint16_t data) {
  const size_t at = b.size();
  b.u16(0x93).u16(data);
  return at;
}
size_t crash_start(Bytes& b, uint16_t length, uint16_t ground_radius) {
  const size_t at = b.size();
  b.u16(0x96).u16(length).u16(ground_radius);
  return at;
}
size_t crash_sphere(Bytes& b, int16_t outside, uint16_t radius) {
  const size_t at = b.size();
  b.u16(0x97).s16(outside).u16(radius);
  return at;
}
// Three groups of six bytes follow the opcode and distance, 22 bytes in all. The two xyz16
// arguments have the same type, so exchanging them would still compile.
size_t crash_box(Bytes& b, int16_t outside, xyz16 center_bias, xyz16 rectangle, pbh16 pbh) {
  const size_t at = b.size();
  b.u16(0x98).s16(outside);
  put(b, center_bias);
  put(b, rectangle);
  put(b, pbh);
  return at;
}
size_t set_crash(Bytes& b, uint16_t ctype) {
  const size_t at = b.size();
  b.u16(0x99).u16(ctype);
  return at;
}
// Three pairs of a 32-bit base and a 16-bit offset: input, output, table. With the opcode that
// makes 20 bytes.
size_t interpolate(Bytes& b, const interpolate_fields& f) {
  const size_t at = b.size();
  b.u16(0x9E).s32(f.vinput_base).u16(f.vinput).s32(f.voutput_base).u16(f.voutput);
  b.s32(f.vtable_base).u16(f.vtable);
  return at;
}
size_t override_rec(Bytes& b, int32_t vbase) {
  const size_t at = b.size();
  b.u16(0x9F).s32(vbase);
  return at;
}
// The fixed rotation comes first and its three variable words last, in the same pitch, bank,
// heading order.
size_t sprite_vicall(Bytes& b, int16_t call, xyz16 offset, pbh16 pbh, int16_t vpitch,
                     int16_t vbank, int16_t vheading) {
  const size_t at = b.size();
  b.u16(0xA7).s16(call);
  put(b, offset);
  put(b, pbh);
  b.s16(vpitch).s16(vbank).s16(vheading);
  return at;
}
size_t ifin_instanced_box_plane(Bytes& b, int16_t fail, xyz16 center, xyz16 size,
                                pbh16 rotation) {
  const size_t at = b.size();
  b.u16(0xA9).s16(fail);
  put(b, center);
  put(b, size);
  put(b, rotation);
  return at;
}
size_t new_runway(Bytes& b, uint16_t total_length, uint8_t filler) {
  const size_t at = b.size();
  b.u16(0xAA).u16(total_length);
  // The stored length counts the four bytes already written, so 10 adds six filler bytes. For 4 or
  // less nothing is added, and the test keeps the unsigned subtraction from wrapping; a length of
  // 2 still produces four bytes.
  if (total_length > 4) b.fill(total_length - 4u, filler);
  return at;
}
size_t zbias(Bytes& b, uint16_t value) {
  const size_t at = b.size();
  b.u16(0xAC).u16(value);
  return at;
}
// Unlike interpolate, the offsets beside the bases are 32 bits wide here. Four integers and three
// floats after the opcode make 30 bytes.
size_t animate(Bytes& b, const animate_fields& f) {
  const size_t at = b.size();
  b.u16(0xAD).s32(f.vinput_base).s32(f.vinput).s32(f.vtable_base).s32(f.vtable);
  b.f32(f.ax).f32(f.ay).f32(f.az);
  return at;
}
size_t transform_end(Bytes& b) {
  const size_t at = b.size();
  b.u16(0xAE);
  return at;
}
// The translation precedes the matrix, which is written row by row; a transposed matrix would have
// the same size.
size_t transform_matrix(Bytes& b, float tx, float ty, float tz, const matrix3& q) {
  const size_t at = b.size();
  b.u16(0xAF).f32(tx).f32(ty).f32(tz);
  for (const auto& row : q)
    for (float v : row) b.f32(v);
  return at;
}
size_t light(Bytes& b, const light_fields& f) {
  const size_t at = b.size();
  b.u16(0xB2).u16(f.light_type).f32(f.lx).f32(f.ly).f32(f.lz).s32(f.reserved1);
  b.f32(f.reserved2).f32(f.reserved3).s32(f.color).f32(f.rx).f32(f.ry).f32(f.rz);
  return at;
}
// The fail distance is 32 bits and the bounds are floats, so this takes 16 bytes where the integer
// ifin1 takes 10.
size_t ifinf1(Bytes& b, int32_t fail, uint16_t varsID, float low, float high) {
  const size_t at = b.size();
  b.u16(0xB3).s32(fail).u16(varsID).f32(low).f32(high);
  return at;
}

// Rows are 16 bytes each and go out in the given order; they are not sorted by frame.
size_t translation_table(Bytes& b, const std::vector<translation_row>& rows,
                         const table_header& header) {
  const size_t at = table_head(b, 0x0001, rows.size(), header);
  for (const auto& r : rows) b.f32(r.frame).f32(r.x).f32(r.y).f32(r.z);
  return at;
}

// Rows are 20 bytes each, with w written after x, y and z.
size_t rotation_table(Bytes& b, const std::vector<rotation_row>& rows,
                      const table_header& header) {
  const size_t at = table_head(b, 0x0003, rows.size(), header);
  for (const auto& r : rows) b.f32(r.frame).f32(r.x).f32(r.y).f32(r.z).f32(r.w);
  return at;
}

// Bare values with no leading word or count, so a reader has to learn the length elsewhere. An
// empty list writes nothing and still returns the current offset.
size_t interpolation_table(Bytes& b, const std::vector<int16_t>& values) {
  const size_t at = b.size();
  for (int16_t v : values) b.s16(v);
  return at;
}

}  // namespace zarc::test
