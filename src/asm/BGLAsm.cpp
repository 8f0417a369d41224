// The assembler: the text cut into tokens, the tokens into statements, and the statements,
// in two passes (label positions, then the bytes), into the code and the scenery frame.
#include "asm/BGLAsm.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bgl/BGLFS60.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLStatement.h"
#include "bgl/Layout.h"

namespace zarc {

// ---- Conversions -------------------------------------------------------------------------------

float Asm_Float(double x) { return float(x); }

uint16_t Asm_Angle16(double degrees) {
  const double u = std::nearbyint(degrees * 65536.0 / 360.0);
  if (!std::isfinite(u)) return 0;
  const double m = std::fmod(u, 65536.0);
  return uint16_t(int64_t(m < 0 ? m + 65536.0 : m));
}

int32_t Asm_Dot(double x) {
  const double v = std::nearbyint(x * 32767.0);
  if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return 0;
  return int32_t(v);
}

int32_t Asm_Scale(double x) {
  if (x == 0 || !std::isfinite(x)) return 0;
  const double v = std::nearbyint(65536.0 / x);
  if (!std::isfinite(v) || v > 2147483647.0 || v < -2147483648.0) return 0;
  return int32_t(v);
}

namespace {
int64_t Truncated(double x) {
  if (!std::isfinite(x) || std::fabs(x) > 9.0e18) return 0;
  return int64_t(std::trunc(x));
}
}  // namespace

int64_t Asm_Runway_Lat(double degrees) {
  return Truncated(degrees * 10001750.0 / 90.0 * 256.0) * 256;
}

int64_t Asm_Runway_Lon(double degrees) {
  int64_t v = Truncated(degrees * 4294967296.0 / 360.0) % (int64_t(1) << 32);
  return v * 65536;
}

int64_t Asm_Runway_Value(const runway::Field& f, double x) {
  if (f.kind == runway::Kind::metres) return Truncated(x * 65536.0);
  if (f.kind == runway::Kind::angle) {
    const int64_t v = Truncated(x * 65536.0 / 360.0) % 65536;
    return v < 0 ? v + 65536 : v;
  }
  return Truncated(x);
}

bool Asm_Number(std::string_view t, double& x) {
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), x);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

namespace {

using statement::Arg;
using statement::Form;
using statement::Statement;

// ---- Tokens ------------------------------------------------------------------------------------

enum class Tok : uint8_t { word, open, close, quoted };

struct Token {
  Tok kind = Tok::word;
  bool number = false;  // a plain decimal integer, of this value and the value x
  bool real = false;    // a real of fixed decimals, of the value x
  int64_t value = 0;
  double x = 0;
  int line = 0;
  size_t at = 0;          // where it begins in the text
  std::string_view text;  // a quoted string without its quotes
};

// The characters that end a word.
constexpr bool Stops(char c) {
  switch (c) {
    case ' ': case '\t': case '\f': case '\v': case '\r': case '\n':
    case '(': case ')': case ';': case '"': case 0x1A:
      return true;
    default:
      return false;
  }
}

constexpr double kTens[17] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                              1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// The kinds of character: a blank, a line end, one that ends a word (parentheses, ';', '"',
// Ctrl-Z) and one of a word.
constexpr uint8_t kWord = 0, kBlank = 1, kEnd = 2, kStop = 3;
constexpr std::array<uint8_t, 256> kClass = [] {
  std::array<uint8_t, 256> k{};
  for (int c = 0; c < 256; ++c) {
    const char ch = char(c);
    k[size_t(c)] = ch == '\n' || ch == '\r' ? kEnd
                   : ch == ' ' || ch == '\t' || ch == '\f' || ch == '\v' ? kBlank
                   : Stops(ch) ? kStop : kWord;
  }
  return k;
}();

// The end of the blanks from i: runs of spaces (the columns of the lists) sixteen at a time.
inline size_t SkipSpaces(const char* s, size_t n, size_t i) {
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const unsigned other = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space))) & 0xFFFFu;
    if (other != 0) return i + size_t(__builtin_ctz(other));
    i += 16;
  }
#endif
  while (i < n && s[i] == ' ') ++i;
  return i;
}

// The end of the line from i: the first '\r' or '\n' at or after it, or n.
inline size_t LineEnd(const char* s, size_t n, size_t i) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  while (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const unsigned end = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (end != 0) return i + size_t(__builtin_ctz(end));
    i += 16;
  }
#endif
  while (i < n && s[i] != '\n' && s[i] != '\r') ++i;
  return i;
}

// The end of the word that begins at i: the first blank, line end, parenthesis, ';', '"' or
// Ctrl-Z from it, or n.
inline size_t WordEnd(const char* s, size_t n, size_t i) {
#if defined(__SSE2__)
  if (i + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i c = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
    __m128i stop = _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(4)), c);  // \t to \r
    for (const char x : {' ', '(', ')', ';', '"', '\x1A'}) stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(x)));
    const unsigned m = unsigned(_mm_movemask_epi8(stop));
    if (m != 0) return i + size_t(__builtin_ctz(m));
    i += 16;
  }
#endif
  while (i < n && kClass[uint8_t(s[i])] == kWord) ++i;
  return i;
}

// Past the blanks, line ends (counted in line) and comments from i. Stops at the end of the
// text and at any other character, Ctrl-Z among them.
inline size_t SkipSpace(const char* s, size_t n, size_t i, int& line) {
  // The common cases first: a word at once, or behind one blank or one line end.
  if (i + 1 < n && kClass[uint8_t(s[i + 1])] == kWord) {
    if (kClass[uint8_t(s[i])] == kWord) return i;
    if (s[i] == ' ' || s[i] == '\t') return i + 1;
    if (s[i] == '\n') {
      ++line;
      return i + 1;
    }
  }
  while (i < n) {
    const char c = s[i];
    const uint8_t k = kClass[uint8_t(c)];
    if (c == ' ') {
      i = SkipSpaces(s, n, i + 1);
    } else if (k == kBlank) {
      ++i;
    } else if (k == kEnd) {
      if (c == '\r' && i + 1 < n && s[i + 1] == '\n') ++i;
      ++i;
      ++line;
    } else if (c == ';') {
      i = LineEnd(s, n, i + 1);
    } else {
      break;
    }
  }
  return i;
}

// A word read as a number on the way: a plain decimal integer (number) or a real of fixed
// decimals and at most 15 digits in all (real). x is the value of either, value that of the
// integer.
struct Numeral {
  bool number = false;
  bool real = false;
  int64_t value = 0;
  double x = 0;
};

// A value with the sign of the text, without a branch: half the numbers of a list are
// negative, in no order a branch could foresee. The sign stays on a zero: -0 is the real -0.0.
inline int64_t Signed(int64_t v, bool neg) { return (v ^ -int64_t(neg)) + int64_t(neg); }
inline double Signed(double x, bool neg) {  // x not negative
  return std::bit_cast<double>(std::bit_cast<uint64_t>(x) | (uint64_t(neg) << 63));
}

#if defined(__SSE2__)
// The value of the first count (1 to 8) decimal digits at p, eight bytes there readable: the
// digits moved to the top of a word of eight, behind zeros, added up in pairs and the pairs
// weighed in two multiplications.
inline int64_t Digits8(const char* p, size_t count) {
  uint64_t v = 0;
  std::memcpy(&v, p, 8);
  v -= 0x3030303030303030u;  // a byte past the digits may borrow only from those above it
  v <<= 8 * (8 - count);
  v = v * 10 + (v >> 8);  // each even byte two digits
  // The four pairs into the top half: 1000000, 10000, 100 and 1 times each.
  v = ((v & 0x000000FF000000FFu) * (100 + (uint64_t(1000000) << 32)) +
       ((v >> 16) & 0x000000FF000000FFu) * (1 + (uint64_t(10000) << 32))) >> 32;
  return int64_t(v);
}

constexpr int64_t kPowers[17] = {1,           10,           100,           1000,          10000,
                                 100000,      1000000,      10000000,      100000000,     1000000000,
                                 10000000000, 100000000000, 1000000000000, 10000000000000,
                                 100000000000000, 1000000000000000, 10000000000000000};

// The value of count (1 to 16) decimal digits at p, sixteen bytes there readable.
inline int64_t DigitsN(const char* p, size_t count) {
  if (count <= 8) return Digits8(p, count);
  return Digits8(p, count - 8) * 100000000 + Digits8(p + count - 8, 8);
}

// The common word, a number of at most eight digits and eight decimals or a word that is no
// number, read without a loop over its characters: the digits found sixteen at a time. False,
// with nothing read, for any other word (longer numbers, reals that are not plain) and near
// the end of the text.
inline bool ReadShortNumber(const char* s, size_t n, size_t i, Numeral& t, size_t& end) {
  const bool neg = s[i] == '-';
  const size_t digits = i + (neg ? 1 : 0);
  if (digits + 24 > n) return false;
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + digits));
  const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
  const unsigned mask =
      unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d)));
  const size_t whole = size_t(__builtin_ctz(~mask));
  if (whole > 8) return false;
  const char after = s[digits + whole];
  const int64_t value = whole == 0 ? 0 : Digits8(s + digits, whole);
  if (whole == 0 || (kClass[uint8_t(after)] == kWord && after != '.')) {
    // No number: a word that goes on with other characters, or has no digits first.
    t.number = t.real = false;
    t.value = Signed(value, neg);
    end = WordEnd(s, n, digits + whole);
    return true;
  }
  if (kClass[uint8_t(after)] != kWord) {
    t.number = true;
    t.real = false;
    t.value = Signed(value, neg);
    t.x = Signed(double(value), neg);
    end = digits + whole;
    return true;
  }
  if (after != '.') return false;
  const size_t frac = size_t(__builtin_ctz(~(mask >> (whole + 1))));
  if (frac == 0 || frac > 8 || whole + 1 + frac >= 16) return false;
  const size_t k = digits + whole + 1 + frac;
  if (kClass[uint8_t(s[k])] == kWord) return false;
  const int64_t m = value * kPowers[frac] + Digits8(s + digits + whole + 1, frac);
  t.number = false;
  t.real = true;
  t.value = Signed(value, neg);
  t.x = Signed(double(m) / kTens[frac], neg);
  end = k;
  return true;
}
#endif

// Reads the word that begins at i (a character of a word) and returns where it ends.
inline size_t ReadWord(const char* s, size_t n, size_t i, Numeral& t) {
#if defined(__SSE2__)
  size_t end = 0;
  if (ReadShortNumber(s, n, i, t, end)) return end;
#endif
  const bool neg = s[i] == '-';
  size_t j = i + (neg ? 1 : 0);
  int64_t value = 0;
  const size_t digits = j;
  while (j < n && j - digits < 18 && s[j] >= '0' && s[j] <= '9') value = value * 10 + (s[j++] - '0');
  t.number = j > digits && (j >= n || kClass[uint8_t(s[j])] != kWord);
  t.value = neg ? -value : value;
  t.real = false;
  if (t.number) {
    // The sign stays on a zero: -0 is the real -0.0.
    t.x = double(value);
    if (neg) t.x = -t.x;
    return j;
  }
  // The digits over a power of ten, both exact, which divide into the nearest double, as
  // the text's own value.
  if (j > digits && j < n && s[j] == '.') {
    size_t k = j + 1;
    int64_t m = value;
    while (k < n && k - digits < 16 && s[k] >= '0' && s[k] <= '9') m = m * 10 + (s[k++] - '0');
    const size_t frac = k - j - 1;
    if (frac > 0 && k - digits <= 16 && (k >= n || kClass[uint8_t(s[k])] != kWord)) {
      t.real = true;
      t.x = double(m) / kTens[frac];
      if (neg) t.x = -t.x;
      return k;
    }
  }
  while (j < n && kClass[uint8_t(s[j])] == kWord) ++j;
  return j;
}

// Cuts the text into tokens, one at a time, from a place of it.
class Lexer {
 public:
  Lexer(std::string_view s, size_t from = 0, int line = 1) : s_(s), i_(from), line_(line) {}
  // The next token; false at the end of the text, or (bad set) at a quoted text left open.
  bool Next(Token& t, bool& bad) {
    const char* s = s_.data();
    const size_t n = s_.size();
    i_ = SkipSpace(s, n, i_, line_);
    if (i_ >= n) return false;
    const char c = s[i_];
    if (c == 0x1A) {  // Ctrl-Z ends the text
      i_ = n;
      return false;
    }
    t.line = line_;
    t.at = i_;
    if (c == '(' || c == ')') {
      t.kind = c == '(' ? Tok::open : Tok::close;
      t.number = t.real = false;
      t.text = s_.substr(i_, 1);
      ++i_;
    } else if (c == '"') {
      size_t end = i_ + 1;
      while (end < n && s[end] != '"' && s[end] != '\r' && s[end] != '\n') ++end;
      if (end >= n || s[end] != '"') {
        bad = true;
        return false;
      }
      t.kind = Tok::quoted;
      t.number = t.real = false;
      t.text = s_.substr(i_ + 1, end - i_ - 1);
      i_ = end + 1;
    } else {
      Numeral num;
      const size_t j = ReadWord(s, n, i_, num);
      t.kind = Tok::word;
      t.number = num.number;
      t.real = num.real;
      t.value = num.value;
      t.x = num.x;
      t.text = s_.substr(i_, j - i_);
      i_ = j;
    }
    return true;
  }
  int line() const { return line_; }
  size_t at() const { return i_; }
  std::string_view text() const { return s_; }
  // Goes on at i, on that line.
  void Seek(size_t i, int line) {
    i_ = i;
    line_ = line;
  }

 private:
  std::string_view s_;
  size_t i_;
  int line_;
};

constexpr char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool Same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// ---- Statements --------------------------------------------------------------------------------

struct Stmt {
  std::string_view keyword;  // empty for a label definition
  std::string_view label;
  int line = 0;
  size_t at = 0;  // where it begins in the text
  bool has_args = false;
  std::vector<Token> args;
};

struct Failure {
  int line = 0;
  std::string text;
};

// The next statement of the text into st: 1, 0 at the end of the text, -1 on an error (f).
int NextStmt(Lexer& lx, Stmt& st, Failure& f) {
  Token t;
  bool bad = false;
  if (!lx.Next(t, bad)) {
    if (bad) f = {lx.line(), "a quoted text is not closed on its line"};
    return bad ? -1 : 0;
  }
  st.keyword = {};
  st.label = {};
  st.args.clear();
  st.has_args = false;
  st.line = t.line;
  st.at = t.at;
  if (t.kind != Tok::word) {
    f = {t.line, t.kind == Tok::quoted ? "a quoted text outside a statement"
                                       : "a parenthesis outside a statement"};
    return -1;
  }
  if (t.text[0] == ':') {
    if (t.text.size() < 2 || t.text[1] == '[') {
      f = {t.line, "a label name is missing after ':'"};
      return -1;
    }
    st.label = t.text;
    return 1;
  }
  st.keyword = t.text;
  // "(" may follow; a lexer copy looks ahead without taking the token.
  Lexer ahead = lx;
  Token n;
  if (!ahead.Next(n, bad)) {
    if (bad) {
      f = {ahead.line(), "a quoted text is not closed on its line"};
      return -1;
    }
    return 1;
  }
  if (n.kind != Tok::open) return 1;
  lx = ahead;
  st.has_args = true;
  // Each argument is read in its place at the end of the list.
  while (true) {
    Token& a = st.args.emplace_back();
    if (!lx.Next(a, bad)) {
      st.args.pop_back();
      if (bad) f = {lx.line(), "a quoted text is not closed on its line"};
      else f = {st.line, std::string(st.keyword) + "( is not closed by ')'"};
      return -1;
    }
    if (a.kind == Tok::close) {
      st.args.pop_back();
      return 1;
    }
    if (a.kind == Tok::open) {
      const int line = a.line;
      st.args.pop_back();
      f = {line, "'(' inside the arguments of " + std::string(st.keyword)};
      return -1;
    }
  }
}

// ---- Numbers -----------------------------------------------------------------------------------

bool Integer(std::string_view t, int64_t& v) {
  // The common case: a few decimal digits, perhaps with a minus sign.
  if (!t.empty() && t.size() <= 10) {
    size_t i = t[0] == '-' ? 1 : 0;
    if (i < t.size()) {
      int64_t n = 0;
      size_t j = i;
      while (j < t.size() && t[j] >= '0' && t[j] <= '9') n = n * 10 + (t[j++] - '0');
      if (j == t.size() && !(j > i + 1 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X'))) {
        v = i ? -n : n;
        return true;
      }
    }
  }
  bool neg = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    neg = t[0] == '-';
    t.remove_prefix(1);
  }
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    t.remove_prefix(2);
    base = 16;
  }
  if (t.empty()) return false;
  uint64_t u = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), u, base);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  if (u > (uint64_t(1) << 62)) return false;  // no field holds it
  v = neg ? -int64_t(u) : int64_t(u);
  return true;
}

bool HexNumber(std::string_view t, int64_t& v) {
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t.remove_prefix(2);
  if (t.empty() || t.size() > 16) return false;
  uint64_t u = 0;
  for (const char c : t) {
    const unsigned d = c >= '0' && c <= '9' ? unsigned(c - '0')
                       : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                       : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                              : 16u;
    if (d > 15) return false;
    u = u << 4 | d;
  }
  v = int64_t(u);
  return true;
}

// A whole number of a real, 0 for one no integer field holds.
int64_t Whole(double x) {
  x = std::nearbyint(x);
  return std::isfinite(x) && std::fabs(x) < 9.0e18 ? int64_t(x) : 0;
}

// Degrees of a latitude or longitude: a hemisphere letter or a sign, then d[:m[:s]].
bool Degrees(std::string_view t, double& deg) {
  bool neg = false;
  if (!t.empty() && std::strchr("NnEeSsWw+-", t[0])) {
    neg = std::strchr("SsWw-", t[0]) != nullptr;
    t.remove_prefix(1);
  }
  double parts[3] = {0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    const size_t colon = t.find(':');
    std::string_view p = t.substr(0, colon);
    if (p.empty() || !Asm_Number(p, parts[k]) || parts[k] < 0) return false;
    if (colon == std::string_view::npos) {
      t = {};
      break;
    }
    t.remove_prefix(colon + 1);
    if (k == 2) return false;
  }
  if (!t.empty()) return false;
  deg = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
  if (neg) deg = -deg;
  return true;
}

constexpr double kMetresTo90 = 10001750.0;
// Where the file header keeps its pointers to the object data and the library index.
constexpr size_t kObjectPtrAt = 58, kLibraryPtrAt = 62;
constexpr size_t kHeaderLength = 160;  // metres from the equator to a pole

int32_t Latitude_Metres(double deg) { return int32_t(std::trunc(deg * kMetresTo90 / 90.0)); }
int32_t Angle32(double deg) {
  double v = std::trunc(deg * 4294967296.0 / 360.0);
  if (!std::isfinite(v)) return 0;
  v = std::fmod(v, 4294967296.0);
  if (v < 0) v += 4294967296.0;
  return int32_t(uint32_t(v));
}

// ---- The assembler -----------------------------------------------------------------------------

inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
void PutF(std::vector<uint8_t>& b, float f) { Put32(b, std::bit_cast<uint32_t>(f)); }
template <class T>
void PutRecord(std::vector<uint8_t>& b, const T& rec) {
  const auto bytes = ToBytes(rec);
  b.insert(b.end(), bytes.begin(), bytes.end());
}
void Patch16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  if (at + 2 > b.size()) return;
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Patch32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (at + 4 > b.size()) return;
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// ---- Lists read straight from the text ----------------------------------------------------------

// The list statements hold the bulk of a source: thousands of plain numbers each. They are
// read straight from the text, without tokens, while every argument is a plain number in the
// range of its field. At anything else (another word, a quoted text, a number out of range, a
// count that does not come out, the end of the text) the statement is read again the ordinary
// way, which writes the same bytes or gives the error.
enum class List : uint8_t { points, vec_points, poly, shaded, tex, shaded_tex, tri, line, point, vertex, material };

struct ListName {
  std::string_view name;
  List list;
};

constexpr ListName kListNames[] = {
    {"Points", List::points},         {"VecPoints", List::vec_points},
    {"Poly", List::poly},             {"ShadedPoly", List::shaded},
    {"TexPoly", List::tex},           {"ShadedTexPoly", List::shaded_tex},
    {"DrawTriList", List::tri},       {"DrawLineList", List::line},
    {"DrawPointList", List::point},   {"VertexList", List::vertex},
    {"MaterialList", List::material},
};

// The list statement of a keyword, or nullptr; none when a name is also one of the opcode
// list, which the ordinary way takes first.
const ListName* ListOf(std::string_view k) {
  static const bool own = [] {
    for (const ListName& l : kListNames)
      if (BGL_Statement_Opcode(l.name) >= 0) return false;
    return true;
  }();
  if (k.size() < 4 || k.size() > 13 || !own) return nullptr;
  // The names as the writer spells them first, then in any case.
  for (const ListName& l : kListNames)
    if (l.name.size() == k.size() && std::memcmp(l.name.data(), k.data(), k.size()) == 0) return &l;
  for (const ListName& l : kListNames)
    if (l.name.size() == k.size() && Same(l.name, k)) return &l;
  return nullptr;
}

// The bits set in a mask that has few: the line ends of a block of text.
inline int Bits(uint64_t m) {
  int count = 0;
  for (; m != 0; m &= m - 1) ++count;
  return count;
}

// A place in the text of a list and its line.
struct ListText {
  const char* s;
  size_t n;
  size_t i;
  int line;

  // A mode word "m" or "a", skipped.
  void Mode() {
    i = SkipSpace(s, n, i, line);
    if (i < n && (s[i] == 'm' || s[i] == 'M' || s[i] == 'a' || s[i] == 'A') &&
        (i + 1 >= n || kClass[uint8_t(s[i + 1])] != kWord))
      ++i;
  }

  // What a list holds after its first numbers: 16-bit words, 16-bit indices (words of which
  // the highest and the line of the first count) or 32-bit floats.
  enum class Of { words, indices, floats };

  // The numbers up to the closing parenthesis: the first heads of them (at most 4) into
  // head, the others into b from start on, where b then ends (the bytes before start are its
  // own); their count and, for indices, the line of the first and one above the highest.
  // False at anything but a number (for words and indices, a plain number a word holds), a
  // blank, a line end or a comment before the ')', and when there are fewer than heads. The
  // state is kept in locals, which the bytes written cannot alias.
  template <Of kOf>
  bool List(std::vector<uint8_t>& b, size_t start, size_t heads, Numeral* head, size_t& count, int& first_line,
            uint32_t& top) {
    constexpr bool kWords = kOf != Of::floats, kIndices = kOf == Of::indices;
    constexpr size_t kWidth = kWords ? 2 : 4;
    const char* const text = s;
    const size_t size = n;
    size_t at = i;
    int at_line = line;
    int mark_line = 0;
    size_t got = 0;
    uint32_t high = 0;
    // The code grows by room for a block of numbers and as much as the list has so far,
    // the numbers written in place; it ends where they end.
    size_t used = start;
    constexpr size_t kBlock = 32 * kWidth;
    const auto room = [&](size_t need) {
      if (used + need > b.size()) b.resize(used + need + (used - start));
    };
    room(kBlock);
    // One number: false when the list cannot take it.
    const auto take = [&](const Numeral& t, uint8_t*& out) {
      if (got < heads) {
        head[got++] = t;
        return true;
      }
      ++got;
      if constexpr (kWords) {
        if (!t.number || t.value < -32768 || t.value > 65535) return false;
        const uint16_t v = uint16_t(t.value);
        if constexpr (kIndices) high = std::max<uint32_t>(high, uint32_t(v) + 1);
        out[0] = uint8_t(v);
        out[1] = uint8_t(v >> 8);
      } else {
        const float f = Asm_Float(t.x);
        std::memcpy(out, &f, 4);
      }
      out += kWidth;
      return true;
    };
    bool ok = false, bad = false;
#if defined(__SSE2__)
    // Sixteen bytes at a time into masks of 64: the digits, the blanks and line ends, the
    // characters of a number, and every other, then each word between blanks read from its
    // masks. A word whose masks do not show a plain number is read as any other.
    while (at + 64 + 16 <= size) {
      uint64_t digit = 0, blank = 0, word = 0, control = 0;
      for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + 16 * size_t(k)));
        const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i is_digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
        const __m128i c = _mm_sub_epi8(v, _mm_set1_epi8('\t'));  // \t \n \v \f \r: 0 to 4
        const __m128i is_control = _mm_cmpeq_epi8(_mm_min_epu8(c, _mm_set1_epi8(4)), c);
        const __m128i is_blank = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), is_control);
        const __m128i is_word = _mm_or_si128(
            is_digit, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('.')), _mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
        const int shift = 16 * k;
        digit |= uint64_t(unsigned(_mm_movemask_epi8(is_digit))) << shift;
        blank |= uint64_t(unsigned(_mm_movemask_epi8(is_blank))) << shift;
        word |= uint64_t(unsigned(_mm_movemask_epi8(is_word))) << shift;
        control |= uint64_t(unsigned(_mm_movemask_epi8(is_control))) << shift;
      }
      const uint64_t other = ~(word | blank);
      // The words read here end before the first other character, or at the last blank.
      size_t end = 64;
      const bool stop = other != 0;
      if (stop) {
        end = size_t(__builtin_ctzll(other));
      } else if (blank != 0) {
        end = 64 - size_t(__builtin_clzll(blank));
      } else {
        break;  // no number is that long: the characters one at a time say what it is
      }
      const uint64_t in = end == 64 ? ~uint64_t(0) : (uint64_t(1) << end) - 1;
      // A line ends at each '\n' and at each '\r' that no '\n' follows.
      uint64_t ends = 0;
      for (uint64_t m = control & in; m != 0; m &= m - 1) {
        const size_t k = at + size_t(__builtin_ctzll(m));
        if (text[k] == '\n' || (text[k] == '\r' && text[k + 1] != '\n')) ends |= m & (~m + 1);
      }
      uint64_t starts = word & ~(word << 1) & in;
      const uint64_t other_digit = ~digit;
      // Room for every number of the block.
      room(kBlock);
      uint8_t* out = b.data() + used;
      // A number of a list of words written at once (of indices: the highest kept).
      [[maybe_unused]] const auto Put_Word = [&](int64_t v, size_t st) {
        if constexpr (kIndices) {
          if (got == heads) mark_line = at_line + Bits(ends & ((uint64_t(1) << st) - 1));
          high = std::max<uint32_t>(high, uint32_t(uint16_t(v)) + 1);
        }
        ++got;
        out[0] = uint8_t(v);
        out[1] = uint8_t(uint16_t(v) >> 8);
        out += 2;
      };
      if constexpr (kWords) {
        // The words of the block while each is a plain number of at most eight digits that a
        // word holds, with as little as that needs; at any other the general way goes on.
        const char* const base = text + at;
        while (starts != 0) {
          const size_t st = size_t(__builtin_ctzll(starts));
          const bool neg = base[st] == '-';
          const size_t ds = st + size_t(neg);
          const size_t whole = size_t(__builtin_ctzll(other_digit >> ds));
          if (whole - 1 >= 8 || ((word >> (ds + whole)) & 1) != 0) break;
          const int64_t value = Digits8(base + ds, whole);
          const int64_t v = Signed(value, neg);
          if (got < heads) {
            Numeral& h = head[got++];
            h.number = true;
            h.real = false;
            h.value = v;
            h.x = Signed(double(value), neg);
            starts &= starts - 1;
            continue;
          }
          if (v < -32768 || v > 65535) break;
          Put_Word(v, st);
          starts &= starts - 1;
        }
      }
      while (starts != 0) {
        const size_t st = size_t(__builtin_ctzll(starts));
        starts &= starts - 1;
        Numeral t;
        // [-]digits, then the end of the word, or '.', digits and the end of the word
        const bool neg = text[at + st] == '-';
        const size_t ds = st + size_t(neg);
        const size_t whole = size_t(__builtin_ctzll(other_digit >> ds));
        const size_t after = ds + whole;
        bool fast = false;
        if (whole - 1 < 16 && ((word >> after) & 1) == 0) {
          const int64_t value = DigitsN(text + at + ds, whole);
          if constexpr (kWords) {
            // The common number of a list of words, written at once.
            const int64_t v = Signed(value, neg);
            if (got >= heads && v >= -32768 && v <= 65535) {
              Put_Word(v, st);
              continue;
            }
          }
          t.number = true;
          t.value = Signed(value, neg);
          t.x = Signed(double(value), neg);
          fast = true;
        } else if (whole - 1 < 16 && text[at + after] == '.') {
          const size_t frac = size_t(__builtin_ctzll(other_digit >> (after + 1)));
          const size_t k = after + 1 + frac;
          if (frac >= 1 && whole + frac <= 15 && ((word >> k) & 1) == 0) {
            const int64_t value = DigitsN(text + at + ds, whole);
            const int64_t m = value * kPowers[frac] + DigitsN(text + at + after + 1, frac);
            t.real = true;
            t.value = Signed(value, neg);
            t.x = Signed(double(m) / kTens[frac], neg);
            fast = true;
          }
        }
        if (!fast) {
          const size_t en = st + size_t(__builtin_ctzll(~(word >> st)));
          if (ReadWord(text, size, at + st, t) != at + en || !(t.number || t.real)) {
            bad = true;
            break;
          }
        }
        if (kIndices && got == heads) mark_line = at_line + Bits(ends & ((uint64_t(1) << st) - 1));
        if (!take(t, out)) {
          bad = true;
          break;
        }
      }
      used = size_t(out - b.data());
      if (bad) break;
      at_line += Bits(ends);
      at += end;
      if (stop) {
        const char c = text[at];
        if (c == ')') {
          ok = true;
          ++at;
          break;
        }
        if (c != ';') {
          bad = true;
          break;
        }
        at = LineEnd(text, size, at + 1);
      }
    }
#endif
    // Near the end of the text, one character at a time.
    while (!ok && !bad) {
      at = SkipSpace(text, size, at, at_line);
      if (at >= size) break;
      const char c = text[at];
      if (c == ')') {
        ok = true;
        ++at;
        break;
      }
      if (kClass[uint8_t(c)] != kWord) break;
      Numeral t;
      at = ReadWord(text, size, at, t);
      if (!(t.number || t.real)) break;
      if (kIndices && got == heads) mark_line = at_line;
      room(kWidth);
      uint8_t* out = b.data() + used;
      const bool took = take(t, out);
      used = size_t(out - b.data());
      if (!took) break;
    }
    b.resize(used);
    if (!ok || got < heads) return false;
    i = at;
    line = at_line;
    count = got - heads;
    first_line = mark_line;
    top = high;
    return true;
  }
};

class Assembler {
 public:
  // record mode: one record's text at pos, labels named by their position
  // quick: the list statements read straight from the text
  Assembler(bool record_mode, int32_t pos, bool quick = true)
      : record_mode_(record_mode), quick_(quick), base_(pos) {}

  bool Run(std::string_view text, std::vector<uint8_t>& out, Failure& f);
  // A RAW source: the code alone.
  bool Raw() const { return raw_ && header_at_ < 0 && band_at_ < 0 && index_at_ < 0; }

 private:
  bool record_mode_;
  bool quick_;
  int32_t base_;
  int pass_ = 0;
  bool raw_ = false;
  std::vector<uint8_t> b_;
  Failure fail_;
  const Stmt* st_ = nullptr;
  size_t at_ = 0;  // next argument of the statement

  // Blocks and labels.
  int block_ = 0;
  bool in_block_ = false;
  std::map<std::pair<int, std::string>, int64_t> labels_;
  std::map<int, int64_t> block_end_;
  // Scenery frame.
  int64_t header_at_ = -1, band_at_ = -1, area_at_ = -1, index_at_ = -1, object_at_ = -1;
  bool any_area_ = false;

  // A statement whose target lay ahead, written again once every label is known.
  struct Redo {
    size_t text_at;
    int line;
    size_t out_at;
    int block;
  };
  std::vector<Redo> redo_;
  bool forward_ = false;  // the statement names a target not known yet
  int64_t redo_base_ = 0;  // where the statement written again stands

  int64_t Here() const {
    return (record_mode_ ? int64_t(base_) : redo_base_) + int64_t(b_.size());
  }

  bool Error(std::string text) {
    if (fail_.text.empty()) fail_ = {st_ != nullptr ? st_->line : 0, std::move(text)};
    return false;
  }
  bool ArgError(std::string what) {
    return Error(std::string(st_->keyword) + ": " + std::move(what));
  }

  // Arguments.
  bool More() const { return at_ < st_->args.size(); }
  const Token* Next() { return More() ? &st_->args[at_++] : nullptr; }
  bool Word(std::string_view& w, std::string_view what) {
    const Token* t = Next();
    if (t == nullptr) return ArgError(std::string(what) + " is missing");
    w = t->text;
    return true;
  }
  bool Int(int64_t& v, std::string_view what) {
    const Token* t = Next();
    if (t == nullptr) return ArgError(std::string(what) + " is missing");
    if (t->number && t->kind == Tok::word) {
      v = t->value;
      return true;
    }
    if (!Integer(t->text, v))
      return ArgError("integer number expected for " + std::string(what) + ", not '" + std::string(t->text) + "'");
    return true;
  }
  template <class T>
  bool IntField(T& field, std::string_view what) {
    int64_t v = 0;
    if (!Int(v, what)) return false;
    if (!Fits(v, sizeof(T), std::is_signed_v<T>)) return ArgError(std::string(what) + " " + std::to_string(v) + " is out of range");
    field = T(v);
    return true;
  }
  bool Real(double& x, std::string_view what) {
    const Token* t = Next();
    if (t == nullptr) return ArgError(std::string(what) + " is missing");
    if (t->kind == Tok::word && (t->real || t->number)) {
      x = t->x;
      return true;
    }
    if (t->kind != Tok::word || !Asm_Number(t->text, x))
      return ArgError("real number expected for " + std::string(what) + ", not '" + std::string(t->text) + "'");
    return true;
  }
  // The arguments left as 16-bit words, written on while each is a plain number that one
  // holds: a list statement has thousands. At the first other the caller's checks go on, with
  // their messages; top is one above the highest word.
  void QuickWords(uint32_t& top) {
    const std::vector<Token>& args = st_->args;
    const size_t start = b_.size();
    b_.resize(start + 2 * (args.size() - at_));
    uint8_t* p = b_.data() + start;
    size_t i = at_;
    for (; i < args.size(); ++i, p += 2) {
      const Token& t = args[i];
      if (!t.number || t.kind != Tok::word || t.value < -32768 || t.value > 65535) break;
      const uint16_t v = uint16_t(t.value);
      top = std::max<uint32_t>(top, uint32_t(v) + 1);
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
    }
    b_.resize(start + 2 * (i - at_));
    at_ = i;
  }
  // The same for reals as 32-bit floats.
  void QuickFloats(size_t count) {
    const std::vector<Token>& args = st_->args;
    count = std::min(count, args.size() - at_);
    const size_t start = b_.size();
    b_.resize(start + 4 * count);
    uint8_t* p = b_.data() + start;
    size_t i = at_;
    for (; i < at_ + count; ++i, p += 4) {
      const Token& t = args[i];
      if (t.kind != Tok::word || !(t.real || t.number)) break;
      const float f = Asm_Float(t.x);
      std::memcpy(p, &f, 4);
    }
    b_.resize(start + 4 * (i - at_));
    at_ = i;
  }
  bool Float(float& f, std::string_view what) {
    double x = 0;
    if (!Real(x, what)) return false;
    f = Asm_Float(x);
    return true;
  }
  bool Hex(int64_t& v, std::string_view what) {
    std::string_view w;
    if (!Word(w, what)) return false;
    if (!HexNumber(w, v)) return ArgError("hexadecimal number expected for " + std::string(what) + ", not '" + std::string(w) + "'");
    return true;
  }
  bool End() {
    if (More()) return ArgError("too many arguments ('" + std::string(st_->args[at_].text) + "')");
    return true;
  }
  static bool Fits(int64_t v, size_t bytes, bool is_signed) {
    if (bytes >= 8) return true;
    const int64_t span = int64_t(1) << (8 * bytes);
    // A field takes its signed and its unsigned range alike: -1 and 0xFFFF are one word.
    (void)is_signed;
    return v >= -span / 2 && v < span;
  }

  // A latitude and a longitude: degrees, the latitude within 90 of the equator and the
  // longitude within a full circle.
  bool Position(double& lat, double& lon) {
    std::string_view tl, tn;
    if (!Word(tl, "the latitude") || !Word(tn, "the longitude")) return false;
    if (!Degrees(tl, lat) || !Degrees(tn, lon)) return ArgError("a latitude and a longitude expected");
    if (std::fabs(lat) > 90) return ArgError("a latitude beyond 90 degrees");
    if (std::fabs(lon) > 360) return ArgError("a longitude beyond 360 degrees");
    return true;
  }

  // The offset from the record at rec to the target of the text.
  bool Target(int64_t rec, int64_t& offset);

  bool Statement_Fields(uint16_t opcode, const Statement& s);
  bool Statement_Own(std::string_view k, bool& known);
  bool Frame(std::string_view k, bool& known);
  bool Data(std::string_view k, bool& known);
  bool Runway();
  bool One(const Stmt& st);
  // The opcode of a statement of the opcode list, or -1; the keywords met last are kept.
  static constexpr size_t kKeptKeyword = 24;
  struct Kept {
    char text[kKeptKeyword];
    size_t size = 0;  // none
    int opcode = -1;    // of the opcode list
    bool simple = false;  // of integers alone (Quick_Fields)
    const ListName* list = nullptr;  // a list statement
  };
  std::array<Kept, 64> kept_{};
  Kept scratch_{};
  int Opcode(std::string_view k) { return Keyword(k).opcode; }
  // What a keyword names: kept for the keywords met last.
  const Kept& Keyword(std::string_view k) {
    Kept& c = k.empty() || k.size() > kKeptKeyword
                  ? scratch_
                  : kept_[(k.size() * 31 + uint8_t(k[0]) * 7 + uint8_t(k[1 % k.size()]) * 3 + uint8_t(k.back())) %
                          kept_.size()];
    if (&c == &scratch_ || c.size != k.size() || std::memcmp(c.text, k.data(), k.size()) != 0) {
      c.size = std::min(k.size(), kKeptKeyword);
      std::memcpy(c.text, k.data(), c.size);
      c.opcode = BGL_Statement_Opcode(k);
      c.simple = c.opcode >= 0 && Simple(uint16_t(c.opcode)) && !Same(k, "RefPoint");
      c.list = ListOf(k);
    }
    return c;
  }
  // A statement of the opcode list whose arguments are all integers, hexadecimal or decimal
  // (colours and bytes of a word among them), and whose record is a plain one.
  static bool Simple(uint16_t opcode) {
    if (opcode == 0x43) return false;  // a texture record holds its own length
    const Statement& s = BGL_Statement(opcode);
    if (s.record_size > 256 || s.file_size > 256 || s.to_file == nullptr) return false;
    for (size_t i = 0; i < s.count; ++i)
      switch (s.args[i].form) {
        case Form::dec: case Form::hex: case Form::bare_hex: case Form::id: case Form::argb:
        case Form::low: case Form::high: case Form::pad: case Form::blank: case Form::indent: break;
        default: return false;
      }
    return true;
  }
  bool Quick(Lexer& lx, int& line);
  bool Quick_List(List list, ListText& t, int line);
  bool Quick_Fields(uint16_t opcode, const char* s, size_t n, size_t& at, int& line);
  void Close_Block();
};

// A list statement at the place of the lexer, read straight from the text: true when it
// was, the lexer past it and line that of its keyword; false, with nothing written and the
// lexer where it was or past blanks, for the ordinary way.
bool Assembler::Quick(Lexer& lx, int& line) {
  const std::string_view text = lx.text();
  const char* s = text.data();
  const size_t n = text.size();
  int at_line = lx.line();
  const size_t i = SkipSpace(s, n, lx.at(), at_line);
  lx.Seek(i, at_line);
  if (i >= n || kClass[uint8_t(s[i])] != kWord) return false;
  const size_t e = WordEnd(s, n, i);
  const Kept& keyword = Keyword(text.substr(i, e - i));
  const ListName* list = keyword.list;
  if (list == nullptr) {
    // A statement of the opcode list of integers alone.
    if (!keyword.simple) return false;
    const int op = keyword.opcode;
    size_t at = e;
    int end_line = at_line;
    const size_t mark = b_.size();
    if (!Quick_Fields(uint16_t(op), s, n, at, end_line)) {
      b_.resize(mark);
      return false;
    }
    lx.Seek(at, end_line);
    line = at_line;
    return true;
  }
  ListText t{s, n, e, at_line};
  t.i = SkipSpace(s, n, t.i, t.line);
  if (t.i >= n || s[t.i] != '(') return false;
  ++t.i;
  const size_t mark = b_.size();
  if (!Quick_List(list->list, t, at_line)) {
    b_.resize(mark);
    return false;
  }
  lx.Seek(t.i, t.line);
  line = at_line;
  return true;
}

// The record of a statement of integers at the text after its keyword at, read straight from
// the text while every argument is a plain number (decimal) or a word (hexadecimal) in the
// range of its field, as the ordinary way reads them: at and line then past it. False at
// anything else, for the ordinary way, which writes the same bytes or gives the error.
bool Assembler::Quick_Fields(uint16_t opcode, const char* s, size_t n, size_t& at, int& line) {
  const Statement& st = BGL_Statement(opcode);
  std::array<uint8_t, 256> mem{};
  size_t p = SkipSpace(s, n, at, line);
  const bool args = p < n && s[p] == '(';
  if (args) {
    ++p;
  } else if (p < n && kClass[uint8_t(s[p])] != kWord) {
    return false;
  }
  // The next argument: a plain decimal number, or hexadecimal digits.
  const auto next = [&](bool hex, int64_t& v) {
    p = SkipSpace(s, n, p, line);
    if (p >= n || kClass[uint8_t(s[p])] != kWord) return false;
    Numeral num;
    const size_t e = ReadWord(s, n, p, num);
    const bool ok = hex ? HexNumber(std::string_view(s + p, e - p), v) : num.number;
    if (!hex) v = num.value;
    p = e;
    return ok;
  };
  for (size_t k = 0; k < st.count; ++k) {
    const Arg& a = st.args[k];
    if (a.form == Form::pad || a.form == Form::blank || a.form == Form::indent) continue;
    if (!args) return false;
    int64_t v = 0;
    if (a.form == Form::dec) {
      if (!next(false, v) || !Fits(v, a.size, a.is_signed)) return false;
    } else if (a.form == Form::argb) {
      int64_t alpha = 0, r = 0, g = 0, bl = 0;
      if (!next(true, alpha) || !next(false, r) || !next(false, g) || !next(false, bl)) return false;
      if (alpha > 255 || r < 0 || r > 255 || g < 0 || g > 255 || bl < 0 || bl > 255) return false;
      v = r | (alpha << 8) | (g << 16) | (bl << 24);
    } else if (a.form == Form::low || a.form == Form::high) {
      if (!next(true, v) || v > 255) return false;
      const int shift = a.form == Form::high ? 8 : 0;
      const int64_t word = mem[a.offset] | (mem[a.offset + 1] << 8);
      v = (word & ~(int64_t(0xFF) << shift)) | (v << shift);
    } else {
      if (!next(true, v) || (a.size < 8 && (uint64_t(v) >> (8 * a.size)) != 0)) return false;
    }
    for (size_t i = 0; i < a.size && a.offset + i < mem.size(); ++i) mem[a.offset + i] = uint8_t(uint64_t(v) >> (8 * i));
  }
  if (args) {
    p = SkipSpace(s, n, p, line);
    if (p >= n || s[p] != ')') return false;
    ++p;
  }
  const size_t out_at = b_.size();
  b_.resize(out_at + st.file_size);
  uint8_t* out = b_.data() + out_at;
  st.to_file(mem.data(), out);
  if (st.file_size > 0) out[0] = uint8_t(opcode);
  if (st.file_size > 1) out[1] = 0;
  at = p;
  return true;
}

bool Assembler::Quick_List(List list, ListText& t, int line) {
  const auto word = [](const Numeral& v) { return v.number && v.value >= -32768 && v.value <= 65535; };
  const auto set16 = [](uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
  };
  const auto set32 = [](uint8_t* p, uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(v >> (8 * k));
  };
  Numeral head[4];
  size_t count = 0;
  int first_line = 0;
  uint32_t top = 0;
  // The record's head is written once its list is read.
  const size_t at = b_.size();
  switch (list) {
    case List::points:
    case List::vec_points: {
      if (list == List::vec_points) t.Mode();
      if (!t.List<ListText::Of::words>(b_, at + 6, 1, head, count, first_line, top) || !word(head[0])) return false;
      const size_t per = list == List::vec_points ? 6 : 3;
      if (count % per != 0 || count / per > 0xFFFF) return false;
      uint8_t* h = b_.data() + at;
      set16(h, list == List::vec_points ? 0x29 : 0x1A);
      set16(h + 2, uint16_t(head[0].value));
      set16(h + 4, uint16_t(count / per));
      return true;
    }
    case List::poly:
    case List::shaded:
    case List::tex:
    case List::shaded_tex: {
      t.Mode();
      // nx ny nz, the dot reference, the vertices
      if (!t.List<ListText::Of::words>(b_, at + 14, 4, head, count, first_line, top) || !word(head[0]) || !word(head[1]) ||
          !word(head[2]))
        return false;
      const size_t per = list == List::tex || list == List::shaded_tex ? 3 : 1;
      if (count % per != 0) return false;
      uint8_t* h = b_.data() + at;
      set16(h, list == List::poly ? 0x3E : list == List::shaded ? 0x2A : list == List::tex ? 0x20 : 0x7A);
      set16(h + 2, uint16_t(count / per));
      for (size_t k = 0; k < 3; ++k) set16(h + 4 + 2 * k, uint16_t(head[k].value));
      set32(h + 10, uint32_t(Asm_Dot(head[3].x)));
      return true;
    }
    case List::tri:
    case List::line:
    case List::point: {
      if (!t.List<ListText::Of::indices>(b_, at + 8, 1, head, count, first_line, top) || !word(head[0])) return false;
      // A vertex count of its own: one number more than whole entries (a point list has it
      // on the first line).
      const size_t per = list == List::tri ? 3 : list == List::line ? 2 : 1;
      const bool own_count = per > 1 ? count % per == 1 : count > 0 && first_line == line;
      uint16_t vertices = uint16_t(top);
      if (own_count) {
        const size_t data = at + 8;
        vertices = uint16_t(b_[data] | (b_[data + 1] << 8));
        b_.erase(b_.begin() + std::ptrdiff_t(data), b_.begin() + std::ptrdiff_t(data + 2));
        --count;
      } else if (count % per != 0) {
        return false;
      }
      if (count > 0xFFFF) return false;
      uint8_t* h = b_.data() + at;
      set16(h, list == List::tri ? 0xB9 : list == List::line ? 0xBA : 0xBB);
      set16(h + 2, uint16_t(head[0].value));
      set16(h + 4, vertices);
      set16(h + 6, uint16_t(count));
      return true;
    }
    case List::vertex:
    case List::material: {
      if (!t.List<ListText::Of::floats>(b_, at + 8, 1, head, count, first_line, top) || !head[0].number) return false;
      const size_t per = list == List::vertex ? 8 : 17;
      if (count % per != 0 || count / per > 0xFFFF) return false;
      uint8_t* h = b_.data() + at;
      set16(h, list == List::vertex ? 0xB5 : 0xB6);
      set16(h + 2, uint16_t(count / per));
      set32(h + 4, uint32_t(head[0].value));
      return true;
    }
  }
  return false;
}

bool Assembler::Target(int64_t rec, int64_t& offset) {
  std::string_view w;
  if (!Word(w, "the target")) return false;
  if (w.empty() || w[0] != ':') return ArgError("a target label expected, not '" + std::string(w) + "'");
  if (w.size() >= 3 && w[1] == '[' && w.back() == ']') {
    int64_t n = 0;
    if (!Integer(w.substr(2, w.size() - 3), n)) return ArgError("a number expected in '" + std::string(w) + "'");
    offset = n;
    return true;
  }
  if (w == ":") {
    if (record_mode_) return ArgError("the end of the block is not known here");
    const auto e = block_end_.find(block_);
    if (e == block_end_.end()) {
      forward_ = true;
      offset = 0;
      return true;
    }
    offset = e->second - rec;
    return true;
  }
  if (record_mode_) {
    int64_t p = 0;
    if (w.size() < 3 || w[1] != 'L' || !HexNumber(w.substr(2), p)) return ArgError("label " + std::string(w) + " is not defined");
    offset = p - rec;
    return true;
  }
  const auto it = labels_.find({block_, std::string(w)});
  if (it == labels_.end()) {
    if (pass_ == 1) {
      forward_ = true;
      offset = 0;
      return true;
    }
    return ArgError("label " + std::string(w) + " is not defined");
  }
  offset = it->second - rec;
  return true;
}

bool Assembler::Statement_Fields(uint16_t opcode, const Statement& s) {
  std::array<uint8_t, 256> mem{};
  if (s.record_size > mem.size()) return Error("record too large");
  const int64_t rec = Here();
  std::memcpy(mem.data(), &opcode, 0);  // the opcode is set below in file order
  auto set_int = [&](const Arg& a, int64_t v) {
    for (size_t i = 0; i < a.size && a.offset + i < mem.size(); ++i) mem[a.offset + i] = uint8_t(uint64_t(v) >> (8 * i));
  };
  auto set_float = [&](const Arg& a, double x) {
    if (a.size == 4) {
      const float f = Asm_Float(x);
      std::memcpy(mem.data() + a.offset, &f, 4);
    } else if (a.size == 8) {
      std::memcpy(mem.data() + a.offset, &x, 8);
    } else {
      set_int(a, Whole(x));
    }
  };
  for (size_t i = 0; i < s.count; ++i) {
    const Arg& a = s.args[i];
    static const std::array<std::string, statement::kMaxArgs> kNames = [] {
      std::array<std::string, statement::kMaxArgs> n;
      for (size_t k = 0; k < n.size(); ++k) n[k] = "argument " + std::to_string(k + 1);
      return n;
    }();
    const std::string& what = kNames[i];
    switch (a.form) {
      case Form::dec: {
        int64_t v = 0;
        if (!Int(v, what)) return false;
        if (!Fits(v, a.size, a.is_signed)) return ArgError(what + " " + std::to_string(v) + " is out of range");
        set_int(a, v);
        break;
      }
      case Form::hex:
      case Form::bare_hex:
      case Form::id: {
        int64_t v = 0;
        if (!Hex(v, what)) return false;
        if (a.size < 8 && (uint64_t(v) >> (8 * a.size)) != 0) return ArgError(what + " is out of range");
        set_int(a, v);
        break;
      }
      case Form::target: {
        int64_t off = 0;
        if (!Target(rec, off)) return false;
        if (!Fits(off, a.size, true) || (a.size < 8 && off >= (int64_t(1) << (8 * a.size - 1)) && a.is_signed))
          return ArgError("branch out of range (" + std::to_string(off) + " bytes)");
        set_int(a, off);
        break;
      }
      case Form::real: {
        double x = 0;
        if (!Real(x, what)) return false;
        if (a.is_float) set_float(a, x); else set_int(a, Whole(x));
        break;
      }
      case Form::deg:
      case Form::sdeg: {
        double x = 0;
        if (!Real(x, what)) return false;
        set_int(a, Asm_Angle16(x));
        break;
      }
      case Form::dot: {
        double x = 0;
        if (!Real(x, what)) return false;
        set_int(a, Asm_Dot(x));
        break;
      }
      case Form::argb: {
        int64_t alpha = 0, r = 0, g = 0, bl = 0;
        if (!Hex(alpha, "the colour's alpha") || !Int(r, "red") || !Int(g, "green") || !Int(bl, "blue")) return false;
        if (alpha > 255 || r < 0 || r > 255 || g < 0 || g > 255 || bl < 0 || bl > 255) return ArgError("colour byte out of range");
        set_int(a, r | (alpha << 8) | (g << 16) | (bl << 24));
        break;
      }
      case Form::low:
      case Form::high: {
        int64_t v = 0;
        if (!Hex(v, what)) return false;
        if (v > 255) return ArgError(what + " is not one byte");
        const int shift = a.form == Form::high ? 8 : 0;
        const uint8_t* p = mem.data() + a.offset;
        int64_t word = p[0] | (p[1] << 8);
        word = (word & ~(int64_t(0xFF) << shift)) | (v << shift);
        set_int(a, word);
        break;
      }
      case Form::name:
      case Form::quoted: {
        const Token* t = Next();
        if (t == nullptr) return ArgError("the name is missing");
        if (a.form == Form::quoted && t->kind != Tok::quoted) return ArgError("a quoted name expected");
        if (t->text.size() > a.size) return ArgError("the name is longer than " + std::to_string(a.size) + " characters");
        std::memcpy(mem.data() + a.offset, t->text.data(), t->text.size());
        break;
      }
      case Form::word: {
        std::string_view w;
        if (!Word(w, std::string("'") + a.word + "'")) return false;
        if (!Same(w, a.word)) return ArgError(std::string("'") + a.word + "' expected, not '" + std::string(w) + "'");
        break;
      }
      case Form::pad:
      case Form::blank:
      case Form::indent: break;
    }
  }
  if (!End()) return false;
  if (s.file_size > mem.size()) return Error("record too large");
  // The record in file order, straight into the output; the opcode word opens every record.
  const size_t at = b_.size();
  b_.resize(at + s.file_size);
  uint8_t* out = b_.data() + at;
  s.to_file(mem.data(), out);
  if (s.file_size > 0) out[0] = uint8_t(opcode);
  if (s.file_size > 1) out[1] = 0;
  // A texture record holds its own length.
  if (opcode == 0x43 && s.file_size >= 4) Patch16(b_, at + 2, uint16_t(s.file_size));
  return true;
}

bool Assembler::Statement_Own(std::string_view k, bool& known) {
  known = true;
  const int64_t rec = Here();
  auto skip_mode = [&] {
    if (More() && (Same(st_->args[at_].text, "m") || Same(st_->args[at_].text, "a"))) ++at_;
  };
  if (Same(k, "Points") || Same(k, "VecPoints")) {
    const bool vec = Same(k, "VecPoints");
    if (vec) skip_mode();
    uint16_t first = 0;
    if (!IntField(first, "the first point")) return false;
    const size_t per = vec ? 6 : 3;
    const size_t left = st_->args.size() - at_;
    if (left % per != 0) return ArgError("the points need " + std::to_string(per) + " numbers each");
    if (left / per > 0xFFFF) return ArgError("too many points");
    Put16(b_, vec ? 0x29 : 0x1A);
    Put16(b_, first);
    Put16(b_, uint16_t(left / per));
    uint32_t top = 0;
    QuickWords(top);
    while (More()) {
      int16_t v = 0;
      if (!IntField(v, "a coordinate")) return false;
      Put16(b_, uint16_t(v));
    }
    return true;
  }
  const bool poly = Same(k, "Poly"), shaded = Same(k, "ShadedPoly"), tex = Same(k, "TexPoly"),
             shtex = Same(k, "ShadedTexPoly");
  if (poly || shaded || tex || shtex) {
    skip_mode();
    int16_t nx = 0, ny = 0, nz = 0;
    double dot = 0;
    if (!IntField(nx, "nx") || !IntField(ny, "ny") || !IntField(nz, "nz") || !Real(dot, "the dot reference")) return false;
    const size_t per = tex || shtex ? 3 : 1;
    const size_t left = st_->args.size() - at_;
    if (left % per != 0) return ArgError("each vertex needs " + std::to_string(per) + " numbers");
    Put16(b_, poly ? 0x3E : shaded ? 0x2A : tex ? 0x20 : 0x7A);
    Put16(b_, uint16_t(left / per));
    Put16(b_, uint16_t(nx));
    Put16(b_, uint16_t(ny));
    Put16(b_, uint16_t(nz));
    Put32(b_, uint32_t(Asm_Dot(dot)));
    uint32_t top = 0;
    QuickWords(top);
    while (More()) {
      int16_t v = 0;
      if (!IntField(v, "a vertex")) return false;
      Put16(b_, uint16_t(v));
    }
    return true;
  }
  if (Same(k, "RefPoint")) {
    // RefPoint( rel :target scale lat lon v1= range v2= size )
    std::string_view w;
    if (!Word(w, "the kind")) return false;
    if (!Same(w, "rel")) return ArgError("'rel' or 'nsi' expected, not '" + std::string(w) + "'");
    int64_t off = 0;
    double scale = 0, lat = 0, lon = 0;
    if (!Target(rec, off)) return false;
    if (off < -32768 || off > 32767) return ArgError("branch out of range (" + std::to_string(off) + " bytes)");
    if (!Real(scale, "the scale")) return false;
    if (!Position(lat, lon)) return false;
    uint16_t range = 0, size = 0;
    if (!Word(w, "v1=") || !Same(w, "v1=") || !IntField(range, "v1") || !Word(w, "v2=") || !Same(w, "v2=") || !IntField(size, "v2"))
      return ArgError("v1= and v2= expected");
    if (!End()) return false;
    Put16(b_, 0x77);
    Put16(b_, uint16_t(int16_t(off)));
    Put16(b_, range);
    Put16(b_, size);
    Put16(b_, 0);
    Put32(b_, uint32_t(Asm_Scale(scale)));
    for (double d : {lat, lon}) {
      double u = std::nearbyint(d * 281474976710656.0 / 360.0);
      if (!std::isfinite(u)) u = 0;
      int64_t v = int64_t(u);
      for (int i = 0; i < 6; ++i) b_.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    }
    for (int i = 0; i < 6; ++i) b_.push_back(0);
    return true;
  }
  if (Same(k, "Transform_Mat")) {
    Put16(b_, 0xAF);
    for (int i = 0; i < 12; ++i) {
      float f = 0;
      if (!Float(f, "a matrix value")) return false;
      PutF(b_, f);
    }
    return End();
  }
  const bool vl = Same(k, "VertexList"), ml = Same(k, "MaterialList"), tl = Same(k, "TextureList");
  if (vl || ml || tl) {
    int64_t reserved = 0;
    if (!Int(reserved, "the first number")) return false;
    const size_t per = vl ? 8 : ml ? 17 : 8;
    const size_t left = st_->args.size() - at_;
    if (left % per != 0) return ArgError("each entry needs " + std::to_string(per) + " values");
    if (left / per > 0xFFFF) return ArgError("too many entries");
    Put16(b_, vl ? 0xB5 : ml ? 0xB6 : 0xB7);
    Put16(b_, uint16_t(left / per));
    Put32(b_, uint32_t(reserved));
    while (More()) {
      if (tl) {
        int32_t cat = 0;
        int64_t alpha = 0, r = 0, g = 0, bl = 0, res = 0;
        float size = 0;
        if (!IntField(cat, "the category") || !Hex(alpha, "alpha") || !Int(r, "red") || !Int(g, "green") || !Int(bl, "blue") ||
            !Int(res, "the reserved word") || !Float(size, "the texture size"))
          return false;
        const Token* name = Next();
        if (name == nullptr || name->kind != Tok::quoted) return ArgError("a quoted texture name expected");
        if (name->text.size() > 64) return ArgError("the texture name is longer than 64 characters");
        Put32(b_, uint32_t(cat));
        Put32(b_, uint32_t(r | (alpha << 8) | (g << 16) | (bl << 24)));
        Put32(b_, uint32_t(res));
        PutF(b_, size);
        std::array<uint8_t, 64> n{};
        std::memcpy(n.data(), name->text.data(), name->text.size());
        b_.insert(b_.end(), n.begin(), n.end());
        continue;
      }
      // Whole entries the quick way, while every value is a plain number.
      const size_t before = at_;
      QuickFloats((st_->args.size() - at_) / per * per);
      if (!More()) break;
      const size_t done = (at_ - before) % per;
      for (size_t i = done; i < per; ++i) {
        float f = 0;
        if (!Float(f, "a value")) return false;
        PutF(b_, f);
      }
    }
    return true;
  }
  const bool tri = Same(k, "DrawTriList"), line = Same(k, "DrawLineList"),
             point = Same(k, "DrawPointList");
  if (tri || line || point) {
    uint16_t start = 0;
    if (!IntField(start, "the first vertex")) return false;
    const size_t per = tri ? 3 : line ? 2 : 1;
    size_t left = st_->args.size() - at_;
    std::optional<uint16_t> count;
    // A vertex count of its own: one number more than whole entries (a point list has it
    // on the first line).
    const bool own_count = per > 1 ? left % per == 1
                                   : left > 0 && st_->args[at_].line == st_->line;
    if (own_count) {
      uint16_t c = 0;
      if (!IntField(c, "the vertex count")) return false;
      count = c;
      --left;
    } else if (left % per != 0) {
      return ArgError("each entry needs " + std::to_string(per) + " indices");
    }
    if (left > 0xFFFF) return ArgError("too many indices");
    const size_t head = b_.size();
    Put16(b_, tri ? 0xB9 : line ? 0xBA : 0xBB);
    Put16(b_, start);
    Put16(b_, 0);
    Put16(b_, uint16_t(left));
    uint32_t top = 0;
    QuickWords(top);
    while (More()) {
      uint16_t v = 0;
      if (!IntField(v, "an index")) return false;
      top = std::max<uint32_t>(top, uint32_t(v) + 1);
      Put16(b_, v);
    }
    Patch16(b_, head + 4, count ? *count : uint16_t(top));
    return true;
  }
  known = false;
  return true;
}

bool Assembler::Data(std::string_view k, bool& known) {
  known = true;
  if (Same(k, "Dwx") || Same(k, "Dwd") || Same(k, "Dbx")) {
    const bool hex = !Same(k, "Dwd"), bytes = Same(k, "Dbx");
    if (!More()) return ArgError("no data");
    while (More()) {
      int64_t v = 0;
      if (hex) {
        if (!Hex(v, "a data word")) return false;
      } else if (!Int(v, "a data word")) {
        return false;
      }
      if (!Fits(v, bytes ? 1 : 2, !hex)) return ArgError(std::to_string(v) + " does not fit");
      if (bytes) b_.push_back(uint8_t(v)); else Put16(b_, uint16_t(v));
    }
    return true;
  }
  if (Same(k, "Dr4")) {
    if (!More()) return ArgError("no data");
    while (More()) {
      float f = 0;
      if (!Float(f, "a real")) return false;
      PutF(b_, f);
    }
    return true;
  }
  known = false;
  return true;
}

// Runway( lat lon  Name value ... ): the runway record 0xAA, its fields by name; a pair
// left out counts as 0.
bool Assembler::Runway() {
  double lat = 0, lon = 0;
  if (!Position(lat, lon)) return false;
  std::array<uint8_t, runway::kLength> r{};
  r[0] = 0xAA;
  r[2] = uint8_t(runway::kLength);
  for (const auto& [at, value] : runway::kUnsettled) r[at] = value;
  for (const auto& [at, tag] : runway::kTags) r[at] = uint8_t(tag);
  const auto put = [&](size_t at, size_t n, int64_t v) {
    for (size_t i = 0; i < n; ++i) r[at + i] = uint8_t(uint64_t(v) >> (8 * i));
  };
  put(runway::kLatAt, 6, Asm_Runway_Lat(lat));
  put(runway::kLonAt, 6, Asm_Runway_Lon(lon));
  while (More()) {
    std::string_view name, text;
    if (!Word(name, "a field name")) return false;
    if (!Word(text, std::string(name))) return false;
    const runway::Field* f = nullptr;
    for (const runway::Field& k : runway::kFields)
      if (Same(k.name, name)) f = &k;
    if (f == nullptr) {
      bool unplaced = false;
      for (std::string_view u : runway::kUnplaced) unplaced = unplaced || Same(u, name);
      if (!unplaced) return ArgError("unknown field '" + std::string(name) + "'");
      int64_t v = 0;
      if (!HexNumber(text, v) || v != 0)
        return ArgError(std::string(name) + " other than 0: its place in the record is not known");
      continue;
    }
    int64_t v = 0;
    if (f->kind == runway::Kind::hexnum) {
      if (!HexNumber(text, v)) return ArgError("hexadecimal digits expected for " + std::string(name));
    } else if (f->kind == runway::Kind::metres || f->kind == runway::Kind::angle) {
      double x = 0;
      if (!Asm_Number(text, x)) return ArgError("a number expected for " + std::string(name));
      v = Asm_Runway_Value(*f, x);
    } else {
      if (!Integer(text, v)) return ArgError("an integer expected for " + std::string(name));
      if (f->kind == runway::Kind::small && (v < 0 || v > 9))
        return ArgError(std::string(name) + " above 9: its base is not known");
      if (f->kind == runway::Kind::negated) v = -v;
    }
    if (!Fits(v, f->size, f->is_signed)) return ArgError(std::string(name) + " is out of range");
    put(f->offset, f->size, v);
  }
  b_.insert(b_.end(), r.begin(), r.end());
  return true;
}

bool Assembler::Frame(std::string_view k, bool& known) {
  known = true;
  if (Same(k, "Set")) {
    std::string_view name, value;
    if (!Word(name, "the setting") || !Word(value, "its value")) return false;
    if (Same(name, "RAW")) raw_ = value != "0";
    return End();
  }
  if (Same(k, "Area")) {
    if (in_block_) return Error("Area( ) inside an open Area( ): EndA is missing");
    if (st_->args.size() == 1 && Same(st_->args[0].text, "R")) {
      in_block_ = true;
      return true;
    }
    if (raw_) return Error("an Area( ) with a position in a RAW source");
    int64_t type = 0;
    double lat = 0, lon = 0;
    uint8_t power = 0;
    if (!Hex(type, "the area type") || !Position(lat, lon)) return false;
    if (type > 0xFF) return ArgError("the area type is one byte");
    if (!IntField(power, "the range") || !End()) return false;
    area_at_ = int64_t(b_.size());
    FE_LARGE_HEADER h;
    h.opcode = uint8_t(type);
    h.lat = Latitude_Metres(lat);
    h.lon = Angle32(lon);
    h.power = power;
    PutRecord(b_, h);
    in_block_ = true;
    any_area_ = true;
    return true;
  }
  if (Same(k, "EndA") || Same(k, "EndObj")) {
    // A scenery file without areas still ends its text with EndA.
    if (!in_block_) return End();
    Close_Block();
    return End();
  }
  if (Same(k, "Header")) {
    if (raw_) return Error("a Header( ) in a RAW source");
    int64_t type = 0;
    if (!Int(type, "the type")) return false;
    double d[4] = {};
    for (double& x : d) {
      std::string_view w;
      if (!Word(w, "a bound")) return false;
      if (!Degrees(w, x)) return ArgError("a latitude or longitude expected, not '" + std::string(w) + "'");
    }
    if (std::fabs(d[0]) > 90 || std::fabs(d[1]) > 90) return ArgError("a latitude beyond 90 degrees");
    if (std::fabs(d[2]) > 360 || std::fabs(d[3]) > 360) return ArgError("a longitude beyond 360 degrees");
    bool keep = false;
    if (More() && st_->args[at_].text == "*") {
      keep = true;
      ++at_;
    }
    if (!End()) return false;
    FILE_HEADER h;
    h.FL_world_set = uint16_t(type);
    h.FL_north_bounds = Latitude_Metres(d[0]);
    h.FL_south_bounds = Latitude_Metres(d[1]);
    double east = d[2], west = d[3];
    if (!keep && east < west) std::swap(east, west);
    h.FL_east_bounds = Angle32(east);
    h.FL_west_bounds = Angle32(west);
    header_at_ = int64_t(b_.size());
    // The file header as the Scenery Assembler writes it: its first 160 bytes, the latitude
    // band following at 160.
    const auto bytes = ToBytes(h);
    b_.insert(b_.end(), bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), kHeaderLength));
    return true;
  }
  if (Same(k, "LatRange")) {
    double lo = 0, hi = 0;
    std::string_view a, c;
    if (!Word(a, "the south") || !Word(c, "the north")) return false;
    if (!Degrees(a, lo) || !Degrees(c, hi)) return ArgError("two latitudes expected");
    if (std::fabs(lo) > 90 || std::fabs(hi) > 90) return ArgError("a latitude beyond 90 degrees");
    if (!End()) return false;
    band_at_ = int64_t(b_.size());
    FE_LATBAND_REL band;
    band.opcode = 0x15;
    band.latmin = int16_t(std::trunc(lo * kMetresTo90 / 90.0 / 512.0));
    band.latmax = int16_t(std::trunc(hi * kMetresTo90 / 90.0 / 512.0));
    band.band_ofs = int32_t(kSize<FE_LATBAND_REL>);
    PutRecord(b_, band);
    if (header_at_ >= 0) Patch32(b_, size_t(header_at_) + kObjectPtrAt, uint32_t(band_at_));
    return true;
  }
  if (Same(k, "LibID") || Same(k, "ObjID")) {
    if (in_block_) return Error(std::string(k) + "( ) inside an open block");
    if (raw_) return Error("a library object in a RAW source");
    GUID128 g;
    for (int32_t* p : {&g.id1, &g.id2, &g.id3, &g.id4}) {
      int64_t v = 0;
      if (!Hex(v, "an id")) return false;
      if ((uint64_t(v) >> 32) != 0) return ArgError("an id has at most 8 digits");
      *p = int32_t(uint32_t(v));
    }
    if (!End()) return false;
    if (index_at_ < 0) {
      index_at_ = int64_t(b_.size());
      FE_LIBRARY_INDEX index;
      index.library_ofs = int32_t(kSize<FE_LIBRARY_INDEX>);
      PutRecord(b_, index);
      if (header_at_ >= 0) Patch32(b_, size_t(header_at_) + kLibraryPtrAt, uint32_t(index_at_));
    }
    object_at_ = int64_t(b_.size());
    FE_LIBRARY_HEADER h;
    h.guid = g;
    h.header_length = int32_t(kSize<FE_LIBRARY_HEADER>);
    PutRecord(b_, h);
    return true;
  }
  if (Same(k, "LibObj")) {
    if (object_at_ < 0) return Error("LibObj( ) without LibID( )");
    FE_LIBRARY_HEADER h = FromBytes<FE_LIBRARY_HEADER>(b_.data() + object_at_);
    while (More()) {
      std::string_view name;
      if (!Word(name, "a field")) return false;
      if (Same(name, "PWR")) {
        if (!IntField(h.power, "PWR")) return false;
      } else if (Same(name, "SIZE")) {
        if (!IntField(h.object_size, "SIZE")) return false;
      } else if (Same(name, "SCALE")) {
        double x = 0;
        if (!Real(x, "SCALE")) return false;
        h.object_scale = Asm_Scale(x);
      } else if (Same(name, "TYPE")) {
        if (!IntField(h.object_type, "TYPE")) return false;
      } else if (Same(name, "NAME")) {
        const Token* t = Next();
        if (t == nullptr || t->kind != Tok::quoted) return ArgError("a quoted NAME expected");
        if (t->text.size() > h.library_title.size()) return ArgError("the NAME is longer than 48 characters");
        h.library_title = {};
        std::memcpy(h.library_title.data(), t->text.data(), t->text.size());
      } else {
        return ArgError("unknown field '" + std::string(name) + "'");
      }
    }
    const auto bytes = ToBytes(h);
    std::copy(bytes.begin(), bytes.end(), b_.begin() + object_at_);
    in_block_ = true;
    return true;
  }
  if (Same(k, "IM") || Same(k, "MM") || Same(k, "OM")) {
    at_ = st_->args.size();  // the markers of an area: kept by the scenery header, not code
    return true;
  }
  known = false;
  return true;
}

void Assembler::Close_Block() {
  const int64_t end = Here();
  if (pass_ == 1) block_end_[block_] = end;
  if (!raw_ && !record_mode_) {
    if (area_at_ >= 0) Patch16(b_, size_t(area_at_) + 10, uint16_t(end - area_at_));
    if (object_at_ >= 0)
      Patch32(b_, size_t(object_at_) + 21, uint32_t(end - object_at_ - int64_t(kSize<FE_LIBRARY_HEADER>)));
  }
  area_at_ = object_at_ = -1;
  in_block_ = false;
  ++block_;
}

bool Assembler::One(const Stmt& st) {
  st_ = &st;
  at_ = 0;
  if (!st.label.empty()) {
    if (record_mode_) return true;
    if (pass_ == 1) {
      const auto key = std::make_pair(block_, std::string(st.label));
      if (labels_.count(key)) return Error("label " + std::string(st.label) + " is defined twice");
      labels_[key] = Here();
    }
    return true;
  }
  const std::string_view k = st.keyword;
  // Statements of the opcode list first: most lines are one. RefPoint( rel ... ) is the
  // scaled reference point of a list statement of its own.
  if (!(Same(k, "RefPoint") && !st.args.empty() && Same(st.args[0].text, "rel"))) {
    const int op = Opcode(k);
    if (op >= 0) return Statement_Fields(uint16_t(op), BGL_Statement(uint16_t(op)));
  }
  bool known = false;
  if (!Statement_Own(k, known)) return false;
  if (known) return true;
  if (!Frame(k, known)) return false;
  if (known) return true;
  if (!Data(k, known)) return false;
  if (known) return true;
  if (Same(k, "Runway")) return Runway();
  return Error("unknown statement '" + std::string(k) + "'");
}

bool Assembler::Run(std::string_view text, std::vector<uint8_t>& out, Failure& f) {
  // One pass writes every statement; those that named a target ahead of them are written
  // again in their place once the labels are known.
  pass_ = 1;
  b_.clear();
  block_ = 0;
  in_block_ = record_mode_;
  raw_ = record_mode_;
  header_at_ = band_at_ = area_at_ = index_at_ = object_at_ = -1;
  any_area_ = false;
  // Room for the code of any common source: the pages are taken only as it grows.
  b_.reserve(text.size() / 2 + 64);
  Lexer lx(text);
  Stmt st;
  int got = 0, last_line = 0;
  while (true) {
    int quick_line = 0;
    if (quick_ && Quick(lx, quick_line)) {
      last_line = quick_line;
      continue;
    }
    if ((got = NextStmt(lx, st, f)) != 1) break;
    last_line = st.line;
    forward_ = false;
    const size_t out_at = b_.size();
    const int block = block_;
    if (!One(st)) {
      f = fail_;
      return false;
    }
    if (forward_) redo_.push_back({st.at, st.line, out_at, block});
  }
  if (got < 0) return false;
  if (!record_mode_ && in_block_) {
    st_ = nullptr;
    fail_ = {last_line, raw_ ? "EndA is missing at the end of the source"
                             : "EndA or EndObj is missing at the end of the source"};
    f = fail_;
    return false;
  }
  // The area list ends with a zero word.
  if (!raw_ && !record_mode_ && any_area_) Put16(b_, 0);
  pass_ = 2;
  std::vector<uint8_t> all;
  all.swap(b_);
  for (const Redo& r : redo_) {
    Lexer again(text, r.text_at, r.line);
    if (NextStmt(again, st, f) != 1) return false;
    b_.clear();
    block_ = r.block;
    redo_base_ = int64_t(r.out_at);
    if (!One(st)) {
      f = fail_;
      return false;
    }
    std::copy(b_.begin(), b_.end(), all.begin() + std::ptrdiff_t(r.out_at));
  }
  out = std::move(all);
  return true;
}

}  // namespace

namespace {
AsmResult Assemble(std::string_view text, bool quick) {
  AsmResult r;
  Failure f;
  Assembler a(false, 0, quick);
  if (!a.Run(text, r.bytes, f)) {
    r.bytes.clear();
    r.line = f.line;
    r.error = f.text;
    return r;
  }
  r.raw = a.Raw();
  r.ok = true;
  return r;
}
}  // namespace

AsmResult Assemble_SCA(std::string_view text) { return Assemble(text, true); }
AsmResult Assemble_SCA_Plain(std::string_view text) { return Assemble(text, false); }

bool Assemble_SCA_Record(std::string_view text, int32_t pos, std::vector<uint8_t>& out) {
  out.clear();
  Failure f;
  Assembler a(true, pos);
  if (a.Run(text, out, f)) return true;
  out.clear();
  return false;
}

}  // namespace zarc
