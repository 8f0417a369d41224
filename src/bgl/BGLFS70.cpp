/*
 * Reads, checks, edits and writes keyframe tables embedded in a model file, and adds small helpers
 * that reset two records and multiply 3 x 3 matrices. Translation and rotation tables share one
 * set of templates, and the public functions pick the entry type. A read takes the 72-byte header
 * first, because its rows field sizes the entry read that follows. Edits work on the table in
 * memory and reach the file only through a Put call. Interpolation tables have no header, so
 * Set_Interpolation_Table has to supply rows before Get_Interpolation_Table runs.
 */
#include "bgl/BGLFS70.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace zarc {

// ---- Fixed records -------------------------------------------------------------------------

void Zero_BGL_ANIMATE(BGL_ANIMATE& rec) {
  rec = BGL_ANIMATE{};
  rec.opcode = 0xAD;
}

void Zero_BGL_TRANSFORM_MATRIX(BGL_TRANSFORM_MATRIX& rec) {
  rec = BGL_TRANSFORM_MATRIX{};
  rec.opcode = 0xAF;
  for (size_t i = 0; i < 3; ++i) rec.q[i][i] = 1.0f;
}

void Mul_BGL_TRANSFORM_MATRIX(const matrix& first, const matrix& second, matrix& product) {
  // The sums go to a temporary first, so product may alias either factor.
  matrix sum{};
  // Row i of first meets column j of second, so with row vectors the product applies first, then
  // second.
  for (size_t i = 0; i < 3; ++i)
    for (size_t j = 0; j < 3; ++j)
      for (size_t k = 0; k < 3; ++k) sum[i][j] = sum[i][j] + first[i][k] * second[k][j];
  product = sum;
}

// ---- Translation and rotation tables ------------------------------------------------------
// The two tables differ only in their leading word and entry; the operations are written once.

namespace {

template <class Entry>
constexpr int32_t kEntrySize = int32_t(kSize<Entry>);

// Truncation toward zero of a frame number, as an integer comparison would see it.
bool FrameIs(f32 frame, int whole) {
  // NaN and infinities match no frame. Finite values lose their fraction: 200.9 counts as 200 and
  // -0.5 as 0.
  if (!std::isfinite(frame)) return false;
  return std::trunc(double(frame)) == double(whole);
}

template <class Table>
void ReadEntries(std::string_view path, Table& table, int32_t pos) {
  using Entry = typename decltype(table.entry)::value_type;
  // The clamp is stored in the table, so a later length or write uses the reduced count too.
  if (table.rows > MaxFrameCount) table.rows = MaxFrameCount;
  table.entry.assign(table.rows, Entry{});
  if (table.rows == 0) return;
  std::vector<u8> buf(size_t(table.rows) * kSize<Entry>);
  const int32_t got =
      ReadAt(path, PosAfter(pos, Anim_Table_Header_Length), buf.data(), int32_t(buf.size()));
  // Rows wholly past the end of the file stay as assigned: zero.
  const size_t touched =
      std::min<size_t>(table.rows, (size_t(std::max(got, 0)) + kSize<Entry> - 1) / kSize<Entry>);
  // touched rounds up so that a row cut off by the end of the file is still decoded, its missing
  // bytes being zero from buf. With 16-byte rows, 50 bytes read give (50 + 15) / 16 = 4 rows, the
  // last from 2 real bytes. A negative result counts as 0 bytes.
  for (size_t i = 0; i < touched; ++i) layout::Decode(buf.data() + i * kSize<Entry>, table.entry[i]);
}

template <class Table>
void WriteTable(std::string_view path, const Table& table, int32_t pos) {
  using Entry = typename decltype(table.entry)::value_type;
  std::vector<u8> buf(Anim_Table_Header_Length + size_t(table.rows) * kSize<Entry>, 0);
  // Encodes the header fields only, since entry is not part of the table's layout; the rows are
  // encoded separately below.
  layout::Encode(table, buf.data());
  const size_t held = std::min<size_t>(table.rows, table.entry.size());
  for (size_t i = 0; i < held; ++i)
    layout::Encode(table.entry[i], buf.data() + Anim_Table_Header_Length + i * kSize<Entry>);
  WriteAt(path, pos, buf.data(), int32_t(buf.size()));
}

// Keeps rows and the entries held in step before a table operation.
template <class Table>
size_t HeldRows(const Table& table) {
  // The two counts can differ: a header-only read sets rows without loading entries, and the Free
  // functions empty entry but leave rows as it was. The smaller count keeps indexing in range.
  return std::min<size_t>(table.rows, table.entry.size());
}

// A copy of the first row at frame 0 in front of the others.
template <class Table>
bool InsertFirstFrame(Table& table) {
  const size_t n = HeldRows(table);
  if (n == 0 || n >= MaxFrameCount) return false;
  // Drops entries beyond rows, so that after the insertion entry.size() equals the new rows. The
  // frames already present are not examined: a table that starts at frame 0 gains a second such
  // row.
  table.entry.resize(n);
  table.entry.insert(table.entry.begin(), table.entry.front());
  table.entry.front().frame = 0.0f;
  table.rows = u16(n + 1);
  return true;
}

// A copy of the last row at frame 200 after the others.
template <class Table>
bool AppendLastFrame(Table& table) {
  const size_t n = HeldRows(table);
  if (n == 0 || n >= MaxFrameCount) return false;
  // Surplus entries must go first, or back() would copy one of them instead of the last counted
  // row.
  table.entry.resize(n);
  table.entry.push_back(table.entry.back());
  table.entry.back().frame = 200.0f;
  table.rows = u16(n + 1);
  return true;
}

template <class Table>
bool FirstFrameIs(const Table& table, int whole) {
  return HeldRows(table) > 0 && FrameIs(table.entry.front().frame, whole);
}
template <class Table>
bool LastFrameIs(const Table& table, int whole) {
  const size_t n = HeldRows(table);
  return n > 0 && FrameIs(table.entry[n - 1].frame, whole);
}

bool IsFrameDefault(f32 frame) {
  return std::bit_cast<u32>(frame) == std::bit_cast<u32>(frame_default);
}

}  // namespace

void Get_Translation_Table_Header(std::string_view path, Translation_Table& table, int32_t pos) {
  GetRecord(path, table, pos);
  // Get_Translation_Table therefore loads at least two entries, even where the file states 0 or 1.
  if (table.rows < 2) table.rows = 2;
}

void Get_Translation_Table(std::string_view path, Translation_Table& table, int32_t pos) {
  Get_Translation_Table_Header(path, table, pos);
  ReadEntries(path, table, pos);
}

void Put_Translation_Table(std::string_view path, const Translation_Table& table, int32_t pos) {
  WriteTable(path, table, pos);
}

// Swapping with an empty temporary releases the storage, which clear() would keep.
void Free_Translation_Table(Translation_Table& table) { std::vector<Translation_Entry>().swap(table.entry); }

bool Translation_Table_Valid(const Translation_Table& table) {
  // Looks at header fields alone, so a header-only read is enough. The upper limit tells something
  // only then, because a full read has already clamped rows.
  return table.ANIM_TRANS == ANIM_TRANS_word && table.rows >= 1 && table.rows <= MaxFrameCount &&
         IsFrameDefault(table.frame_previous);
}

u16 Translation_Table_Length(const Translation_Table& table) {
  // At the 201-row limit this is 72 + 16 x 201 = 3288, well within 16 bits.
  return u16(Anim_Table_Header_Length + kEntrySize<Translation_Entry> * table.rows);
}

bool Translation_Table_Frame_000(const Translation_Table& table) { return FirstFrameIs(table, 0); }
bool Translation_Table_Frame_200(const Translation_Table& table) { return LastFrameIs(table, 200); }
bool Fix_Translation_Table_Frame_000(Translation_Table& table) { return InsertFirstFrame(table); }
bool Fix_Translation_Table_Frame_200(Translation_Table& table) { return AppendLastFrame(table); }

void Zero_Translation_Table(Translation_Table& table) {
  table = Translation_Table{};
  table.ANIM_TRANS = ANIM_TRANS_word;
  table.frame_previous = frame_default;
  // One zero row at frame 0 is the smallest table that passes Translation_Table_Valid.
  table.rows = 1;
  table.entry.assign(1, Translation_Entry{});
}

void Get_Rotation_Table_Header(std::string_view path, Rotation_Table& table, int32_t pos) {
  GetRecord(path, table, pos);
}

void Get_Rotation_Table(std::string_view path, Rotation_Table& table, int32_t pos) {
  Get_Rotation_Table_Header(path, table, pos);
  ReadEntries(path, table, pos);
}

void Put_Rotation_Table(std::string_view path, const Rotation_Table& table, int32_t pos) {
  WriteTable(path, table, pos);
}

void Free_Rotation_Table(Rotation_Table& table) { std::vector<Rotation_Entry>().swap(table.entry); }

bool Rotation_Table_Valid(const Rotation_Table& table) {
  // Unlike a translation table, one stored with 0 rows fails here, since its header read does not
  // raise the count.
  return table.ANIM_QUAT == ANIM_QUAT_word && table.rows >= 1 && table.rows <= MaxFrameCount &&
         IsFrameDefault(table.frame_previous);
}

u16 Rotation_Table_Length(const Rotation_Table& table) {
  return u16(Anim_Table_Header_Length + kEntrySize<Rotation_Entry> * table.rows);
}

bool Rotation_Table_Frame_000(const Rotation_Table& table) { return FirstFrameIs(table, 0); }
bool Rotation_Table_Frame_200(const Rotation_Table& table) { return LastFrameIs(table, 200); }
bool Fix_Rotation_Table_Frame_000(Rotation_Table& table) { return InsertFirstFrame(table); }
bool Fix_Rotation_Table_Frame_200(Rotation_Table& table) { return AppendLastFrame(table); }

void Zero_Rotation_Table(Rotation_Table& table) {
  table = Rotation_Table{};
  table.ANIM_QUAT = ANIM_QUAT_word;
  table.frame_previous = frame_default;
  table.rows = 1;
  table.entry.assign(1, Rotation_Entry{});
}

namespace {
// Leaves frame alone, which lets rotations move between rows while the timeline stays put.
void CopyRotation(const Rotation_Entry& from, Rotation_Entry& to) {
  to.rtx = from.rtx;
  to.rty = from.rty;
  to.rtz = from.rtz;
  to.rtw = from.rtw;
}
}  // namespace

void Rev_Rotation_Table(Rotation_Table& table) {
  const size_t n = HeldRows(table);
  // Swaps pairs from both ends inward. With 5 rows, indices 0 and 4 then 1 and 3 change places,
  // and index 2 stays.
  for (size_t i = 0; i < n / 2; ++i) {
    Rotation_Entry& a = table.entry[i];
    Rotation_Entry& b = table.entry[n - 1 - i];
    const Rotation_Entry keep = a;
    CopyRotation(b, a);
    CopyRotation(keep, b);
  }
}

void Fix_Rotation_Table_Hinge_Fix(Rotation_Table& table) {
  const size_t n = HeldRows(table);
  if (n == 0) return;
  Rotation_Entry& first = table.entry[0];
  // With a single row first and last are the same entry, and the average returns its own values.
  if (n <= 2) {
    const Rotation_Entry& last = table.entry[n - 1];
    first.rtx = (first.rtx + last.rtx) * 0.5f;
    first.rty = (first.rty + last.rty) * 0.5f;
    first.rtz = (first.rtz + last.rtz) * 0.5f;
    first.rtw = (first.rtw + last.rtw) * 0.5f;
  } else {
    // 5 rows give 2 + 1 = 3, index 2; 4 rows give 2 + 0 = 2, index 1.
    const size_t middle = n / 2 + n % 2;  // 1-based
    const Rotation_Entry from = table.entry[middle - 1];
    CopyRotation(from, first);
  }
}

// ---- Interpolation tables -----------------------------------------------------------------

// The table keeps the length of the whole run, so the walk passes over all of it; only the
// first MaxInterpCount values are held in memory when it is read.
void Set_Interpolation_Table(Interpolation_Table& table, int32_t length) {
  // An odd trailing byte is dropped: length 7 gives 3 rows.
  table.rows = length > 0 ? u16(uint32_t(length) / 2) : 0;
}

// The size is fixed whatever rows says, so loops over entry must be bounded by both rows and
// MaxInterpCount.
void New_Interpolation_Table(Interpolation_Table& table) { table.entry.assign(MaxInterpCount, 0); }

void Free_Interpolation_Table(Interpolation_Table& table) { std::vector<s16>().swap(table.entry); }

void Get_Interpolation_Table(std::string_view path, Interpolation_Table& table, int32_t pos) {
  // Only this local count is clamped; rows keeps the full run for Interpolation_Table_Length.
  // Values past the run or the end of the file remain zero.
  const size_t held = std::min<size_t>(table.rows, MaxInterpCount);
  New_Interpolation_Table(table);
  std::array<u8, 2 * MaxInterpCount> buf{};
  ReadAt(path, pos, buf.data(), int32_t(2 * held));
  for (size_t i = 0; i < held; ++i) layout::Decode(buf.data() + 2 * i, table.entry[i]);
}

// Exact up to 32767 rows, the most whose doubled count fits in 16 bits.
u16 Interpolation_Table_Length(const Interpolation_Table& table) { return u16(2 * table.rows); }

bool Interpolation_Table_Valid(const Interpolation_Table& table) {
  return Interpolation_Table_Length(table) != 0;
}

}  // namespace zarc
