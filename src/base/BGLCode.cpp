// The run state, the text forms of BGL values and the file operations by path.
#include "base/BGLCode.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/HexCode.h"

namespace zarc {

// ---- Run state ----------------------------------------------------------------------------------

namespace {
// Keeps one program-wide state object, made on the first call of Run(), and turns binary values
// into text and back: hexadecimal, angles, degree strings, GUIDs, generated names. Angle
// conversions rest on bgl_DegUnit, the size of one unit for a field width. Degree strings go out
// through UnpackDegree and StrDegree and come in through ValDegree and PackDegree. The file
// routines take a path and a position and hold nothing open between calls; FileAdd, FileCopy and
// FileCombine come down to FileSplit, which copies block by block.
std::string MakeProductName() {
  std::string s(program_version_str);
  s += " by ";
  s += program_author_str;
  s.resize(product_length, ' ');
  // The resize has padded or cut the text to 40 characters, and the last one gives way to the zero
  // byte, so at most 39 characters of text remain.
  s[product_length - 1] = '\0';
  return s;
}
}  // namespace

RunState& Run() {
  static RunState state = [] {
    RunState s;
    s.product_name = MakeProductName();
    return s;
  }();
  return state;
}

void ResetRunState() {
  // Assigning into the existing object keeps references that callers took from Run() valid. A
  // fresh RunState has an empty product_name, so it must be set again.
  Run() = RunState{};
  Run().product_name = MakeProductName();
}

void Reset_BGLCode() { ResetRunState(); }

std::string ProgDirStr() { return ProgramDir(); }

// ---- Hexadecimal forms -----------------------------------------------------------------------

namespace {
std::string HexBytes(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  std::string s;
  // Goes from the highest address down, so that a little-endian field reads as a normal number:
  // the bytes 78 56 34 12 give 12345678.
  for (size_t i = n; i-- > 0;) s += Hex(b[i]);
  return s;
}
void PutLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
int16_t TruncI16(Real x) {
  // A NaN is unequal to itself. It must go before the cast, which is undefined for NaN and for
  // values outside the type; the clamps below deal with the latter.
  if (!(x == x)) return 0;
  x = std::trunc(x);
  if (x < -32768) return -32768;
  if (x > 32767) return 32767;
  return static_cast<int16_t>(x);
}
}  // namespace

std::string Hex32(const void* p) { return HexBytes(p, 4); }
std::string Hex64(const void* p) { return HexBytes(p, 8); }

void HexSINT64(std::string_view s, void* p) {
  // Short text gets zeros on the left, so its last eight digits are the low half, which goes into
  // the first four bytes. The text "1" sets byte 0 to 1 and clears the other seven.
  std::string t = FillZStr(s, 16);
  auto* b = static_cast<uint8_t*>(p);
  PutLE32(b, uint32_t(HexDec(t.substr(8, 8))));
  PutLE32(b + 4, uint32_t(HexDec(t.substr(0, 8))));
}

float Single_48bit(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  float r = 0.0f;
  // Builds an unsigned number from the top byte b[5] down, so bytes 0, 1, 0, 0, 0, 0 give 256.
  // Large values are rounded to the precision of a float.
  for (int i = 5; i >= 0; --i) r = r * 256.0f + float(b[i]);
  return r;
}

// ---- Angles and coordinates ------------------------------------------------------------------

Real bgl_DegUnit(int n) { return 360.0 / Pow(2, 16.0 * (n + 1)); }

Real bgl_DegBit(Real x, int n) {
  // With the 16-bit unit, 49152 comes to 270 degrees and is returned as -90. An x that is already
  // negative passes through unchanged.
  Real v = x * bgl_DegUnit(n);
  return v >= 180 ? v - 360 : v;
}

Real bgl_AngBit(Real x, int n) { return x / bgl_DegUnit(n); }

int32_t bgl_AngUnits(Real degrees, int n) {
  Real v = std::trunc(bgl_AngBit(degrees, n));
  // Infinity and NaN have no angle and would make the final cast undefined, so they give 0.
  if (!std::isfinite(v)) return 0;
  const Real span = n == deg_16bit ? 65536.0 : 4294967296.0;
  // Brings the value into one turn, first as unsigned and then as signed. For 16 bits, 270 degrees
  // is 49152 units, which is at least 32768 and so becomes -16384; -90 degrees ends at the same
  // number.
  v = std::fmod(v, span);
  if (v < 0) v += span;
  if (v >= span / 2) v -= span;  // two's complement of the field's width
  return static_cast<int32_t>(v);
}

// 10001750 units of x make a quarter circle of 90 degrees.
Real bgl_DegMet(Real x) { return x * 90 / 10001750; }

int32_t lla_ANGL32(uint16_t lo, int8_t hi) {
  return static_cast<int32_t>((uint32_t(uint8_t(hi)) << 24) | lo);
}

float vertex_normal(int32_t n) { return static_cast<float>(double(n) / 32767.0); }

// ---- Degree strings --------------------------------------------------------------------------

void UnpackDegree(Real x, int16_t& d, int16_t& m, int16_t& s, int16_t& f) {
  // Each part is cut, not rounded, and the remainder moves on to the next, so no part can carry
  // into the one before. 47.3125 leaves 18.75 minutes, then 45 seconds, then a fraction of 0
  // ten-thousandths. A negative x makes all its nonzero parts negative.
  d = TruncI16(x);
  Real r = (x - std::trunc(x)) * 60;
  m = TruncI16(r);
  r = (r - std::trunc(r)) * 60;
  s = TruncI16(r);
  r = (r - std::trunc(r)) * 10000;
  f = TruncI16(r);
}

Real PackDegree(int16_t d, int16_t m, int16_t s, int16_t f) {
  // The inverse of UnpackDegree, provided that the parts share one sign: 47, 18, 45, 0 gives
  // 47.3125.
  return d + (m + (s + f / 10000.0) / 60.0) / 60.0;
}

std::string StrDegree(int16_t d, int16_t m, int16_t s, int16_t f) {
  // Expects values of zero or more, since a minus sign would land behind the padding zero. Both
  // callers below therefore take the absolute value first.
  auto two = [](int16_t v) { return (v < 10 ? "0" : "") + IntStr(v); };
  std::string r = two(d) + ":" + two(m) + ":" + two(s);
  if (f != 0) r += "." + FillZero(f, 4);
  return r;
}

std::string bgl_DegMetStr(Real x) {
  int16_t d, m, s, f;
  // The sign is dropped here, so the string alone does not tell north from south or east from
  // west.
  UnpackDegree(std::fabs(bgl_DegMet(x)), d, m, s, f);
  return StrDegree(d, m, s, f);
}

std::string bgl_DegBitStr(Real x, int n) {
  int16_t d, m, s, f;
  UnpackDegree(std::fabs(bgl_DegBit(x, n)), d, m, s, f);
  return StrDegree(d, m, s, f);
}

namespace {
// Characters index..index+count-1 (1-based) of s, clipped to s.
std::string_view Copy(std::string_view s, long index, long count) {
  // Moving a low index up to 1 leaves count as it is. A count that runs past the end is cut by
  // substr.
  if (index < 1) index = 1;
  if (count <= 0 || size_t(index) > s.size()) return {};
  return s.substr(size_t(index - 1), size_t(count));
}
}  // namespace

void ValDegree(std::string_view s, int16_t& d, int16_t& m, int16_t& sec, int16_t& f, int& err) {
  std::string t(s);
  size_t dot = t.find('.');
  if (dot == std::string::npos) {
    t += ".0000";
  } else {
    // The fraction is counted in ten-thousandths, so short digits are filled on the right: ".5"
    // must read as 5000, not 5.
    size_t digits = t.size() - dot - 1;
    if (digits < 4) t.append(4 - digits, '0');
  }
  size_t colon = t.find(':');
  // The fields after the first colon are found by fixed offsets, so minutes and seconds need two
  // digits each. In "47:18:45.5000" c is 3, the minutes start at 4, the seconds at 7 and the
  // fraction at 10.
  long c = colon == std::string::npos ? 0 : long(colon) + 1;
  int32_t vd = StrInt(Copy(t, 1, c - 1));
  int32_t vm = StrInt(Copy(t, c + 1, 2));
  int32_t vs = StrInt(Copy(t, c + 4, 2));
  int32_t vf = StrInt(Copy(t, c + 7, 4));
  // Degrees may be 360 itself, while 60 minutes or seconds are refused. The outputs are filled in
  // even when err is 1.
  err = (vd < 0 || vd > 360 || vm < 0 || vm >= 60 || vs < 0 || vs >= 60) ? 1 : 0;
  d = TruncI16(vd);
  m = TruncI16(vm);
  sec = TruncI16(vs);
  f = TruncI16(vf);
}

Real bgl_StrDeg(std::string_view s) {
  std::string t = UpperCase(s);
  bool negative = false;
  if (!t.empty()) {
    char c = t[0];
    if (c == '-' || c == 'S' || c == 'W') {
      negative = true;
      t.erase(0, 1);
    } else if (c == 'N' || c == 'E') {
      t.erase(0, 1);
    }
  }
  int16_t d, m, sec, f;
  int err = 0;
  ValDegree(t, d, m, sec, f, err);
  Real v = PackDegree(d, m, sec, f);
  // The sign is applied to the packed value because zero degrees cannot carry it: "S0:30:00" must
  // give -0.5.
  return negative ? -v : v;
}

// ---- GUIDs --------------------------------------------------------------------------------

namespace {
// Byte of the GUID that each pair of digits of the text fills, in text order.
constexpr std::array<uint8_t, 16> kGuidByteOrder = {3, 2, 1, 0, 5, 4, 7, 6,
                                                    8, 9, 10, 11, 12, 13, 14, 15};
}

std::string guidParam_str(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  std::string s = "{";
  for (size_t i = 0; i < 16; ++i) {
    // The text shows the first three groups with their bytes reversed and the rest in memory
    // order, so the bytes 78 56 34 12 at the start print as 12345678.
    if (i == 4 || i == 6 || i == 8 || i == 10) s += "-";
    s += Hex(b[kGuidByteOrder[i]]);
  }
  s += "}";
  return s;
}

void Get_guidParam(std::string_view s, void* p) {
  auto* b = static_cast<uint8_t*>(p);
  // Cleared first, so that both early returns below leave an all-zero GUID.
  std::memset(b, 0, 16);
  std::string digits;
  // Positions count from 1 and step over the opening brace and the dashes. Text that is too short
  // yields fewer than 32 digits and is refused by the length test.
  digits += Copy(s, 2, 8);
  digits += Copy(s, 11, 4);
  digits += Copy(s, 16, 4);
  digits += Copy(s, 21, 4);
  digits += Copy(s, 26, 12);
  if (digits.size() != 32) return;
  // A character that is no hexadecimal digit makes the text malformed as a whole.
  if (digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return;
  for (size_t i = 0; i < 16; ++i) b[kGuidByteOrder[i]] = uint8_t(HexDec(digits.substr(2 * i, 2)));
}

// ---- DICT parameter types -------------------------------------------------------------------

std::string uType_str(int32_t t) {
  if (t >= 0 && size_t(t) < uType_array.size()) return std::string(uType_array[size_t(t)]);
  return IntStr(t);
}

void Get_uType_uLen(std::string_view s, int32_t& t, int32_t& len) {
  // Entry 0 is the result for a name that matches nothing, which is why the search starts at 1.
  // Names must match exactly, case included.
  t = 0;
  len = uLen_array[0];
  for (size_t i = 1; i < uType_array.size(); ++i) {
    if (s == uType_array[i]) {
      t = int32_t(i);
      len = uLen_array[i];
      return;
    }
  }
}

// ---- Character fields ----------------------------------------------------------------------

std::string CharStrN(const void* p, size_t n) {
  if (!p) return {};
  // Zero bytes inside the range stay in the string, and anything beyond 255 bytes is cut off.
  return std::string(static_cast<const char*>(p), std::min<size_t>(n, 255));
}

std::string Get_CharStrZ(std::string_view path, int32_t pos) {
  std::array<char, 256> buf{};
  ReadAt(path, pos, buf.data(), int32_t(buf.size()));
  return CharStr(buf.data(), 254);
}

std::string Get_CharStrN(std::string_view path, int32_t pos, int32_t n) {
  if (pos < 0 || n <= 0) return {};
  // Worked out in 64 bits, so a pos past the end gives a negative count instead of an overflow.
  // With 100 bytes in the file, pos 90 and n 20 leave 10.
  int64_t k = std::min<int64_t>(n, int64_t(FSize(path)) - pos);
  k = std::min<int64_t>(k, 255);
  if (k <= 0) return {};
  std::array<char, 255> buf{};
  ReadAt(path, pos, buf.data(), int32_t(k));
  return CharStrN(buf.data(), size_t(k));
}

void StrCharZ(std::string_view s, char* p) {
  if (!p) return;
  // No size is passed in, so the caller must provide room for s.size() + 1 bytes.
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
}

std::string FillZStr(std::string_view s, size_t n) {
  std::string r(s);
  // Text that already has n characters or more is returned whole, not cut.
  if (r.size() < n) r.insert(0, n - r.size(), '0');
  return r;
}

std::string FillZero(int32_t v, size_t n) { return FillZStr(IntStr(v), n); }

std::string SClean(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = HexCodeChr(uint8_t(c));
  return r;
}

bool Match(std::string_view pattern, std::string_view s, int& n) {
  if (pattern.empty()) return false;
  size_t at = s.find(pattern);
  if (at == std::string_view::npos) return false;
  // Looks at the first occurrence and reads a single digit: "ab" in "xab_7" is found at 1, so the
  // digit is at 4 and n is 7. Without a digit there n is 0, and when nothing matches n keeps its
  // old value.
  size_t digit = at + pattern.size() + 1;  // one separator after the match
  n = (digit < s.size() && s[digit] >= '0' && s[digit] <= '9') ? s[digit] - '0' : 0;
  return true;
}

std::string FIndex(std::string_view path, int k) {
  return FDir(path) + FName(path) + "_" + FillZero(k, 3) + FExtPart(path);
}

// ---- Generated names and labels ------------------------------------------------------------

namespace {
constexpr std::array<std::string_view, 5> kNamePrefix = {"Object", "Library", "Model", "Part",
                                                         "Label"};
}

std::string indexed_name(int kind, uint16_t n) {
  std::string prefix = (kind >= 0 && size_t(kind) < kNamePrefix.size())
                           ? std::string(kNamePrefix[size_t(kind)])
                           : std::string();
  // Callers count from 1 and the names from 0: n of 1 gives "000000" after the prefix, and n of 0
  // is treated as 1.
  return prefix + FillZero(int32_t(std::max<uint16_t>(n, 1)) - 1, 6);
}
std::string object_name(uint16_t n) { return indexed_name(0, n); }
std::string library_name(uint16_t n) { return indexed_name(1, n); }
std::string model_name(uint16_t n) { return indexed_name(2, n); }
std::string part_name(uint16_t n) { return indexed_name(3, n); }

// Assemble_SCA_Record reads a target of this form back as the position, so the two must stay in
// step.
std::string bgl_Label(int32_t pos) { return ":L" + FillZStr(Hex(pos), 6); }

// ---- Vertex segments -------------------------------------------------------------------------

uint16_t VertexSeg(uint16_t i) {
  // Division rounded up, with segments counted from 1: 1 to 16382 give segment 1, 16383 gives 2,
  // and 0 gives 0. The sum is an int and does not wrap at 65535.
  return uint16_t((i + SegVertexCount - 1) / SegVertexCount);
}

uint16_t VertexOfs(uint16_t i, uint16_t seg) {
  auto v = uint16_t(i - uint16_t(uint16_t(seg - 1) * SegVertexCount));
  // The last vertex of a segment must come out as 16382, not 0. For i of 16382, seg 2 gives 0 +
  // 16382, while seg 1 gives 32764, which the limit below brings back to 16382.
  if (i % SegVertexCount == 0) v = uint16_t(v + SegVertexCount);
  return std::min<uint16_t>(v, SegVertexCount);
}

uint32_t VertexIndex(uint32_t v) {
  uint32_t seg = v >> 16, pos = v & 0xFFFF;
  // The high half of v is the segment and must be at least 1, the low half the position in it:
  // 0x00020001 gives 16382 + 1 = 16383.
  return (seg - 1) * SegVertexCount + pos;
}

void NextVertexIndex(uint16_t& seg, uint16_t& pos) {
  // Positions run from 1 to 16382, so the step after 16382 is position 1 of the next segment.
  if (pos > SegVertexCount - 1) {
    ++seg;
    pos = 1;
  } else {
    ++pos;
  }
}

void SetModelIndex(uint16_t i) { Run().mdl_index = i; }

// ---- Colours ---------------------------------------------------------------------------------

void Get_Color_Argb(int32_t c, uint8_t b[4]) {
  auto u = static_cast<uint32_t>(c);
  // The two low bytes change places and the two high ones keep theirs: 0x11223344 is stored as 33
  // 44 22 11.
  b[0] = uint8_t(u >> 8);
  b[1] = uint8_t(u);
  b[2] = uint8_t(u >> 16);
  b[3] = uint8_t(u >> 24);
}

// ---- File operations by path -------------------------------------------------------------------

bool CheckPath(std::string_view path) {
  if (FExist(path)) return true;
  Write(path);
  // Reached once the file is known to be missing; the lookup serves to word the message. Nothing
  // exits here, the run is just marked.
  switch (LookupPath(path, false).state) {
    case PathState::kTooLong:
      WriteLn(" is too long.");
      break;
    case PathState::kAmbiguous:
      WriteLn(" is ambiguous.");
      break;
    default:
      WriteLn(" not found.");
  }
  Run().stop_run = true;
  Run().exit_status = 1;
  return false;
}

// The limit turns a negative result into 0, so an empty file and one that cannot be opened look
// alike to the caller.
int32_t FSize(std::string_view path) { return std::max<int32_t>(FileSizeOf(path), 0); }

std::string FExtStr(std::string_view path) { return FExtPart(path); }

uint16_t Get_VAR16(std::string_view path, int32_t pos) {
  uint8_t b[2];
  ReadAt(path, pos, b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}

int32_t Get_VAR32(std::string_view path, int32_t pos) {
  uint8_t b[4];
  ReadAt(path, pos, b, 4);
  return static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                              (uint32_t(b[3]) << 24));
}

void Put_VAR16(std::string_view path, uint16_t value, int32_t pos) {
  uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
  WriteAt(path, pos, b, 2);
}

void Put_VAR32(std::string_view path, int32_t value, int32_t pos) {
  uint8_t b[4];
  PutLE32(b, uint32_t(value));
  WriteAt(path, pos, b, 4);
}

void Put_String(std::string_view path, std::string_view s, int32_t pos) {
  WriteAt(path, pos, s.data(), int32_t(std::min<size_t>(s.size(), INT32_MAX)));
}

namespace {
constexpr int32_t kCopyBlock = 65535;
}

void FileFill(std::string_view path, int32_t pos, int32_t n) {
  if (pos < 0 || n < 0) return;
  static const std::vector<uint8_t> zeros(kCopyBlock, 0);
  // One call writes at most kCopyBlock zeros; a larger n is cut to that.
  WriteAt(path, pos, zeros.data(), std::min(n, kCopyBlock));
}

void FileErase(std::string_view path) { CreateEmpty(path); }

void FileSplit(std::string_view src, std::string_view dst, int32_t pos, int32_t count) {
  if (pos < 0 || count < 0) return;
  if (!AppendTo(dst, nullptr, 0)) return;  // dst exists from here on
  // The range is cut at the end of src as it is now (src may be dst itself).
  int64_t left = std::min<int64_t>(count, std::max<int64_t>(int64_t(FSize(src)) - pos, 0));
  if (left == 0) return;
  std::vector<uint8_t> block(size_t(std::min<int64_t>(left, kCopyBlock)));
  int64_t at = pos;
  while (left > 0) {
    auto k = int32_t(std::min<int64_t>(left, kCopyBlock));
    int32_t got = ReadAt(src, int32_t(at), block.data(), k);
    // A short read is fine, since the loop goes on from what it got. A read that gives nothing or
    // a failed append ends the copy without a report, and dst keeps what it has so far.
    if (got <= 0 || !AppendTo(dst, block.data(), got)) return;
    at += got;
    left -= got;
  }
}

void FileAdd(std::string_view src, std::string_view dst) { FileSplit(src, dst, 0, FSize(src)); }

void FileCopy(std::string_view src, std::string_view dst) {
  // Must come before CreateEmpty, which would otherwise wipe the source.
  if (SameFile(src, dst)) return;
  if (!CreateEmpty(dst)) return;
  FileAdd(src, dst);
}

void FileCombine(std::string_view first, std::string_view second, std::string_view dst) {
  if (SameFile(second, dst) && !SameFile(first, dst)) {
    // dst is about to be emptied: keep the second part before it goes.
    std::string tail;
    ReadWholeFile(second, tail);
    FileCopy(first, dst);
    AppendTo(dst, tail.data(), int32_t(tail.size()));
    return;
  }
  // When first is dst this copy does nothing and second is simply appended. If all three are one
  // file, its content ends up there twice.
  FileCopy(first, dst);
  FileAdd(second, dst);
}

// ---- Value routines -------------------------------------------------------------------------

bool Compare(const void* a, const void* b, size_t n) {
  // memcmp needs valid pointers even for a length of zero, so empty ranges are answered here.
  if (n == 0) return true;
  return std::memcmp(a, b, n) == 0;
}

std::string Uncond(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c == '\0' || c == '\t') c = ' ';
  return r;
}

}  // namespace zarc
