// The statement of every opcode, declared once in the opcode list (bgl/BGLOpcodes.def): its
// keyword and the fields of its record that it names, each with the text form it takes. The
// source writer writes a record from this declaration and the assembler reads the statement
// back into the record's bytes from the same one.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The declaration of an opcode's statement; a statement of kind none for an opcode without one.
const statement::Statement& BGL_Statement(uint16_t opcode);
// The opcode whose fields statement has this keyword (compared without case), -1 for none.
// The keyword RefPoint and ShadedTexPoly name two opcodes; the first of the list is given.
int BGL_Statement_Opcode(std::string_view keyword);

}  // namespace zarc
