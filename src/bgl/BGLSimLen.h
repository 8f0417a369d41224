// The record lengths that the Flight Simulator 98 interpreter gives the drawing-code opcodes
// 0x00 to 0x93, one row per opcode. Where the catalogue holds an opcode its own length
// stands (later simulators use some of these numbers differently); the scan steps over a
// record that the catalogue lacks by the length given here.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zarc {

// length = base, plus ((the unsigned word at offset `at` from the opcode) x mul + 1) rounded
// down to even when mul is not 0. The grid of ground (0x15) adds (the word at +2 + 1) x (the
// word at +4 + 1) x 4.
struct sim_length_rule {
  uint8_t opcode;
  uint8_t base;
  uint8_t mul;
  uint8_t at;
  bool moves;  // false where the simulator's handler never moves past the record (it hangs)
};

inline constexpr uint16_t sim_last_opcode = 0x93;
extern const std::array<sim_length_rule, sim_last_opcode + 1> sim_opcode_lengths;

// The rule's length from the words of the record: `word` at its `at`, and for the grid the
// words at +2 and +4. 64-bit: a grid can name more bytes than any file holds.
int64_t sim_rule_length(const sim_length_rule& rule, uint16_t word, uint16_t word2,
                        uint16_t word4);

// The simulator's length of the record at pos of the file (bytes past the end read as zero);
// 0 for a word above 0x93.
int64_t Get_sim_opcode_length(std::string_view path, int32_t pos);

// An opcode that the catalogue does not hold and whose record the simulator steps over: the
// scan reports it as an unknown opcode and goes on after the whole record.
bool sim_steps_over(uint16_t opcode);

}  // namespace zarc
