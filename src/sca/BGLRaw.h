// The source form of a record that the catalogue does not hold: a comment naming its opcode,
// position and length, then its bytes as data words, so that the source keeps every byte.
#pragma once
#include <cstdint>
#include <span>

#include "base/OS.h"

namespace zarc {

// Writes the record's bytes (as the file holds them) as one "Dwx" statement of its
// little-endian words, eight to a line; the last byte of an odd length goes into a comment.
void Put_SCA_Unknown_Record(TextFile& F, uint16_t opcode, int32_t pos,
                            std::span<const uint8_t> bytes);

}  // namespace zarc
