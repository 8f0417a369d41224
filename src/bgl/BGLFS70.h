// FS2000 records (the opcodes of class 1) and the animation tables that such models carry in
// their drawing code: translation, rotation and interpolation tables.
//
// Readers take the file by path and fill the whole record: bytes past the end of the file
// read as zero. Writers overwrite the record in place in an existing file.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bgl/BGLFS60.h"
#include "bgl/BGLType.h"
#include "bgl/Layout.h"

namespace zarc {

// ---- Fixed records -------------------------------------------------------------------------

struct BGL_VAR_BASE32 {  // 0x89
  u16 opcode = 0;
  s32 address = 0;  // distance from the record start to the variable block
};
ZARC_LAYOUT(BGL_VAR_BASE32, opcode, address);

struct BGL_CALL32 {  // 0x8A
  u16 opcode = 0;
  s32 call = 0;
};
ZARC_LAYOUT(BGL_CALL32, opcode, call);

struct BGL_VFILE_MARKER {  // 0x8E
  u16 opcode = 0;
  s16 offset = 0;
};
ZARC_LAYOUT(BGL_VFILE_MARKER, opcode, offset);

struct BGL_ALPHA {  // 0x8F
  u16 opcode = 0;
  s32 value = 0;
};
ZARC_LAYOUT(BGL_ALPHA, opcode, value);

struct RESERVED_0x93 {  // 0x93
  u16 opcode = 0;
  u16 data = 0;
};
ZARC_LAYOUT(RESERVED_0x93, opcode, data);

struct BGL_CRASH_START {  // 0x96
  u16 opcode = 0;
  u16 length = 0;
  u16 ground_radius = 0;
};
ZARC_LAYOUT(BGL_CRASH_START, opcode, length, ground_radius);

struct BGL_CRASH_SPHERE {  // 0x97
  u16 opcode = 0;
  s16 outside = 0;
  u16 radius = 0;
};
ZARC_LAYOUT(BGL_CRASH_SPHERE, opcode, outside, radius);

struct BGL_CRASH_BOX {  // 0x98
  u16 opcode = 0;
  s16 outside = 0;
  XYZ16 center_bias;
  XYZ16 rectangle;
  PBH16 pbh;
};
ZARC_LAYOUT(BGL_CRASH_BOX, opcode, outside, center_bias, rectangle, pbh);

struct BGL_SET_CRASH {  // 0x99
  u16 opcode = 0;
  u16 ctype = 0;
};
ZARC_LAYOUT(BGL_SET_CRASH, opcode, ctype);

struct BGL_INTERPOLATE {  // 0x9E
  u16 opcode = 0;
  s32 vinput_base = 0;
  u16 vinput = 0;
  s32 voutput_base = 0;
  u16 voutput = 0;
  s32 vtable_base = 0;
  u16 vtable = 0;
};
ZARC_LAYOUT(BGL_INTERPOLATE, opcode, vinput_base, vinput, voutput_base, voutput, vtable_base,
            vtable);

struct BGL_OVERRIDE {  // 0x9F
  u16 opcode = 0;
  s32 vbase = 0;
};
ZARC_LAYOUT(BGL_OVERRIDE, opcode, vbase);

struct BGL_SPRITE_VICALL {  // 0xA7
  u16 opcode = 0;
  s16 call = 0;
  XYZ16 offset;
  PBH16 pbh;
  s16 vpitch = 0, vbank = 0, vheading = 0;
};
ZARC_LAYOUT(BGL_SPRITE_VICALL, opcode, call, offset, pbh, vpitch, vbank, vheading);

struct BGL_IFIN_INSTANCED_BOX_PLANE {  // 0xA9
  u16 opcode = 0;
  s16 fail = 0;
  XYZ16 center;
  XYZ16 size;
  PBH16 rotation;
};
ZARC_LAYOUT(BGL_IFIN_INSTANCED_BOX_PLANE, opcode, fail, center, size, rotation);

// 0xAA: only the opcode and the length of the whole record are read.
struct BGL_NEW_RUNWAY {
  u16 opcode = 0;
  u16 total_length = 0;  // opcode included
};
ZARC_LAYOUT(BGL_NEW_RUNWAY, opcode, total_length);

struct BGL_ZBIAS {  // 0xAC
  u16 opcode = 0;
  u16 zbias = 0;
};
ZARC_LAYOUT(BGL_ZBIAS, opcode, zbias);

struct BGL_ANIMATE {  // 0xAD
  u16 opcode = 0;
  s32 vinput_base = 0;
  s32 vinput = 0;
  s32 vtable_base = 0;
  s32 vtable = 0;
  f32 ax = 0, ay = 0, az = 0;
};
ZARC_LAYOUT(BGL_ANIMATE, opcode, vinput_base, vinput, vtable_base, vtable, ax, ay, az);

using BGL_TRANSFORM_END = BGL_OPCODE_REC;  // 0xAE

// A 3 x 3 matrix stored row by row: q[row][column].
using matrix = std::array<std::array<f32, 3>, 3>;

struct BGL_TRANSFORM_MATRIX {  // 0xAF
  u16 opcode = 0;
  f32 tx = 0, ty = 0, tz = 0;
  matrix q{};  // q[0][0] at record offset 14, q[1][1] at 30, q[2][2] at 46
};
ZARC_LAYOUT(BGL_TRANSFORM_MATRIX, opcode, tx, ty, tz, q);

struct BGL_LIGHT {  // 0xB2
  u16 opcode = 0;
  u16 light_type = 0;
  f32 lx = 0, ly = 0, lz = 0;
  s32 reserved1 = 0;
  f32 reserved2 = 0, reserved3 = 0;
  s32 color = 0;
  f32 rx = 0, ry = 0, rz = 0;
};
ZARC_LAYOUT(BGL_LIGHT, opcode, light_type, lx, ly, lz, reserved1, reserved2, reserved3, color,
            rx, ry, rz);

struct BGL_IFINF1 {  // 0xB3
  u16 opcode = 0;
  s32 fail = 0;
  u16 varsID = 0;
  f32 low = 0, high = 0;
};
ZARC_LAYOUT(BGL_IFINF1, opcode, fail, varsID, low, high);

// Readers: the record's fixed byte count at pos.
inline void Get_BGL_VAR_BASE32(std::string_view path, BGL_VAR_BASE32& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_CALL32(std::string_view path, BGL_CALL32& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_VFILE_MARKER(std::string_view path, BGL_VFILE_MARKER& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_ALPHA(std::string_view path, BGL_ALPHA& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_RESERVED_0x93(std::string_view path, RESERVED_0x93& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_CRASH_START(std::string_view path, BGL_CRASH_START& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_CRASH_SPHERE(std::string_view path, BGL_CRASH_SPHERE& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_CRASH_BOX(std::string_view path, BGL_CRASH_BOX& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_SET_CRASH(std::string_view path, BGL_SET_CRASH& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_INTERPOLATE(std::string_view path, BGL_INTERPOLATE& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_OVERRIDE(std::string_view path, BGL_OVERRIDE& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_SPRITE_VICALL(std::string_view path, BGL_SPRITE_VICALL& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_IFIN_INSTANCED_BOX_PLANE(std::string_view path, BGL_IFIN_INSTANCED_BOX_PLANE& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_NEW_RUNWAY(std::string_view path, BGL_NEW_RUNWAY& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_ZBIAS(std::string_view path, BGL_ZBIAS& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_ANIMATE(std::string_view path, BGL_ANIMATE& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_TRANSFORM_MATRIX(std::string_view path, BGL_TRANSFORM_MATRIX& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_LIGHT(std::string_view path, BGL_LIGHT& rec, int32_t pos) { GetRecord(path, rec, pos); }
inline void Get_BGL_IFINF1(std::string_view path, BGL_IFINF1& rec, int32_t pos) { GetRecord(path, rec, pos); }

// Writers: the records whose relative offsets the jump relocation rewrites in place.
inline void Put_BGL_VAR_BASE32(std::string_view path, const BGL_VAR_BASE32& rec, int32_t pos) { PutRecord(path, rec, pos); }
inline void Put_BGL_CALL32(std::string_view path, const BGL_CALL32& rec, int32_t pos) { PutRecord(path, rec, pos); }
inline void Put_BGL_VFILE_MARKER(std::string_view path, const BGL_VFILE_MARKER& rec, int32_t pos) { PutRecord(path, rec, pos); }
inline void Put_BGL_CRASH_START(std::string_view path, const BGL_CRASH_START& rec, int32_t pos) { PutRecord(path, rec, pos); }
inline void Put_BGL_INTERPOLATE(std::string_view path, const BGL_INTERPOLATE& rec, int32_t pos) { PutRecord(path, rec, pos); }
inline void Put_BGL_ANIMATE(std::string_view path, const BGL_ANIMATE& rec, int32_t pos) { PutRecord(path, rec, pos); }
inline void Put_BGL_IFINF1(std::string_view path, const BGL_IFINF1& rec, int32_t pos) { PutRecord(path, rec, pos); }

// The whole record of 0xAA on file, opcode included (a 32-bit value of the unsigned field).
inline int32_t BGL_NEW_RUNWAY_Length(const BGL_NEW_RUNWAY& rec) { return int32_t(rec.total_length); }

// All 30 bytes zero, then the opcode 0xAD.
void Zero_BGL_ANIMATE(BGL_ANIMATE& rec);
// All 50 bytes zero, opcode 0xAF and a unit diagonal: an identity with no translation.
void Zero_BGL_TRANSFORM_MATRIX(BGL_TRANSFORM_MATRIX& rec);
// product = first x second; product may be the same object as either factor.
void Mul_BGL_TRANSFORM_MATRIX(const matrix& first, const matrix& second, matrix& product);

// ---- Translation and rotation tables ------------------------------------------------------

inline constexpr u16 ANIM_TRANS_word = 0x0001;
inline constexpr u16 ANIM_QUAT_word = 0x0003;
inline constexpr u16 MaxFrameCount = 201;  // rows of a translation or rotation table
inline constexpr f32 frame_default = -1.0f;  // the frame_previous of every valid table

using matrix4 = std::array<std::array<f32, 4>, 4>;

struct Translation_Entry {
  f32 frame = 0, ttx = 0, tty = 0, ttz = 0;
};
ZARC_LAYOUT(Translation_Entry, frame, ttx, tty, ttz);

struct Rotation_Entry {
  f32 frame = 0, rtx = 0, rty = 0, rtz = 0, rtw = 0;  // a quaternion per frame
};
ZARC_LAYOUT(Rotation_Entry, frame, rtx, rty, rtz, rtw);

// On file: a 72-byte header and rows entries of 16 bytes. In memory entry holds the rows read
// (at most MaxFrameCount); row i (1-based) is entry[i - 1].
struct Translation_Table {
  u16 ANIM_TRANS = 0;
  f32 frame_previous = 0;
  matrix4 matPrev{};
  u16 rows = 0;
  std::vector<Translation_Entry> entry;
};
ZARC_LAYOUT(Translation_Table, ANIM_TRANS, frame_previous, matPrev, rows);

// The same header with the leading word 3 and rows entries of 20 bytes.
struct Rotation_Table {
  u16 ANIM_QUAT = 0;
  f32 frame_previous = 0;
  matrix4 matPrev{};
  u16 rows = 0;
  std::vector<Rotation_Entry> entry;
};
ZARC_LAYOUT(Rotation_Table, ANIM_QUAT, frame_previous, matPrev, rows);

inline constexpr size_t Anim_Table_Header_Length = kSize<Translation_Table>;  // 72

// Header only (no entries); rows below 2 are raised to 2.
void Get_Translation_Table_Header(std::string_view path, Translation_Table& table, int32_t pos);
// Header, then the rows entries (rows bounded to MaxFrameCount).
void Get_Translation_Table(std::string_view path, Translation_Table& table, int32_t pos);
// Header with rows as held, then rows entries (rows beyond the entries held are written zero).
void Put_Translation_Table(std::string_view path, const Translation_Table& table, int32_t pos);
void Free_Translation_Table(Translation_Table& table);
bool Translation_Table_Valid(const Translation_Table& table);
u16 Translation_Table_Length(const Translation_Table& table);  // 72 + 16 x rows
bool Translation_Table_Frame_000(const Translation_Table& table);
bool Translation_Table_Frame_200(const Translation_Table& table);
// Insert a copy of the first row at frame 0 / append a copy of the last row at frame 200.
// A table that already has MaxFrameCount rows (or none) is left alone: false.
bool Fix_Translation_Table_Frame_000(Translation_Table& table);
bool Fix_Translation_Table_Frame_200(Translation_Table& table);
void Zero_Translation_Table(Translation_Table& table);

// Rotation tables: as the translation tables, but rows are taken as stored (no raising to 2).
void Get_Rotation_Table_Header(std::string_view path, Rotation_Table& table, int32_t pos);
void Get_Rotation_Table(std::string_view path, Rotation_Table& table, int32_t pos);
void Put_Rotation_Table(std::string_view path, const Rotation_Table& table, int32_t pos);
void Free_Rotation_Table(Rotation_Table& table);
bool Rotation_Table_Valid(const Rotation_Table& table);
u16 Rotation_Table_Length(const Rotation_Table& table);  // 72 + 20 x rows
bool Rotation_Table_Frame_000(const Rotation_Table& table);
bool Rotation_Table_Frame_200(const Rotation_Table& table);
bool Fix_Rotation_Table_Frame_000(Rotation_Table& table);
bool Fix_Rotation_Table_Frame_200(Rotation_Table& table);
void Zero_Rotation_Table(Rotation_Table& table);
// Reverses the order of the rotations; the frames stay where they are.
void Rev_Rotation_Table(Rotation_Table& table);
// Replaces the rotation of the first row (its frame stays): the average of the first and last
// rows for up to 2 rows, else a copy of the middle row (the lower one for an even count).
void Fix_Rotation_Table_Hinge_Fix(Rotation_Table& table);

// ---- Interpolation tables -----------------------------------------------------------------

inline constexpr u16 MaxInterpCount = 1024;  // s16 values of an interpolation table

// On file a bare run of s16 values; its length comes from the caller. rows is the number of
// values of the run; entry holds the first MaxInterpCount of them once read.
struct Interpolation_Table {
  u16 rows = 0;
  std::vector<s16> entry;
};

// rows := length div 2 as an unsigned 16-bit count (a negative length gives 0).
void Set_Interpolation_Table(Interpolation_Table& table, int32_t length);
void New_Interpolation_Table(Interpolation_Table& table);
void Free_Interpolation_Table(Interpolation_Table& table);
// Allocates the zeroed values and reads rows of them at pos (rows bounded as above).
void Get_Interpolation_Table(std::string_view path, Interpolation_Table& table, int32_t pos);
u16 Interpolation_Table_Length(const Interpolation_Table& table);  // 2 x rows
bool Interpolation_Table_Valid(const Interpolation_Table& table);  // the length is not zero

}  // namespace zarc
