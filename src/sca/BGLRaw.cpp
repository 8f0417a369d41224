#include "sca/BGLRaw.h"

#include <string>

#include "base/Systems.h"
#include "sca/BGLSca.h"

namespace zarc {

namespace {
constexpr size_t kWordsPerLine = 8;
constexpr std::string_view kContinuation = "      ";
}  // namespace

void Put_SCA_Unknown_Record(TextFile& F, uint16_t opcode, int32_t pos,
                            std::span<const uint8_t> bytes) {
  const std::string indent = SCA_Indent();
  F.WriteLn(indent + ";Unknown BGL Opcode (0x" + Hex(opcode) + ") found at 0x" + Hex(pos) +
            " (" + std::to_string(bytes.size()) + " bytes)");
  const size_t words = bytes.size() / 2;
  if (words > 0) {
    std::string line = indent + "Dwx( ";
    for (size_t i = 0; i < words; ++i) {
      if (i > 0 && i % kWordsPerLine == 0) {
        F.WriteLn(line);
        line = indent;
        line += kContinuation;
      } else if (i > 0) {
        line += ' ';
      }
      line += "0x" + Hex(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    F.WriteLn(line + " )");
  }
  if (bytes.size() % 2 != 0) F.WriteLn(indent + ";last byte 0x" + Hex(bytes.back()));
}

}  // namespace zarc
