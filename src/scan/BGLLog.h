// The opcode log of a scan and the console lines of the walk.
//
// The log holds a header, one line per record met (indented by the nesting depth), label
// lines, invalid and unknown opcode lines and a count summary of every opcode kind. The same
// summary goes into the source file as comment lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/OS.h"
#include "scan/BGLObj.h"

namespace zarc {

TextFile& LogF();  // the log of the running scan

// Blanks before a log line at the current nesting depth: 10 per level plus 10, at most 250.
std::string Log_Indent();

// The four header lines and an empty line.
void Put_Log_Header(std::string_view scanned_path);
// "[depth]  name found at 0xPOS", indented.
void Put_Opcode_Line(std::string_view name, int32_t pos);
// "ModelNNNNNN/ PartNNNNNN", indented; into the source file after a ";".
std::string Part_Line(uint16_t object, uint16_t part);
void Put_Part_Line(TextFile& file, uint16_t object, uint16_t part, bool source);
// The invalid-opcode lines on the console and in the log; hex is the opcode text (with
// "/ vertic" or "/ V" for a facet whose vertices fail).
void Put_Invalid_Opcode(std::string_view hex, int32_t pos);
void Put_Unknown_Opcode(std::string_view hex, int32_t pos);
// A record whose length nothing gives: the walk cannot go on behind it (console, log, source).
void Put_Walk_Stopped(int32_t pos);
// The count summary: form 0 into the log, form 1 (keywords and opcodes) into the source.
void Put_Count_Summary(TextFile& file, int form, const BGL_count_regs& counts);

// The counter of each row of the summary's name table (nullptr for the row without one).
BGL_counter Summary_Counter(size_t row);

// Console lines.
std::string Found_Text(std::string_view name, int32_t pos);  // "name found at 0xPOS"
void Put_Found_Line(std::string_view name, int32_t pos);
void Put_Part_Announcement(uint16_t object, uint16_t part, std::string_view name, int32_t pos);
void Put_Entries_Line(std::string_view name, uint16_t count, int32_t pos);
void Put_Model_Line(uint16_t object);
void Put_Library_Line(uint16_t n, int32_t pos);
void Put_Failure_Line(std::string_view name, int32_t pos);
void Put_Modify_Line(std::string_view name, int32_t pos);

}  // namespace zarc
