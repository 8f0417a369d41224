/*
 * Writes bytes that have no statement of their own as data words under a comment naming their
 * origin. Both public routines print their heading and then share Put_Data_Words; for empty input
 * the heading stands alone.
 */
#include "sca/BGLRaw.h"

#include <string>

#include "base/Systems.h"
#include "sca/BGLSca.h"

namespace zarc {

namespace {
constexpr size_t kWordsPerLine = 8;
constexpr std::string_view kContinuation = "      ";
}  // namespace

namespace {
// The bytes as one "Dwx" statement of little-endian words; an odd last byte in a comment.
void Put_Data_Words(TextFile& F, std::span<const uint8_t> bytes) {
  const size_t words = bytes.size() / 2;
  if (words > 0) {
    std::string line = "Dwx( ";
    for (size_t i = 0; i < words; ++i) {
      // 19 bytes make 9 words: eight on the first line, one on a continuation line, and the last
      // byte in a comment.
      if (i > 0 && i % kWordsPerLine == 0) {
        F.WriteLn(line);
        line = kContinuation;
      } else if (i > 0) {
        line += ' ';
      }
      // The second byte is the high one: 34 12 becomes the word 0x1234.
      line += SCA_Hex(bytes[2 * i] | (bytes[2 * i + 1] << 8), 2, false);
    }
    F.WriteLn(line + " )");
  }
  if (bytes.size() % 2 != 0) F.WriteLn(";last byte " + SCA_Hex(bytes.back(), 1, false));
}
}  // namespace

void Put_SCA_Unknown_Record(TextFile& F, uint16_t opcode, int32_t pos,
                            std::span<const uint8_t> bytes) {
  F.WriteLn(";Unknown BGL Opcode (0x" + Hex(opcode) + ") found at 0x" + Hex(pos) + " (" +
            std::to_string(bytes.size()) + " bytes)");
  Put_Data_Words(F, bytes);
}

void Put_SCA_Data_Record(TextFile& F, std::string_view name, int32_t pos,
                         std::span<const uint8_t> bytes) {
  F.WriteLn(";" + std::string(name) + " at 0x" + Hex(pos) + ": no statement, kept as data");
  Put_Data_Words(F, bytes);
}

}  // namespace zarc
