// Number and string conversions, the default real format, real arithmetic and file existence.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zarc {

using Real = double;  // the program's reals; at least as precise as the old 6-byte real

// Text forms of numbers.
std::string Hex(int32_t n);        // even count of upper-case digits, negative as 0
std::string IntStr(int32_t n);
int32_t StrInt(std::string_view s);  // decimal or "$" hexadecimal (up to 8 digits, a 32-bit pattern); else 0
int32_t HexDec(std::string_view s);
Real StrReal(std::string_view s);
void Format(uint8_t width, uint8_t decimals);  // default format of reals written to text
uint8_t FormatWidth();
uint8_t FormatDecimals();
void Reset_Systems();  // a new run: the default format back to 0, 0
std::string RealStr(Real x);  // x in the default format
std::string RealStr(Real x, int width, int decimals);

// Strings.
std::string UpperCase(std::string_view s);
// Whether two texts hold the same bytes (a whole file against the one read before: compared
// in words, not through memcmp, which the fuzzing runtime inspects byte by byte).
bool SameBytes(std::string_view a, std::string_view b);
std::string Space(unsigned n);  // n modulo 256 blanks
std::string Duplic(std::string_view s, unsigned n);
std::string Trim(std::string_view s);  // every blank removed
std::string CharStr(const char* p, size_t capacity);  // up to the first zero byte, at most 255 and capacity
std::string CutStr(std::string_view s, size_t n);  // s cut to n characters

// Real arithmetic.
Real Max(Real a, Real b);
Real Min(Real a, Real b);
Real Confine(Real x, Real lo, Real hi);
bool InRange(Real x, Real lo, Real hi);
int32_t Limit(int32_t n, int32_t max);
int Sgn(Real x);
Real Pow10(int n);
Real Pow(Real x, Real y);  // exact for the bases 2 and 16 with whole exponents
Real PackDeg(uint16_t d, uint16_t m, uint16_t s, uint16_t hs);
void UnpackDeg(Real x, uint16_t& d, uint16_t& m, uint16_t& s, uint16_t& hs);

// Swaps two memory areas of n bytes.
void Exchange(void* a, void* b, size_t n);

// Files and names. Paths are DOS-style program paths (see OS.h for the mapping); a name keeps
// all its characters and a path may be as long as the host takes.
bool FExist(std::string_view path);  // a regular file that can be opened for reading
std::string FDir(std::string_view path);   // up to and including the last "\\", "/" or ":"
std::string FName(std::string_view path);  // the name, up to the extension
std::string FExtPart(std::string_view path);  // the extension with its dot: from the last dot
// The path with ext as its extension when replace is set or it has none.
std::string FExt(std::string_view path, std::string_view ext, bool replace);

}  // namespace zarc
