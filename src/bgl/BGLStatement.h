// The statement of every opcode, declared once in the opcode list (bgl/BGLOpcodes.def): its
// keyword and the fields of its record that it names, each with the text form it takes. The
// source writer writes a record from this declaration and the assembler reads the statement
// back into the record's bytes from the same one.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>

namespace zarc {

// How the statement of an opcode is written.
enum class sca_statement : uint8_t {
  none,     // no text at all
  own,      // a writer of its own (lists, tables)
  fields,   // the keyword and fields of the record
  comment,  // the same as a comment line
};

namespace statement {

enum class Form : uint8_t {
  dec, hex, bare_hex, target, real, deg, sdeg, dot, argb, low, high, id, name, quoted,
  word, pad, blank, indent,
};

struct Arg {
  Form form = Form::word;
  uint16_t offset = 0;
  uint8_t size = 0;
  bool is_signed = false;
  bool is_float = false;
  const char* word = "";
};

inline constexpr size_t kMaxArgs = 14;

struct Statement {
  sca_statement kind = sca_statement::none;
  std::string_view keyword;
  size_t record_size = 0;  // the record type in memory (the offsets of the arguments)
  size_t file_size = 0;    // and on file
  // The record in memory (record_size bytes) to its bytes on file (file_size bytes).
  void (*to_file)(const void* rec, uint8_t* out) = nullptr;
  // The bytes on file back into the record in memory.
  void (*from_file)(const uint8_t* in, void* rec) = nullptr;
  uint8_t count = 0;
  std::array<Arg, kMaxArgs> args{};
};

}  // namespace statement

// ---- The runway record 0xAA and its Runway( lat lon  Name value ... ) statement -------------
// The record of 78 bytes as Scenery Assembler 2.96 writes it, learned from its output of two
// real sources: the position, then one field per name. Positions are 48-bit: metres north
// of the equator in 1/65536 (of which the assembler fills the upper 8 bits of the fraction)
// and a longitude angle whose upper 32 bits it fills; the rest are plain fields. The near end
// (N) and the far end (F) each have a block of lights, announced by its tag word like the
// offsets and extensions before them.
namespace runway {

enum class Kind : uint8_t {
  dec,     // a decimal integer
  hexnum,  // a number written in hexadecimal digits (the threshold light kinds)
  small,   // a decimal integer whose base the evidence does not settle: 0 to 9 only
  metres,  // a real in metres, 1/65536 units
  angle,   // a real in degrees, a 16-bit angle (truncated)
  negated, // a decimal integer stored negated (the near end's VASI side and distance)
};

struct Field {
  std::string_view name;
  uint8_t offset;
  uint8_t size;  // 1, 2 or 4 bytes
  bool is_signed;
  Kind kind;
};

inline constexpr uint16_t kLength = 78;
inline constexpr uint8_t kLatAt = 5, kLonAt = 11;
// The tag words and where they stand.
inline constexpr std::array<std::pair<uint8_t, uint16_t>, 6> kTags = {
    {{34, 2}, {38, 3}, {42, 4}, {46, 5}, {50, 6}, {64, 7}}};
// The bytes whose meaning the evidence does not settle, with the value both real records
// hold: a Runway( ) statement stands for a record only when they hold these values.
inline constexpr std::array<std::pair<uint8_t, uint8_t>, 6> kUnsettled = {
    {{4, 1}, {21, 0}, {22, 0}, {29, 0}, {30, 0}, {33, 0}}};

inline constexpr std::array<Field, 26> kFields = {{
    {"Alt", 17, 4, true, Kind::metres},
    {"Heading", 23, 2, false, Kind::angle},
    {"Length", 25, 2, false, Kind::dec},
    {"Width", 27, 2, false, Kind::dec},
    {"Surface", 31, 1, true, Kind::dec},
    {"Lights", 32, 1, false, Kind::dec},
    {"ThrOffN", 36, 2, false, Kind::dec},
    {"ThrOffF", 40, 2, false, Kind::dec},
    {"ExtN", 44, 2, false, Kind::dec},
    {"ExtF", 48, 2, false, Kind::dec},
    {"ThrLightsN", 52, 1, false, Kind::hexnum},
    {"AprLN", 53, 1, false, Kind::small},
    {"StrobesN", 54, 1, false, Kind::dec},
    {"VasiBarsN", 55, 1, false, Kind::dec},
    {"VasiSlopeN", 56, 2, false, Kind::angle},
    {"VasiSideN", 58, 2, true, Kind::negated},
    {"VasiDistN", 60, 2, true, Kind::negated},
    {"VasiSpaceN", 62, 2, false, Kind::dec},
    {"ThrLightsF", 66, 1, false, Kind::hexnum},
    {"AprLF", 67, 1, false, Kind::small},
    {"StrobesF", 68, 1, false, Kind::dec},
    {"VasiBarsF", 69, 1, false, Kind::dec},
    {"VasiSlopeF", 70, 2, false, Kind::angle},
    {"VasiSideF", 72, 2, true, Kind::dec},
    {"VasiDistF", 74, 2, true, Kind::dec},
    {"VasiSpaceF", 76, 2, false, Kind::dec},
}};
// Pairs the statement takes whose place in the record is not settled: only 0 (what a pair
// left out counts as) is taken.
inline constexpr std::array<std::string_view, 2> kUnplaced = {"Markers", "Threshold"};

}  // namespace runway

// The declaration of an opcode's statement; a statement of kind none for an opcode without one.
const statement::Statement& BGL_Statement(uint16_t opcode);
// The opcode whose fields statement has this keyword (compared without case), -1 for none.
// The keyword RefPoint and ShadedTexPoly name two opcodes; the first of the list is given.
int BGL_Statement_Opcode(std::string_view keyword);

}  // namespace zarc
