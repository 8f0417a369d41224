/*
 * Reads, builds and writes the sections of RIFF model files and the geometry lists of their
 * drawing code. Records go through a fixed-layout encode and decode step: the head comes first,
 * then its stored length or count decides how many entries follow, bounded by a maximum or by what
 * the record holds. The DICT section ties parameter offsets to GUIDs, and names come from looking
 * those GUIDs up in the list returned by mdl_DICT(). The rewriting functions change such a record
 * in memory, so a caller has to write it back afterwards. Stored lengths and counts are kept as
 * read even when fewer entries are held, which is why later steps take the smaller of the two.
 */
#include "bgl/BGLFS80.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "base/Systems.h"
#include "base/Timer.h"
#include "config/BGLINI.h"
#include "config/BGLParam.h"

namespace zarc {

namespace {

// Reads n entries of a list laid out one after another at pos into entries; what lies past
// the end of the file is zero.
template <class Entry>
void ReadEntries(std::string_view path, int32_t pos, size_t n, std::vector<Entry>& entries) {
  // Drops what the vector held before and sizes it to n, so the result has n entries however
  // little the file yields.
  entries.assign(n, Entry{});
  if (n == 0) return;
  std::vector<u8> buf(n * kSize<Entry>);
  // A short or failed read is no error here: the buffer starts zeroed, and a negative result is
  // taken as 0 bytes below.
  const int32_t got = ReadAt(path, pos, buf.data(), int32_t(buf.size()));
  // Entries wholly past the end of the file stay as assigned: zero.
  const size_t touched = std::min(n, (size_t(std::max(got, 0)) + kSize<Entry> - 1) / kSize<Entry>);
  // The entry count is rounded up, so an entry cut by the end of the file is still decoded with
  // its missing bytes zero. With 28-byte entries and 30 bytes read, (30 + 27) / 28 = 2 entries are
  // decoded.
  for (size_t i = 0; i < touched; ++i) layout::Decode(buf.data() + i * kSize<Entry>, entries[i]);
}

// As ReadEntries, but an entry is taken only when it lies wholly inside the file; the
// others stay zero.
template <class Entry>
void ReadWholeEntries(std::string_view path, int32_t pos, size_t n, std::vector<Entry>& entries) {
  entries.assign(n, Entry{});
  // Computed in 64 bits, so a position past the end gives a negative room and no entries rather
  // than a huge unsigned count.
  const int64_t room = int64_t(FileSizeOf(path)) - pos;
  // Rounded down, unlike ReadEntries: with 20 bytes left and 6-byte entries, 3 are read and the 2
  // spare bytes are ignored.
  const size_t whole = room > 0 ? std::min<size_t>(n, size_t(room) / kSize<Entry>) : 0;
  if (whole == 0) return;
  std::vector<u8> buf(whole * kSize<Entry>);
  ReadAt(path, pos, buf.data(), int32_t(buf.size()));
  for (size_t i = 0; i < whole; ++i) layout::Decode(buf.data() + i * kSize<Entry>, entries[i]);
}

// Writes a fixed part and the first n entries in place at pos.
template <class Head, class Entry>
void WriteWithEntries(std::string_view path, const Head& head, int32_t pos,
                      const std::vector<Entry>& entries, size_t n) {
  // Limits n to the entries held. The head is still encoded with its own count, so file bytes for
  // entries not held keep their old content.
  n = std::min(n, entries.size());
  std::vector<u8> buf(kSize<Head> + n * kSize<Entry>);
  layout::Encode(head, buf.data());
  for (size_t i = 0; i < n; ++i) layout::Encode(entries[i], buf.data() + kSize<Head> + i * kSize<Entry>);
  // One write covers the head and the entries, which lie next to each other on file.
  WriteAt(path, pos, buf.data(), int32_t(buf.size()));
}

// Swapping with an empty temporary gives the memory back at once; clear() would leave the capacity
// allocated.
template <class T>
void Release(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// Adds the section head to the data length. The sum is made unsigned because signed overflow is
// undefined: 0x7FFFFFFF wraps to a negative length.
int32_t SectionLength(s32 data_length) {
  return int32_t(uint32_t(MDL_BASE_Length) + uint32_t(data_length));
}

// The data length of a BBOX or ISFT section as far as the record holds it.
size_t HeldData(s32 length, size_t capacity) {
  // The sign is tested before the conversion, since a negative length turned into size_t would be
  // huge and would pass as the full capacity.
  return length > 0 ? std::min<size_t>(size_t(length), capacity) : 0;
}

std::string GuidText(const DICT_SECTION& e) { return guidParam_str(e.guidParam.data()); }

// The name that the DICT GUID list gives the entry's GUID ("" when it has none).
std::string EntryName(const DICT_SECTION& e) { return Get_DICT_uName(mdl_DICT(), GuidText(e)); }

// Logs the change and replaces the GUID alone; the entry's type, length and offset stay, so the
// parameter keeps its place in the block.
void AssignName(DICT_SECTION& e, std::string_view name, std::string_view guid) {
  WriteLn("uOffset 0x" + Hex(e.uOffset) + " assign to " + std::string(name));
  Get_guidParam(guid, e.guidParam.data());
}

}  // namespace

// ---- The section list ------------------------------------------------------------------------

const RIFF_section* RIFF_sections::find(std::string_view tag) const {
  // Gives the first match in list order, whatever its depth, or null. The pointer refers into the
  // list, so it is good only until the list changes.
  const CHAR4 t = Char4(tag);
  for (const RIFF_section& r : list)
    if (r.tag == t) return &r;
  return nullptr;
}

namespace {

// Appends the sections of [from, to) at depth to out; false when one runs past to.
// Only the 8-byte section heads are read, not the sections' data.
bool Walk_Sections(std::string_view path, int64_t from, int64_t to, int depth, int parent,
                   RIFF_sections& out) {
  // Positions are kept in 64 bits, so adding a stored 32-bit length cannot overflow before it is
  // compared with the end.
  int64_t p = from;
  while (p < to) {
    // The head itself must fit before it is read. The count limit also ends the walk with false;
    // sections appended so far stay in out.
    if (p + MDL_BASE_Length > to || out.list.size() >= MaxRIFFSectionCount) return false;
    u8 h[8] = {};
    ReadAt(path, int32_t(p), h, 8);
    // Assembled from little-endian bytes as unsigned, so a length with its top bit set fails the
    // range check below instead of moving backwards.
    const uint32_t length =
        uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
    if (p + MDL_BASE_Length + int64_t(length) > to) return false;
    RIFF_section r;
    for (size_t k = 0; k < 4; ++k) r.tag[k] = char(h[k]);
    r.start = int32_t(p);
    // The conversion cannot lose bits, because the check above keeps the section inside a range
    // bounded by the 32-bit file size.
    r.length = int32_t(length);
    r.depth = depth;
    r.parent = parent;
    // Appended before its children, so the list follows file order and a parent index points to an
    // earlier element.
    out.list.push_back(r);
    // EXTE is entered at depth 1 alone, so the recursion goes no deeper than one extra level; a
    // nested EXTE is listed like a plain section.
    if (depth == 1 && Char4Is(r.tag, "EXTE")) {
      // The parent is passed as an index because the nested call appends to the vector, which can
      // move its elements. For the same reason r is a local copy.
      const int me = int(out.list.size()) - 1;
      if (!Walk_Sections(path, r.data(), r.end(), depth + 1, me, out)) return false;
    }
    p = r.end();
  }
  return true;
}

}  // namespace

// Lists the sections of the RIFF container at base. A base that is negative, too near the end or
// not at a RIFF tag gives an empty list with just base set.
RIFF_sections Get_RIFF_sections(std::string_view path, int32_t base) {
  RIFF_sections s;
  s.base = base;
  const int64_t size = std::max<int32_t>(FileSizeOf(path), 0);
  // 12 bytes are needed: the tag, the length and the form name that follows them.
  if (base < 0 || int64_t(base) + 12 > size) return s;
  u8 head[12];
  ReadAt(path, base, head, 12);
  if (std::string_view(reinterpret_cast<const char*>(head), 4) != "RIFF") return s;
  for (size_t k = 0; k < 4; ++k) s.form[k] = char(head[8 + k]);
  const uint32_t riff_length =
      uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  // The stored length counts from after the first 8 bytes. The end is cut to the file size, so a
  // truncated file still lists the sections that fit.
  const int64_t end = std::min<int64_t>(int64_t(base) + MDL_BASE_Length + riff_length, size);
  s.end = int32_t(end);
  // The walk stands first so that it runs even for a truncated container. With base 0, a stored
  // length of 1000 and a 600-byte file, the walk stops at 600 and whole is false.
  s.whole = Walk_Sections(path, int64_t(base) + 12, end, 1, -1, s) &&
            int64_t(base) + MDL_BASE_Length + riff_length <= size;
  return s;
}

// Gives the 16-bit operand of the first ANIC record when the SCEN data starts with a count of 1,
// else -1. The operand lies in 0 to 65535, so -1 cannot be mistaken for one.
int32_t Get_MDL9_scene_matrix(std::string_view path, const RIFF_sections& sections) {
  const RIFF_section* scen = sections.find("SCEN");
  const RIFF_section* anic = sections.find("ANIC");
  if (scen == nullptr || anic == nullptr || scen->length < 4 || anic->length < 4) return -1;
  std::array<u8, 4> nodes{}, record{};
  ReadAt(path, scen->data(), nodes.data(), 4);
  ReadAt(path, anic->data(), record.data(), 4);
  // The top byte is widened to unsigned before the shift, as shifting it into the sign bit of an
  // int must be avoided.
  const uint32_t count = uint32_t(nodes[0] | nodes[1] << 8 | nodes[2] << 16) | uint32_t(nodes[3]) << 24;
  if (count != 1 || record[0] != 0xC6 || record[1] != 0) return -1;
  // Low byte first: the bytes C6 00 05 01 give 0x0105, which is 261.
  return int32_t(record[2] | record[3] << 8);
}

// Scans the data for zero-terminated printable texts and joins them two by two, without
// interpreting the bytes in between.
std::vector<MDL9_attachment> Get_MDL9_attachments(std::string_view path, const RIFF_section& atto) {
  // A negative length reads nothing, and at most 1 MiB is taken whatever the section claims.
  std::vector<u8> d(size_t(std::clamp<int32_t>(atto.length, 0, 1 << 20)));
  if (!d.empty()) ReadAt(path, atto.data(), d.data(), int32_t(d.size()));
  std::vector<std::string> texts;
  std::string run;
  for (u8 c : d) {
    if (c >= 0x20 && c < 0x7F) {
      run += char(c);
      continue;
    }
    // A run counts when a zero byte ends it and it has 2 characters or more. Runs ended by another
    // byte, or by the end of the data, are dropped, which filters out stray printable bytes in
    // binary data.
    if (c == 0 && run.size() >= 2) texts.push_back(run);
    run.clear();
  }
  std::vector<MDL9_attachment> out;
  // Texts 0 and 1 form the first attachment, 2 and 3 the second. Five texts give three
  // attachments, the last with an empty second text; 256 is the upper limit.
  for (size_t i = 0; i < texts.size() && out.size() < 256; i += 2)
    out.push_back({texts[i], i + 1 < texts.size() ? texts[i + 1] : std::string()});
  return out;
}

// ---- RIFF container -----------------------------------------------------------------------

void Get_MDL_FILE_HEADER(std::string_view path, MDL_FILE_HEADER& rec, int32_t pos) {
  GetRecord(path, rec, pos);
}

void Put_MDL_FILE_HEADER(std::string_view path, const MDL_FILE_HEADER& rec, int32_t pos) {
  PutRecord(path, rec, pos);
}

// Starts from a default record, so earlier content is lost. The DICT must be complete before the
// call, because params_length is worked out from its entries.
void New_MDL_FILE_HEADER(MDL_FILE_HEADER& rec, const MDL_DICT_REC& dict) {
  rec = MDL_FILE_HEADER{};
  rec.RIFF_name = Char4("RIFF");
  rec.MDL8_name = Char4("MDL8");
  rec.MDLH_name = Char4("MDLH");
  rec.MDLH_length = int32_t(kSize<MDLH_SECTION>);
  rec.MDLH.size_radius = mdl_ini().size_radius;
  rec.MDLH.params_length = param_block_length(dict);
  rec.MDLH.product_code = Char4("FS80");
  rec.MDLH.build_number = 0x800;
}

// Changes the record in memory; Put_MDL_FILE_HEADER has to follow for the file to change.
void Fix_MDL_FILE_HEADER_MDLH(MDL_FILE_HEADER& rec) { rec.MDLH.product_code = Char4("CFS2"); }

// The number of entries that may be indexed: the smaller of what the length stands for and what is
// held. Leftover bytes are ignored, so 100 bytes of 28-byte entries count as 3.
size_t DICT_entry_count(int32_t length, const std::vector<DICT_SECTION>& entries) {
  if (length <= 0) return 0;
  return std::min<size_t>(size_t(length / DICT_entry_Length), entries.size());
}

// Gives the largest valid offset among the entries, or min_uOffset when there is none.
u16 param_block_length(int32_t length, const std::vector<DICT_SECTION>& entries) {
  s32 largest = min_uOffset;
  const size_t n = DICT_entry_count(length, entries);
  for (size_t i = 0; i < n; ++i) {
    const DICT_SECTION& e = entries[i];
    // Entries of type 0 carry remark text, so the bytes read as their offset are characters and
    // must not count.
    if (e.uType != 0 && DICT_uOffset_Valid(e.uOffset)) largest = std::max(largest, e.uOffset);
  }
  return u16(largest);
}

u16 param_block_length(const MDL_DICT_REC& dict) {
  return param_block_length(dict.DICT_length, dict.entry);
}

// Section lengths are 32-bit values on file; a length field near the top of its range wraps.
int32_t MDL_DICT_REC_Length(const MDL_DICT_REC& rec) { return SectionLength(rec.DICT_length); }
int32_t MDL_BBOX_REC_Length(const MDL_BBOX_REC& rec) { return SectionLength(rec.BBOX_length); }
int32_t MDL_ISFT_REC_Length(const MDL_ISFT_REC& rec) { return SectionLength(rec.ISFT_length); }

// Overwrites the 4-byte length that follows the tag at pos, leaving tag and data alone, for use
// once the final length is known.
void Put_MDL_X_REC_length(std::string_view path, int32_t pos, int32_t length) {
  const auto buf = ToBytes(length);
  WriteAt(path, PosAfter(pos, 4), buf.data(), int32_t(buf.size()));
}

// The tag starts as zeros, so a position past the end of the file compares unequal and gives
// false.
bool MDL_DICT_REC_Exist(std::string_view path, int32_t pos) {
  CHAR4 tag{};
  ReadAt(path, pos, tag.data(), int32_t(tag.size()));
  return Char4Is(tag, "DICT");
}

void Get_MDL_DICT_REC(std::string_view path, MDL_DICT_REC& rec, int32_t pos) {
  GetRecord(path, rec, pos);
  // The entries are bounded by MaxDICTCount, but DICT_length stays as stored, so loops over the
  // entries go through DICT_entry_count.
  const size_t n = rec.DICT_length > 0
                       ? std::min<size_t>(size_t(rec.DICT_length / DICT_entry_Length), MaxDICTCount)
                       : 0;
  ReadEntries(path, PosAfter(pos, MDL_BASE_Length), n, rec.entry);
}

void Put_MDL_DICT_REC(std::string_view path, const MDL_DICT_REC& rec, int32_t pos) {
  WriteWithEntries(path, rec, pos, rec.entry, DICT_entry_count(rec.DICT_length, rec.entry));
}

void Free_MDL_DICT_REC(MDL_DICT_REC& rec) { Release(rec.entry); }

void New_MDL_DICT_REC(MDL_DICT_REC& rec) {
  rec = MDL_DICT_REC{};
  rec.DICT_name = Char4("DICT");
}

// Builds a DICT with one entry for each item of the GUID list, replacing what rec held.
void Gen_MDL_DICT_REC(MDL_DICT_REC& rec) {
  New_MDL_DICT_REC(rec);
  const DICT_data& list = mdl_DICT();
  // The list's own count, its real size and the table maximum all bound n, so a count larger than
  // the list cannot index past it.
  const size_t n = std::min({size_t(list.DICT_count), list.DICT.size(), MaxDICTCount});
  rec.entry.assign(n, DICT_SECTION{});
  for (size_t i = 0; i < n; ++i) {
    DICT_SECTION& e = rec.entry[i];
    Get_uType_uLen(list.DICT[i].uTypeS, e.uType, e.uLen);
    // Offsets are handed out 2 apart in list order: the first entry gets min_uOffset, the third
    // min_uOffset + 4.
    e.uOffset = min_uOffset + 2 * int32_t(i);
    Get_guidParam(list.DICT[i].guidParamS, e.guidParam.data());
  }
  rec.DICT_length = int32_t(n) * DICT_entry_Length;
}

// The BBOX and ISFT sections: the 8-byte head, then as much of the stored length as the
// record's data array holds.
template <class Rec, class Data>
void GetDataSection(std::string_view path, Rec& rec, s32 Rec::*length, Data Rec::*data,
                    int32_t pos) {
  // The member pointers let BBOX and ISFT share this code. The data array is cleared after the
  // head is read, so bytes beyond a short section are zero and not left from an earlier read.
  GetRecord(path, rec, pos);
  (rec.*data).fill(0);
  ReadAt(path, PosAfter(pos, MDL_BASE_Length), (rec.*data).data(),
         int32_t(HeldData(rec.*length, (rec.*data).size())));
}

template <class Rec, class Data>
void PutDataSection(std::string_view path, const Rec& rec, s32 Rec::*length, Data Rec::*data,
                    int32_t pos) {
  // The head goes out with the full stored length, while the data written next is limited to the
  // array. For a longer section the rest of the file data stays as it was.
  PutRecord(path, rec, pos);
  WriteAt(path, PosAfter(pos, MDL_BASE_Length), (rec.*data).data(),
          int32_t(HeldData(rec.*length, (rec.*data).size())));
}

void Get_MDL_BBOX_REC(std::string_view path, MDL_BBOX_REC& rec, int32_t pos) {
  GetDataSection(path, rec, &MDL_BBOX_REC::BBOX_length, &MDL_BBOX_REC::BBOX, pos);
}

void Put_MDL_BBOX_REC(std::string_view path, const MDL_BBOX_REC& rec, int32_t pos) {
  PutDataSection(path, rec, &MDL_BBOX_REC::BBOX_length, &MDL_BBOX_REC::BBOX, pos);
}

void New_MDL_BBOX_REC(MDL_BBOX_REC& rec) {
  rec = MDL_BBOX_REC{};
  rec.BBOX_name = Char4("BBOX");
  rec.BBOX_length = 36;
}

void Get_MDL_ISFT_REC(std::string_view path, MDL_ISFT_REC& rec, int32_t pos) {
  GetDataSection(path, rec, &MDL_ISFT_REC::ISFT_length, &MDL_ISFT_REC::ISFT, pos);
}

void Put_MDL_ISFT_REC(std::string_view path, const MDL_ISFT_REC& rec, int32_t pos) {
  PutDataSection(path, rec, &MDL_ISFT_REC::ISFT_length, &MDL_ISFT_REC::ISFT, pos);
}

void New_MDL_ISFT_REC(MDL_ISFT_REC& rec) {
  rec = MDL_ISFT_REC{};
  rec.ISFT_name = Char4("ISFT");
  rec.ISFT_length = int32_t(product_length);
  const std::string& name = Run().product_name;
  // A name longer than product_length is cut and then has no terminating zero; the section length
  // is the same for any name.
  std::copy_n(name.begin(), std::min(name.size(), product_length), rec.ISFT.begin());
}

void Get_MDL_BGLS_REC(std::string_view path, MDL_BGLS_REC& rec, int32_t pos) {
  GetRecord(path, rec, pos);
}

void Put_MDL_BGLS_REC(std::string_view path, const MDL_BGLS_REC& rec, int32_t pos) {
  PutRecord(path, rec, pos);
}

// The tag is padded with a blank to four characters. The two fields are set one by one, and length
// is the size of the data as the caller knows it.
void New_MDL_BGLS_REC(MDL_BGLS_REC& rec, int32_t length) {
  rec.BGLS_name = Char4("BGL ");
  rec.BGLS_length = length;
}

// ---- DICT queries -------------------------------------------------------------------------

bool DICT_uOffset_Valid(s32 uOffset) { return uOffset >= min_uOffset && uOffset <= max_uOffset; }

// Indexes are 1-based so that 0 can mean not found. With duplicate offsets the first entry wins.
u16 DICT_uName_Index(int32_t length, const std::vector<DICT_SECTION>& entries, s32 uOffset) {
  const size_t n = DICT_entry_count(length, entries);
  for (size_t i = 0; i < n; ++i)
    if (entries[i].uOffset == uOffset) return u16(i + 1);
  return 0;
}

// Tries the exact offset first, then the entry 2 bytes before it. With an engine entry at 200 and
// none at 202, asking for 202 gives the prop forms.
std::string DICT_uName(int32_t length, const std::vector<DICT_SECTION>& entries, s32 uOffset) {
  if (u16 k = DICT_uName_Index(length, entries, uOffset); k != 0) return EntryName(entries[k - 1]);
  // Keeps the subtraction below from overflowing for the two lowest 32-bit values.
  if (uOffset < std::numeric_limits<s32>::min() + 2) return {};
  const u16 k = DICT_uName_Index(length, entries, uOffset - 2);
  if (k == 0) return {};
  // The value after an engine or tyre parameter names its slow, still and blurred forms.
  static constexpr std::pair<std::string_view, std::string_view> kFollowers[] = {
      {"engine", "prop_slow/ still/ burred"},
      {"c_tire", "c_tire_slow/ still/ burred"},
      {"l_tire", "l_tire_slow/ still/ burred"},
      {"r_tire", "r_tire_slow/ still/ burred"},
  };
  const std::string name = EntryName(entries[k - 1]);
  std::string result;
  // Keys are searched anywhere in the name and a later match replaces an earlier one; a name
  // without any of them gives an empty text.
  for (const auto& [key, follower] : kFollowers)
    if (name.find(key) != std::string::npos) result = follower;
  return result;
}

// Joins consecutive remark entries from the 1-based index on. index is moved to the first entry
// not consumed, and more tells that the text was cut for length, so a further call can go on from
// there.
std::string DICT_Remark(int32_t length, const std::vector<DICT_SECTION>& entries, u16& index,
                        bool& more) {
  constexpr size_t kTextOffset = 4;  // the text of a remark entry fills its bytes 4 to 27
  constexpr size_t kTextLength = kSize<DICT_SECTION> - kTextOffset;
  constexpr size_t kMaxText = 255;
  const size_t n = DICT_entry_count(length, entries);
  std::string text;
  more = false;
  while (index >= 1 && index <= n && entries[index - 1].uType == 0) {
    // Each entry adds 24 characters. Ten give 240, and an eleventh would make 264, so one call
    // returns at most ten entries.
    if (text.size() + kTextLength >= kMaxText) {
      more = true;
      break;
    }
    // The text runs across the entry's fields, so it is taken from the encoded file bytes rather
    // than from a member.
    const auto bytes = ToBytes(entries[index - 1]);
    text.append(reinterpret_cast<const char*>(bytes.data()) + kTextOffset, kTextLength);
    ++index;
  }
  // Zero padding becomes blanks, so the text keeps its full length, 24 for each entry, trailing
  // blanks included.
  for (char& c : text)
    if (c == '\0' || c == '\t') c = ' ';
  return text;
}

// Names a field by its exact start; an offset inside a field, such as 5, gives an empty text.
std::string param_block_str(int32_t offset) {
  static constexpr std::pair<int32_t, std::string_view> kFields[] = {
      {0, "params_length"},   {4, "llapbh"},         {28, "pbh"},
      {40, "visual_lla"},     {66, "color_table"},   {98, "texture"},
      {100, "texture_dir"},   {104, "gen_model"},    {108, "gear_smoke"},
      {110, "left_ailer"},    {112, "right_ailer"},  {114, "left_flap"},
      {116, "right_flap"},    {118, "elevator"},     {120, "rudder"},
      {122, "engine_rpm"},    {124, "prop_pos"},     {126, "front_gear_p"},
      {128, "left_gear_p"},   {130, "left_gear_b"},  {132, "right_gear_p"},
      {134, "right_gear_b"},  {136, "lights"},       {138, "strobe"},
      {140, "prop_visible"},  {142, "bomb_rocket_visible"},
      {144, "parts_visible"}, {146, "scale"},
  };
  for (const auto& [at, name] : kFields)
    if (at == offset) return std::string(name);
  return {};
}

// ---- Rewriting the DICT for another simulator ---------------------------------------------

namespace {

// Entries with one of these GUIDs do not say which part they move, so their name has to come from
// the remark or from the configured names.
constexpr std::string_view kGenericKeyframeGuids[] = {
    "{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}",
    "{CFCBF645-206F-456C-A86C-0C0FAEC544C9}",
};
// The fallback when no rule matches a remark or a configured name is unusable.
constexpr std::string_view kDefaultKeyframe = "userdefined0";

// The keyframe name that a remark text (upper case) chooses. Later matches win.
std::string KeyframeFromRemark(const std::string& text) {
  struct Rule {
    std::string_view keyword;
    std::string_view name;
    bool numbered;  // the name takes the engine number that follows the keyword, from 0
  };
  static constexpr Rule kRules[] = {
      {"AILERON LEFT DEFLECTION", "lever_stick_l_r", false},
      {"AILERON RIGHT DEFLECTION", "lever_stick_l_r", false},
      {"ELEVATOR DEFLECTION", "lever_stick_fore_aft", false},
      {"RUDDER DEFLECTION", "lever_pedals_l_r", false},
      {"SPOILERS LEFT", "l_spoiler", false},
      {"SPOILERS RIGHT", "r_spoiler", false},
      {"ELEVATOR TRIM", "trimtab_elevator", false},
      {"AILERON TRIM", "trimtab_l_aileron", false},
      {"RUDDER TRIM", "trimtab_rudder", false},
      {"CARGO_DOOR", "Door_Cargo", false},
      {"ELECTRICAL MASTER BATTERY", "battery_switch", false},
      {"TURB EN", "thrust_reverser", true},
      {"GENERAL ENG THROTTLE LEVER POSITION", "lever_throttle", true},
      {"GENERAL ENG PROPELLER LEVER POSITION", "lever_prop_pitch", true},
      {"GENERAL ENG MIXTURE LEVER POSITION", "lever_mixture", true},
      {"RUDDER PEDAL", "lever_pedals_l_r", false},
      {"GEAR HANDLE", "lever_landing_gear", false},
      {"SPOILERS HANDLE", "lever_speed_brake", false},
      {"BRAKE", "lever_parking_brake", false},
      {"FLAPS HANDLE", "lever_flap", false},
      {"COWL FLAP POSITION", "lever_cowl_flaps", true},
  };
  // The whole table is gone through, so its order matters: a text that matches both RUDDER PEDAL
  // and BRAKE ends as lever_parking_brake.
  std::string name(kDefaultKeyframe);
  for (const Rule& rule : kRules) {
    // Reset for each rule, so a number found for one keyword cannot leak into the next. A 2 after
    // the throttle keyword gives lever_throttle1.
    int n = 0;
    if (!Match(rule.keyword, text, n)) continue;
    // A remark already taken as an aileron stick keeps that name even if it mentions the flaps
    // handle too.
    if (rule.keyword == "FLAPS HANDLE" && name == "lever_stick_l_r") continue;
    name = rule.name;
    // The engines are numbered from 1 in the remark and from 0 in the name; a remark without
    // a number stands for the first engine.
    if (rule.numbered) name += IntStr(n > 0 ? n - 1 : 0);
  }
  return name;
}

// The keyframe name for a generic animation entry at index k (1-based) of rec.
std::string KeyframeName(const MDL_DICT_REC& rec, u16 k, u16& handed_out) {
  // With ForceKeyframe the names come from the configuration in the order the entries turn up, and
  // remarks are not looked at.
  if (Run().ForceKeyframe) {
    // Counted before use, so the first generic entry takes names[1]. The count also advances when
    // the default is returned, which keeps later entries matched to their own slots.
    ++handed_out;
    const auto& names = mdl_ini().keyframe_names;
    if (handed_out < names.size()) {
      const std::string& name = names[handed_out];
      // A configured name is accepted only if the GUID list knows it; otherwise the caller would
      // find no GUID and drop the entry.
      if (!name.empty() && Get_DICT_uName_index(mdl_DICT(), name) != 0) return name;
    }
    return std::string(kDefaultKeyframe);
  }
  // The remark follows its entry, so reading starts at k + 1. One call is enough here; text past
  // its limit is not examined.
  u16 next = u16(k + 1);
  bool more = false;
  return KeyframeFromRemark(UpperCase(DICT_Remark(rec.DICT_length, rec.entry, next, more)));
}

bool IsGenericKeyframeGuid(const std::string& guid) {
  return std::find(std::begin(kGenericKeyframeGuids), std::end(kGenericKeyframeGuids), guid) !=
         std::end(kGenericKeyframeGuids);
}

}  // namespace

// Keeps the entries whose GUID has a name, gives generic ones a proper GUID where possible and
// removes the others, closing the gaps in place. A non-positive length leaves the record
// untouched.
void Fix_MDL_DICT_REC(MDL_DICT_REC& rec) {
  if (rec.DICT_length <= 0) return;
  const size_t n = DICT_entry_count(rec.DICT_length, rec.entry);
  size_t kept = 0;
  u16 handed_out = 0;
  for (size_t k = 0; k < n; ++k) {
    DICT_SECTION& e = rec.entry[k];
    if (EntryName(e).empty()) {
      // An unnamed entry survives only with a valid offset and a generic GUID; other unnamed
      // entries are skipped and so dropped.
      if (!DICT_uOffset_Valid(e.uOffset) || !IsGenericKeyframeGuid(GuidText(e))) continue;
      // Relies on the entries after k being still in their original places, since the remark is
      // read from them. That holds because kept is not greater than k, so compaction writes at or
      // before k.
      const std::string name = KeyframeName(rec, u16(k + 1), handed_out);
      const std::string guid = Get_DICT_guidParamS(mdl_DICT(), name);
      if (guid.empty()) continue;
      AssignName(e, name, guid);
    }
    // When nothing has been dropped yet the entry is already in place; clearing the source here
    // would then erase the entry itself.
    if (kept != k) {
      rec.entry[kept] = e;
      e = DICT_SECTION{};
    }
    ++kept;
  }
  // Size and length are set together so that they agree: with 3 of 5 entries kept, the length
  // becomes 84.
  rec.entry.resize(kept);
  rec.DICT_length = int32_t(kept) * DICT_entry_Length;
  Delay(1000);
}

// Swaps the GUIDs of certain flap and cowl parameters for those of another name. No entry is
// added, removed or moved, so the length stays valid.
void Chk_MDL_DICT_REC(MDL_DICT_REC& rec) {
  if (rec.DICT_length <= 0) return;
  // Later rules win.
  static constexpr std::pair<std::string_view, std::string_view> kRenames[] = {
      {"l_pct_lead_edge_flap", "l_flap_key"},  {"r_pct_lead_edge_flap", "r_flap_key"},
      {"l_pct_trail_edge_flap", "l_flap_key"}, {"r_pct_trail_edge_flap", "r_flap_key"},
      {"lever_flap", "l_flap_key"},            {"cowl_flaps", "cowling"},
      {"lever_cowl_flaps", "cowling"},
  };
  const size_t n = DICT_entry_count(rec.DICT_length, rec.entry);
  for (size_t k = 0; k < n; ++k) {
    DICT_SECTION& e = rec.entry[k];
    const std::string name = EntryName(e);
    // Names are matched by part, so lever_cowl_flaps meets both cowl rules, which agree on
    // cowling. An entry that matches none is left alone.
    std::string_view rename;
    for (const auto& [part, to] : kRenames)
      if (name.find(part) != std::string::npos) rename = to;
    if (rename.empty()) continue;
    const std::string guid = Get_DICT_guidParamS(mdl_DICT(), rename);
    WriteLn("uOffset 0x" + Hex(e.uOffset) + " assign to " + std::string(rename));
    // If the GUID list lacks the new name, the entry keeps the GUID it had.
    if (!guid.empty()) Get_guidParam(guid, e.guidParam.data());
  }
}

// ---- FS2002 geometry records --------------------------------------------------------------

void Get_BGL_VERTEX_LIST_Header(std::string_view path, BGL_LIST_HEAD& list, int32_t pos) { GetRecord(path, list, pos); }
void Get_BGL_MATERIAL_LIST_Header(std::string_view path, BGL_LIST_HEAD& list, int32_t pos) { GetRecord(path, list, pos); }
void Get_BGL_TEXTURE_LIST_Header(std::string_view path, BGL_LIST_HEAD& list, int32_t pos) { GetRecord(path, list, pos); }
void Get_BGL_DRAW_TRIANGLE_LIST_Header(std::string_view path, BGL_DRAW_LIST_HEAD& list, int32_t pos) { GetRecord(path, list, pos); }
void Get_BGL_DRAW_LINE_LIST_Header(std::string_view path, BGL_DRAW_LIST_HEAD& list, int32_t pos) { GetRecord(path, list, pos); }
void Get_BGL_DRAW_POINT_LIST_Header(std::string_view path, BGL_DRAW_LIST_HEAD& list, int32_t pos) { GetRecord(path, list, pos); }

namespace {
constexpr int32_t kListHead = int32_t(kSize<BGL_LIST_HEAD>);
constexpr int32_t kDrawHead = int32_t(kSize<BGL_DRAW_LIST_HEAD>);
}  // namespace

void Get_BGL_VERTEX_LIST(std::string_view path, BGL_VERTEX_LIST& list, int32_t pos) {
  // The list is passed as its head part, so this fills the shared head fields and leaves the
  // entries to the next step.
  Get_BGL_VERTEX_LIST_Header(path, list, pos);
  // The held vertices are bounded by MaxVertexCount while count stays as stored, so loops should
  // go by the size of the vector.
  ReadEntries(path, PosAfter(pos, kListHead), std::min<size_t>(list.count, MaxVertexCount), list.vertex_list);
}

void Get_BGL_MATERIAL_LIST(std::string_view path, BGL_MATERIAL_LIST& list, int32_t pos) {
  Get_BGL_MATERIAL_LIST_Header(path, list, pos);
  ReadEntries(path, PosAfter(pos, kListHead), std::min<size_t>(list.count, MaxMaterialCount), list.material_list);
}

void Get_BGL_TEXTURE_LIST(std::string_view path, BGL_TEXTURE_LIST& list, int32_t pos) {
  Get_BGL_TEXTURE_LIST_Header(path, list, pos);
  ReadEntries(path, PosAfter(pos, kListHead), std::min<size_t>(list.count, MaxTextureCount), list.texture_list);
}

void Get_BGL_DRAW_TRIANGLE_LIST(std::string_view path, BGL_DRAW_TRIANGLE_LIST& list, int32_t pos) {
  Get_BGL_DRAW_TRIANGLE_LIST_Header(path, list, pos);
  // index_count counts single indexes, three to a triangle: 10 gives 3 triangles. Entries cut by
  // the end of the file stay zero as a whole, so no triangle mixes real and missing corners.
  ReadWholeEntries(path, PosAfter(pos, kDrawHead), std::min<size_t>(list.index_count / 3, MaxVertexCount),
                   list.indexes);
}

void Get_BGL_DRAW_LINE_LIST(std::string_view path, BGL_DRAW_LINE_LIST& list, int32_t pos) {
  Get_BGL_DRAW_LINE_LIST_Header(path, list, pos);
  // Two indexes make a line, so 7 give 3 lines and the odd one is ignored.
  ReadWholeEntries(path, PosAfter(pos, kDrawHead), std::min<size_t>(list.index_count / 2, MaxVertexCount),
                   list.lindexes);
}

void Put_BGL_MATERIAL_LIST(std::string_view path, const BGL_MATERIAL_LIST& list, int32_t pos) {
  // The cast selects the fixed head as the part to encode; without it the template would take the
  // whole list type, vector included, as the head.
  WriteWithEntries(path, static_cast<const BGL_LIST_HEAD&>(list), pos, list.material_list, list.count);
}

void Put_BGL_TEXTURE_LIST(std::string_view path, const BGL_TEXTURE_LIST& list, int32_t pos) {
  WriteWithEntries(path, static_cast<const BGL_LIST_HEAD&>(list), pos, list.texture_list, list.count);
}

void Free_BGL_VERTEX_LIST(BGL_VERTEX_LIST& list) { Release(list.vertex_list); }
void Free_BGL_MATERIAL_LIST(BGL_MATERIAL_LIST& list) { Release(list.material_list); }
void Free_BGL_TEXTURE_LIST(BGL_TEXTURE_LIST& list) { Release(list.texture_list); }
void Free_BGL_DRAW_TRIANGLE_LIST(BGL_DRAW_TRIANGLE_LIST& list) { Release(list.indexes); }
void Free_BGL_DRAW_LINE_LIST(BGL_DRAW_LINE_LIST& list) { Release(list.lindexes); }

// Makes zeroed room under the same bounds as the reader. The count in the head is not touched, so
// a caller who means to write the list sets it separately.
void GetMem_BGL_VERTEX_LIST(BGL_VERTEX_LIST& list, u32 count) {
  list.vertex_list.assign(std::min<size_t>(count, MaxVertexCount), vertex_rec{});
}
void GetMem_BGL_DRAW_TRIANGLE_LIST(BGL_DRAW_TRIANGLE_LIST& list, u32 index_count) {
  // Takes the number of indexes, not of triangles: 12 makes room for 4.
  list.indexes.assign(std::min<size_t>(index_count / 3, MaxVertexCount), index{});
}
void GetMem_BGL_DRAW_LINE_LIST(BGL_DRAW_LINE_LIST& list, u32 index_count) {
  list.lindexes.assign(std::min<size_t>(index_count / 2, MaxVertexCount), lindex{});
}
void FreeMem_BGL_VERTEX_LIST(BGL_VERTEX_LIST& list, u32) { Release(list.vertex_list); }
void FreeMem_BGL_DRAW_TRIANGLE_LIST(BGL_DRAW_TRIANGLE_LIST& list, u32) { Release(list.indexes); }
void FreeMem_BGL_DRAW_LINE_LIST(BGL_DRAW_LINE_LIST& list, u32) { Release(list.lindexes); }

// An index without an entry counts as opaque, as does an alpha of exactly 1.
bool BGL_MATERIAL_LIST_Transparent(const BGL_MATERIAL_LIST& list, u32 i) {
  const material_rec* m = ListEntry(list.material_list, i);
  return m != nullptr && m->diffuse_a < 1.0f;
}

// Multiplies the position as a row vector by the matrix. The translation of the transform is not
// added, and the other vertex fields are copied unchanged.
void Get_BGL_VERTEX_TRANSFORM(const vertex_rec& src, const BGL_TRANSFORM_MATRIX& transform,
                              vertex_rec& dst) {
  const matrix& q = transform.q;
  // The coordinates are saved first, so dst may be the same object as src.
  const f32 x = src.x, y = src.y, z = src.z;
  dst = src;
  // Each result takes one column of q. With a first row of 0, 1, 0 the point 2, 0, 0 becomes 0, 2,
  // 0.
  dst.x = q[0][0] * x + q[1][0] * y + q[2][0] * z;
  dst.y = q[0][1] * x + q[1][1] * y + q[2][1] * z;
  dst.z = q[0][2] * x + q[1][2] * y + q[2][2] * z;
}

// The lengths from here on are those on file, worked out from the stored counts. They hold even
// when fewer entries were read, and a head alone is enough to step over a list.
int32_t BGL_VERTEX_LIST_Length(const BGL_LIST_HEAD& list) {
  return kListHead + int32_t(kSize<vertex_rec>) * list.count;
}
int32_t BGL_MATERIAL_LIST_Length(const BGL_LIST_HEAD& list) {
  return kListHead + int32_t(kSize<material_rec>) * list.count;
}
int32_t BGL_TEXTURE_LIST_Length(const BGL_LIST_HEAD& list) {
  return kListHead + int32_t(kSize<texture_rec>) * list.count;
}
// Divides as the reader does, so leftover indexes add nothing: 10 indexes count as 3 triangles.
int32_t BGL_DRAW_TRIANGLE_LIST_Length(const BGL_DRAW_LIST_HEAD& list) {
  return kDrawHead + int32_t(kSize<index>) * (list.index_count / 3);
}
int32_t BGL_DRAW_LINE_LIST_Length(const BGL_DRAW_LIST_HEAD& list) {
  return kDrawHead + int32_t(kSize<lindex>) * (list.index_count / 2);
}
// A point takes a single index, so there is no division here.
int32_t BGL_DRAW_POINT_LIST_Length(const BGL_DRAW_LIST_HEAD& list) {
  return kDrawHead + int32_t(kSize<pindex>) * list.index_count;
}

}  // namespace zarc
