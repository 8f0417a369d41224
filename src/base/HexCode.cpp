// Printable form of a byte.
#include "base/HexCode.h"

namespace zarc {

char HexCodeChr(uint8_t b) {
  switch (b) {
    case 0: case 7: case 8: case 9: case 10: case 13: case 26: case 27:
      return '.';
    default:
      return static_cast<char>(b);
  }
}

}  // namespace zarc
