// The drawing code walked as the simulator runs it: from the start of the code through calls,
// returns, jumps and both sides of every condition, with the placement each record is drawn
// with. Where the record-by-record walk of the scan (file order) divides the code into objects
// and parts, this walk says where and how often the simulator draws each of their records.
//
// The placement of a frame is a stack of transforms over one affine map from the model's units
// to metres in the simulator's axes (x right, y up, z forward):
//   - the reference point records (0x3A, 0x3C, 0x40, and the scale records 0x34, 0x77, which
//     place the object there) put the frame back at the model's origin, unturned; 0x34 and
//     0x77 also set the unit (0x34: 2^(super_scale - 16) metres a unit);
//   - the calls that move or turn what they run (0x33, 0x3B, 0x46, 0xA7) move and turn the
//     frame of the called code by their offset and angles, plus the angles of their
//     variables, which are 0 at rest;
//   - the transforms of the later generations (0xAF a matrix, 0xAD an offset and the row of
//     its translation or rotation table at rest) turn and move what follows up to their
//     0xAE; a return drops what the called code left open.
//
// Every condition is followed both ways. The side the model takes at rest and at close range
// is the default; the other side, and the shadow calls, name a branch of their own ("shadow",
// "size jump 0x5F", "var 0x68 & 0x10"), the first on the way deciding. At rest the model
// draws its exterior (the model variable 0x68 asks for it with bit 2), shows every part (the
// part flags 0x90 hold 0xFFFF), and every other
// variable reads 0; at close range every size and distance test passes, and the eye stands
// outside every box.
//
//   const ModelFlow& flow = Get_Model_Flow(path, bof);  // walked once per scan
//   for (size_t i = 0; i < flow.reached.size(); ++i)
//     for (const FlowReach& r : flow.Ways(i)) ... flow.placements[r.placement] ...
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scan/BGLObj.h"

namespace zarc {

// world = m * v + t: v in the model's units, world in metres (column vectors, m[row][col]).
struct FlowPlacement {
  std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  std::array<double, 3> t{0, 0, 0};
  bool operator==(const FlowPlacement&) const = default;
};

// One way the flow reaches a record: with placement number `placement` of the flow, in
// branch number `branch` (0: the default view).
struct FlowReach {
  uint32_t placement = 0;
  uint32_t branch = 0;
  bool operator==(const FlowReach&) const = default;
};

struct ModelFlow {
  bool walked = false;  // the code was walked by its flow (not for scenery files)
  std::vector<FlowPlacement> placements;
  std::vector<std::string> branches{std::string()};  // branch 0, the default, has no name
  // The drawing records reached (facets, lines, points, lights, draw lists) in file order,
  // and their distinct ways, the default first where it reaches them: the ways of reached[i]
  // are list number l = list[i], ways[from[l]] up to ways[from[l + 1]]. Records reached the
  // same ways share a list.
  std::vector<int32_t> reached;
  std::vector<uint8_t> ops;  // the opcode of each (every drawing opcode is below 0x100)
  std::vector<uint32_t> list;
  std::vector<uint32_t> from{0};
  std::vector<FlowReach> ways;
  std::vector<int32_t> pools;  // the vertex pools (0x1A, 0x29) reached, in file order
  uint64_t steps = 0;     // records walked
  bool cut = false;       // the walk stopped at its step limit
  size_t off_record = 0;  // flow targets that fall inside a record of the file-order walk

  // The ways of the i-th record reached.
  std::span<const FlowReach> Ways(size_t i) const {
    const uint32_t l = list[i];
    return {ways.data() + from[l], size_t(from[l + 1] - from[l])};
  }
  bool Default(const FlowReach& r) const { return r.branch == 0; }
};

// Walks the code of the scanned file at path by its flow, over the records that the last scan
// of it found (bof.record_starts). The result is kept until the next scan.
const ModelFlow& Get_Model_Flow(std::string_view path, const BOF_regs& bof);
// The same walk, not kept.
ModelFlow Walk_Model_Flow(std::string_view path, const BOF_regs& bof);

// The placement composed with a child transform: world = p(c(v)).
FlowPlacement Compose(const FlowPlacement& p, const FlowPlacement& c);
// The turn of FS angles (pitch about x, bank about z, heading about y; 65536 a full turn).
FlowPlacement Turn_PBH(double pitch, double bank, double heading);
// The turn of a unit quaternion (x, y, z, w).
FlowPlacement Turn_Quaternion(double x, double y, double z, double w);

}  // namespace zarc
