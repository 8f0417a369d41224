/*
 * Turns bytes that no statement stands for into source text. The two record writers put out a
 * comment saying where the bytes were found, then pass them to Put_Data_Words, whose statements
 * carry them in file order. The section writer gives comment lines only, as reals where tag and
 * length fit a known layout and as a hexadecimal dump otherwise.
 */
#include "sca/BGLRaw.h"

#include <bit>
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
      // The line is broken before a further word, not after the eighth, so the closing bracket
      // always follows a word: 16 words give two lines.
      if (i > 0 && i % kWordsPerLine == 0) {
        F.WriteLn(line);
        line = kContinuation;
      } else if (i > 0) {
        line += ' ';
      }
      // The low byte comes first: 34 12 is written as 0x1234, while 05 00 shortens to 0x05.
      line += SCA_Hex(bytes[2 * i] | (bytes[2 * i + 1] << 8), 2, false);
    }
    F.WriteLn(line + " )");
  }
  // An odd last byte is a byte of data of its own.
  if (bytes.size() % 2 != 0) F.WriteLn("Dbx( " + SCA_Hex(bytes.back(), 1, false) + " )");
}
}  // namespace

void Put_SCA_Unknown_Record(TextFile& F, uint16_t opcode, int32_t pos,
                            std::span<const uint8_t> bytes) {
  F.WriteLn(";Unknown BGL Opcode (0x" + Hex(opcode) + ") found at 0x" + Hex(pos) + " (" +
            std::to_string(bytes.size()) + " bytes)");
  Put_Data_Words(F, bytes);
}

void Put_SCA_Data_Record(TextFile& F, std::string_view name, int32_t pos,
                         std::span<const uint8_t> bytes, bool statement_loses) {
  // An empty name is tested first, so statement_loses has no effect without one.
  if (name.empty()) {
    F.WriteLn(";" + std::to_string(bytes.size()) + " bytes at 0x" + Hex(pos) +
              " walked over without a statement, kept as data");
  } else if (statement_loses) {
    F.WriteLn(";" + std::string(name) + " at 0x" + Hex(pos) +
              ": its statement would not give these bytes, kept as data");
  } else {
    F.WriteLn(";" + std::string(name) + " at 0x" + Hex(pos) + ": no statement, kept as data");
  }
  Put_Data_Words(F, bytes);
}

namespace {
// Shifts fix the byte order whatever the host's: 00 00 80 3F gives 1.0. The caller must make sure
// that at + 3 lies within d.
float Real_At(std::span<const uint8_t> d, size_t at) {
  const uint32_t b = uint32_t(d[at]) | uint32_t(d[at + 1]) << 8 | uint32_t(d[at + 2]) << 16 |
                     uint32_t(d[at + 3]) << 24;
  return std::bit_cast<float>(b);
}
std::string Reals(std::span<const uint8_t> d, size_t at, size_t n) {
  std::string line = ";   ";
  for (size_t i = 0; i < n; ++i) line += ' ' + RealStr(Real_At(d, at + 4 * i));
  return line;
}
}  // namespace

void Put_SCA_Section_Table(TextFile& F, std::string_view tag, int32_t pos,
                           std::span<const uint8_t> data) {
  // Only the heading loses the trailing blanks; the layout tests below compare the whole tag.
  std::string name(tag);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  F.WriteLn(";" + name + "_SECTION found at 0x" + Hex(pos) + ", " + std::to_string(data.size()) +
            " bytes");
  if (tag == "BBOX" && data.size() == 24) {
    F.WriteLn(Reals(data, 0, 3) + "    ; least x y z");
    F.WriteLn(Reals(data, 12, 3) + "    ; greatest x y z");
  } else if (tag == "TRAN" && data.size() % 64 == 0) {
    for (size_t m = 0; m < data.size() / 64; ++m) {
      F.WriteLn(";  matrix " + std::to_string(m));
      // Each row is four reals of 4 bytes, so row 2 of matrix 1 starts at 64 + 32 = 96.
      for (size_t r = 0; r < 4; ++r) F.WriteLn(Reals(data, 64 * m + 16 * r, 4));
    }
  } else {
    for (size_t row = 0; row < data.size(); row += 16) {
      std::string line = ";  " + Hex(int32_t(row)) + ":";
      std::string text;
      for (size_t i = row; i < row + 16 && i < data.size(); ++i) {
        line += ' ' + Hex(data[i]);
        text += data[i] >= 0x20 && data[i] < 0x7F ? char(data[i]) : '.';
      }
      // Three blanks stand in for each byte a short last row lacks, which keeps the characters in
      // their column: 5 bytes get 33 blanks.
      line.append(3 * (16 - text.size()), ' ');
      F.WriteLn(line + "  " + text);
    }
  }
  F.WriteLn();
}

}  // namespace zarc
