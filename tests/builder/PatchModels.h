// FS2002 models for the converter tests: parts animated by translation and rotation tables at
// variable bases, with jumps and calls that reach forwards and backwards across the tables,
// and texture lists that the material selections address.
//
// The model describes itself: every flow record with the mark of the record it points at, and
// every table with its rows, so a test can follow them into a converted file on its own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "builder/Models.h"
#include "builder/Riff.h"
#include "builder/ScanModels.h"

namespace zarc::test {

// The animation variables of the models: their DICT offsets and the GUIDs of DictGUID.TXT.
struct AnimVar {
  std::string name;
  int32_t offset = 0;
};
const std::vector<AnimVar>& AnimVars();  // l_gear, r_gear, c_gear, l_wingfold, r_wingfold,
                                         // lever_stick_fore_aft, r_spoiler
int32_t AnimVarOffset(const std::string& name);

struct AnimTable {
  bool rotation = false;
  std::vector<float> frames{};  // one row per frame
};
struct AnimPart {
  std::string var{};              // animates every table of the part
  std::vector<AnimTable> tables{};  // at the part's variable base, in this order
  bool base_ahead = false;        // the VarBase record comes before the tables, not after
  int16_t texture = 0;            // the part's material selection
};

// A flow record: the mark of the record, the mark it points at, and how its offset is held.
enum class FlowKind {
  jump32,   // 32-bit offset at +2 from the record
  call32,   // the same
  var_base,  // 32-bit address at +2: the first table of its part
  animate,  // vtable at +14, counted from the part's variable base
};
struct Flow {
  std::string from, to;
  FlowKind kind = FlowKind::jump32;
  std::string base{};  // animate: the mark of the variable base
};

struct PatchModel {
  ScanModel model;
  std::vector<Flow> flows;
  // Mark of every table ("table<part>_<k>") and its description.
  std::vector<std::pair<std::string, AnimTable>> tables;
  std::vector<std::string> table_vars;  // the variable of each table
};

struct PatchModelSpec {
  std::vector<AnimPart> parts{};
  std::vector<texture_row> textures = {{.cat = 1, .texture_size = 1, .name = "SKIN.BMP"}};
  // A second texture list after the parts, for the part that the closing call reaches.
  std::vector<texture_row> second_textures{};
  int16_t child_texture = 0;
  std::vector<material_row> materials = {{.diffuse = {1, 1, 1, 1}, .power = 1}};
  uint16_t child_material = 0;
  std::vector<DictEntry> extra_dict{};  // DICT entries after those of the animation variables
};

// start, BGL_BEGIN, a call forward to the closing part, the lists, the animated parts (a jump
// over each part's tables), a jump over the closing part, the closing part (which calls the
// first part's drawing, backwards across every table), BGL_END, BGL_RETURN and the end.
PatchModel AnimatedModel(const PatchModelSpec& plan);

// Translation and rotation tables of the given frames: row x = frame / 200, a translation row
// y = 1, a rotation row w = 1, the rest 0.
void anim_table(Bytes& b, const AnimTable& t);
int32_t AnimTableLength(const AnimTable& t);

}  // namespace zarc::test
