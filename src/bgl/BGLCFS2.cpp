/*
 * Reads, writes and builds CFS2 model headers, patches fixed offsets in a model file, and prepares
 * material and texture lists. DICT_offset decides how many entries belong to a header, so reading,
 * writing, measuring and building share CountedEntries. A read takes the fixed bytes first and
 * goes on to the entries only when those bytes pass the validity test. For reflections,
 * Ref_BGL_TEXTURE_LIST makes an extended copy, which BGL_TEXTURE_LIST_Reflective_Index then
 * searches and BGL_TEXTURE_LIST_Extend measures against the list it came from.
 */
#include "bgl/BGLCFS2.h"

#include <algorithm>

#include "base/BGLCode.h"
#include "config/BGLINI.h"

namespace zarc {

namespace {

// The layout of MDL_DICT_DAT names only DICT_offset, so its size leaves out the entry vector.
constexpr s32 kDictOffsetSize = int32_t(kSize<MDL_DICT_DAT>);  // the DICT_offset field itself

// 32-bit arithmetic of the header fields: values wrap as they do in the file's own fields.
int32_t Wrap(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }

// The entries that a DICT_offset counts.
size_t CountedEntries(s32 dict_offset) {
  // DICT_offset counts its own 4 bytes: 60 gives (60 - 4) / 28 = 2 entries, and a remainder is
  // dropped. The guard turns zero and negative values into 0 instead of a huge size_t.
  return dict_offset > kDictOffsetSize ? size_t((dict_offset - kDictOffsetSize) / DICT_entry_Length)
                                       : 0;
}

// Writes a header's fixed part (DICT_offset included) and the entries it counts and holds.
template <class Header>
void WriteHeader(std::string_view path, const Header& rec, int32_t pos) {
  // Takes the smaller of the entries counted and those held, so the loop never runs past the
  // vector. DICT_offset itself is written unchanged even when fewer entries follow.
  const size_t n = std::min(CountedEntries(rec.DICT.DICT_offset), rec.DICT.entry.size());
  std::vector<u8> buf(kSize<Header> + n * kSize<DICT_SECTION>);
  layout::Encode(rec, buf.data());
  for (size_t i = 0; i < n; ++i)
    layout::Encode(rec.DICT.entry[i], buf.data() + kSize<Header> + i * kSize<DICT_SECTION>);
  WriteAt(path, pos, buf.data(), int32_t(buf.size()));
}

// Reads the fixed bytes of a header; the DICT data after them only when valid says so.
template <class Header, class Valid>
void ReadHeader(std::string_view path, Header& rec, int32_t pos, size_t fixed, Valid valid) {
  // fixed ends just before DICT_offset, which is therefore read by Get_MDL_DICT_DAT at pos +
  // fixed.
  GetRecordPrefix(path, rec, pos, fixed);
  if (valid(rec)) {
    Get_MDL_DICT_DAT(path, rec.DICT, PosAfter(pos, int64_t(fixed)));
  } else {
    // Clears whatever an earlier read left in rec, so that an invalid header never carries old
    // entries.
    rec.DICT = MDL_DICT_DAT{};
  }
}

}  // namespace

bool MDL_CFS2_HEADER_Valid(const MDL_CFS2_HEADER& rec) {
  return (Char4Is(rec.MDL2_name, "MDL1") || Char4Is(rec.MDL2_name, "MDL2")) &&
         Char4Is(rec.MDL2.product_code, "CFS2");
}

// Tests the tag only. A full CFS2 header tagged "MDL2" passes too, so this alone does not tell the
// two forms apart.
bool MDL_CFS2_CONVER_Valid(const MDL_CFS2_CONVER& rec) { return Char4Is(rec.MDL2_name, "MDL2"); }

void Get_MDL_DICT_DAT(std::string_view path, MDL_DICT_DAT& dat, int32_t pos) {
  GetRecord(path, dat, pos);
  // The cap bounds the buffer when DICT_offset holds a large value. DICT_offset keeps what was
  // read, so it may count more entries than are held.
  const size_t n = std::min(CountedEntries(dat.DICT_offset), MaxDICTCount);
  dat.entry.assign(n, DICT_SECTION{});
  if (n == 0) return;
  std::vector<u8> buf(n * kSize<DICT_SECTION>);
  ReadAt(path, PosAfter(pos, kDictOffsetSize), buf.data(), int32_t(buf.size()));
  for (size_t i = 0; i < n; ++i) layout::Decode(buf.data() + i * kSize<DICT_SECTION>, dat.entry[i]);
}

void Get_MDL_CFS2_HEADER(std::string_view path, MDL_CFS2_HEADER& rec, int32_t pos) {
  ReadHeader(path, rec, pos, MDL_CFS2_HEADER_Fixed, MDL_CFS2_HEADER_Valid);
}

void Get_MDL_CFS2_CONVER(std::string_view path, MDL_CFS2_CONVER& rec, int32_t pos) {
  ReadHeader(path, rec, pos, MDL_CFS2_CONVER_Fixed, MDL_CFS2_CONVER_Valid);
}

void Put_MDL_CFS2_HEADER(std::string_view path, const MDL_CFS2_HEADER& rec, int32_t pos) {
  WriteHeader(path, rec, pos);
}

void Put_MDL_CFS2_CONVER(std::string_view path, const MDL_CFS2_CONVER& rec, int32_t pos) {
  WriteHeader(path, rec, pos);
}

// Swapping with an empty vector releases the memory, which clear() need not do. DICT_offset stays,
// and so does the length computed from it.
void Free_MDL_CFS2_HEADER(MDL_CFS2_HEADER& rec) { std::vector<DICT_SECTION>().swap(rec.DICT.entry); }
void Free_MDL_CFS2_CONVER(MDL_CFS2_CONVER& rec) { std::vector<DICT_SECTION>().swap(rec.DICT.entry); }

int32_t MDL_CFS2_HEADER_Length(const MDL_CFS2_HEADER& rec) {
  // Counts by DICT_offset, not by the entries held: an offset of 60 gives 52 + 2 * 28 = 108 bytes.
  return int32_t(kSize<MDL_CFS2_HEADER> + CountedEntries(rec.DICT.DICT_offset) * kSize<DICT_SECTION>);
}

void Get_MDL_FILE_CFS2_HEADER(const MDL_FILE_HEADER& riff, const MDL_DICT_REC& dict,
                              const MDL_BBOX_REC& bbox, const MDL_ISFT_REC& isft,
                              MDL_CFS2_HEADER& rec) {
  // Adds the field's own 4 bytes to the entry data and keeps the low 16 bits: a DICT_length of 56
  // gives 60.
  const u16 dict_data = u16(int64_t(dict.DICT_length) + kDictOffsetSize);
  // A section the model does not have (no tag) takes no head out of the code length either.
  const int64_t dict_head = Char4Is(dict.DICT_name, "DICT") ? MDL_DICT_REC_Length(dict) : 0;
  const int64_t bbox_head = Char4Is(bbox.BBOX_name, "BBOX") ? MDL_BBOX_REC_Length(bbox) : 0;
  const int64_t isft_head = Char4Is(isft.ISFT_name, "ISFT") ? MDL_ISFT_REC_Length(isft) : 0;
  const u16 sections =
      u16(dict_head + bbox_head + isft_head + int64_t(kSize<MDL_FILE_HEADER>));
  // Starts from an empty record, so nothing of the caller's old header survives.
  rec = MDL_CFS2_HEADER{};
  rec.MDL2_name = Char4("MDL2");
  rec.MDL2_length = 36;
  // The modulo keeps the sum in the low word, leaving the upper half at 0x1000: dict_data 60 gives
  // 0x1000309C.
  rec.MDL2.reserved1 = 0x10000000 + ((dict_data + 0x3060) % 65536);
  // What remains of the RIFF length once the heads of the sections present and the file header are
  // taken off.
  rec.MDL2.reserved2 = Wrap(int64_t(riff.RIFF_length) - sections);
  rec.MDL2.size_radius = riff.MDLH.size_radius;
  rec.MDL2.reserved3 = 0;
  rec.MDL2.reserved4 = 0x10003060;
  rec.MDL2.params_length = param_block_length(dict);
  rec.MDL2.product_code = Char4("CFS2");
  rec.MDL2.build_number = 5000;
  rec.MDL2_reserved = 0x000019B0;
  rec.DICT_reserved = 0x000FA000;
  rec.DICT.DICT_offset = dict_data;
  // dict may hold fewer entries than its length promises; copying stops at the shorter of the two.
  const size_t n = std::min(CountedEntries(dict_data), dict.entry.size());
  rec.DICT.entry.assign(dict.entry.begin(), dict.entry.begin() + std::ptrdiff_t(n));
}

bool Set_MDL_CFS2_HEADER_JUMPER(std::string_view path, int32_t pos) {
  const int32_t s = FileSizeOf(path);
  // The fixed offsets run up to 0x209F; a smaller file is no model built from the template.
  if (s < 0x20A0) return false;
  // Pairs of file position and 32-bit value. Most depend on the file size s, so the file must have
  // its final length before this runs; the last pair's position moves with s as well.
  const struct {
    int32_t at;
    int32_t value;
  } kPatches[] = {
      {0x00E0, 0x39BE1918},   {0x00F8, s - 0x2000},   {0x0128, s},
      {0x0154, 0x48},         {0x0160, s - 0x2000},   {0x0178, s - 0x1000},
      {0x0200, 0xB8},         {0x0228, Wrap(int64_t(pos) - 0x3000)}, {0x0230, s - 0x5000},
      {0x0254, s - 0x2000},   {0x025C, s - 0x2000},   {0x027C, s - 0x1000},
      {0x0284, s - 0x1000},   {0x2074, 0x39BE1918},   {0x209C, 0x20B0},
      {s - 0x2000 + 0x48, s - 0x2000 + 0x60},
  };
  for (const auto& p : kPatches) Put_VAR32(path, p.value, p.at);
  return true;
}

void Set_BGL_MATERIAL_LIST(BGL_MATERIAL_LIST& list) {
  const mdl_ini_rec& ini = mdl_ini();
  // Every material gets the same settings; fields not named here keep their values.
  for (material_rec& m : list.material_list) {
    m.specular_r = ini.specular_r;
    m.specular_g = ini.specular_g;
    m.specular_b = ini.specular_b;
    m.specular_a = ini.specular_a;
    m.emissive_r = ini.emissive_r;
    m.emissive_g = ini.emissive_g;
    m.emissive_b = ini.emissive_b;
    m.emissive_a = ini.emissive_a;
    m.power = ini.power;
  }
}

void Bak_BGL_TEXTURE_LIST(const BGL_TEXTURE_LIST& list, BGL_TEXTURE_LIST& copy) { copy = list; }

void Ref_BGL_TEXTURE_LIST(const BGL_TEXTURE_LIST& list, BGL_TEXTURE_LIST& copy) {
  constexpr s32 kPlain = 1, kReflective = 0x200;
  const std::vector<texture_rec>& from = list.texture_list;
  std::vector<texture_rec> to;
  to.reserve(std::min<size_t>(2 * from.size(), MaxTextureCount));
  // Starts from the list's own count field rather than the vector's size and grows by one for each
  // twin.
  u16 count = list.count;
  for (size_t i = 0; i < from.size(); ++i) {
    to.push_back(from[i]);
    // A twin goes in after every plain texture while the extended list has room for it: the
    // entries made so far and those still to come.
    const size_t length = to.size() + (from.size() - i - 1);
    // With room for four entries, plain textures a, b, c become a, a', b, c: after a the length is
    // 3, so a twin fits, but after b it is already 4. No original is dropped to make room.
    if (from[i].cat == kPlain && length < MaxTextureCount) {
      to.push_back(from[i]);
      to.back().cat = kReflective;
      count = u16(count + 1);
    }
  }
  // copy is touched only now that the new entries are complete, so it may be the same object as
  // list.
  static_cast<BGL_LIST_HEAD&>(copy) = list;
  copy.count = count;
  copy.texture_list = std::move(to);
}

u16 BGL_TEXTURE_LIST_Reflective_Index(const BGL_TEXTURE_LIST& list,
                                      const BGL_TEXTURE_LIST& copy, u16 i) {
  const texture_rec* wanted = ListEntry(list.texture_list, i);
  if (wanted == nullptr) return 0;
  // Compares whole records in encoded form, cat included, so a plain texture finds itself and not
  // its twin. With a, a', b, b' in copy, index 2 of list gives 3. Of identical records the first
  // is returned.
  const auto bytes = ToBytes(*wanted);
  for (size_t j = 0; j < copy.texture_list.size(); ++j)
    if (ToBytes(copy.texture_list[j]) == bytes) return u16(j + 1);
  return 0;
}

int32_t BGL_TEXTURE_LIST_Extend(const BGL_TEXTURE_LIST& list, const BGL_TEXTURE_LIST& copy) {
  return BGL_TEXTURE_LIST_Length(copy) - BGL_TEXTURE_LIST_Length(list);
}

}  // namespace zarc
