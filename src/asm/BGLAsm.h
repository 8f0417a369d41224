// The built-in Scenery Assembler: source text into BGL code.
//
// It reads the statements that the source writer writes, for every generation and for
// scenery files and libraries, from the same declarations (bgl/BGLStatement.h): the frame
// (Set, Header, LatRange, Area ... EndA, LibID/ObjID, LibObj ... EndObj), labels (":name" at
// the start of a line; targets ":name", ":[n]" and ":" for the end of the block), every
// statement of the opcode list, the list statements, the data statements Dwx (16-bit words,
// hexadecimal), Dwd (16-bit words, decimal), Dbx (bytes, hexadecimal) and Dr4 (32-bit reals),
// and the Runway( ) block.
//
// A source with Set( RAW 1 ) gives the code alone; any other gives a scenery file: the file
// header, the latitude band and the areas, or the library index and the library objects.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bgl/BGLStatement.h"

namespace zarc {

struct AsmResult {
  std::vector<uint8_t> bytes;  // the scenery file, or the code of a RAW source
  bool raw = false;
  bool ok = false;
  int line = 0;       // of the first error
  std::string error;  // what is wrong there
};

// Assembles a whole source. On an error ok is false, line and error say where and what, and
// bytes is empty.
AsmResult Assemble_SCA(std::string_view text);
// The same with every statement read as tokens, the list statements too (which the assembler
// otherwise reads straight from the text): for the checks that the two ways agree.
AsmResult Assemble_SCA_Plain(std::string_view text);

// Assembles the text that the writer wrote for one record at pos: label lines are skipped,
// and a target ":L" followed by hexadecimal digits stands for the position it names. False
// when the text does not assemble.
bool Assemble_SCA_Record(std::string_view text, int32_t pos, std::vector<uint8_t>& out);

// The conversions from the numbers of the text to the fields of the records, shared with the
// writer so that it can tell whether a text reads back as the value it came from.
float Asm_Float(double x);
uint16_t Asm_Angle16(double degrees);   // a 16-bit angle, 65536 units to the full circle
int32_t Asm_Dot(double x);              // a dot reference, x times 32767
int32_t Asm_Scale(double x);            // 65536 divided by x
bool Asm_Number(std::string_view text, double& x);  // a real number of the text
// The runway record's 48-bit position fields and the value of a field of a real number.
int64_t Asm_Runway_Lat(double degrees);
int64_t Asm_Runway_Lon(double degrees);
int64_t Asm_Runway_Value(const runway::Field& f, double x);

}  // namespace zarc
