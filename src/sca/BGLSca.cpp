// The source writer: text forms, the document frame, the scenery headers, the statements of
// the opcode list and the few statements that carry lists.
#include "sca/BGLSca.h"

#include <algorithm>
#include <bit>
#include <span>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>

#include "asm/BGLAsm.h"
#include "base/BGLCode.h"
#include "base/Systems.h"
#include "bgl/BGLStatement.h"
#include "bgl/BGLStr.h"
#include "config/BGLParam.h"
#include "ident/BGLVers.h"
#include "sca/BGLVarTable.h"

namespace zarc {

namespace {
// Holds the one pointer to the output file inside a function static. It is returned by reference
// so that Bind_ScaF can assign it and ScaF can read it.
TextFile*& Bound_ScaF() {
  static TextFile* file = nullptr;
  return file;
}
}  // namespace

// Gives the bound file or, when none is bound, a static idle TextFile, so the caller gets a usable
// reference in both cases. The bound file is not owned here: it must outlive its binding.
TextFile& ScaF() {
  static TextFile idle;
  TextFile* file = Bound_ScaF();
  return file != nullptr ? *file : idle;
}

void Bind_ScaF(TextFile* file) { Bound_ScaF() = file; }

// ---- Text forms ---------------------------------------------------------------------------------

std::string SCA_Hex(int64_t value, size_t bytes, bool is_signed) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // With 1 to 8 bytes, each shift count below stays under 64.
  bytes = std::clamp<size_t>(bytes, 1, 8);
  std::string s = "0x";
  // A negative value keeps its full field width: -2 in a 2-byte field becomes 0xFFFE. The other
  // values take only as many digit pairs as they need.
  if (is_signed && value < 0) {
    // The field's bits: two digits for every byte of it.
    const uint64_t bits = uint64_t(value);
    for (size_t i = 2 * bytes; i-- > 0;) s += digits[(bits >> (4 * i)) & 15];
    return s;
  }
  uint64_t v = uint64_t(value);
  // Drops bits above the field. The 8-byte case must skip this, because a shift by 64 is
  // undefined.
  if (bytes < 8) v &= (uint64_t(1) << (8 * bytes)) - 1;
  // Digits grow in pairs, so a whole number of bytes is shown: 5 gives 0x05 and 0x123 gives
  // 0x0123. Zero still gets its two digits.
  size_t n = 2;
  while (n < 16 && (v >> (4 * n)) != 0) n += 2;
  for (size_t i = n; i-- > 0;) s += digits[(v >> (4 * i)) & 15];
  return s;
}

namespace {

// Indexed by the number of decimals. The last entry is for 9, so AppendReal must test that limit
// before it reads the table.
constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// The pairs of digits 00 to 99.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[size_t(2 * i)] = char('0' + i / 10);
    t[size_t(2 * i + 1)] = char('0' + i % 10);
  }
  return t;
}();

// The digits of n, written backwards so that they end at end (room for 20 characters): the
// start of the text.
char* Whole_Digits(char* end, uint64_t n) {
  char* p = end;
  while (n >= 100) {
    const size_t k = size_t(n % 100) * 2;
    n /= 100;
    *--p = kDigitPairs[k + 1];
    *--p = kDigitPairs[k];
  }
  if (n >= 10) {
    *--p = kDigitPairs[size_t(n) * 2 + 1];
    *--p = kDigitPairs[size_t(n) * 2];
  } else {
    *--p = char('0' + n);
  }
  return p;
}

// The eight digits of v (below 10^8) with its leading zeros, at p.
void Eight_Digits(char* p, uint32_t v) {
  const uint32_t high = v / 10000, low = v % 10000;
  std::memcpy(p, &kDigitPairs[2 * (high / 100)], 2);
  std::memcpy(p + 2, &kDigitPairs[2 * (high % 100)], 2);
  std::memcpy(p + 4, &kDigitPairs[2 * (low / 100)], 2);
  std::memcpy(p + 6, &kDigitPairs[2 * (low % 100)], 2);
}

constexpr uint64_t kPow10Int[] = {1,           10,           100,           1000,
                                  10000,       100000,       1000000,       10000000,
                                  100000000,   1000000000,   10000000000,   100000000000,
                                  1000000000000, 10000000000000, 100000000000000,
                                  1000000000000000, 10000000000000000,
                                  100000000000000000, 1000000000000000000,
                                  10000000000000000000ull};

// The number of decimal digits of u (1 for 0): about log10 from its bits, then one more
// where u reaches the next power of ten.
int Decimal_Length(uint64_t u) {
  const int t = (std::bit_width(u) * 1233) >> 12;
  return std::max(1, t + (u >= kPow10Int[size_t(t)] ? 1 : 0));
}

// The digits of whole, a point and the decimals digits of fraction (decimals up to 16, fraction
// below 10^decimals), written backwards so that they end at end (room for 40 characters): the
// start of the text. The decimals are written eight at a time with their leading zeros,
// right-aligned at end, the point and the whole part over the zeros before them.
char* Fixed_Parts(char* end, uint64_t whole, uint64_t fraction, int decimals) {
  char* p = end;
  if (decimals > 0) {
    Eight_Digits(end - 8, uint32_t(fraction % 100000000));
    if (decimals > 8) Eight_Digits(end - 16, uint32_t(fraction / 100000000 % 100000000));
    p = end - std::min(decimals, 16);
    *--p = '.';
  }
  return Whole_Digits(p, whole);
}

// The digits of n / 10^decimals (decimals up to 16), as Fixed_Parts writes them.
char* Fixed_Digits(char* end, uint64_t n, int decimals) {
  if (decimals <= 0) return Whole_Digits(end, n);
  const uint64_t step = kPow10Int[std::min(decimals, 16)];
  return Fixed_Parts(end, n / step, n % step, decimals);
}

// x as RealStr writes it in width and decimals, appended to out. The common case is worked
// out in integers: x scaled by 10^decimals and rounded to the nearest whole number, which is
// the nearest text of that many decimals unless the scaled value lies within its rounding
// error of a half; such values, large ones and many decimals are left to RealStr.
void AppendReal(std::string& out, double x, int width, int decimals) {
  if (!std::isfinite(x)) x = 0;
  if (decimals <= 9) {
    const double y = x * kPow10[decimals];
    const double a = std::fabs(y);
    if (a < 1e15) {
      const double whole = std::floor(a), frac = a - whole;
      if (std::fabs(frac - 0.5) > a * 4e-16 + 1e-300) {
        uint64_t n = uint64_t(whole) + (frac > 0.5 ? 1 : 0);
        char buf[40];
        char* end = buf + sizeof buf;
        char* p = Fixed_Digits(end, n, decimals);
        // A value that rounds to zero is written without a sign.
        const bool zero = std::find_if(p, end, [](char c) { return c > '0'; }) == end;
        if (y < 0 && !zero) *--p = '-';
        const size_t len = size_t(end - p);
        if (len < size_t(width)) out.append(size_t(width) - len, ' ');
        out.append(p, len);
        return;
      }
    }
  }
  out += RealStr(x, width, decimals);
}

// Uses the current format settings. Loops over many numbers can read the settings once and call
// the longer form, as Put_SCA_VERTEX_LIST does.
void AppendReal(std::string& out, double x) {
  AppendReal(out, x, FormatWidth(), FormatDecimals());
}

// ---- Reals that read back as their value ---------------------------------------------------
// A real is written with the default decimals when that text reads back as the value it was
// made from, and with as many more as it needs otherwise; a negative zero keeps its sign.

constexpr int kMostDecimals = 60;

// x with d decimals, no field width.
void AppendDigits(std::string& out, double x, int d) {
  if (d <= 9) {
    AppendReal(out, x, 0, d);
    return;
  }
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, d);
  if (r.ec == std::errc()) {
    out.append(buf, r.ptr);
  } else {
    AppendReal(out, x, 0, d);
  }
}

// x scaled by 10^d and rounded as AppendReal's integer path rounds it, its text being these
// digits with d decimals (and a '-' for a negative x unless n is 0); false where AppendReal
// leaves the value to RealStr.
bool ScaledDigits(double x, int d, uint64_t& n) {
  if (d < 0 || d > 9) return false;
  const double a = std::fabs(x * kPow10[d]);
  if (!(a < 1e15)) return false;
  // Below 10^15 the whole part is an exact integer: its conversion is the floor.
  const uint64_t whole = uint64_t(a);
  const double frac = a - double(whole);
  if (!(std::fabs(frac - 0.5) > a * 4e-16 + 1e-300)) return false;
  n = whole + (frac > 0.5 ? 1 : 0);
  return true;
}

// The text of the smallest decimals, from the given ones on, whose value reads back so that
// same(value) holds. Up to 9 decimals the text is worked out in integers: n (below 2^53) and
// 10^d are exact doubles, so their quotient is the double nearest n / 10^d, the very number
// a reader of the text finds; only where that does not hold is the text made and read.
// first: decimals below it are known not to read back (they are not tried).
template <class Same>
bool AppendExact(std::string& out, double x, int width, int decimals, Same same,
                 int first = 0) {
  if (!std::isfinite(x)) {
    AppendReal(out, x, width, decimals);
    return false;
  }
  int from = decimals;  // the first decimals left to the text
  if (first > kMostDecimals) first = decimals;
  for (int d = decimals; d <= 9; ++d) {
    uint64_t n = 0;
    if (d < first) {
      from = d + 1;
      continue;
    }
    if (!ScaledDigits(x, d, n)) break;
    from = d + 1;
    const double v = double(n) / kPow10[d];
    bool minus = x < 0 && n != 0;
    bool ok = same(minus ? -v : v);
    if (!ok && x == 0 && std::signbit(x)) ok = same(-v), minus = true;
    if (!ok) continue;
    char buf[40];
    char* end = buf + sizeof buf;
    char* p = Fixed_Digits(end, n, d);
    if (minus) *--p = '-';
    const size_t len = size_t(end - p);
    if (len < size_t(std::max(width, 0))) out.append(size_t(width) - len, ' ');
    out.append(p, len);
    return true;
  }
  bool read_back = false;
  std::string t;
  for (int d = std::max(from, first);; ++d) {
    t.clear();
    AppendDigits(t, x, d);
    double y = 0;
    if ((read_back = Asm_Number(t, y) && same(y))) break;
    if (x == 0 && std::signbit(x) && t[0] != '-') {
      t.insert(t.begin(), '-');
      if ((read_back = Asm_Number(t, y) && same(y))) break;
    }
    if (d >= kMostDecimals) {
      t.clear();
      AppendDigits(t, x, decimals);
      break;
    }
  }
  if (t.size() < size_t(std::max(width, 0))) out.append(size_t(width) - t.size(), ' ');
  out += t;
  return read_back;
}

// The decimals of the shortest text that reads back as f when read straight as a 32-bit
// real. Fewer decimals give no text within half a step of f; read as a double and then
// rounded to 32 bits such a text still gives f only when the double is the very midpoint
// between f and its neighbour and the tie goes to f, an f of even bits. For an f of odd
// bits no fewer decimals need to be tried.
int FirstFloatDecimals(float f) {
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  if ((bits & 1) == 0 || !std::isfinite(f)) return 0;
  char buf[80];
  const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
  if (r.ec != std::errc()) return 0;
  const std::string_view t(buf, size_t(r.ptr - buf));
  const size_t dot = t.find('.');
  return dot == std::string_view::npos ? 0 : int(t.size() - dot - 1);
}

constexpr uint64_t kPow5[] = {1,        5,         25,         125,         625,
                               3125,     15625,     78125,      390625,      1953125,
                               9765625,  48828125,  244140625};
constexpr int kFastDecimals = 12;

// The text AppendExact gives for a 32-bit real, ending at end (room for kFloatDigits), when
// it reads back; null where the value is left to AppendExact. It is worked out in integers: a
// float of normal size is m 2^q (m of 24 bits); scaled by 10^d it is K 2^-s with K = m 5^d,
// so n, the nearest whole number, gives the nearest text of d decimals (an exact half is left
// to AppendExact), and D = n 2^s - K is the distance between them in units of 2^-s. That
// text reads back as f when it lies within half a step of f's neighbour on its side, 2^(q-1)
// or, below a power of two, 2^(q-2): when 2|D| (or 4|D|) is below 5^d. It never equals it
// (5^d is odd), and up to 12 decimals it stays at least 2^(q-1) / 5^d from it, more than half
// a step of the double a reader makes of the text, which thus never lands on the midpoint.
// Up to 9 decimals K 2^-s is the very double AppendExact scales (5^d has at most 21 bits),
// so its integer path gives the same text, and beyond that the text it makes is the nearest
// one too. Fewer decimals than f's shortest text need no skipping: no text of fewer decimals
// reads back (see FirstFloatDecimals), so the first that does is the same.
char* Float_Digits(char* end, float f, int decimals) {
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  const int biased = int((bits >> 23) & 0xFF);
  const uint32_t mantissa = bits & 0x7FFFFF;
  if (decimals < 0 || decimals > 9) return nullptr;
  if ((bits & 0x7FFFFFFF) == 0) {
    // A zero; a negative one keeps its sign.
    char* p = Fixed_Digits(end, 0, decimals);
    if (bits != 0) *--p = '-';
    return p;
  }
  if (biased == 0 || biased == 0xFF) return nullptr;  // subnormal, infinite or not a number
  const uint64_t m = mantissa | 0x800000u;
  const int q = biased - 150;
  // 1 where the step below f is half the one above: f a power of two.
  const uint64_t below_step = mantissa == 0 && biased > 1 ? 1 : 0;
  // f's whole part and the bits of its fraction, in units of 2^q.
  const uint64_t whole = q >= 0 ? 0 : -q >= 24 ? 0 : m >> -q;
  const uint64_t fraction = q >= 0 ? 0 : -q >= 24 ? m : m & ((uint64_t(1) << -q) - 1);
  const auto put = [&](uint64_t n, int d) {
    const bool carry = n == kPow10Int[d];
    char* p = Fixed_Parts(end, whole + (carry ? 1 : 0), carry ? 0 : n, d);
    if (bits >> 31) *--p = '-';
    return p;
  };
  for (int d = decimals; d <= kFastDecimals; ++d) {
    const int s = -(q + d);
    if (s <= 0) {
      // A whole number: the text is exact.
      const uint64_t K = m * kPow5[d];
      if (d > 9 || -s > 40 || K > (uint64_t(1e15) - 1) >> -s) return nullptr;
      char* p = Fixed_Digits(end, K << -s, d);
      if (bits >> 31) *--p = '-';
      return p;
    }
    if (s >= 64) return nullptr;
    // K = whole 10^d 2^s + fraction 5^d: n and D follow from the fraction's part alone.
    const uint64_t k = fraction * kPow5[d];
    const uint64_t half = uint64_t(1) << (s - 1);
    const uint64_t rest = k & (half + (half - 1));
    if (rest == half) return nullptr;
    const uint64_t n = (k >> s) + (rest > half ? 1 : 0);  // at most 10^d
    // In 64-bit words: the difference lies within 2^62 of 0 whatever n << s wraps to. It is
    // worked out without branches: the sign of D is anybody's guess.
    const uint64_t D = (n << s) - k;
    const uint64_t below = uint64_t(int64_t(D) >> 63);  // all ones when n 2^s < k
    const uint64_t dist = (D ^ below) - below;
    if (dist > (kPow5[d] - 1) >> (1 + (below & below_step))) continue;
    return put(n, d);
  }
  return nullptr;
}

// Room Float_Digits needs before its end.
constexpr size_t kFloatDigits = 48;

// A 32-bit real field; true when its text reads back as the same bits.
bool AppendFloat(std::string& out, float f, int width, int decimals) {
  char buf[kFloatDigits];
  char* end = buf + sizeof buf;
  if (const char* p = Float_Digits(end, f, decimals)) {
    const size_t len = size_t(end - p);
    if (len < size_t(std::max(width, 0))) out.append(size_t(width) - len, ' ');
    out.append(p, len);
    return true;
  }
  const uint32_t bits = std::bit_cast<uint32_t>(f);
  return AppendExact(
      out, f, width, decimals,
      [bits](double y) { return std::bit_cast<uint32_t>(Asm_Float(y)) == bits; },
      FirstFloatDecimals(f));
}
void AppendFloat(std::string& out, float f) {
  AppendFloat(out, f, FormatWidth(), FormatDecimals());
}
// A dot reference: the 32-bit field divided by 32767. The text of d decimals, N / 10^d, reads
// back when N 32767 / 10^d rounds to |n|: when E = N 32767 - |n| 10^d, in integers, is within
// half of 10^d. The reader's doubles stray from that quotient by far less than (|n| + 1)
// 2^-48; a quotient nearer than that to the half between two values is read back as
// AppendExact reads it.
bool AppendDot(std::string& out, int32_t n) {
  const int width = FormatWidth(), decimals = FormatDecimals();
  const double x = double(n) / 32767.0;
  if (decimals >= 0 && decimals <= 9) {
    const uint64_t m = n < 0 ? 0 - uint64_t(int64_t(n)) : uint64_t(n);
    for (int d = decimals; d <= 9; ++d) {
      uint64_t N = 0;
      // The same digits AppendExact makes; N 32767 stays below 2^62 (|x| at most 65538).
      if (!ScaledDigits(x, d, N)) break;
      const int64_t E = int64_t(N * 32767) - int64_t(m * kPow10Int[d]);
      const double E_abs = std::fabs(double(E));
      if (!(std::fabs(0.5 * kPow10[d] - E_abs) > (double(m) + 1) * 0x1p-48 * kPow10[d])) break;
      if (E_abs > 0.5 * kPow10[d]) continue;
      char buf[40];
      char* end = buf + sizeof buf;
      char* p = Fixed_Digits(end, N, d);
      if (n < 0 && N != 0) *--p = '-';
      const size_t len = size_t(end - p);
      if (len < size_t(std::max(width, 0))) out.append(size_t(width) - len, ' ');
      out.append(p, len);
      return true;
    }
  }
  return AppendExact(out, x, width, decimals, [n](double y) { return Asm_Dot(y) == n; });
}
// A 16-bit angle in degrees, the field taken as signed or unsigned; true when its text reads
// back as the same bits.
bool AppendAngle(std::string& out, uint16_t bits, bool is_signed) {
  const double deg = is_signed ? bgl_DegBit(double(int16_t(bits)), deg_16bit)
                               : bgl_DegBit(double(bits), deg_16bit);
  return AppendExact(out, deg, FormatWidth(), FormatDecimals(),
                     [bits](double y) { return Asm_Angle16(y) == bits; });
}
// 65536 divided by a 32-bit scale field.
void AppendScale(std::string& out, int32_t scale) {
  const double x = scale == 0 ? 0.0 : 65536.0 / double(scale);
  AppendExact(out, x, FormatWidth(), FormatDecimals(),
              [scale](double y) { return Asm_Scale(y) == scale; });
}
template <class F, class... A>
std::string Text(F f, A... a) {
  std::string s;
  f(s, a...);
  return s;
}

// The decimal text of v, ending at end (room for 21 characters): its start.
char* Int_Digits(char* end, int64_t v) {
  char* p = Whole_Digits(end, v < 0 ? 0 - uint64_t(v) : uint64_t(v));
  if (v < 0) *--p = '-';
  return p;
}

void AppendInt(std::string& out, int64_t v) {
  char buf[24];
  char* end = buf + sizeof buf;
  out.append(Int_Digits(end, v), end);
}

// Lines written forwards into a buffer of their own and handed to the file in large pieces
// (each Flush, and the last when it ends): the frequent list statements, whose lines would
// otherwise be appended to the file's text a few characters at a time.
class Rows {
 public:
  explicit Rows(TextFile& F) : F_(F) {}
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  ~Rows() { Flush(); }
  void Put(char c) {
    *Room(1) = c;
    ++p_;
  }
  void Put(std::string_view t) {
    if (t.size() > kSize) {
      Flush();
      F_.Write(t);
      return;
    }
    char* p = Room(t.size());
    if (t.size() <= 8) {
      // The short words between the numbers, without a call.
      for (char c : t) *p++ = c;
    } else {
      std::memcpy(p, t.data(), t.size());
      p += t.size();
    }
    p_ = p;
  }
  void Blanks(size_t n) {
    if (n <= 16) {
      char* to = Room(16);
      std::memset(to, ' ', 16);
      p_ = to + n;
      return;
    }
    for (size_t k; n > 0; n -= k) {
      k = std::min(n, kSize);
      std::memset(Room(k), ' ', k);
      p_ += k;
    }
  }
  void EndLine() { Put('\n'); }
  void Int(int64_t v) {
    char* p = Room(21);
    uint64_t u = uint64_t(v);
    if (v < 0) *p++ = '-', u = 0 - u;
    p_ = p + Decimal_Length(u);
    Whole_Digits(p_, u);
  }
  // v right-aligned in width characters; wider text is kept whole.
  void IntRight(int64_t v, size_t width) {
    char buf[24];
    char* end = buf + sizeof buf;
    const char* p = Int_Digits(end, v);
    const size_t len = size_t(end - p);
    if (len < width) Blanks(width - len);
    Put(std::string_view(p, len));
  }
  // A 32-bit real as AppendFloat writes it; true when its text reads back.
  bool Float(float f, int width, int decimals) {
    // The text ends 16 bytes before the buffer does, so that a short one is copied as 16
    // bytes at once (the bytes after it are written over by what follows).
    char buf[kFloatDigits + 16];
    char* end = buf + kFloatDigits;
    if (const char* p = Float_Digits(end, f, decimals)) {
      const size_t len = size_t(end - p);
      const size_t blanks = len < size_t(std::max(width, 0)) ? size_t(width) - len : 0;
      if (len <= 16 && blanks <= 16) {
        char* to = Room(32);
        std::memset(to, ' ', 16);
        std::memcpy(to + blanks, p, 16);
        p_ = to + blanks + len;
        return true;
      }
      Blanks(blanks);
      Put(std::string_view(p, len));
      return true;
    }
    std::string text;
    const bool exact = AppendFloat(text, f, width, decimals);
    Put(text);
    return exact;
  }
  void Flush() {
    if (p_ != buf_) F_.Write(std::string_view(buf_, size_t(p_ - buf_)));
    p_ = buf_;
  }

 private:
  static constexpr size_t kSize = size_t(1) << 14;
  // Room for n more characters (n at most kSize).
  char* Room(size_t n) {
    if (size_t(buf_ + kSize - p_) < n) Flush();
    return p_;
  }
  TextFile& F_;
  char buf_[kSize];
  char* p_ = buf_;
};


}  // namespace

// The text is padded to the format width, so it can start with blanks.
std::string SCA_Real(double x) {
  std::string s;
  AppendReal(s, x);
  return s;
}

namespace {

// The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
// count as control characters. They are kept as they are.
bool IsControl(char c) { return uint8_t(c) < 0x20 || uint8_t(c) == 0x7F; }

}  // namespace

// A double quote would end the quoted argument early, so it becomes a single one. Control
// characters become dots. Each change is one character for one, so the length stays the same.
std::string SCA_Quoted(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c == '"') c = '\'';
    if (IsControl(c)) c = '.';
  }
  return s;
}

// A line break inside the text would end the comment and leave the rest to be read as source, so
// control characters become dots. Quotes do no harm in a comment and stay.
std::string SCA_Comment(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (IsControl(c)) c = '.';
  return s;
}

namespace {

// s followed by blanks up to n characters; wider text is kept whole.
std::string FillBlank(std::string s, size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}


// Reads at most a fixed-size character field of the given capacity and adds the surrounding quotes
// after the cleaning, so that they are not replaced themselves.
std::string Quoted(const char* p, size_t capacity) {
  return "\"" + SCA_Quoted(CharStr(p, capacity)) + "\"";
}

// A real of a field read from the file.
std::string RealText(double x) { return SCA_Real(x); }


// The value only selects the hemisphere letter: index 1 above zero, index 0 for zero and below.
// The degrees text is made by the caller from the same quantity.
std::string LatitudeText(int64_t value, std::string degrees) {
  return std::string(1, LatitudeName[value > 0]) + std::move(degrees);
}
std::string LongitudeText(int64_t value, std::string degrees) {
  return std::string(1, LongitudeName[value > 0]) + std::move(degrees);
}
// A latitude in metres north of the equator.
std::string LatitudeMetres(double metres) {
  // Passes 1 or 0 instead of the metres, because a distance such as 0.5 would be cut to 0 as an
  // integer and pick the wrong letter.
  return LatitudeText(metres > 0 ? 1 : 0, bgl_DegMetStr(metres));
}
// A longitude of a 32-bit angle.
std::string Longitude32(int32_t angle) { return LongitudeText(angle, bgl_DegBitStr(angle, 1)); }

// The signed 48-bit value of a little-endian field.
double Signed48(const SINT48& b) {
  int64_t v = 0;
  for (int i = 5; i >= 0; --i) v = (v << 8) | b[size_t(i)];
  // Bit 47 is the sign. Subtracting 2^48 turns six bytes of 0xFF into -1. A double holds each
  // 48-bit value exactly.
  if (v & (int64_t(1) << 47)) v -= int64_t(1) << 48;
  return double(v);
}

// The first component is written in hex and the other three in decimal, the same mix of bases as
// in the rows of TextureList.
std::string ArgbText(int32_t color) {
  uint8_t b[4];
  Get_Color_Argb(color, b);
  return Hex(b[0]) + " " + IntStr(b[1]) + " " + IntStr(b[2]) + " " + IntStr(b[3]);
}

// keyword( args ) or keyword alone.
void PutStatement(TextFile& F, std::string_view keyword, const std::vector<std::string>& args) {
  // With no arguments the keyword stands alone without parentheses; two arguments a and b give
  // keyword( a b ).
  std::string line(keyword);
  if (!args.empty()) {
    line += "( ";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i > 0) line += ' ';
      line += args[i];
    }
    line += " )";
  }
  F.WriteLn(line);
}

}  // namespace

// ---- Document frame -------------------------------------------------------------------------

void Put_SCA_Header(TextFile& F) {
  const mdl_registers& regs = mdl_regs();
  F.WriteLn(";SCASM source file created by " + std::string(program_version_str));
  F.WriteLn(";" + mdl_version(regs.FSVer, regs.DSVer));
  // The path comes from outside the program, so it passes through SCA_Comment to stay on its
  // comment line.
  F.WriteLn(";" + std::string(bgl_scenery_str) + SCA_Comment(Run().MdlPath));
  F.WriteLn(";" + std::string(copyright_str));
  F.WriteLn();
}

uint16_t SCA_FSVer(uint16_t FSVer) {
  // A code identification never gives is taken as an unrecognised version.
  static constexpr uint16_t values[8] = {0x800, 0x610, 0x50, 0x650, 0x700, 0x732, 0x800, 0x800};
  // Codes index the table directly: 1 gives 0x610 and 5 gives 0x732. Codes of 8 and above get the
  // same value as entry 0.
  return FSVer < 8 ? values[FSVer] : 0x800;
}

void Put_SCA_PSEUDO_COMMAND(TextFile& F, uint16_t fsvers) {
  // The RAW setting is written only when BglFileExtend is off; the other settings are the same for
  // each file.
  if (!Run().BglFileExtend) F.WriteLn("Set( RAW 1 )");
  F.WriteLn("Set( BUF 4096 )");
  F.WriteLn("Set( LABELS 9000 )");
  F.WriteLn("Set( PATCHES 9000 )");
  F.WriteLn("Set( LINBUF 8192 )");
  F.WriteLn("Set( MAXPTLST 3000 )");
  F.WriteLn("Set( FSVERS 0x" + Hex(fsvers) + " )");
  F.WriteLn();
}

void Put_SCA_AREA_HEADER(TextFile& F) {
  F.WriteLn("Area( R )");
  F.WriteLn();
}

void Put_SCA_ENDA(TextFile& F) {
  F.WriteLn("EndA");
  F.WriteLn();
}

void Put_SCA_ENDOBJ(TextFile& F) {
  F.WriteLn("EndObj");
  F.WriteLn();
}

namespace {
int32_t& Block_End() {
  static int32_t end = -1;
  return end;
}
// A forward target that lies past the end of the block being written: a label there would
// not be one of the block's.
bool Beyond_Block(int32_t base, int32_t offset) {
  const int32_t end = Block_End();
  return end >= 0 && int64_t(base) + offset > end;
}
}  // namespace

void Set_SCA_Block_End(int32_t end) { Block_End() = end; }

std::string SCA_Label(int32_t base, int32_t offset) {
  if (offset > 0 && !Beyond_Block(base, offset))
    return bgl_Label(int32_t(uint32_t(base) + uint32_t(offset)));
  return ":[" + IntStr(offset) + "]";
}

std::string SCA_Indent() {
  // Six blanks per nesting level: level 3 gives 18. The cap of 255 takes effect from level 43,
  // where 258 would be due.
  return std::string(std::min<size_t>(size_t(Run().nest_index) * 6, 255), ' ');
}

void Remark_SCA_PART(TextFile& F, uint16_t model, uint16_t part) {
  F.WriteLn(";" + model_name(model) + "/ " + part_name(part));
}

// The offset is taken by non-const reference, so callers that hold a signed, wider or constant
// field first copy it into a local of this type.
void Remark_SCA_X_uOffset(TextFile& F, uint16_t& uOffset) {
  F.WriteLn(";uName: " + SCA_Comment(BGL_VarName(uOffset)) + "  uOffset: 0x" + Hex(uOffset));
}

namespace {
// These are compared as text with the result of guidParam_str, so braces, letter case and hyphens
// must match its form exactly.
constexpr std::string_view kKeyframeGuids[] = {"{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}",
                                               "{CFCBF645-206F-456C-A86C-0C0FAEC544C9}"};
}

void Put_DICT_SECTION(TextFile& F, uint16_t DICT_length, const std::vector<DICT_SECTION>& DICT) {
  // A dictionary record takes 28 bytes. The smaller of the declared and the held number bounds the
  // loop, so a length larger than the data does not read past the vector.
  const size_t n = std::min<size_t>(DICT_length / 28, DICT.size());
  // A length without one whole record writes nothing, not even the table heading.
  if (DICT_length / 28 == 0) return;
  F.WriteLn(";Variable Table used by DICT_SECTION");
  F.WriteLn(";uName" + Space(25) + "uType" + Space(5) + "uOffset" + Space(3) + "uLen" + Space(6) +
            "guidParam");
  F.WriteLn(";" + std::string(100, '-'));
  unsigned keyframes = 0;
  for (size_t k = 0; k < n; ++k) {
    const DICT_SECTION& e = DICT[k];
    // Skipped records get no line and do not advance the keyframe number, but k still counts them,
    // so the index worked out below stays true to the record's place.
    if (!DICT_uOffset_Valid(e.uOffset) || e.uLen <= 0) continue;
    const std::string guid = guidParam_str(e.guidParam.data());
    std::string name = Get_DICT_uName(mdl_DICT(), guid);
    std::string remark;
    if (std::find(std::begin(kKeyframeGuids), std::end(kKeyframeGuids), guid) !=
        std::end(kKeyframeGuids)) {
      // Replaces the name found in the dictionary, so that several entries with these GUIDs get
      // distinct names, numbered from 1.
      name = "keyframe_name_" + IntStr(int32_t(++keyframes));
      u16 index = u16(k + 2);  // the record after this one, 1-based
      bool more = false;
      remark = DICT_Remark(DICT_length, DICT, index, more);
      // The first call decides through more whether a second part follows. Both calls share the
      // same index and more variables.
      if (more) remark += DICT_Remark(DICT_length, DICT, index, more);
    }
    F.WriteLn(";" + FillBlank(SCA_Comment(name), 30) + FillBlank(uType_str(e.uType), 10) +
              FillBlank("0x" + Hex(e.uOffset), 10) + FillBlank(IntStr(e.uLen), 10) + guid + "  " +
              SCA_Comment(remark));
  }
  F.WriteLn();
}

// ---- Scenery-file headers -------------------------------------------------------------------

void Put_FILE_HEADER(TextFile& F, const FILE_HEADER& rec) {
  // The bounds go out as north, south, east, west. Latitudes are held in metres and longitudes as
  // 32-bit angles, hence the two different helpers.
  PutStatement(F, "Header",
               {IntStr(rec.FL_world_set), LatitudeMetres(rec.FL_north_bounds),
                LatitudeMetres(rec.FL_south_bounds), Longitude32(rec.FL_east_bounds),
                Longitude32(rec.FL_west_bounds)});
  F.WriteLn();
}

void Put_FE_LATBAND_REL(TextFile& F, const FE_LATBAND_REL& rec) {
  // The band's bounds count units of 512 metres.
  PutStatement(F, "LatRange",
               {LatitudeMetres(rec.latmin * 512.0), LatitudeMetres(rec.latmax * 512.0)});
  F.WriteLn();
}

void Put_FE_LARGE_HEADER(TextFile& F, const FE_LARGE_HEADER& rec) {
  PutStatement(F, "Area",
               {"0x" + Hex(rec.opcode), LatitudeMetres(rec.lat), Longitude32(rec.lon),
                IntStr(rec.power)});
  F.WriteLn();
}

namespace {
// keyword( lat lon elev orientation ): the position with its hemisphere letters, the
// elevation in whole metres.
void Put_MARKER(TextFile& F, std::string_view keyword, const FE_MARKER& rec) {
  // Each coordinate is stored in two parts, which are joined into one 32-bit angle. The sign of
  // the joined value then selects the hemisphere letter.
  const int32_t lat = lla_ANGL32(rec.lla.latlo, rec.lla.lathi);
  const int32_t lon = lla_ANGL32(rec.lla.lonlo, rec.lla.lonhi);
  PutStatement(F, keyword,
               {LatitudeText(lat, bgl_DegBitStr(lat, 1)), Longitude32(lon), IntStr(rec.lla.alt),
                IntStr(rec.orientation)});
}
}  // namespace

void Put_INNER_MARKER(TextFile& F, const INNER_MARKER& rec) { Put_MARKER(F, "IM", rec); }
void Put_MIDDLE_MARKER(TextFile& F, const MIDDLE_MARKER& rec) { Put_MARKER(F, "MM", rec); }
void Put_OUTER_MARKER(TextFile& F, const OUTER_MARKER& rec) { Put_MARKER(F, "OM", rec); }

void Put_FE_LIBRARY_HEADER(TextFile& F, const FE_LIBRARY_HEADER& rec) {
  const GUID128& g = rec.guid;
  F.WriteLn("LibID( " + Hex32(&g.id1) + " " + Hex32(&g.id2) + " " + Hex32(&g.id3) + " " +
            Hex32(&g.id4) + " )");
  F.WriteLn("LibObj( PWR " + IntStr(rec.power));
  F.WriteLn(Space(8) + "SIZE " + IntStr(rec.object_size));
  F.WriteLn(Space(8) + "SCALE " + Text(AppendScale, rec.object_scale));
  F.WriteLn(Space(8) + "TYPE " + IntStr(rec.object_type));
  F.WriteLn(Space(8) + "NAME " + Quoted(rec.library_title.data(), rec.library_title.size()) +
            " )");
  F.WriteLn();
}

// ---- Statements of the opcode list ----------------------------------------------------------

namespace {

using statement::Arg;
using statement::Form;
using statement::Statement;


// The integer value of a field.
int64_t Integer(const Arg& a, const uint8_t* rec) {
  uint8_t b[8] = {};
  std::memcpy(b, rec + a.offset, std::min<size_t>(a.size, 8));
  uint64_t v = 0;
  // Starts at the highest byte, so a little-endian field is read the same way on any machine:
  // bytes 34 12 give 0x1234.
  for (size_t i = a.size; i-- > 0;) v = (v << 8) | b[i];
  // Copies the sign bit into the bits above the field: 0xFFFE in two bytes becomes -2. A field of
  // 8 bytes has no such bits, and shifting by 64 would be undefined.
  if (a.is_signed && a.size < 8 && (v >> (8 * a.size - 1)) & 1) v |= ~uint64_t(0) << (8 * a.size);
  return int64_t(v);
}

double Floating(const Arg& a, const uint8_t* rec) {
  if (a.size == sizeof(float)) {
    float f;
    // Copying the bytes avoids a misaligned read, as a record can start at any address.
    std::memcpy(&f, rec + a.offset, sizeof f);
    return f;
  }
  double d = 0;
  std::memcpy(&d, rec + a.offset, std::min(sizeof d, size_t(a.size)));
  return d;
}

std::string ArgText(const Arg& a, const uint8_t* rec, int32_t pos);

// A file name of a fixed field, written bare without its blanks; a name whose blanks belong
// to it is quoted, so that it reads back as the same bytes.
std::string NameText(const char* p, size_t n) {
  const std::string bare = SCA_Comment(Trim(CharStr(p, n)));
  const std::string whole = CharStr(p, n);
  bool rest_zero = true;
  for (size_t i = whole.size(); i < n; ++i) rest_zero = rest_zero && p[i] == 0;
  if (!rest_zero || bare == whole) return bare;
  const bool plain = std::none_of(whole.begin(), whole.end(),
                                  [](char c) { return c == '"' || IsControl(c); });
  return plain ? "\"" + whole + "\"" : bare;
}

// The text of an argument appended to line; the frequent forms without a string of their own.
// True when the assembler reads the text back as the very bytes of the field: a whole number,
// a hexadecimal one (or one byte of a word), a real that reads back, a fixed word (no bytes
// at all); false for every form where that is not known.
bool AppendArg(std::string& line, const Arg& a, const uint8_t* rec, int32_t pos) {
  switch (a.form) {
    case Form::dec: AppendInt(line, Integer(a, rec)); return a.size <= 8;
    case Form::real:
      if (a.is_float && a.size == sizeof(float)) {
        const float f = float(Floating(a, rec));
        // A negative zero without decimals is the word "-0", an integer to the assembler.
        const int decimals = FormatDecimals();
        return AppendFloat(line, f, FormatWidth(), decimals) &&
               !(f == 0 && std::signbit(f) && decimals <= 0);
      }
      AppendReal(line, a.is_float ? Floating(a, rec) : double(Integer(a, rec)));
      return false;
    case Form::target: {
      const int32_t offset = int32_t(Integer(a, rec));
      if (offset > 0 && !Beyond_Block(pos, offset)) {
        line += bgl_Label(int32_t(uint32_t(pos) + uint32_t(offset)));
      } else {
        line += ":[";
        AppendInt(line, offset);
        line += ']';
      }
      return false;  // a label reads back from where the statement is assembled
    }
    case Form::hex: line += ArgText(a, rec, pos); return a.size <= 8;
    case Form::deg:
    case Form::sdeg:
      return AppendAngle(line, uint16_t(Integer(a, rec)), a.form == Form::sdeg) && a.size == 2;
    case Form::dot: return AppendDot(line, int32_t(Integer(a, rec))) && a.size == 4;
    case Form::low:
    case Form::high: line += ArgText(a, rec, pos); return a.size == 2;
    case Form::word:
    case Form::pad:
    case Form::blank:
    case Form::indent: line += ArgText(a, rec, pos); return true;
    default: line += ArgText(a, rec, pos); return false;
  }
}

std::string ArgText(const Arg& a, const uint8_t* rec, int32_t pos) {
  switch (a.form) {
    case Form::dec: return std::to_string(Integer(a, rec));
    case Form::hex: return SCA_Hex(Integer(a, rec), a.size, a.is_signed);
    case Form::bare_hex: return SCA_Hex(Integer(a, rec), a.size, a.is_signed).substr(2);
    case Form::target: return SCA_Label(pos, int32_t(Integer(a, rec)));
    case Form::real: return RealText(a.is_float ? Floating(a, rec) : double(Integer(a, rec)));
    case Form::deg: return Text(AppendAngle, uint16_t(Integer(a, rec)), false);
    case Form::sdeg: return Text(AppendAngle, uint16_t(Integer(a, rec)), true);
    case Form::dot: return Text(AppendDot, int32_t(Integer(a, rec)));
    case Form::argb: return ArgbText(int32_t(Integer(a, rec)));
    case Form::low: return "0x" + Hex(int32_t(Integer(a, rec) & 0xFF));
    case Form::high: return "0x" + Hex(int32_t((Integer(a, rec) >> 8) & 0xFF));
    case Form::id: {
      const int32_t part = int32_t(Integer(a, rec));
      return "0x" + Hex32(&part);
    }
    case Form::name: return NameText(reinterpret_cast<const char*>(rec + a.offset), a.size);
    case Form::quoted: return Quoted(reinterpret_cast<const char*>(rec + a.offset), a.size);
    case Form::word: return a.word;
    case Form::pad:
    case Form::blank:
    case Form::indent: return {};
  }
  return {};
}

}  // namespace

sca_statement SCA_Statement_Kind(uint16_t opcode) {
  return opcode < 256 ? BGL_Statement(opcode).kind : sca_statement::none;
}

std::string_view SCA_Keyword(uint16_t opcode) {
  return opcode < 256 ? BGL_Statement(opcode).keyword : std::string_view();
}

namespace {

SCA_Known_Bytes& Known() {
  static SCA_Known_Bytes known;
  return known;
}

// Little-endian words written into bytes sized for them beforehand (Room).
struct Words {
  uint8_t* p;
  void W16(uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p += 2;
  }
  void W32(uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
    p += 4;
  }
};
Words Room(std::vector<uint8_t>& b, size_t n) {
  b.resize(n);
  return {b.data()};
}

// Starts the known bytes of a statement about to be written to F; false (none known) unless
// F is held, its text thus a mark of it.
bool Begin_Known(TextFile& F) {
  SCA_Known_Bytes& k = Known();
  k.file = nullptr;
  k.bytes.clear();
  if (!F.Held()) return false;
  k.from = F.Mark();
  return true;
}
// The statement written: its bytes are known when every value of it read back.
void End_Known(TextFile& F, bool known) {
  SCA_Known_Bytes& k = Known();
  if (!known || !F.Held()) {
    k.bytes.clear();
    return;
  }
  k.to = F.Mark();
  k.file = &F;
}

}  // namespace

namespace {
// Whether the known bytes of a fields statement can be made from its record: the assembler
// reads its keyword as this very opcode, into a record of at most 256 bytes whose fields lie
// within it, and sets nothing else (the texture record 0x43 holds its own length).
bool Record_Known(uint16_t opcode, const Statement& s) {
  static const std::array<bool, 256> fit = [] {
    std::array<bool, 256> t{};
    for (size_t op = 0; op < t.size(); ++op) {
      const Statement& st = BGL_Statement(uint16_t(op));
      bool ok = st.kind == sca_statement::fields && op != 0x43 && st.to_file != nullptr &&
                st.record_size <= 256 && st.file_size >= 2 && st.file_size <= 256 &&
                st.keyword != "RefPoint" && BGL_Statement_Opcode(st.keyword) == int(op);
      for (size_t i = 0; ok && i < st.count; ++i)
        ok = size_t(st.args[i].offset) + st.args[i].size <= st.record_size;
      t[op] = ok;
    }
    return t;
  }();
  return opcode < fit.size() && fit[opcode] && &s == &BGL_Statement(opcode);
}
}  // namespace

void Put_SCA_Record(TextFile& F, uint16_t opcode, const void* rec, size_t size, int32_t pos) {
  if (opcode >= 256) return;
  const Statement& s = BGL_Statement(opcode);
  if (s.kind != sca_statement::fields && s.kind != sca_statement::comment) return;
  if (size != s.record_size) return;
  const auto* bytes = static_cast<const uint8_t*>(rec);
  // The bytes the statement assembles to when every argument reads back as its field: the
  // record of those fields alone (the rest zero) in file order, behind the opcode word.
  bool known = s.kind == sca_statement::fields && Record_Known(opcode, s) && Begin_Known(F);
  std::string& line = F.Start();
  const size_t from = line.size();
  bool blank_after = false;
  size_t printed = 0;
  for (size_t i = 0; i < s.count; ++i) {
    const Form form = s.args[i].form;
    if (form == Form::blank) blank_after = true;
    if (form == Form::indent) line += SCA_Indent();
    if (form != Form::blank && form != Form::indent) ++printed;
  }
  if (s.kind == sca_statement::comment) line += ';';
  line += s.keyword;
  if (s.kind == sca_statement::comment || printed > 0) {
    line += "( ";
    bool first = true;
    for (size_t i = 0; i < s.count; ++i) {
      const Arg& a = s.args[i];
      if (a.form == Form::blank || a.form == Form::indent) continue;
      if (!first) line += ' ';
      first = false;
      known = AppendArg(line, a, bytes, pos) && known;
    }
    line += " )";
  }
  F.Finish(from);
  if (known) {
    std::array<uint8_t, 256> fields{};
    for (size_t i = 0; i < s.count; ++i) {
      const Arg& a = s.args[i];
      if (a.form == Form::word || a.form == Form::pad || a.form == Form::blank ||
          a.form == Form::indent)
        continue;
      if (a.form == Form::low || a.form == Form::high) {
        // One byte of the word each: the assembler keeps the other.
        const size_t at = a.offset + (a.form == Form::high ? 1 : 0);
        fields[at] = bytes[at];
        continue;
      }
      std::memcpy(fields.data() + a.offset, bytes + a.offset, a.size);
    }
    std::vector<uint8_t>& out = Known().bytes;
    out.resize(s.file_size);
    s.to_file(fields.data(), out.data());
    out[0] = uint8_t(opcode);
    out[1] = 0;
  }
  if (blank_after) F.WriteLn();
  End_Known(F, known);
}

// ---- Statements with writers of their own ---------------------------------------------------


const SCA_Known_Bytes& SCA_Known() { return Known(); }
void Clear_SCA_Known() {
  Known().file = nullptr;
  Known().bytes.clear();
}

namespace {

template <class List>
void PutPoints(TextFile& F, std::string_view keyword, const List& rec, bool vectors) {
  const size_t width = FormatWidth();
  const size_t n = std::min<size_t>(rec.count, rec.vertex.size());
  // The bytes the statement assembles to: its opcode, first point, count and coordinates.
  const bool known = Begin_Known(F);
  if (known) {
    constexpr bool normals = requires(const List& l) { l.vertex[0].nx; };
    Words out = Room(Known().bytes, 6 + (normals ? 12 : 6) * n);
    out.W16(vectors ? 0x29 : 0x1A);
    out.W16(rec.starting_index);
    out.W16(uint16_t(n));
    for (size_t i = 0; i < n; ++i) {
      const auto& v = rec.vertex[i];
      out.W16(uint16_t(v.x));
      out.W16(uint16_t(v.y));
      out.W16(uint16_t(v.z));
      if constexpr (normals) {
        out.W16(uint16_t(v.nx));
        out.W16(uint16_t(v.ny));
        out.W16(uint16_t(v.nz));
      }
    }
  }
  F.WriteLn(std::string(keyword) + "( " + (vectors ? "m " : "") + IntStr(rec.starting_index));
  {
    Rows line(F);
    for (size_t i = 0; i < n; ++i) {
      const auto& v = rec.vertex[i];
      line.Blanks(6);
      line.IntRight(v.x, width);
      line.Put(' ');
      line.IntRight(v.y, width);
      line.Put(' ');
      line.IntRight(v.z, width);
      if constexpr (requires { v.nx; }) {
        line.Put("  ");
        line.IntRight(v.nx, width);
        line.Put(' ');
        line.IntRight(v.ny, width);
        line.Put(' ');
        line.IntRight(v.nz, width);
      }
      line.Put("  ;");
      line.Int(int64_t(i));
      line.EndLine();
    }
  }
  F.WriteLn(" )");
  End_Known(F, known);
}

// keyword( [m ]nx ny nz dot<sep>vertices )
template <class Rec, class Vertex>
void PutPolygon(TextFile& F, uint16_t opcode, std::string_view keyword, bool mode,
                const Rec& rec, std::string_view after_dot, std::string_view between,
                Vertex vertex) {
  const size_t n = std::min<size_t>(rec.count, rec.vertices.size());
  // The bytes the statement assembles to: the opcode of its keyword, the count, the normal,
  // the dot reference as long as its text reads back, and the vertices.
  bool known = Begin_Known(F);
  if (known) {
    constexpr bool textured = requires(const Rec& r) { r.vertices[0].p; };
    Words out = Room(Known().bytes, 14 + (textured ? 6 : 2) * n);
    out.W16(opcode);
    out.W16(uint16_t(n));
    out.W16(uint16_t(rec.nx));
    out.W16(uint16_t(rec.ny));
    out.W16(uint16_t(rec.nz));
    out.W32(uint32_t(rec.dot_ref));
    for (size_t i = 0; i < n; ++i) {
      const auto& v = rec.vertices[i];
      if constexpr (textured) {
        out.W16(uint16_t(v.p));
        out.W16(uint16_t(v.tx));
        out.W16(uint16_t(v.tz));
      } else {
        out.W16(uint16_t(v));
      }
    }
  }
  {
    Rows line(F);
    line.Put(keyword);
    line.Put("( ");
    if (mode) line.Put("m ");
    line.Int(rec.nx);
    line.Put(' ');
    line.Int(rec.ny);
    line.Put(' ');
    line.Int(rec.nz);
    line.Put(' ');
    std::string dot;
    known = AppendDot(dot, rec.dot_ref) && known;
    line.Put(dot);
    line.Put(after_dot);
    for (size_t i = 0; i < n; ++i) {
      if (i > 0) line.Put(between);
      vertex(line, rec.vertices[i]);
    }
    line.Put(" )");
    line.EndLine();
  }
  End_Known(F, known);
}

void TexVertex(Rows& line, const vertic_rec& v) {
  line.Int(v.p);
  line.Put(' ');
  line.Int(v.tx);
  line.Put(' ');
  line.Int(v.tz);
}
void IndexVertex(Rows& line, s16 v) { line.Int(v); }

}  // namespace

void Put_SCA_RESLIST(TextFile& F, const BGL_RESLIST& rec) { PutPoints(F, "Points", rec, false); }
void Put_SCA_GRESLIST(TextFile& F, const BGL_GRESLIST& rec) {
  PutPoints(F, "VecPoints", rec, true);
}

void Put_SCA_FACET_TMAP(TextFile& F, const BGL_FACET_TMAP& rec) {
  PutPolygon(F, 0x20, "TexPoly", true, rec, "  ", "  ", TexVertex);
}
void Put_SCA_GFACET(TextFile& F, const BGL_GFACET& rec) {
  PutPolygon(F, 0x2A, "ShadedPoly", true, rec, "  ", " ", IndexVertex);
}
void Put_SCA_FACET(TextFile& F, const BGL_FACET& rec) {
  PutPolygon(F, 0x3E, "Poly", true, rec, " ", " ", IndexVertex);
}
void Put_SCA_GFACET_TMAP(TextFile& F, const BGL_GFACET_TMAP& rec) {
  PutPolygon(F, 0x7A, "ShadedTexPoly", false, rec, "  ", "  ", TexVertex);
}

void Put_SCA_SCALE_AGL(TextFile& F, const BGL_SCALE_AGL& rec, int32_t pos) {
  const double lat = Signed48(rec.lla.lat), lon = Signed48(rec.lla.lon);
  PutStatement(F, "RefPoint",
               {"rel " + SCA_Label(pos, rec.fail), Text(AppendScale, rec.scale),
                LatitudeText(lat > 0, bgl_DegBitStr(lat, deg_48bit)),
                LongitudeText(lon > 0, bgl_DegBitStr(lon, deg_48bit)), "v1= " + IntStr(rec.range),
                "v2= " + IntStr(rec.size)});
}

void Remark_SCA_POINT_VICALL(TextFile& F, const BGL_POINT_VICALL& rec) {
  for (s16 v : {rec.vpitch, rec.vbank, rec.vheading}) {
    // Zero and negative values are not taken as variable offsets and get no remark, so this can
    // write from none to three lines.
    if (v <= 0) continue;
    uint16_t offset = uint16_t(v);
    Remark_SCA_X_uOffset(F, offset);
  }
}

void Remark_SCA_ANIMATE(TextFile& F, const BGL_ANIMATE& rec) {
  // Only the low 16 bits of the input hold the offset that is looked up.
  uint16_t offset = uint16_t(rec.vinput & 0xFFFF);
  Remark_SCA_X_uOffset(F, offset);
}

void Remark_SCA_IFIN3(TextFile& F, const BGL_IFIN3& rec) {
  // The loop variable is a copy, so the reference parameter of the remark can't touch the record.
  // All three get a line, zero included.
  for (uint16_t v : {rec.var1, rec.var2, rec.var3}) Remark_SCA_X_uOffset(F, v);
}

namespace {

int64_t Field_Of(std::span<const uint8_t> rec, size_t at, size_t n, bool is_signed) {
  uint64_t v = 0;
  for (size_t i = n; i-- > 0;) v = (v << 8) | rec[at + i];
  if (is_signed && n < 8 && ((v >> (8 * n - 1)) & 1)) v |= ~uint64_t(0) << (8 * n);
  return int64_t(v);
}

// The value of a runway field as the statement writes it; false when no text of it would
// read back as the same bytes.
bool Runway_Pair(std::string& out, const runway::Field& f, std::span<const uint8_t> rec) {
  const int64_t v = Field_Of(rec, f.offset, f.size, f.is_signed);
  switch (f.kind) {
    case runway::Kind::dec: AppendInt(out, v); return true;
    case runway::Kind::negated: AppendInt(out, -v); return -v >= -32768 && -v <= 32767;
    case runway::Kind::small:
      AppendInt(out, v);
      return v >= 0 && v <= 9;
    case runway::Kind::hexnum: out += Hex(int32_t(v)); return true;
    case runway::Kind::metres:
    case runway::Kind::angle: {
      const double x = f.kind == runway::Kind::metres ? double(v) / 65536.0
                                                       : double(v) * 360.0 / 65536.0;
      // The smallest decimals that read back, from the default on; a value just above the
      // field's step is written so that truncation finds it again.
      bool same = false;
      AppendExact(out, x + (f.kind == runway::Kind::angle ? 1e-9 : 1e-12), 0, FormatDecimals(),
                  [&](double y) { return (same = Asm_Runway_Value(f, y) == v); });
      return same;
    }
  }
  return false;
}

// A latitude or longitude of the record as signed decimal degrees that read back.
bool Runway_Position(std::string& out, int64_t v, bool lat) {
  const double deg = lat ? double(v) / 65536.0 * 90.0 / 10001750.0
                         : double(v) / 65536.0 * 360.0 / 4294967296.0;
  bool same = false;
  AppendExact(out, deg + (deg >= 0 ? 1e-12 : -1e-12), 0, 9, [&](double y) {
    return (same = (lat ? Asm_Runway_Lat(y) : Asm_Runway_Lon(y)) == v);
  });
  return same;
}

}  // namespace

bool Put_SCA_NEW_RUNWAY(TextFile& F, std::span<const uint8_t> rec) {
  if (rec.size() != runway::kLength || Field_Of(rec, 2, 2, false) != runway::kLength) return false;
  for (const auto& [at, value] : runway::kUnsettled)
    if (rec[at] != value) return false;
  for (const auto& [at, tag] : runway::kTags)
    if (Field_Of(rec, at, 2, false) != tag) return false;
  std::string head = "Runway( ";
  if (!Runway_Position(head, Field_Of(rec, runway::kLatAt, 6, true), true)) return false;
  head += ' ';
  if (!Runway_Position(head, Field_Of(rec, runway::kLonAt, 6, true), false)) return false;
  std::vector<std::string> lines{head};
  for (const runway::Field& f : runway::kFields) {
    std::string line(f.name);
    line += ' ';
    if (!Runway_Pair(line, f, rec)) return false;
    lines.push_back(std::move(line));
  }
  F.WriteLn(";" + std::string(bgl_0xAA_str.name) + ": bytes 4, 21, 22, 29, 30 and 33 of the "
            "record, whose fields are not known, hold 1, 0, 0, 0, 0 and 0");
  for (const std::string& line : lines) F.WriteLn(line);
  F.WriteLn(")");
  return true;
}

void Put_SCA_TRANSFORM_MATRIX(TextFile& F, const BGL_TRANSFORM_MATRIX& rec) {
  const std::string indent = SCA_Indent();
  F.WriteLn(indent + "Transform_Mat( ");
  const auto row = [](float a, float b, float c) {
    std::string s;
    AppendFloat(s, a);
    s += ' ';
    AppendFloat(s, b);
    s += ' ';
    AppendFloat(s, c);
    return s;
  };
  F.WriteLn(indent + Space(6) + row(rec.tx, rec.ty, rec.tz));
  for (const auto& r : rec.q) F.WriteLn(indent + Space(6) + row(r[0], r[1], r[2]));
  F.WriteLn(indent + Space(6) + " )");
}

namespace {

std::string Dr4(std::initializer_list<double> values) {
  std::string line = "Dr4( ";
  bool first = true;
  for (double v : values) {
    if (!first) line += ' ';
    first = false;
    AppendFloat(line, float(v));
  }
  return line + " )";
}

// Both animation tables share this frame; the entry callback turns one row into text. The order of
// lines follows the table's layout: leading word, previous frame, previous matrix, row count,
// rows.
template <class Table, class Entry>
void PutAnimationTable(TextFile& F, std::string_view title, uint16_t word, const Table& table,
                       int32_t pos, bool own_label, Entry entry) {
  // The label is written here only if the caller asks for it; it marks the table's position for
  // statements that refer to it.
  if (own_label) F.WriteLn(bgl_Label(pos));
  F.WriteLn(";" + std::string(title));
  F.WriteLn("Dwx( " + SCA_Hex(word, 2, false) + " )");
  F.WriteLn(Dr4({table.frame_previous}));
  for (const auto& row : table.matPrev) F.WriteLn(Dr4({row[0], row[1], row[2], row[3]}));
  F.WriteLn("Dwd( " + IntStr(table.rows) + " )");
  // Every row the table declares; a row the reader did not hold is written as zeros.
  typename decltype(table.entry)::value_type zero{};
  // The row count above is already written, so exactly that many rows must follow: with 5 declared
  // and 3 held, the last two are zeros.
  for (size_t i = 0; i < table.rows; ++i)
    F.WriteLn(entry(i < table.entry.size() ? table.entry[i] : zero));
}

}  // namespace

void Put_SCA_Translation_Table(TextFile& F, const Translation_Table& table, int32_t pos,
                               bool own_label) {
  PutAnimationTable(F, "Translation Table", 1, table, pos, own_label,
                    [](const Translation_Entry& e) { return Dr4({e.frame, e.ttx, e.tty, e.ttz}); });
}

// Rotation rows carry five numbers, the frame and four components, where translation rows carry
// four.
void Put_SCA_Rotation_Table(TextFile& F, const Rotation_Table& table, int32_t pos,
                            bool own_label) {
  PutAnimationTable(F, "Rotation Table", 3, table, pos, own_label, [](const Rotation_Entry& e) {
    return Dr4({e.frame, e.rtx, e.rty, e.rtz, e.rtw});
  });
}

void Put_SCA_Interpolation_Table(TextFile& F, const Interpolation_Table& table) {
  F.WriteLn(";Interpolation Table");
  const size_t n = std::min<size_t>(table.rows, table.entry.size());
  const auto word = [&](size_t i) { return IntStr(table.entry[i]); };
  size_t i = 0;
  // For an odd count of at least 7, six values share the first line, the seventh goes into a Dwx,
  // and the even rest is written in pairs. A count of 9 thus gives 6, 1 and 2; a count of 5 gives
  // 2, 2 and 1.
  if (n % 2 == 1 && n >= 7) {
    std::string line = "Dwd( ";
    for (; i < 6; ++i) line += word(i) + (i < 5 ? " " : "");
    F.WriteLn(line + " )");
    // The increment moves past the seventh value, so the pairs below start at index 7.
    F.WriteLn("Dwx( " + SCA_Hex(table.entry[i++], 2, true) + " )");
  }
  for (; i + 1 < n; i += 2) F.WriteLn("Dwd( " + word(i) + " " + word(i + 1) + " )");
  // An odd count below 7 ends with its last word alone.
  if (i < n) F.WriteLn("Dwd( " + word(i) + " )");
}

namespace {

// A list statement of a row per entry: the keyword line, each row indented by six blanks and
// built by row(out, i), and the closing line.
template <class Row>
void PutRows(TextFile& F, std::string_view head, size_t n, Row row) {
  F.WriteLn(head);
  {
    Rows out(F);
    for (size_t i = 0; i < n; ++i) {
      out.Blanks(6);
      row(out, i);
      out.EndLine();
    }
  }
  F.WriteLn(Space(6) + " )");
}

}  // namespace

void Put_SCA_VERTEX_LIST(TextFile& F, const BGL_VERTEX_LIST& list) {
  const size_t n = std::min<size_t>(list.count, list.vertex_list.size());
  const int width = FormatWidth(), decimals = FormatDecimals();
  // The bytes the statement assembles to: its opcode, count and reserved word 0, then the
  // values, each the same bits as long as its text reads back.
  bool known = Begin_Known(F);
  Words out{nullptr};
  if (known) {
    out = Room(Known().bytes, 8 + 32 * n);
    out.W16(0xB5);
    out.W16(uint16_t(n));
    out.W32(0);
  }
  PutRows(F, "VertexList( 0", n, [&](Rows& line, size_t i) {
    const vertex_rec& v = list.vertex_list[i];
    const float values[8] = {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.tu, v.tv};
    for (size_t k = 0; k < 8; ++k) {
      if (k > 0) line.Blanks(k == 3 || k == 6 ? 2 : 1);
      const bool exact = line.Float(values[k], width, decimals);
      if (known) {
        // A negative zero without decimals is the word "-0", which the assembler takes
        // for the integer 0: such a list is left to it.
        known = exact && !(values[k] == 0 && std::signbit(values[k]) && decimals <= 0);
        out.W32(std::bit_cast<uint32_t>(values[k]));
      }
    }
    line.Put("    ;");
    line.Int(int64_t(i));
    line.Put("  PH");
    line.Int(Phase(v.x, v.y, v.z));
  });
  End_Known(F, known);
}

void Put_SCA_MATERIAL_LIST(TextFile& F, const BGL_MATERIAL_LIST& list) {
  const size_t n = std::min<size_t>(list.count, list.material_list.size());
  const int width = FormatWidth(), decimals = FormatDecimals();
  PutRows(F, "MaterialList( 0", n, [&](Rows& line, size_t i) {
    const material_rec& m = list.material_list[i];
    const float values[17] = {m.diffuse_r,  m.diffuse_g,  m.diffuse_b,  m.diffuse_a,
                              m.ambient_r,  m.ambient_g,  m.ambient_b,  m.ambient_a,
                              m.specular_r, m.specular_g, m.specular_b, m.specular_a,
                              m.emissive_r, m.emissive_g, m.emissive_b, m.emissive_a,
                              m.power};
    for (size_t k = 0; k < 17; ++k) {
      if (k > 0) line.Blanks(k % 4 == 0 ? 2 : 1);
      line.Float(values[k], width, decimals);
    }
  });
}

void Put_SCA_TEXTURE_LIST(TextFile& F, const BGL_TEXTURE_LIST& list) {
  const size_t n = std::min<size_t>(list.count, list.texture_list.size());
  const int width = FormatWidth(), decimals = FormatDecimals();
  PutRows(F, "TextureList( 0", n, [&](Rows& line, size_t i) {
    const texture_rec& t = list.texture_list[i];
    uint8_t argb[4];
    Get_Color_Argb(t.color, argb);
    line.Int(t.cat);
    line.Put(' ');
    static constexpr char kDigits[] = "0123456789ABCDEF";
    line.Put(kDigits[argb[0] >> 4]);
    line.Put(kDigits[argb[0] & 15]);
    for (int k = 1; k < 4; ++k) {
      line.Put(' ');
      line.Int(argb[k]);
    }
    line.Put(" 0 ");
    line.Float(t.texture_size, width, decimals);
    line.Put(' ');
    line.Put(Quoted(t.tname.data(), t.tname.size()));
  });
}

namespace {
// The vertex count of a draw list follows its first vertex when it is not the one its
// indices give (the highest index and one), so that the list reads back whole.
std::string VertexCount(uint16_t count, uint32_t top) {
  return count == top ? std::string() : " " + IntStr(count);
}
}  // namespace

void Put_SCA_DRAW_TRIANGLE_LIST(TextFile& F, const BGL_DRAW_TRIANGLE_LIST& list,
                                const BGL_VERTEX_LIST& vertices) {
  const size_t held = std::min<size_t>(vertices.count, vertices.vertex_list.size());
  // The octant of a corner; 0 for a corner outside the current vertex list.
  const auto phase = [&](Rows& line, uint16_t p) {
    const size_t k = size_t(list.vertex_start) + p;
    line.Put("PH");
    if (k >= held) {
      line.Put('0');
      return;
    }
    const vertex_rec& v = vertices.vertex_list[k];
    line.Put(char('0' + Phase(v.x, v.y, v.z)));
  };
  const size_t n = std::min<size_t>(list.index_count / 3, list.indexes.size());
  const int32_t start = list.vertex_start;
  uint32_t top = 0;  // the vertex count the indices give
  for (size_t i = 0; i < n; ++i)
    for (uint16_t p : {list.indexes[i].p1, list.indexes[i].p2, list.indexes[i].p3})
      top = std::max<uint32_t>(top, uint32_t(p) + 1);
  // The bytes the statement assembles to: the vertex count is the one written, or else the
  // one the indices give, which is the same.
  const bool known = Begin_Known(F);
  if (known) {
    Words out = Room(Known().bytes, 8 + 6 * n);
    out.W16(0xB9);
    out.W16(list.vertex_start);
    out.W16(list.vertex_count);
    out.W16(uint16_t(3 * n));
    for (size_t i = 0; i < n; ++i) {
      out.W16(list.indexes[i].p1);
      out.W16(list.indexes[i].p2);
      out.W16(list.indexes[i].p3);
    }
  }
  PutRows(F, "DrawTriList( " + IntStr(start) + VertexCount(list.vertex_count, top), n,
          [&](Rows& line, size_t i) {
    const index& t = list.indexes[i];
    line.Int(t.p1);
    line.Put(' ');
    line.Int(t.p2);
    line.Put(' ');
    line.Int(t.p3);
    line.Put("    ;");
    if (start > 0) {
      line.Int(start + t.p1);
      line.Put(' ');
      line.Int(start + t.p2);
      line.Put(' ');
      line.Int(start + t.p3);
    }
    line.Put("    ");
    phase(line, t.p1);
    line.Put(' ');
    phase(line, t.p2);
    line.Put(' ');
    phase(line, t.p3);
  });
  End_Known(F, known);
}

void Put_SCA_DRAW_LINE_LIST(TextFile& F, const BGL_DRAW_LINE_LIST& list) {
  const size_t n = std::min<size_t>(list.index_count / 2, list.lindexes.size());
  uint32_t top = 0;
  for (size_t i = 0; i < n; ++i)
    for (uint16_t p : {list.lindexes[i].P1, list.lindexes[i].P2})
      top = std::max<uint32_t>(top, uint32_t(p) + 1);
  PutRows(F, "DrawLineList( " + IntStr(list.vertex_start) + VertexCount(list.vertex_count, top), n,
          [&](Rows& line, size_t i) {
    line.Int(list.lindexes[i].P1);
    line.Put(' ');
    line.Int(list.lindexes[i].P2);
  });
}

void Put_SCA_DRAW_POINT_LIST(TextFile& F, const BGL_DRAW_POINT_LIST& head,
                             const std::vector<uint16_t>& points) {
  uint32_t top = 0;
  for (uint16_t p : points) top = std::max<uint32_t>(top, uint32_t(p) + 1);
  PutRows(F, "DrawPointList( " + IntStr(head.vertex_start) + VertexCount(head.vertex_count, top),
          points.size(), [&](Rows& line, size_t i) { line.Int(points[i]); });
}

void Reset_BGLSca() {
  Clear_SCA_Known();
  Set_SCA_Block_End(-1);
  ScaF().Close();
  Bind_ScaF(nullptr);
}

}  // namespace zarc
