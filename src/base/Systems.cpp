// Number and string conversions, the default real format, real arithmetic, path splitting.
#include "base/Systems.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "base/OS.h"

namespace zarc {

namespace {

// Longest text that Duplic and CharStr return.
constexpr size_t kMaxStr = 255;

// Width and decimals are shared by the whole process: Format sets them and the one-argument
// RealStr reads them on each call. The starting 0, 0 means no padding and no decimals.
uint8_t g_width = 0;
uint8_t g_decimals = 0;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns -1 for a character that is no hexadecimal digit; StrInt tests for that before it shifts
// the digit into its value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Only spaces at the front are skipped, not tabs. The result is a view into the caller's text, and
// trailing blanks stay, so StrInt(" 12 ") gives 0.
std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// Adds one unit in the last place to the magnitude of a fixed-point text ("-1.24" -> "-1.25",
// "9.99" -> "10.00").
std::string IncrementLastDigit(std::string s) {
  // Starting after the minus keeps the carry away from the sign.
  size_t first = (!s.empty() && s[0] == '-') ? 1 : 0;
  for (size_t i = s.size(); i-- > first;) {
    if (s[i] == '.') continue;
    if (s[i] == '9') {
      s[i] = '0';
      continue;
    }
    ++s[i];
    return s;
  }
  // Reached when no digit could absorb the carry, so all of them were 9 and are now 0: "-9.99" has
  // become "-0.00" and turns into "-10.00".
  s.insert(first, 1, '1');
  return s;
}

// True when x lies exactly halfway between two numbers of `decimals` digits: x = M * 2^E with
// M odd is such a tie exactly when E + decimals = -1.
bool IsDecimalTie(double x, int decimals) {
  // Zero has no odd M, and the loop below would never end on it.
  if (x == 0 || !std::isfinite(x)) return false;
  int e = 0;
  double m = std::frexp(std::fabs(x), &e);
  // frexp gives a fraction in [0.5, 1), and a double has 53 significant bits, so the scaled value
  // is whole and the cast loses nothing.
  auto mant = static_cast<uint64_t>(std::ldexp(m, 53));
  int exp2 = e - 53;
  // Moves factors of two from the mantissa to the exponent until M is odd. For 2.5 this ends at M
  // = 5, E = -1, a tie for 0 decimals; 0.125 ends at M = 1, E = -3, a tie for 2.
  while ((mant & 1) == 0) {
    mant >>= 1;
    ++exp2;
  }
  return exp2 == -1 - decimals;
}

std::string FormatFixed(double x, int decimals) {
  // The first call only measures. The buffer has one byte more for the terminating zero, which the
  // resize then drops.
  int n = std::snprintf(nullptr, 0, "%.*f", decimals, x);
  if (n <= 0) return "0";
  std::string s(size_t(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), "%.*f", decimals, x);
  s.resize(size_t(n));
  return s;
}

}  // namespace

// ---- Text forms of numbers ------------------------------------------------------------------

std::string Hex(int32_t n) {
  static constexpr char digits[] = "0123456789ABCDEF";
  if (n < 0) n = 0;
  auto v = static_cast<uint32_t>(n);
  std::string s;
  // The loop runs at least once, so 0 yields a digit and is then padded to "00".
  do {
    s.insert(s.begin(), digits[v & 15]);
    v >>= 4;
  } while (v != 0);
  // 500 gives "1F4" and leaves as "01F4".
  if (s.size() % 2) s.insert(s.begin(), '0');
  return s;
}

std::string IntStr(int32_t n) { return std::to_string(n); }

int32_t StrInt(std::string_view s) {
  s = SkipBlanks(s);
  if (s.empty()) return 0;
  // The "$" must come first: "-$10" takes the decimal path and gives 0, since "$" is no digit.
  if (s[0] == '$') {
    s.remove_prefix(1);
    if (s.empty()) return 0;
    uint64_t v = 0;
    for (char c : s) {
      int h = HexValue(c);
      if (h < 0) return 0;
      v = (v << 4) | unsigned(h);
      // Testing after each digit keeps v far below 64 bits however long the text is, and leading
      // zeros cost nothing.
      if (v > 0xFFFFFFFFull) return 0;  // more than 32 bits of value
    }
    // The value is taken as a bit pattern, so "$FFFFFFFF" gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(v));
  }
  bool neg = false;
  if (s[0] == '+' || s[0] == '-') {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return 0;
  int64_t v = 0;
  for (char c : s) {
    if (!IsDigit(c)) return 0;
    v = v * 10 + (c - '0');
    // 2^31 itself still passes here because "-2147483648" needs it; the test after the sign is
    // applied turns down the positive one.
    if (v > int64_t(1) << 31) return 0;
  }
  if (neg) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(v);
}

int32_t HexDec(std::string_view s) {
  // The prefix selects StrInt's hexadecimal path. A text that already starts with "$" gives 0, as
  // the second "$" is no digit.
  std::string t = "$";
  t.append(s);
  return StrInt(t);
}

Real StrReal(std::string_view s) {
  s = SkipBlanks(s);
  // sign, digits, optional fraction, optional exponent; the whole text must be the number
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t int_digits = 0, frac_digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++int_digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++frac_digits;
  }
  // Digits on one side of the point are enough: ".5" and "5." are numbers, "." is not. This scan
  // also keeps out "inf" and "nan", which from_chars would accept.
  if (int_digits + frac_digits == 0) return 0.0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return 0.0;
  }
  if (i != s.size()) return 0.0;
  std::string_view num = s;
  // from_chars takes a leading minus but no plus.
  if (!num.empty() && num[0] == '+') num.remove_prefix(1);
  double v = 0.0;
  auto [ptr, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
  // A well-formed number beyond the range of a double, such as "1E999", ends here as 0.
  if (ec != std::errc() || ptr != num.data() + num.size() || !std::isfinite(v)) return 0.0;
  return v;
}

void Format(uint8_t width, uint8_t decimals) {
  g_width = width;
  g_decimals = decimals;
}
uint8_t FormatWidth() { return g_width; }
uint8_t FormatDecimals() { return g_decimals; }
void Reset_Systems() { Format(0, 0); }

std::string RealStr(Real x) { return RealStr(x, g_width, g_decimals); }

std::string RealStr(Real x, int width, int decimals) {
  width = std::clamp(width, 0, 255);
  decimals = std::clamp(decimals, 0, 255);
  std::string s;
  if (IsDecimalTie(x, decimals)) {
    // An exact tie is written exactly with one more digit (a final "5"); it then rounds away
    // from zero, as a reader of the text expects (2.5 gives 3, 0.125 gives 0.13).
    s = FormatFixed(x, decimals + 1);
    // Drops the final "5". With no decimals 2.5 goes "2.5", "2.", "2", "3"; with two, 0.125 goes
    // "0.125", "0.12", "0.13".
    s.pop_back();
    if (decimals == 0) s.pop_back();  // the point
    s = IncrementLastDigit(std::move(s));
  } else {
    s = FormatFixed(x, decimals);
  }
  // A value that rounds to zero is written without a sign.
  if (!s.empty() && s[0] == '-' &&
      s.find_first_not_of("0.", 1) == std::string::npos) {
    s.erase(0, 1);
  }
  // The width is a minimum: shorter text is padded on the left, longer text is never cut.
  if (s.size() < size_t(width)) s.insert(0, size_t(width) - s.size(), ' ');
  return s;
}

// ---- Strings ------------------------------------------------------------------------------

bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  // memcpy lets the words start at any address. 13 bytes are compared as one word and five single
  // bytes.
  for (; i + 8 <= a.size(); i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Changes only a to z, whatever the locale; other bytes pass unchanged.
std::string UpperCase(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return r;
}

// The count wraps instead of being capped: 256 gives an empty text and 257 one blank.
std::string Space(unsigned n) { return std::string(n % 256, ' '); }

std::string Duplic(std::string_view s, unsigned n) {
  std::string r;
  n = std::min(n, 255u);
  // Stops once 255 characters are reached; the last copy may overshoot and is cut below. Four
  // characters repeated 64 times make 256, cut to 255.
  for (unsigned i = 0; i < n && r.size() < kMaxStr; ++i) r.append(s);
  if (r.size() > kMaxStr) r.resize(kMaxStr);
  return r;
}

std::string Trim(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != ' ') r.push_back(c);
  return r;
}

std::string CharStr(const char* p, size_t capacity) {
  if (!p) return {};
  size_t n = std::min(capacity, kMaxStr);
  // The text needs no terminating zero: without one in the first n bytes, all n are taken.
  const void* z = std::memchr(p, 0, n);
  if (z) n = size_t(static_cast<const char*>(z) - p);
  return std::string(p, n);
}

std::string CutStr(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

// ---- Real arithmetic --------------------------------------------------------------------------

Real Max(Real a, Real b) { return (a + b + std::fabs(a - b)) / 2; }
Real Min(Real a, Real b) { return (a + b - std::fabs(a - b)) / 2; }
// A NaN fails both comparisons and comes back unchanged.
Real Confine(Real x, Real lo, Real hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}
bool InRange(Real x, Real lo, Real hi) { return lo <= x && x <= hi; }
// The lower bound is fixed at 1 and tested first, so a result within 1..max needs max to be at
// least 1.
int32_t Limit(int32_t n, int32_t max) {
  if (n < 1) return 1;
  if (n > max) return max;
  return n;
}
int Sgn(Real x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

Real Pow10(int n) { return std::pow(10.0, n); }

Real Pow(Real x, Real y) {
  // Zero to any power is 0 here, also Pow(0, 0), for which std::pow gives 1.
  if (x == 0) return 0;
  // Whole powers of two and sixteen are exact (angle units depend on them).
  if ((x == 2 || x == 16) && y == std::trunc(y) && std::fabs(y) < 4096) {
    // 16^y is 2^(4y): 16^3 becomes ldexp(1, 12) = 4096. The bound on y keeps the cast to int in
    // range.
    int e = static_cast<int>(y) * (x == 16 ? 4 : 1);
    return std::ldexp(1.0, e);
  }
  return std::pow(x, y);
}

// Nests hundredths into seconds, seconds into minutes and minutes into degrees: 12, 30, 0, 0 gives
// 12.5.
Real PackDeg(uint16_t d, uint16_t m, uint16_t s, uint16_t hs) {
  return d + (m + (s + hs / 100.0) / 60.0) / 60.0;
}

namespace {
uint16_t TruncU16(Real x) {
  // Written as a negation so that NaN gives 0 too. Converting a real outside the range of uint16_t
  // is undefined, hence both bounds.
  if (!(x > 0)) return 0;
  if (x >= 65535) return 65535;
  return static_cast<uint16_t>(x);
}
}  // namespace

// Each part is cut, not rounded, and its fraction goes on to the next: 12.5 gives 12, 30, 0, 0.
// The fraction keeps the sign of x, so a negative x gives four zeros.
void UnpackDeg(Real x, uint16_t& d, uint16_t& m, uint16_t& s, uint16_t& hs) {
  Real f = x;
  d = TruncU16(f);
  f = (f - std::trunc(f)) * 60;
  m = TruncU16(f);
  f = (f - std::trunc(f)) * 60;
  s = TruncU16(f);
  f = (f - std::trunc(f)) * 100;
  hs = TruncU16(f);
}

// Raw bytes are swapped without constructors or assignments, so the areas must hold trivially
// copyable data and must not partly overlap.
void Exchange(void* a, void* b, size_t n) {
  if (!a || !b || a == b) return;
  auto* pa = static_cast<unsigned char*>(a);
  auto* pb = static_cast<unsigned char*>(b);
  for (size_t i = 0; i < n; ++i) std::swap(pa[i], pb[i]);
}

// ---- Files and names ------------------------------------------------------------------------

bool FExist(std::string_view path) {
  if (path.empty()) return false;
  // A file of zero bytes exists; only a negative size counts as absent.
  return FileSizeOf(path) >= 0;
}

namespace {
// The parts are views into the path given to SplitPath, valid only while that text lives. Joined
// in order they give the path again.
struct PathParts {
  std::string_view dir, name, ext;
};
// The extension begins at the last dot of the name (a dot that begins the name starts none),
// so a name with several dots keeps all of them but the extension's.
PathParts SplitPath(std::string_view path) {
  PathParts p;
  // The colon also ends a directory, so "C:A.MDL" splits into "C:", "A" and ".MDL".
  size_t sep = path.find_last_of("\\/:");
  size_t start = sep == std::string_view::npos ? 0 : sep + 1;
  p.dir = path.substr(0, start);
  std::string_view rest = path.substr(start);
  size_t dot = rest.rfind('.');
  // ".cfg" is thus all name with no extension.
  if (dot == 0) dot = std::string_view::npos;
  p.name = rest.substr(0, dot);
  p.ext = dot == std::string_view::npos ? std::string_view() : rest.substr(dot);
  return p;
}
}  // namespace

std::string FDir(std::string_view path) { return std::string(SplitPath(path).dir); }
std::string FName(std::string_view path) { return std::string(SplitPath(path).name); }
std::string FExtPart(std::string_view path) { return std::string(SplitPath(path).ext); }

std::string FExt(std::string_view path, std::string_view ext, bool replace) {
  const PathParts p = SplitPath(path);
  // ext is appended as it stands and must bring its own dot. A name ending in a dot has the
  // extension ".", which is kept unless replace is set.
  std::string r(path.substr(0, p.dir.size() + p.name.size()));
  r += (replace || p.ext.empty()) ? ext : p.ext;
  return r;
}

}  // namespace zarc
