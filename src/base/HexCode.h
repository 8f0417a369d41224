// Printable form of a byte.
#pragma once
#include <cstdint>
#include <string>

namespace zarc {
// The character with code b, except that 0, 7, 8, 9, 10, 13, 26 and 27 give ".".
char HexCodeChr(uint8_t b);
}  // namespace zarc
