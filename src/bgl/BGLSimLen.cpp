#include "bgl/BGLSimLen.h"

#include "base/OS.h"
#include "bgl/BGLClass.h"

namespace zarc {

namespace {

constexpr bool kHangs = false, kMoves = true;

// clang-format off
constexpr std::array<sim_length_rule, sim_last_opcode + 1> kLengths = {{
    {0x00,  2,  0,  0, kMoves},  // end of the program
    {0x01,  2,  0,  0, kHangs},
    {0x02,  2,  0,  0, kMoves},  // no operation
    {0x03,  8,  2,  2, kMoves},  // case: a table of offsets after the count
    {0x04,  2,  0,  0, kMoves},  // a frame counter
    {0x05,  2,  0,  0, kMoves},  // surface
    {0x06,  8,  0,  0, kMoves},  // start point
    {0x07,  8,  0,  0, kMoves},  // continue point
    {0x08,  2,  0,  0, kMoves},  // close the surface
    {0x09,  2,  0,  0, kMoves},  // polygon count
    {0x0A, 10,  0,  0, kMoves},  // shaded polygon: start
    {0x0B, 10,  0,  0, kMoves},  // shaded polygon: next
    {0x0C,  2,  0,  0, kMoves},  // shaded polygon: close
    {0x0D,  4,  0,  0, kMoves},  // jump
    {0x0E, 10,  0,  0, kMoves},  // define a table point
    {0x0F,  4,  0,  0, kMoves},  // start at a table point
    {0x10,  4,  0,  0, kMoves},  // continue at a table point
    {0x11, 12,  0,  0, kMoves},  // coloured table point
    {0x12,  4,  0,  0, kMoves},  // shaded polygon: start at a table point
    {0x13,  4,  0,  0, kMoves},  // shaded polygon: next table point
    {0x14,  4,  0,  0, kMoves},  // surface colour
    {0x15, 18,  0,  0, kMoves},  // grid of ground: columns and rows of vertices follow
    {0x16,  4,  0,  0, kMoves},  // jump from the opcode
    {0x17,  4,  0,  0, kMoves},  // drawing off
    {0x18, 24,  0,  0, kMoves},  // texture by name
    {0x19, 16,  0,  0, kMoves},  // texture by a name after the opcode
    {0x1A,  6,  6,  4, kMoves},  // points
    {0x1B, 22,  0,  0, kMoves},  // eye in a turned box
    {0x1C, 16,  0,  0, kMoves},  // two variables in range
    {0x1D, 16,  2,  2, kMoves},  // face
    {0x1E,  4,  0,  0, kMoves},  // colour word
    {0x1F,  4,  0,  0, kMoves},  // a word setting
    {0x20, 14,  6,  2, kMoves},  // textured facet
    {0x21, 22,  0,  0, kMoves},  // three variables in range
    {0x22,  2,  0,  0, kMoves},  // return
    {0x23,  4,  0,  0, kMoves},  // call
    {0x24, 10,  0,  0, kMoves},  // variable in range
    {0x25, 14,  0,  0, kMoves},  // separation plane
    {0x26,  6,  0,  0, kMoves},  // a word to a variable
    {0x27, 14,  2,  2, kMoves},  // facet that keeps its plane
    {0x28, 10,  0,  0, kMoves},  // light point
    {0x29,  6, 12,  4, kMoves},  // points with normals
    {0x2A, 14,  2,  2, kMoves},  // shaded facet
    {0x2B,  6,  0,  0, kMoves},  // queue a model
    {0x2C, 12,  0,  0, kMoves},  // bounding-sphere reject
    {0x2D,  6,  0,  0, kMoves},  // RGB colour
    {0x2E,  6,  0,  0, kMoves},  // RGB colour
    {0x2F, 32,  0,  0, kMoves},  // place and test an object
    {0x30,  4,  0,  0, kMoves},  // the sun's shade
    {0x31, 18,  0,  0, kMoves},  // a row of table points
    {0x32,  4,  0,  0, kMoves},  // queue a model
    {0x33, 10,  0,  0, kMoves},  // call turned by three angles
    {0x34, 10,  0,  0, kMoves},  // place an object with a scale
    {0x35, 16,  0,  0, kMoves},  // a row of points
    {0x36, 16,  2, 14, kMoves},  // a row of points by a mask
    {0x37,  8,  0,  0, kMoves},  // point
    {0x38,  2,  0,  0, kMoves},  // concave: the next polygon as a mesh
    {0x39,  8,  0,  0, kMoves},  // variable under a mask
    {0x3A, 12,  0,  0, kMoves},  // object placed by a variable
    {0x3B,  6,  0,  0, kMoves},  // call turned by a variable's angles
    {0x3C, 28,  0,  0, kMoves},  // object from a packed position
    {0x3D, 24,  0,  0, kMoves},  // ground tile
    {0x3E, 14,  2,  2, kMoves},  // facet
    {0x3F,  4,  0,  0, kMoves},  // call as in the map
    {0x40,  4,  0,  0, kMoves},  // shadow down the sun
    {0x41,  6,  0,  0, kMoves},  // object shadow
    {0x42, 64,  0,  0, kMoves},  // runway
    {0x43,  2,  0,  0, kMoves},  // no operation
    {0x44, 64,  0,  0, kMoves},  // runway
    {0x45, 16,  2, 14, kMoves},  // a row of points
    {0x46, 22,  0,  0, kMoves},  // call with the eye moved and turned
    {0x47,  4,  0,  0, kMoves},  // the eye's scale
    {0x48,  4,  0,  0, kMoves},  // end of the variable context
    {0x49, 18,  0,  0, kMoves},  // building
    {0x4A, 12,  0,  0, kMoves},  // call as a shadow
    {0x4B,  6,  0,  0, kHangs},
    {0x4C, 16,  0,  0, kMoves},  // object placed by a variable
    {0x4D,  6,  0,  0, kMoves},  // variable to variable
    {0x4E,  6,  0,  0, kMoves},  // variable to variable
    {0x4F,  6,  0,  0, kMoves},  // variable to variable
    {0x50,  4,  0,  0, kMoves},  // colour ramp
    {0x51,  4,  0,  0, kMoves},  // line colour
    {0x52,  4,  0,  0, kMoves},  // surface colour
    {0x53,  4,  0,  0, kMoves},  // ramp
    {0x54,  6,  0,  0, kMoves},  // no operation
    {0x55, 10,  0,  0, kMoves},  // area colour
    {0x56,  4,  0,  0, kMoves},  // level of detail
    {0x57, 10,  0,  0, kMoves},  // weather effect
    {0x58, 18,  0,  0, kMoves},  // four double words to settings
    {0x59,  2,  0,  0, kHangs},
    {0x5A,  4,  0,  0, kMoves},  // nested call
    {0x5B,  4,  0,  0, kMoves},  // call through a variable
    {0x5C,  6,  0,  0, kMoves},  // call at an absolute address
    {0x5D,  8,  0,  0, kMoves},  // surface with the texture in force
    {0x5E,  4,  0,  0, kMoves},  // mirror
    {0x5F,  8,  0,  0, kMoves},  // size jump
    {0x60, 16,  6,  2, kMoves},  // textured face
    {0x61,  6,  0,  0, kMoves},  // no operation
    {0x62,  6,  2,  4, kMoves},  // reject by table points
    {0x63, 10,  0,  0, kMoves},  // library object
    {0x64, 16,  0,  0, kMoves},  // no operation
    {0x65,  4,  0,  0, kMoves},  // surface colour from a variable
    {0x66,  4,  0,  0, kMoves},  // colour ramp from a variable
    {0x67,  4,  0,  0, kMoves},  // line colour from a variable
    {0x68,  8,  0,  0, kMoves},  // texture light shade
    {0x69, 10,  0,  0, kMoves},  // light, or the start of a strip
    {0x6A,  8,  0,  0, kMoves},  // strip segment
    {0x6B, 10,  0,  0, kMoves},  // light, or the start of a strip
    {0x6C,  8,  0,  0, kMoves},  // strip segment
    {0x6D,  8,  0,  0, kMoves},  // size jump
    {0x6E, 10,  0,  0, kMoves},  // light
    {0x6F,  8,  0,  0, kMoves},  // strip segment with edge lights
    {0x70,  6,  4,  4, kMoves},  // eye inside an area
    {0x71,  4,  0,  0, kMoves},  // level
    {0x72, 20,  0,  0, kMoves},  // approach lights
    {0x73, 16,  0,  0, kMoves},  // eye in a box
    {0x74,  6,  0,  0, kMoves},  // program kept for later
    {0x75,  4,  0,  0, kMoves},  // second queue
    {0x76,  2,  0,  0, kMoves},  // the leading word of a model
    {0x77, 32,  0,  0, kMoves},  // object on the ground
    {0x78, 10,  0,  0, kMoves},  // strip segment with a width
    {0x79, 10,  0,  0, kMoves},  // strip segment with a width
    {0x7A, 14,  6,  2, kMoves},  // shaded textured facet
    {0x7B, 16,  0,  0, kMoves},  // shaded textured face
    {0x7C,  2,  0,  0, kMoves},  // return
    {0x7D,  2,  0,  0, kMoves},  // perspective
    {0x7E,  6,  0,  0, kMoves},  // a word to a variable
    {0x7F,  2,  0,  0, kMoves},  // scattered buildings
    {0x80,  4,  0,  0, kMoves},  // point at a table index
    {0x81,  4,  0,  0, kMoves},  // masked setting
    {0x82, 20,  0,  0, kMoves},  // own shadow
    {0x83, 12,  0,  0, kMoves},  // object again
    {0x84,  8,  0,  0, kMoves},  // shade from a normal
    {0x85,  2,  0,  0, kMoves},  // no operation
    {0x86,  3,  0,  0, kMoves},  // no operation, three bytes
    {0x87,  4,  0,  0, kMoves},  // a word setting
    {0x88,  4,  0,  0, kMoves},  // no operation
    {0x89,  6,  0,  0, kMoves},  // variable context
    {0x8A,  6,  0,  0, kMoves},  // call with a 32-bit offset
    {0x8B,  8,  0,  0, kMoves},  // program kept for later
    {0x8C,  6,  0,  0, kMoves},  // native code
    {0x8D,  6,  0,  0, kMoves},  // a double-word setting
    {0x8E,  4,  0,  0, kMoves},  // a double-word setting from a variable
    {0x8F,  6,  0,  0, kMoves},  // a double-word setting
    {0x90, 15,  1,  2, kMoves},  // mesh of table points by byte index
    {0x91, 12,  0,  0, kMoves},  // a value at a point
    {0x92,  4,  0,  0, kMoves},  // a word setting
    {0x93,  4,  0,  0, kMoves},  // a word setting
}};
// clang-format on

constexpr bool OneRowPerOpcode() {
  for (size_t i = 0; i < kLengths.size(); ++i)
    if (kLengths[i].opcode != i) return false;
  return true;
}
static_assert(OneRowPerOpcode(), "the table has one row per opcode, in order");

}  // namespace

const std::array<sim_length_rule, sim_last_opcode + 1> sim_opcode_lengths = kLengths;

int64_t sim_rule_length(const sim_length_rule& rule, uint16_t word, uint16_t word2,
                        uint16_t word4) {
  int64_t n = rule.base;
  if (rule.mul != 0) n += (int64_t(word) * rule.mul + 1) & ~int64_t(1);
  if (rule.opcode == 0x15) n += (int64_t(word2) + 1) * (int64_t(word4) + 1) * 4;
  return n;
}

int64_t Get_sim_opcode_length(std::string_view path, int32_t pos) {
  // The opcode word and every field a rule names lie in the first 16 bytes of the record.
  uint8_t b[16] = {};
  if (pos < 0) return 0;
  ReadAt(path, pos, b, int32_t(sizeof b));
  auto word = [&](size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); };
  const uint16_t opcode = word(0);
  if (opcode > sim_last_opcode) return 0;
  const sim_length_rule& rule = sim_opcode_lengths[opcode];
  return sim_rule_length(rule, word(rule.at), word(2), word(4));
}

bool sim_steps_over(uint16_t opcode) {
  return opcode <= sim_last_opcode && sim_opcode_lengths[opcode].moves &&
         Get_opcode_info(opcode) == nullptr;
}

}  // namespace zarc
