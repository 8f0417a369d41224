// The records of the oldest opcode class and the headers of raw scenery files: their layouts
// on file, and the routines that read, write, create, validate and measure them by path.
//
// Every record begins with its opcode word (the scenery headers with a one-byte code or
// none). Fields that end in fail, jump, call, alternate_jump, smaller, outside or offset are
// byte distances from the first byte of the record. Readers zero what lies past the end of
// the file; writers overwrite in place.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Systems.h"
#include "bgl/BGLType.h"
#include "bgl/Layout.h"

namespace zarc {

// Entry lists of the variable records hold at most this many entries.
inline constexpr uint16_t MaxVerticCount = 2048;

// ---- Fixed-length records, grouped by shape --------------------------------------------------

// The opcode word alone.
struct BGL_OPCODE_REC {
  u16 opcode = 0;
};
ZARC_LAYOUT(BGL_OPCODE_REC, opcode);
using BGL_EOF = BGL_OPCODE_REC;
using BGL_NOOP = BGL_OPCODE_REC;
using BGL_SURFACE = BGL_OPCODE_REC;
using BGL_GSURF = BGL_OPCODE_REC;
using BGL_RETURN = BGL_OPCODE_REC;
using BGL_CONCAVE = BGL_OPCODE_REC;
using BGL_BGL = BGL_OPCODE_REC;
using BGL_PERSPECTIVE = BGL_OPCODE_REC;

// A point to move or draw to.
struct BGL_SPNT {
  u16 opcode = 0;
  XYZ16 point;
};
ZARC_LAYOUT(BGL_SPNT, opcode, point);
using BGL_CPNT = BGL_SPNT;

struct BGL_JUMP {
  u16 opcode = 0;
  s16 jump = 0;
};
ZARC_LAYOUT(BGL_JUMP, opcode, jump);

// A point index to move or draw to.
struct BGL_STRRES {
  u16 opcode = 0;
  u16 index = 0;
};
ZARC_LAYOUT(BGL_STRRES, opcode, index);
using BGL_CNTRES = BGL_STRRES;

// A 16-bit colour.
struct BGL_SCOLOR {
  u16 opcode = 0;
  u16 color = 0;
};
ZARC_LAYOUT(BGL_SCOLOR, opcode, color);
using BGL_GCOLOR = BGL_SCOLOR;
using BGL_NEW_LCOLOR = BGL_SCOLOR;
using BGL_NEW_SCOLOR = BGL_SCOLOR;

struct BGL_TEXTURE {
  u16 opcode = 0;
  u16 index = 0;
  s16 bias_x = 0;
  s16 free = 0;
  s16 bias_z = 0;
  CHAR14 name{};
};
ZARC_LAYOUT(BGL_TEXTURE, opcode, index, bias_x, free, bias_z, name);

struct BGL_HAZE {
  u16 opcode = 0;
  u16 factor = 0;
};
ZARC_LAYOUT(BGL_HAZE, opcode, factor);

struct BGL_IFIN3 {
  u16 opcode = 0;
  s16 fail = 0;
  u16 var1 = 0;
  s16 low1 = 0, high1 = 0;
  u16 var2 = 0;
  s16 low2 = 0, high2 = 0;
  u16 var3 = 0;
  s16 low3 = 0, high3 = 0;
};
ZARC_LAYOUT(BGL_IFIN3, opcode, fail, var1, low1, high1, var2, low2, high2, var3, low3, high3);

// A call to code at a relative distance.
struct BGL_CALL {
  u16 opcode = 0;
  s16 call = 0;
};
ZARC_LAYOUT(BGL_CALL, opcode, call);
using BGL_ADDOBJ = BGL_CALL;
using BGL_SHADOW_CALL = BGL_CALL;

struct BGL_IFIN1 {
  u16 opcode = 0;
  s16 fail = 0;
  u16 locvar = 0;
  s16 low = 0, high = 0;
};
ZARC_LAYOUT(BGL_IFIN1, opcode, fail, locvar, low, high);

struct BGL_SEPARATION_PLANE {
  u16 opcode = 0;
  s16 alternate_jump = 0;
  ivertex_rec normal;
  s32 dot_ref = 0;
};
ZARC_LAYOUT(BGL_SEPARATION_PLANE, opcode, alternate_jump, normal, dot_ref);

struct BGL_SETWRD {
  u16 opcode = 0;
  u16 locvar = 0;
  s16 value = 0;
};
ZARC_LAYOUT(BGL_SETWRD, opcode, locvar, value);

// A 24-bit colour in a long (0x2D surfaces, 0x2E lines).
struct BGL_SCOLOR24 {
  u16 opcode = 0;
  s32 color = 0;
};
ZARC_LAYOUT(BGL_SCOLOR24, opcode, color);
using BGL_LCOLOR24 = BGL_SCOLOR24;

struct BGL_RESROW {
  u16 opcode = 0;
  u16 starting = 0;
  u16 count = 0;
  ivertex_rec starting_point;
  ivertex_rec ending_point;
};
ZARC_LAYOUT(BGL_RESROW, opcode, starting, count, starting_point, ending_point);

struct BGL_INSTANCE {
  u16 opcode = 0;
  s16 call = 0;
  PBH16 rotation;
};
ZARC_LAYOUT(BGL_INSTANCE, opcode, call, rotation);

struct BGL_SUPER_SCALE {
  u16 opcode = 0;
  s16 fail = 0;
  u16 range = 0;
  u16 size = 0;
  u16 super_scale = 0;
};
ZARC_LAYOUT(BGL_SUPER_SCALE, opcode, fail, range, size, super_scale);

struct BGL_POINT {
  u16 opcode = 0;
  s16 x = 0, y = 0, z = 0;
};
ZARC_LAYOUT(BGL_POINT, opcode, x, y, z);

struct BGL_IFMSK {
  u16 opcode = 0;
  s16 fail = 0;
  u16 locvar = 0;
  u16 mask = 0;
};
ZARC_LAYOUT(BGL_IFMSK, opcode, fail, locvar, mask);

struct BGL_VPOSITION {
  u16 opcode = 0;
  s16 fail = 0;
  u16 range = 0;
  u16 size = 0;
  u16 index = 0;
  s16 locvar = 0;
};
ZARC_LAYOUT(BGL_VPOSITION, opcode, fail, range, size, index, locvar);

struct BGL_VINSTANCE {
  u16 opcode = 0;
  s16 call = 0;
  s16 locvar = 0;
};
ZARC_LAYOUT(BGL_VINSTANCE, opcode, call, locvar);

struct BGL_POSITION {
  u16 opcode = 0;
  s16 fail = 0;
  u16 range = 0;
  u16 size = 0;
  u16 index = 0;
  altitude lla;
};
ZARC_LAYOUT(BGL_POSITION, opcode, fail, range, size, index, lla);

struct BGL_SHADOW_VPOSITION {
  u16 opcode = 0;
  s16 fail = 0;
  u16 range = 0;
  u16 size = 0;
  u16 index = 0;
  u16 vlla = 0;
};
ZARC_LAYOUT(BGL_SHADOW_VPOSITION, opcode, fail, range, size, index, vlla);

struct BGL_SHADOW_VICALL {
  u16 opcode = 0;
  s16 call = 0;
  u16 vpbh = 0;
};
ZARC_LAYOUT(BGL_SHADOW_VICALL, opcode, call, vpbh);

// 60 bytes are read; the record occupies `length` bytes on file.
struct BGL_TEXTURE2 {
  u16 opcode = 0;
  s16 length = 0;
  u16 index = 0;
  u8 characteristics = 0;
  u8 checksum = 0;
  s32 color = 0;
  CHAR48 name{};
};
ZARC_LAYOUT(BGL_TEXTURE2, opcode, length, index, characteristics, checksum, color, name);

struct BGL_POINT_VICALL {
  u16 opcode = 0;
  s16 call = 0;
  s16 x = 0, y = 0, z = 0;
  u16 pitch = 0;
  s16 vpitch = 0;
  u16 bank = 0;
  s16 vbank = 0;
  u16 heading = 0;
  s16 vheading = 0;
};
ZARC_LAYOUT(BGL_POINT_VICALL, opcode, call, x, y, z, pitch, vpitch, bank, vbank, heading,
            vheading);

struct BGL_LANDING_LIGHTS_VICALL {
  u16 opcode = 0;
  u16 offset = 0;
  u16 offvar = 0;
  u16 lx = 0, ly = 0, lz = 0;
};
ZARC_LAYOUT(BGL_LANDING_LIGHTS_VICALL, opcode, offset, offvar, lx, ly, lz);

// The later form of 0x4A: the whole record, opcode included, as raw bytes.
struct OBSOLETE_0x4A {
  std::array<u8, 22> data{};
};
ZARC_LAYOUT(OBSOLETE_0x4A, data);

struct BGL_MOVE_L2G {
  u16 opcode = 0;
  u16 global = 0;
  s16 local = 0;
};
ZARC_LAYOUT(BGL_MOVE_L2G, opcode, global, local);

struct BGL_MOVE_G2L {
  u16 opcode = 0;
  s16 local = 0;
  u16 global = 0;
};
ZARC_LAYOUT(BGL_MOVE_G2L, opcode, local, global);

struct BGL_SURFACE_TYPE {
  u16 opcode = 0;
  u8 surface_type = 0;
  u8 surface_condition = 0;
  u16 size_x = 0;
  u16 size_z = 0;
  u16 altitude = 0;
};
ZARC_LAYOUT(BGL_SURFACE_TYPE, opcode, surface_type, surface_condition, size_x, size_z, altitude);

struct BGL_WEATHER_END {
  u16 opcode = 0;
  u16 length = 0;
};
ZARC_LAYOUT(BGL_WEATHER_END, opcode, length);

struct BGL_SET_WEATHER {
  u16 opcode = 0;
  u8 fixed = 0;
  u8 wtype = 0;
  f32 heading = 0;
  u16 scalar = 0;
  u16 extra = 0;
};
ZARC_LAYOUT(BGL_SET_WEATHER, opcode, fixed, wtype, heading, scalar, extra);

struct BGL_IFSIZEV {
  u16 opcode = 0;
  s16 smaller = 0;
  u16 real_size = 0;
  u16 pixels_ref = 0;
};
ZARC_LAYOUT(BGL_IFSIZEV, opcode, smaller, real_size, pixels_ref);

struct BGL_LIBRARY_CALL {
  u16 opcode = 0;
  u16 index = 0;
  GUID128 library_id;
};
ZARC_LAYOUT(BGL_LIBRARY_CALL, opcode, index, library_id);

struct BGL_TMAP_LIGHT_SHADE {
  u16 opcode = 0;
  u16 nx = 0, ny = 0, nz = 0;
};
ZARC_LAYOUT(BGL_TMAP_LIGHT_SHADE, opcode, nx, ny, nz);

struct BGL_IFINBOXP {
  u16 opcode = 0;
  s16 outside = 0;
  s16 low_x = 0, high_x = 0;
  s16 low_y = 0, high_y = 0;
  s16 low_z = 0, high_z = 0;
};
ZARC_LAYOUT(BGL_IFINBOXP, opcode, outside, low_x, high_x, low_y, high_y, low_z, high_z);

// Opcode 0x74.
struct BGL_ADDCAT {
  u16 opcode = 0;
  s16 call = 0;
  u16 category = 0;
};
ZARC_LAYOUT(BGL_ADDCAT, opcode, call, category);

// Opcode 0x77 (0x2F is skipped unread).
struct BGL_SCALE {
  u16 opcode = 0;
  s16 fail = 0;
  u16 range = 0;
  u16 size = 0;
  u16 index = 0;
  s32 scale = 0;
  altitude lla;
};
ZARC_LAYOUT(BGL_SCALE, opcode, fail, range, size, index, scale, lla);
using BGL_SCALE_AGL = BGL_SCALE;

struct BGL_SETWRD_GLOBAL {
  u16 opcode = 0;
  u16 gindex = 0;
  s16 value = 0;
};
ZARC_LAYOUT(BGL_SETWRD_GLOBAL, opcode, gindex, value);

struct OBSOLETE_0x81 {
  u16 opcode = 0;
  u16 data = 0;
};
ZARC_LAYOUT(OBSOLETE_0x81, opcode, data);

struct BGL_JUMP32 {
  u16 opcode = 0;
  s32 jump = 0;
};
ZARC_LAYOUT(BGL_JUMP32, opcode, jump);

// ---- Variable-length records -------------------------------------------------------------------
// A fixed part (its layout) followed on file by `count` entries. In memory the entries are a
// list of at most MaxVerticCount; entry i of the file is [i - 1].

// Point lists 0x1A and 0x29 share their fixed part.
struct BGL_RESLIST_HEAD {
  u16 opcode = 0;
  u16 starting_index = 0;
  u16 count = 0;
};
ZARC_LAYOUT(BGL_RESLIST_HEAD, opcode, starting_index, count);

struct BGL_RESLIST : BGL_RESLIST_HEAD {
  std::vector<ivertex_rec> vertex;
};
struct BGL_GRESLIST : BGL_RESLIST_HEAD {
  std::vector<gvertex_rec> vertex;
};

// Facets 0x20, 0x2A, 0x3E and 0x7A share their fixed part.
struct BGL_FACET_HEAD {
  u16 opcode = 0;
  u16 count = 0;
  s16 nx = 0, ny = 0, nz = 0;
  s32 dot_ref = 0;
};
ZARC_LAYOUT(BGL_FACET_HEAD, opcode, count, nx, ny, nz, dot_ref);

// 0x2A and 0x3E: point indices.
struct BGL_GFACET : BGL_FACET_HEAD {
  std::vector<s16> vertices;
};
using BGL_FACET = BGL_GFACET;

// 0x7A and 0x20: point indices with texture coordinates.
struct BGL_GFACET_TMAP : BGL_FACET_HEAD {
  std::vector<vertic_rec> vertices;
};
using BGL_FACET_TMAP = BGL_GFACET_TMAP;

// ---- Scenery-file headers ----------------------------------------------------------------------

// At offset 0 of a raw scenery file. The pointer fields are absolute file offsets.
struct FILE_HEADER {
  u16 FL_world_set = 0;
  s32 FL_north_bounds = 0, FL_south_bounds = 0, FL_east_bounds = 0, FL_west_bounds = 0;
  s32 FL_vor_ptr = 0;
  u16 FL_vor_lo = 0, FL_vor_hi = 0;
  std::array<s32, 6> FL_free{};
  s32 FL_msa_data = 0, FL_terrain_data = 0, FL_object_ptr = 0, FL_library_ptr = 0;
  s32 FL_facilities_ptr = 0, FL_free_70 = 0, FL_free_74 = 0, FL_adf_data = 0;
  s32 FL_dynamic_data = 0;
  SINT64 FL_library_min{}, FL_library_max{};
  s32 FL_misc_data = 0, FL_title = 0, FL_magvar = 0, FL_exceptions = 0, FL_magic = 0;
  s32 FL_spare2 = 0;
  u16 FL_spare3 = 0;
  GUID128 FL_guid;
  s32 FL_product_id = 0, FL_build_num = 0, FL_ptr_count = 0;
  s32 FL_facility2_name_list = 0, FL_facility2_band_list = 0, FL_facility2_data = 0;
};
ZARC_LAYOUT(FILE_HEADER, FL_world_set, FL_north_bounds, FL_south_bounds, FL_east_bounds,
            FL_west_bounds, FL_vor_ptr, FL_vor_lo, FL_vor_hi, FL_free, FL_msa_data,
            FL_terrain_data, FL_object_ptr, FL_library_ptr, FL_facilities_ptr, FL_free_70,
            FL_free_74, FL_adf_data, FL_dynamic_data, FL_library_min, FL_library_max,
            FL_misc_data, FL_title, FL_magvar, FL_exceptions, FL_magic, FL_spare2, FL_spare3,
            FL_guid, FL_product_id, FL_build_num, FL_ptr_count, FL_facility2_name_list,
            FL_facility2_band_list, FL_facility2_data);
// The header name is written over the last 40 bytes of the file header.
inline constexpr int32_t FILE_HEADER_NAME_pos = 128;
inline constexpr size_t FILE_HEADER_NAME_length = 40;

struct FE_LATBAND_REL {
  u8 opcode = 0;
  s16 latmin = 0, latmax = 0;
  s32 band_ofs = 0;
  u8 EOL = 0;
};
ZARC_LAYOUT(FE_LATBAND_REL, opcode, latmin, latmax, band_ofs, EOL);

struct FE_LARGE_HEADER {
  u8 opcode = 0;
  s32 lat = 0, lon = 0;
  u8 power = 0;
  u16 byte_count = 0;
};
ZARC_LAYOUT(FE_LARGE_HEADER, opcode, lat, lon, power, byte_count);

struct FE_SMALL_HEADER {
  u8 opcode = 0;
  s32 lat = 0, lon = 0;
  u8 power = 0;
  u8 byte_count = 0;
};
ZARC_LAYOUT(FE_SMALL_HEADER, opcode, lat, lon, power, byte_count);

struct FE_LIBRARY_INDEX {
  s32 library_ofs = 0;
  GUID128 guid;
};
ZARC_LAYOUT(FE_LIBRARY_INDEX, library_ofs, guid);

// 89 bytes in memory; the first header_length of them are on file.
struct FE_LIBRARY_HEADER {
  GUID128 guid;
  u8 power = 0;
  s32 header_length = 0;
  s32 bgl_code_length = 0;
  s32 object_size = 0, object_scale = 0, object_type = 0, object_properties = 0;
  CHAR48 library_title{};
};
ZARC_LAYOUT(FE_LIBRARY_HEADER, guid, power, header_length, bgl_code_length, object_size,
            object_scale, object_type, object_properties, library_title);
inline constexpr int32_t FE_LIBRARY_HEADER_title_pos = 41;

// Inner, middle and outer markers share one shape.
struct FE_MARKER {
  u8 opcode = 0;
  LLA242416 lla;
  u16 orientation = 0;
};
ZARC_LAYOUT(FE_MARKER, opcode, lla, orientation);
using INNER_MARKER = FE_MARKER;
using MIDDLE_MARKER = FE_MARKER;
using OUTER_MARKER = FE_MARKER;

// ---- Readers and writers of fixed records -------------------------------------------------------
// Get_ reads the record's bytes at pos (zero past the end of the file); Put_ overwrites them in
// place in an existing file.
void Get_BGL_SPNT(std::string_view path, BGL_SPNT& rec, int32_t pos);
void Get_BGL_CPNT(std::string_view path, BGL_CPNT& rec, int32_t pos);
void Get_BGL_JUMP(std::string_view path, BGL_JUMP& rec, int32_t pos);
void Get_BGL_STRRES(std::string_view path, BGL_STRRES& rec, int32_t pos);
void Get_BGL_CNTRES(std::string_view path, BGL_CNTRES& rec, int32_t pos);
void Get_BGL_TEXTURE(std::string_view path, BGL_TEXTURE& rec, int32_t pos);
void Get_BGL_HAZE(std::string_view path, BGL_HAZE& rec, int32_t pos);
void Get_BGL_IFIN3(std::string_view path, BGL_IFIN3& rec, int32_t pos);
void Get_BGL_CALL(std::string_view path, BGL_CALL& rec, int32_t pos);
void Get_BGL_IFIN1(std::string_view path, BGL_IFIN1& rec, int32_t pos);
void Get_BGL_SEPARATION_PLANE(std::string_view path, BGL_SEPARATION_PLANE& rec, int32_t pos);
void Get_BGL_SETWRD(std::string_view path, BGL_SETWRD& rec, int32_t pos);
void Get_BGL_SCOLOR24(std::string_view path, BGL_SCOLOR24& rec, int32_t pos);
void Get_BGL_LCOLOR24(std::string_view path, BGL_LCOLOR24& rec, int32_t pos);
void Get_BGL_ADDOBJ(std::string_view path, BGL_ADDOBJ& rec, int32_t pos);
void Get_BGL_SUPER_SCALE(std::string_view path, BGL_SUPER_SCALE& rec, int32_t pos);
void Get_BGL_POINT(std::string_view path, BGL_POINT& rec, int32_t pos);
void Get_BGL_IFMSK(std::string_view path, BGL_IFMSK& rec, int32_t pos);
void Get_BGL_VPOSITION(std::string_view path, BGL_VPOSITION& rec, int32_t pos);
void Get_BGL_VINSTANCE(std::string_view path, BGL_VINSTANCE& rec, int32_t pos);
void Get_BGL_SHADOW_CALL(std::string_view path, BGL_SHADOW_CALL& rec, int32_t pos);
void Get_BGL_SHADOW_VPOSITION(std::string_view path, BGL_SHADOW_VPOSITION& rec, int32_t pos);
void Get_BGL_SHADOW_VICALL(std::string_view path, BGL_SHADOW_VICALL& rec, int32_t pos);
void Get_BGL_TEXTURE2(std::string_view path, BGL_TEXTURE2& rec, int32_t pos);
void Get_BGL_POINT_VICALL(std::string_view path, BGL_POINT_VICALL& rec, int32_t pos);
void Get_BGL_LANDING_LIGHTS_VICALL(std::string_view path, BGL_LANDING_LIGHTS_VICALL& rec,
                                   int32_t pos);
void Get_BGL_MOVE_L2G(std::string_view path, BGL_MOVE_L2G& rec, int32_t pos);
void Get_BGL_MOVE_G2L(std::string_view path, BGL_MOVE_G2L& rec, int32_t pos);
void Get_BGL_GCOLOR(std::string_view path, BGL_GCOLOR& rec, int32_t pos);
void Get_BGL_NEW_LCOLOR(std::string_view path, BGL_NEW_LCOLOR& rec, int32_t pos);
void Get_BGL_NEW_SCOLOR(std::string_view path, BGL_NEW_SCOLOR& rec, int32_t pos);
void Get_BGL_SURFACE_TYPE(std::string_view path, BGL_SURFACE_TYPE& rec, int32_t pos);
void Get_BGL_IFSIZEV(std::string_view path, BGL_IFSIZEV& rec, int32_t pos);
void Get_BGL_LIBRARY_CALL(std::string_view path, BGL_LIBRARY_CALL& rec, int32_t pos);
void Get_BGL_IFINBOXP(std::string_view path, BGL_IFINBOXP& rec, int32_t pos);
void Get_BGL_ADDCAT(std::string_view path, BGL_ADDCAT& rec, int32_t pos);
void Get_BGL_SCALE_AGL(std::string_view path, BGL_SCALE_AGL& rec, int32_t pos);
void Get_BGL_SETWRD_GLOBAL(std::string_view path, BGL_SETWRD_GLOBAL& rec, int32_t pos);
void Get_OBSOLETE_0x81(std::string_view path, OBSOLETE_0x81& rec, int32_t pos);
void Get_BGL_JUMP32(std::string_view path, BGL_JUMP32& rec, int32_t pos);

// The records whose relative distances the jump relocation rewrites.
void Put_BGL_JUMP(std::string_view path, const BGL_JUMP& rec, int32_t pos);
void Put_BGL_IFIN3(std::string_view path, const BGL_IFIN3& rec, int32_t pos);
void Put_BGL_CALL(std::string_view path, const BGL_CALL& rec, int32_t pos);
void Put_BGL_IFIN1(std::string_view path, const BGL_IFIN1& rec, int32_t pos);
void Put_BGL_ADDOBJ(std::string_view path, const BGL_ADDOBJ& rec, int32_t pos);
void Put_BGL_SUPER_SCALE(std::string_view path, const BGL_SUPER_SCALE& rec, int32_t pos);
void Put_BGL_IFMSK(std::string_view path, const BGL_IFMSK& rec, int32_t pos);
void Put_BGL_VPOSITION(std::string_view path, const BGL_VPOSITION& rec, int32_t pos);
void Put_BGL_VINSTANCE(std::string_view path, const BGL_VINSTANCE& rec, int32_t pos);
void Put_BGL_SHADOW_CALL(std::string_view path, const BGL_SHADOW_CALL& rec, int32_t pos);
void Put_BGL_SHADOW_VPOSITION(std::string_view path, const BGL_SHADOW_VPOSITION& rec,
                              int32_t pos);
void Put_BGL_SHADOW_VICALL(std::string_view path, const BGL_SHADOW_VICALL& rec, int32_t pos);
void Put_BGL_POINT_VICALL(std::string_view path, const BGL_POINT_VICALL& rec, int32_t pos);
void Put_BGL_IFSIZEV(std::string_view path, const BGL_IFSIZEV& rec, int32_t pos);
void Put_BGL_SCALE_AGL(std::string_view path, const BGL_SCALE_AGL& rec, int32_t pos);
void Put_BGL_JUMP32(std::string_view path, const BGL_JUMP32& rec, int32_t pos);

// ---- Variable-length records ----------------------------------------------------------------
// The _Header readers read the fixed part only, so that it can be validated before the list
// is read. The full readers read the fixed part and min(count, MaxVerticCount) entries;
// entries past the end of the file are zero. Free_ releases the list.
void Get_BGL_RESLIST_Header(std::string_view path, BGL_RESLIST_HEAD& rec, int32_t pos);
void Get_BGL_GRESLIST_Header(std::string_view path, BGL_RESLIST_HEAD& rec, int32_t pos);
void Get_BGL_FACET_TMAP_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos);
void Get_BGL_GFACET_TMAP_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos);
void Get_BGL_GFACET_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos);
void Get_BGL_FACET_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos);

// A point list entry is read only when it lies wholly inside the file.
void Get_BGL_RESLIST(std::string_view path, BGL_RESLIST& rec, int32_t pos);
void Get_BGL_GRESLIST(std::string_view path, BGL_GRESLIST& rec, int32_t pos);
void Get_BGL_FACET_TMAP(std::string_view path, BGL_FACET_TMAP& rec, int32_t pos);
void Get_BGL_GFACET_TMAP(std::string_view path, BGL_GFACET_TMAP& rec, int32_t pos);
void Get_BGL_GFACET(std::string_view path, BGL_GFACET& rec, int32_t pos);
void Get_BGL_FACET(std::string_view path, BGL_FACET& rec, int32_t pos);

void Free_BGL_RESLIST(BGL_RESLIST& rec);
void Free_BGL_GRESLIST(BGL_GRESLIST& rec);
void Free_BGL_FACET_TMAP(BGL_FACET_TMAP& rec);
void Free_BGL_GFACET_TMAP(BGL_GFACET_TMAP& rec);
void Free_BGL_GFACET(BGL_GFACET& rec);
void Free_BGL_FACET(BGL_FACET& rec);

// ---- Scenery-file headers --------------------------------------------------------------------
void Get_FILE_HEADER(std::string_view path, FILE_HEADER& rec);  // always at offset 0
// Creates the file (truncating an existing one) and writes the 168 bytes at offset 0.
void Put_FILE_HEADER(std::string_view path, const FILE_HEADER& rec);
// Writes the characters of name at offset 128 of the existing file.
void Put_FILE_HEADER_NAME(std::string_view path, std::string_view name);
void Get_FE_LATBAND_REL(std::string_view path, FE_LATBAND_REL& rec, int32_t pos);
void Put_FE_LATBAND_REL(std::string_view path, const FE_LATBAND_REL& rec, int32_t pos);
void Get_FE_LARGE_HEADER(std::string_view path, FE_LARGE_HEADER& rec, int32_t pos);
void Put_FE_LARGE_HEADER(std::string_view path, const FE_LARGE_HEADER& rec, int32_t pos);
void Get_FE_LIBRARY_INDEX(std::string_view path, FE_LIBRARY_INDEX& rec, int32_t pos);
void Put_FE_LIBRARY_INDEX(std::string_view path, const FE_LIBRARY_INDEX& rec, int32_t pos);
// Reads 89 bytes and ends the title where the stored header ends: at header_length, kept
// within the title (42..88 cut the title there; 41 or less leave it empty; 89 and more keep
// all 48 characters).
void Get_FE_LIBRARY_HEADER(std::string_view path, FE_LIBRARY_HEADER& rec, int32_t pos);
// Writes the first header_length bytes (the low 16 bits of the field), never more than the
// 89 the record holds: a longer header_length is written as 89.
void Put_FE_LIBRARY_HEADER(std::string_view path, const FE_LIBRARY_HEADER& rec, int32_t pos);
// Sets the title, cut to 48 characters and zero-terminated when shorter, and header_length
// to 41 + the length kept, so that the header always fits the record.
void Set_FE_LIBRARY_HEADER_Title(FE_LIBRARY_HEADER& rec, std::string_view title);
void Get_INNER_MARKER(std::string_view path, INNER_MARKER& rec, int32_t pos);
void Get_MIDDLE_MARKER(std::string_view path, MIDDLE_MARKER& rec, int32_t pos);
void Get_OUTER_MARKER(std::string_view path, OUTER_MARKER& rec, int32_t pos);

// Defaults of the scenery files the program writes (bounds and positions from the INI).
void New_FILE_HEADER(FILE_HEADER& rec);
// The 40 header-name bytes: the product line with its last character a line feed.
std::string New_FILE_HEADER_NAME();
inline void New_FILE_HEADER_NAME(std::string& name) { name = New_FILE_HEADER_NAME(); }
void New_FE_LATBAND_REL(FE_LATBAND_REL& rec);
void New_FE_LARGE_HEADER(FE_LARGE_HEADER& rec);

// ---- Validity ---------------------------------------------------------------------------------
bool BGL_TEXTURE_Valid(const BGL_TEXTURE& rec);
bool BGL_TEXTURE2_Valid(const BGL_TEXTURE2& rec);
bool BGL_RESLIST_Valid(const BGL_RESLIST_HEAD& rec);
bool BGL_GRESLIST_Valid(const BGL_RESLIST_HEAD& rec);
bool BGL_FACET_TMAP_Valid(const BGL_FACET_HEAD& rec);   // 0x20
bool BGL_GFACET_Valid(const BGL_FACET_HEAD& rec);       // 0x2A
bool BGL_FACET_Valid(const BGL_FACET_HEAD& rec);        // 0x3E
bool BGL_GFACET_TMAP_Valid(const BGL_FACET_HEAD& rec);  // 0x7A
// Every point index of the list in 0..2047 (true for an empty list).
bool BGL_FACET_TMAP_Vertices_Valid(const BGL_FACET_TMAP& rec);
bool BGL_GFACET_Vertices_Valid(const BGL_GFACET& rec);
bool BGL_SUPER_SCALE_Valid(const BGL_SUPER_SCALE& rec);
// A point list that ends the object: more than one point, the last at (0, 0, 0).
bool BGL_RESLIST_EOBGL(const BGL_RESLIST& rec);
// Whether the raw scenery file at path is a scenery library.
bool BGL_LIBRARY_Valid(std::string_view path);

// ---- Lengths on file (32-bit, from the unsigned 16-bit counts) -----------------------------------
int32_t BGL_RESLIST_Length(const BGL_RESLIST_HEAD& rec);
int32_t BGL_GRESLIST_Length(const BGL_RESLIST_HEAD& rec);
int32_t BGL_GFACET_Length(const BGL_FACET_HEAD& rec);
int32_t BGL_FACET_Length(const BGL_FACET_HEAD& rec);
int32_t BGL_FACET_TMAP_Length(const BGL_FACET_HEAD& rec);
int32_t BGL_GFACET_TMAP_Length(const BGL_FACET_HEAD& rec);
int32_t BGL_TEXTURE2_Length(const BGL_TEXTURE2& rec);  // length, sign-extended

// ---- Other ------------------------------------------------------------------------------------
// The size in metres of one unit at the record's super_scale.
Real BGL_SUPER_SCALE_Meter(const BGL_SUPER_SCALE& rec);
// The end of the code that a run of jumps reaches: the farthest forward target inside the
// file of a word 0x000D met byte by byte after pos (0 when there is none). One pass.
int32_t BGL_JUMP_End(std::string_view path, int32_t pos);
// The display name of a simulator variable offset ("" for an offset without one).
std::string_view VarTable_str(uint16_t offset);

}  // namespace zarc
