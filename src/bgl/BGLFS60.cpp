/*
 * Moves binary records between a file and plain structs, by path and byte position, and judges and
 * measures the decoded results. Fixed records pass straight through GetRecord and PutRecord; a
 * variable record has its fixed head read first, and the count in it sizes the list that
 * ReadEntries fills. Reading does not check the opcode, so the validity functions are separate
 * calls, possible on a head before its list is loaded. The list is capped while count keeps its
 * value from the file: lengths follow count, whereas loops over entries must also respect the list
 * size.
 */
#include "bgl/BGLFS60.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLClass.h"
#include "config/BGLINI.h"

namespace zarc {

// ---- Fixed records: one reader and one writer shape, many names --------------------------------
#define ZARC_GET_RECORD(Name, Type) \
  void Get_##Name(std::string_view path, Type& rec, int32_t pos) { GetRecord(path, rec, pos); }
// Name and Type are separate parameters because several record names are aliases of one struct.
// Overloads could not tell BGL_SPNT from BGL_CPNT, so the record name has to be part of the
// function name.
#define ZARC_PUT_RECORD(Name, Type) \
  void Put_##Name(std::string_view path, const Type& rec, int32_t pos) { PutRecord(path, rec, pos); }

ZARC_GET_RECORD(BGL_SPNT, BGL_SPNT)
ZARC_GET_RECORD(BGL_CPNT, BGL_CPNT)
ZARC_GET_RECORD(BGL_JUMP, BGL_JUMP)
ZARC_GET_RECORD(BGL_STRRES, BGL_STRRES)
ZARC_GET_RECORD(BGL_CNTRES, BGL_CNTRES)
ZARC_GET_RECORD(BGL_TEXTURE, BGL_TEXTURE)
ZARC_GET_RECORD(BGL_HAZE, BGL_HAZE)
ZARC_GET_RECORD(BGL_IFIN3, BGL_IFIN3)
ZARC_GET_RECORD(BGL_CALL, BGL_CALL)
ZARC_GET_RECORD(BGL_IFIN1, BGL_IFIN1)
ZARC_GET_RECORD(BGL_SEPARATION_PLANE, BGL_SEPARATION_PLANE)
ZARC_GET_RECORD(BGL_SETWRD, BGL_SETWRD)
ZARC_GET_RECORD(BGL_SCOLOR24, BGL_SCOLOR24)
ZARC_GET_RECORD(BGL_LCOLOR24, BGL_LCOLOR24)
ZARC_GET_RECORD(BGL_ADDOBJ, BGL_ADDOBJ)
ZARC_GET_RECORD(BGL_SUPER_SCALE, BGL_SUPER_SCALE)
ZARC_GET_RECORD(BGL_POINT, BGL_POINT)
ZARC_GET_RECORD(BGL_IFMSK, BGL_IFMSK)
ZARC_GET_RECORD(BGL_VPOSITION, BGL_VPOSITION)
ZARC_GET_RECORD(BGL_VINSTANCE, BGL_VINSTANCE)
ZARC_GET_RECORD(BGL_SHADOW_CALL, BGL_SHADOW_CALL)
ZARC_GET_RECORD(BGL_SHADOW_VPOSITION, BGL_SHADOW_VPOSITION)
ZARC_GET_RECORD(BGL_SHADOW_VICALL, BGL_SHADOW_VICALL)
ZARC_GET_RECORD(BGL_TEXTURE2, BGL_TEXTURE2)
ZARC_GET_RECORD(BGL_POINT_VICALL, BGL_POINT_VICALL)
ZARC_GET_RECORD(BGL_LANDING_LIGHTS_VICALL, BGL_LANDING_LIGHTS_VICALL)
ZARC_GET_RECORD(BGL_MOVE_L2G, BGL_MOVE_L2G)
ZARC_GET_RECORD(BGL_MOVE_G2L, BGL_MOVE_G2L)
ZARC_GET_RECORD(BGL_GCOLOR, BGL_GCOLOR)
ZARC_GET_RECORD(BGL_NEW_LCOLOR, BGL_NEW_LCOLOR)
ZARC_GET_RECORD(BGL_NEW_SCOLOR, BGL_NEW_SCOLOR)
ZARC_GET_RECORD(BGL_SURFACE_TYPE, BGL_SURFACE_TYPE)
ZARC_GET_RECORD(BGL_IFSIZEV, BGL_IFSIZEV)
ZARC_GET_RECORD(BGL_LIBRARY_CALL, BGL_LIBRARY_CALL)
ZARC_GET_RECORD(BGL_IFINBOXP, BGL_IFINBOXP)
ZARC_GET_RECORD(BGL_ADDCAT, BGL_ADDCAT)
ZARC_GET_RECORD(BGL_SCALE_AGL, BGL_SCALE_AGL)
ZARC_GET_RECORD(BGL_SETWRD_GLOBAL, BGL_SETWRD_GLOBAL)
ZARC_GET_RECORD(OBSOLETE_0x81, OBSOLETE_0x81)
ZARC_GET_RECORD(BGL_JUMP32, BGL_JUMP32)

ZARC_PUT_RECORD(BGL_JUMP, BGL_JUMP)
ZARC_PUT_RECORD(BGL_IFIN3, BGL_IFIN3)
ZARC_PUT_RECORD(BGL_CALL, BGL_CALL)
ZARC_PUT_RECORD(BGL_IFIN1, BGL_IFIN1)
ZARC_PUT_RECORD(BGL_ADDOBJ, BGL_ADDOBJ)
ZARC_PUT_RECORD(BGL_SUPER_SCALE, BGL_SUPER_SCALE)
ZARC_PUT_RECORD(BGL_IFMSK, BGL_IFMSK)
ZARC_PUT_RECORD(BGL_VPOSITION, BGL_VPOSITION)
ZARC_PUT_RECORD(BGL_VINSTANCE, BGL_VINSTANCE)
ZARC_PUT_RECORD(BGL_SHADOW_CALL, BGL_SHADOW_CALL)
ZARC_PUT_RECORD(BGL_SHADOW_VPOSITION, BGL_SHADOW_VPOSITION)
ZARC_PUT_RECORD(BGL_SHADOW_VICALL, BGL_SHADOW_VICALL)
ZARC_PUT_RECORD(BGL_POINT_VICALL, BGL_POINT_VICALL)
ZARC_PUT_RECORD(BGL_IFSIZEV, BGL_IFSIZEV)
ZARC_PUT_RECORD(BGL_SCALE_AGL, BGL_SCALE_AGL)
ZARC_PUT_RECORD(BGL_JUMP32, BGL_JUMP32)

ZARC_GET_RECORD(FE_LATBAND_REL, FE_LATBAND_REL)
ZARC_PUT_RECORD(FE_LATBAND_REL, FE_LATBAND_REL)
ZARC_GET_RECORD(FE_LARGE_HEADER, FE_LARGE_HEADER)
ZARC_PUT_RECORD(FE_LARGE_HEADER, FE_LARGE_HEADER)
ZARC_GET_RECORD(FE_LIBRARY_INDEX, FE_LIBRARY_INDEX)
ZARC_PUT_RECORD(FE_LIBRARY_INDEX, FE_LIBRARY_INDEX)
ZARC_GET_RECORD(INNER_MARKER, INNER_MARKER)
ZARC_GET_RECORD(MIDDLE_MARKER, MIDDLE_MARKER)
ZARC_GET_RECORD(OUTER_MARKER, OUTER_MARKER)

#undef ZARC_GET_RECORD
#undef ZARC_PUT_RECORD

// ---- Variable records -----------------------------------------------------------------------
namespace {

// Reads min(count, MaxVerticCount) entries that follow a fixed part at start. Entries past the
// end of the file are zero; with whole_only, so is an entry that the end of the file cuts.
template <class Entry>
void ReadEntries(std::string_view path, int64_t start, uint16_t count, bool whole_only,
                 std::vector<Entry>& list) {
  // The packed size on file, not sizeof: alignment padding in memory must not enter the offsets.
  constexpr size_t entry_size = kSize<Entry>;
  // A count of 5000 yields 2048 entries, yet rec.count stays 5000, so code that walks the list
  // must not trust count alone.
  const size_t n = std::min<size_t>(count, MaxVerticCount);
  std::vector<u8> bytes(n * entry_size, 0);
  // The caller adds the head size in 64 bits, so a pos near the int32 limit cannot wrap; the range
  // is tested here before narrowing. A start outside it still gives n entries, all zero.
  if (start >= 0 && start <= INT32_MAX && n > 0) {
    const int32_t got = ReadAt(path, int32_t(start), bytes.data(), int32_t(bytes.size()));
    if (whole_only && got > 0) {
      // Rounds down to complete entries: with 6-byte entries and 20 bytes read, whole is 18, and
      // the 2 stray bytes of the fourth entry are cleared.
      const size_t whole = size_t(got) / entry_size * entry_size;
      std::fill(bytes.begin() + std::ptrdiff_t(whole), bytes.end(), u8{0});
    }
  }
  // Replaces whatever the list held, so a record can be reused for several reads.
  list.assign(n, Entry{});
  for (size_t i = 0; i < n; ++i) layout::Decode(bytes.data() + i * entry_size, list[i]);
}

// Called with an explicit head type, this binds a full record to its base part. Only the head has
// a layout; the derived struct with its vector has none.
template <class Head>
void GetHead(std::string_view path, Head& rec, int32_t pos) {
  GetRecord(path, rec, pos);
}

// Swapping with a temporary gives the memory back, which clear() would not do. The record's count
// is left as it was, so afterwards it no longer matches the list.
template <class List>
void FreeList(List& list) {
  List().swap(list);
}

}  // namespace

void Get_BGL_RESLIST_Header(std::string_view path, BGL_RESLIST_HEAD& rec, int32_t pos) {
  GetHead(path, rec, pos);
}
void Get_BGL_GRESLIST_Header(std::string_view path, BGL_RESLIST_HEAD& rec, int32_t pos) {
  GetHead(path, rec, pos);
}
void Get_BGL_FACET_TMAP_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos) {
  GetHead(path, rec, pos);
}
void Get_BGL_GFACET_TMAP_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos) {
  Get_BGL_FACET_TMAP_Header(path, rec, pos);
}
void Get_BGL_GFACET_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos) {
  Get_BGL_FACET_TMAP_Header(path, rec, pos);
}
void Get_BGL_FACET_Header(std::string_view path, BGL_FACET_HEAD& rec, int32_t pos) {
  Get_BGL_FACET_TMAP_Header(path, rec, pos);
}

// Passes whole_only, so a point cut by the end of the file becomes (0, 0, 0) and never a mix of
// real and missing coordinates.
void Get_BGL_RESLIST(std::string_view path, BGL_RESLIST& rec, int32_t pos) {
  GetHead<BGL_RESLIST_HEAD>(path, rec, pos);
  ReadEntries(path, int64_t(pos) + int64_t(kSize<BGL_RESLIST_HEAD>), rec.count, true, rec.vertex);
}
// Shares the head of 0x1A but not its treatment of a cut entry: here the bytes that were read are
// kept and only the missing ones are zero.
void Get_BGL_GRESLIST(std::string_view path, BGL_GRESLIST& rec, int32_t pos) {
  GetHead<BGL_RESLIST_HEAD>(path, rec, pos);
  ReadEntries(path, int64_t(pos) + int64_t(kSize<BGL_RESLIST_HEAD>), rec.count, false,
              rec.vertex);
}
void Get_BGL_FACET_TMAP(std::string_view path, BGL_FACET_TMAP& rec, int32_t pos) {
  GetHead<BGL_FACET_HEAD>(path, rec, pos);
  ReadEntries(path, int64_t(pos) + int64_t(kSize<BGL_FACET_HEAD>), rec.count, false,
              rec.vertices);
}
void Get_BGL_GFACET_TMAP(std::string_view path, BGL_GFACET_TMAP& rec, int32_t pos) {
  Get_BGL_FACET_TMAP(path, rec, pos);
}
// The entries are bare 16-bit indices, so the list starts 14 bytes after pos and advances by 2.
void Get_BGL_GFACET(std::string_view path, BGL_GFACET& rec, int32_t pos) {
  GetHead<BGL_FACET_HEAD>(path, rec, pos);
  ReadEntries(path, int64_t(pos) + int64_t(kSize<BGL_FACET_HEAD>), rec.count, false,
              rec.vertices);
}
void Get_BGL_FACET(std::string_view path, BGL_FACET& rec, int32_t pos) {
  Get_BGL_GFACET(path, rec, pos);
}

void Free_BGL_RESLIST(BGL_RESLIST& rec) { FreeList(rec.vertex); }
void Free_BGL_GRESLIST(BGL_GRESLIST& rec) { FreeList(rec.vertex); }
void Free_BGL_FACET_TMAP(BGL_FACET_TMAP& rec) { FreeList(rec.vertices); }
void Free_BGL_GFACET_TMAP(BGL_GFACET_TMAP& rec) { FreeList(rec.vertices); }
void Free_BGL_GFACET(BGL_GFACET& rec) { FreeList(rec.vertices); }
void Free_BGL_FACET(BGL_FACET& rec) { FreeList(rec.vertices); }

// ---- Scenery-file headers --------------------------------------------------------------------
void Get_FILE_HEADER(std::string_view path, FILE_HEADER& rec) { GetRecord(path, rec, 0); }

// Has to come before any other write to the file, the header name included, because creating the
// file discards its content. If creation fails, nothing is written.
void Put_FILE_HEADER(std::string_view path, const FILE_HEADER& rec) {
  if (CreateEmpty(path)) PutRecord(path, rec, 0);
}

void Put_FILE_HEADER_NAME(std::string_view path, std::string_view name) {
  // The name fills the end of the header and never runs into the data after it.
  name = name.substr(0, FILE_HEADER_NAME_length);
  // Positions 128 to 167 are also the last fields of FILE_HEADER. A name shorter than 40
  // characters leaves the remaining bytes as they were.
  WriteAt(path, FILE_HEADER_NAME_pos, name.data(), int32_t(name.size()));
}

void Get_FE_LIBRARY_HEADER(std::string_view path, FE_LIBRARY_HEADER& rec, int32_t pos) {
  GetRecord(path, rec, pos);
  // The stored header ends at header_length: the title ends there too, within its 48 bytes.
  const int64_t end = int64_t(rec.header_length) - FE_LIBRARY_HEADER_title_pos;
  // With header_length 50, end is 9 and title[9] becomes the terminator; with 30, end is -11 and
  // is raised to 0. A full 48-character title has no terminator, so readers must stop at the array
  // size.
  if (end < int64_t(rec.library_title.size())) {
    rec.library_title[size_t(std::max<int64_t>(end, 0))] = 0;
  }
}

void Put_FE_LIBRARY_HEADER(std::string_view path, const FE_LIBRARY_HEADER& rec, int32_t pos) {
  constexpr int32_t capacity = int32_t(kSize<FE_LIBRARY_HEADER>);
  FE_LIBRARY_HEADER out = rec;
  // The mask also makes the count non-negative: a header_length of -1 becomes 65535 and is then
  // cut to 89.
  int32_t n = rec.header_length & 0xFFFF;
  if (n > capacity) {
    n = capacity;
    out.header_length = capacity;  // the header on file says what was written
  }
  // Bytes of the file beyond the first n are not touched, so an unused tail of the title does not
  // overwrite the data that follows.
  PutRecordPrefix(path, out, pos, size_t(n));
}

// A 10-character title gives header_length 51; one of 60 characters is cut to 48 and gives 89.
// Clearing the array first keeps the tail of a longer old title from showing.
void Set_FE_LIBRARY_HEADER_Title(FE_LIBRARY_HEADER& rec, std::string_view title) {
  title = title.substr(0, rec.library_title.size());
  rec.library_title.fill(0);
  std::copy(title.begin(), title.end(), rec.library_title.begin());
  rec.header_length = FE_LIBRARY_HEADER_title_pos + int32_t(title.size());
}

// Fields not assigned here are zero. With its non-zero FL_object_ptr and zero FL_library_ptr, such
// a header does not pass BGL_LIBRARY_Valid.
void New_FILE_HEADER(FILE_HEADER& rec) {
  const mdl_ini_rec& ini = mdl_ini();
  rec = FILE_HEADER{};
  rec.FL_world_set = 1;
  rec.FL_north_bounds = ini.FL_north_bounds;
  rec.FL_south_bounds = ini.FL_south_bounds;
  rec.FL_east_bounds = ini.FL_east_bounds;
  rec.FL_west_bounds = ini.FL_west_bounds;
  rec.FL_object_ptr = 0xA0;
}

std::string New_FILE_HEADER_NAME() {
  std::string name = Run().product_name;
  // Pads or cuts to exactly 40 characters. The line feed then replaces the last one, so at most 39
  // characters of the product name survive.
  name.resize(FILE_HEADER_NAME_length, ' ');
  name.back() = '\n';
  return name;
}

void New_FE_LATBAND_REL(FE_LATBAND_REL& rec) {
  const mdl_ini_rec& ini = mdl_ini();
  rec = FE_LATBAND_REL{};
  rec.opcode = 0x15;
  rec.latmin = ini.latmin;
  rec.latmax = ini.latmax;
  rec.band_ofs = 10;
}

// byte_count stays 0 here; the caller has to fill it in if it is to hold a size.
void New_FE_LARGE_HEADER(FE_LARGE_HEADER& rec) {
  const mdl_ini_rec& ini = mdl_ini();
  rec = FE_LARGE_HEADER{};
  rec.opcode = 0x0C;
  rec.lat = ini.lat;
  rec.lon = ini.lon;
  rec.power = 0x23;
}

// ---- Validity ---------------------------------------------------------------------------------
namespace {
// Point lists need at least one entry, whereas FacetValid also accepts a count of 0. Both accept
// 2048 and reject 2049.
bool CountInList(uint16_t count) { return count >= 1 && count <= MaxVerticCount; }
bool FacetValid(const BGL_FACET_HEAD& rec, uint16_t opcode) {
  return rec.opcode == opcode && rec.count <= MaxVerticCount;
}
// The index is signed, so stored values from 0x8000 up arrive negative and need the lower bound.
bool PointIndexValid(s16 p) { return p >= 0 && p < s16(MaxVerticCount); }
}  // namespace

bool BGL_TEXTURE_Valid(const BGL_TEXTURE& rec) {
  return rec.opcode == 0x18 && rec.index == 0 && rec.name[0] != 0;
}
// length is signed: a stored 0x8000 or more reads as negative and is rejected, so a valid record
// always has a positive length to advance by.
bool BGL_TEXTURE2_Valid(const BGL_TEXTURE2& rec) {
  return rec.opcode == 0x43 && rec.length > 0 && rec.index == 0 && rec.checksum == 0 &&
         rec.name[0] != 0;
}
bool BGL_RESLIST_Valid(const BGL_RESLIST_HEAD& rec) {
  return rec.opcode == 0x1A && CountInList(rec.count);
}
bool BGL_GRESLIST_Valid(const BGL_RESLIST_HEAD& rec) {
  return rec.opcode == 0x29 && CountInList(rec.count);
}
bool BGL_FACET_TMAP_Valid(const BGL_FACET_HEAD& rec) { return FacetValid(rec, 0x20); }
bool BGL_GFACET_Valid(const BGL_FACET_HEAD& rec) { return FacetValid(rec, 0x2A); }
bool BGL_FACET_Valid(const BGL_FACET_HEAD& rec) { return FacetValid(rec, 0x3E); }
bool BGL_GFACET_TMAP_Valid(const BGL_FACET_HEAD& rec) { return FacetValid(rec, 0x7A); }

bool BGL_FACET_TMAP_Vertices_Valid(const BGL_FACET_TMAP& rec) {
  // The smaller of the two bounds keeps the iterator inside the list when count exceeds the cap or
  // the list has been freed.
  const size_t n = std::min<size_t>(rec.count, rec.vertices.size());
  return std::all_of(rec.vertices.begin(), rec.vertices.begin() + std::ptrdiff_t(n),
                     [](const vertic_rec& v) { return PointIndexValid(v.p); });
}
bool BGL_GFACET_Vertices_Valid(const BGL_GFACET& rec) {
  const size_t n = std::min<size_t>(rec.count, rec.vertices.size());
  return std::all_of(rec.vertices.begin(), rec.vertices.begin() + std::ptrdiff_t(n),
                     PointIndexValid);
}

bool BGL_SUPER_SCALE_Valid(const BGL_SUPER_SCALE& rec) {
  return rec.opcode == 0x34 && rec.fail != 0 && rec.range == 0;
}

bool BGL_RESLIST_EOBGL(const BGL_RESLIST& rec) {
  // The second test protects the index below: count can exceed the list after a capped read or
  // after Free_BGL_RESLIST.
  if (rec.count <= 1 || rec.count > rec.vertex.size()) return false;
  const ivertex_rec& last = rec.vertex[rec.count - 1u];
  return last.x == 0 && last.y == 0 && last.z == 0;
}

bool BGL_LIBRARY_Valid(std::string_view path) {
  FILE_HEADER h;
  // A file of 168 bytes or fewer is not read. The header then keeps its zero defaults, and the
  // FL_library_ptr > 0 test makes the answer false.
  if (FileSizeOf(path) > int32_t(kSize<FILE_HEADER>)) Get_FILE_HEADER(path, h);
  const auto zero = [](const SINT64& v) {
    return std::all_of(v.begin(), v.end(), [](u8 b) { return b == 0; });
  };
  return std::all_of(h.FL_free.begin(), h.FL_free.end(), [](s32 v) { return v == 0; }) &&
         h.FL_object_ptr == 0 && h.FL_library_ptr > 0 && h.FL_free_70 == 0 &&
         h.FL_free_74 == 0 && !zero(h.FL_library_min) && !zero(h.FL_library_max);
}

// ---- Lengths ----------------------------------------------------------------------------------
int32_t BGL_RESLIST_Length(const BGL_RESLIST_HEAD& rec) { return 6 + 6 * int32_t(rec.count); }
// Uses the full count, not the capped list, so that a scan steps past the whole record. The
// largest, 6 + 12 * 65535 = 786426, needs the 32-bit result.
int32_t BGL_GRESLIST_Length(const BGL_RESLIST_HEAD& rec) { return 6 + 12 * int32_t(rec.count); }
int32_t BGL_GFACET_Length(const BGL_FACET_HEAD& rec) { return 14 + 2 * int32_t(rec.count); }
int32_t BGL_FACET_Length(const BGL_FACET_HEAD& rec) { return BGL_GFACET_Length(rec); }
// Each entry takes 6 bytes, an index plus texture coordinates: a triangle gives 14 + 18 = 32,
// against 20 for the plain facet.
int32_t BGL_FACET_TMAP_Length(const BGL_FACET_HEAD& rec) { return 14 + 6 * int32_t(rec.count); }
int32_t BGL_GFACET_TMAP_Length(const BGL_FACET_HEAD& rec) { return BGL_FACET_TMAP_Length(rec); }
int32_t BGL_TEXTURE2_Length(const BGL_TEXTURE2& rec) { return int32_t(rec.length); }

// ---- Other ------------------------------------------------------------------------------------
Real BGL_SUPER_SCALE_Meter(const BGL_SUPER_SCALE& rec) {
  // Values up to 31 act as a power of two, larger ones as a plain divisor: 16 gives 65536 / 2^16 =
  // 1, and 256 gives 65536 / 256 = 256. Zero takes the first branch and gives 65536, so the
  // division never meets it.
  if (rec.super_scale <= 31) return std::ldexp(Real(65536), -int(rec.super_scale));
  return Real(65536) / Real(rec.super_scale);
}

// Distances count from the jump's own first byte and are signed. A jump at 100 with distance 50
// sets best to 150; one at 120 with distance 10 reaches only 130 and changes nothing. Backward
// targets count only if they still exceed best, and a target exactly at the file size is accepted.
int32_t BGL_JUMP_End(std::string_view path, int32_t pos) {
  FileWindow file(path);
  const int64_t limit = file.size();
  int64_t best = 0;
  // Looks at the word at q; returns where the search goes on.
  const auto look = [&](int64_t q) {
    if (file.word(q) == 0x000D) {
      const int64_t target = q + int16_t(file.word(q + 2));
      if (target > best && target <= limit) {
        best = target;
        return q + 5;
      }
    }
    return q + 1;
  };
  // Words before the start of the file read as zero: begin no earlier than its first byte.
  int64_t p = look(std::max<int64_t>(pos, -1) + 1);
  // Only a 0x0D byte can begin a jump: go from one to the next.
  while (p + 1 < limit) {
    // The search stops before the last byte: bytes past the end read as zero, so a lone 0x0D there
    // would pass for the word 0x000D.
    const int64_t q = file.find(0x0D, p, limit - 1);
    if (q < 0) break;
    p = look(q);
  }
  // The narrowing loses nothing, since best never exceeds the file size, itself an int32. A file
  // that cannot be opened has size 0 and gives 0.
  return int32_t(best);
}

// The views point at string literals, so they stay valid for the whole run. Callers can test for
// an empty view to recognise an offset without a name.
std::string_view VarTable_str(uint16_t offset) {
  switch (offset) {
    case 0x0000: return "Always";
    case 0x0026: return "Aircraft Heading";
    case 0x004C: return "Rudder";
    case 0x004E: return "Elevator";
    case 0x0050: return "Engine 1 RPM";
    case 0x0052: return "Engine 2 RPM";
    case 0x0054: return "Engine 3 RPM";
    case 0x0056: return "Engine 4 RPM";
    case 0x0058: return "Propeller Movement Speed #1";
    case 0x005A: return "Propeller Movement Speed #2";
    case 0x005C: return "Propeller Movement Speed #3";
    case 0x005E: return "Propeller Movement Speed #4";
    case 0x006A: return "Ailerons";
    case 0x006C: return "Flaps Up/ Down";
    case 0x006E: return "Gear Up/ Down";
    case 0x0072: return "Landing Lights On/ Off";
    case 0x0074: return "Propeller Speed";
    case 0x0076: return "Nav Lights On/ Off";
    case 0x0078: return "Strobe Lights Flash On/ Off";
    case 0x007A: return "Air Speed";
    case 0x007C: return "Spoilers Extended/ Retracted";
    case 0x007E: return "Interior/ Exterior View";
    case 0x028C: return "Time";
    default: return {};
  }
}

}  // namespace zarc
