// The source form of a record without a statement: a comment naming its opcode, position and
// length, then its bytes as data words, so that the source keeps every byte.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "base/OS.h"

namespace zarc {

// Writes the record's bytes (as the file holds them) as one "Dwx" statement of its
// little-endian words, eight to a line; the last byte of an odd length goes into a comment.
void Put_SCA_Unknown_Record(TextFile& F, uint16_t opcode, int32_t pos,
                            std::span<const uint8_t> bytes);
// A record the catalogue holds but that has no statement of its own (BGL_SURFACE,
// BGL_TMAP_LIGHT_SHADE): a comment naming it, then its bytes the same way, so that the
// assembled code keeps it.
// With statement_loses, the record has a statement, but one that would not assemble back into
// the same bytes (a field it does not name holds a value); without a name, bytes the walk
// stepped over.
void Put_SCA_Data_Record(TextFile& F, std::string_view name, int32_t pos,
                         std::span<const uint8_t> bytes, bool statement_loses = false);
// A section of an MDL9 model that holds no code, as a table of comment lines: its head
// ("TRAN_SECTION found at 0x04A6, 64 bytes"), then its data: the BBOX as its two corners, the
// TRAN section as its matrices of four rows, any other as rows of sixteen bytes with their
// characters beside them.
void Put_SCA_Section_Table(TextFile& F, std::string_view tag, int32_t pos,
                           std::span<const uint8_t> data);

}  // namespace zarc
