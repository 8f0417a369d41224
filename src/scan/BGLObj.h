// The object and part scan over the BGL code of a model or scenery file.
//
// The scan walks the BGL range record by record in file order, never following a jump or a
// call. On the way it divides the code into objects and parts and records the positions of
// the records that later outputs need (the object table BOF), counts every opcode, writes
// the opcode log and, with source output, hands every record to the source writer.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "bgl/BGLFS60.h"
#include "bgl/BGLFS80.h"

namespace zarc {

inline constexpr uint16_t MaxObjectCount = 2048;
inline constexpr uint16_t MaxPartCount = 2048;
inline constexpr uint16_t MaxxFAxCount = 2048;  // entries of a position list

// Draw types of a part.
inline constexpr uint8_t obj_triangle = 0, obj_line = 1, obj_point = 2;
// Object kinds of the generated names.
inline constexpr int obj_object = 1, obj_library = 2;

// File positions, entry k (1-based) at [k - 1]; at most MaxxFAxCount entries.
using FPos_list = std::vector<int32_t>;

// One part: the positions of the records it is made of.
struct BGL_PART_FPos {
  int32_t LBFPos = 0;   // the label (call target) at which the part's code begins
  int32_t TTFPos = 0;   // last translation table before the part
  int32_t RTFPos = 0;   // last rotation table before the part
  int32_t ATTFPos = 0;  // the BGL_ANIMATE that uses the translation table
  int32_t ARTFPos = 0;  // the BGL_ANIMATE that uses the rotation table
  int32_t TMFPos = 0;   // last BGL_TRANSFORM_MATRIX
  int32_t SMFPos = 0;   // the BGL_SET_MATERIAL met since the previous part
  int32_t DTLFPos = 0;  // the part's BGL_DRAW_TRIANGLE_LIST
  int32_t DLLFPos = 0;  // the part's BGL_DRAW_LINE_LIST
  int32_t DPLFPos = 0;  // the part's BGL_DRAW_POINT_LIST
  int32_t TEFPos = 0;   // last BGL_TRANSFORM_END
  uint16_t CALL32Child_count = 0;
  FPos_list CALL32Child;  // targets of the BGL_CALL32 records met in this part
  FPos_list xRLFPos;      // vertex lists of a classic part
  FPos_list xFAxFPos;     // drawing records (facets, points, lines, lights) of a classic part
  uint8_t DrawType = obj_triangle;  // kind of the last drawing record recorded
  uint8_t Color = 0;                // AutoCAD colour index
  bool ARGBSet = false;             // Color came from the ARGB colour below
  int32_t ARGB = 0;                 // a classic colour record's or a light's colour
};

// One object. Part j (1-based) is PART[j - 1]; PART holds at least part_count parts.
struct BGL_MODEL_FPos {
  int32_t TLFPos = 0;  // its BGL_TEXTURE_LIST
  int32_t MLFPos = 0;  // its BGL_MATERIAL_LIST
  int32_t VLFPos = 0;  // its BGL_VERTEX_LIST
  uint16_t part_count = 0;
  std::vector<BGL_PART_FPos> PART;
};

// The object table of one model. Object i (1-based) is BOF[i - 1]; BOF holds object_count
// objects, at most MaxObjectCount. The table keeps the first MaxObjectCount objects, the
// first MaxPartCount parts of each and the first MaxxFAxCount positions of each list; a
// larger model is still walked, logged and written to the source file whole.
struct BOF_regs {
  uint16_t object_count = 0;
  std::vector<BGL_MODEL_FPos> BOF;
  uint16_t max_xRL_count = 0;   // largest vertex count of a part
  uint16_t max_xFAx_count = 0;  // largest drawing-vertex count of a part
  uint16_t max_xRES_count = 0;  // largest line-point count of a part
  // Where each record of the walk begins, in file order: the flow of the code goes from one
  // to the next (scan/BGLFlow.h).
  std::vector<int32_t> record_starts;
};

// The occurrence counters of one scan, one per line of the opcode list. They saturate at
// 65535.
struct BGL_count_regs {
#define BGL_HEADER(id, counter, ...) uint16_t counter = 0;
#define BGL_OPCODE(o, counter, ...) uint16_t counter = 0;
#define BGL_UNLISTED BGL_OPCODE
#define BGL_BARE BGL_OPCODE
#define BGL_TABLE(id, o, counter, ...) uint16_t counter = 0;
#define BGL_ITABLE(id, counter, ...) uint16_t counter = 0;
#define BGL_COUNTER(counter) uint16_t counter = 0;
#include "bgl/BGLOpcodes.def"
};
using BGL_counter = uint16_t BGL_count_regs::*;

// Adds one, staying at 65535 once there.
inline void Count(uint16_t& counter) {
  if (counter < 0xFFFF) ++counter;
}
// Adds n, staying at 65535 once there.
inline void CountAdd(uint16_t& counter, uint32_t n) {
  uint32_t v = uint32_t(counter) + n;
  counter = uint16_t(v > 0xFFFF ? 0xFFFF : v);
}

BOF_regs& BOF();               // the object table of the run, owned by the run driver
BGL_count_regs& BGL_count();   // the counters of the last scan
BGL_SUPER_SCALE& BGL_SCALE();  // the scale in force for geometry extraction
// The lists the walk holds: the last vertex-list header (with source output the whole
// list), and the material list met since the last BGL_BEGIN (empty when none is held).
BGL_VERTEX_LIST& Current_VERTEX_LIST();
BGL_MATERIAL_LIST& Current_MATERIAL_LIST();

// Walks the BGL range of the file at path and fills bof, the counters, the log and (with
// source output) the source file. A file that identification found no BGL code in (unknown
// version and design, no BGL start) is not walked: the console gets the path and
// " has no BGL code." and the run's exit status becomes 1.
void Get_BOF_regs(std::string_view path, BOF_regs& bof);
void Reset_BGLObj();

// The relative offset a record carries at its offset 2 (a jump, call, condition or skip
// target, counted from the record's start): 0 none, 16 a signed 16-bit, 17 an unsigned
// 16-bit, 32 a signed 32-bit offset. For the converters that move records.
int Flow_Offset_Kind(uint16_t opcode, uint16_t FSVer);

}  // namespace zarc
