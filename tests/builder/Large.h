// Generators of large models for the benchmarks (and, at small sizes, of fuzz seeds).
//
// Every record is written field by field with Bytes, like the other composers; the code is
// laid out as a design tool would lay it out (objects, parts, lists, flow records whose
// targets lie ahead), so that the scan walks it without invalid or unknown opcodes and
// without reaching any of its fixed capacities (objects, parts, labels).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "builder/Builder.h"

namespace zarc::test {

struct LargeModel {
  Bytes file;
  uint64_t records = 0;  // records of BGL code (an animation table counts as one record)
  uint32_t labels = 0;   // flow records whose target lies ahead of them
  uint32_t objects = 0;  // objects the scan is meant to find
  uint32_t parts = 0;    // parts in all objects
  int32_t bgl_start = 0, bgl_end = 0;  // the BGL range identification is meant to find
};

// A classic Flight Simulator 98 model ("MDL610.MOD" at 0x83C, the code at 0x1204 with its
// 32-bit length 8 bytes before it). Each part is a conditional block (IFIN1 whose fail target
// is the end of the block) holding a vertex list, colours, facets of the four kinds, lines and
// points, closed by a RETURN; every fourth part is followed by a forward JUMP over two NOOPs;
// each object ends with a vertex list whose last vertex is (0, 0, 0). The code ends with a
// JUMP whose target lies beyond every vertex list, then RETURN and EOF.
struct ClassicLargeOptions {
  uint64_t min_records = 1'000'000;  // parts are added until the code holds this many records
  uint32_t parts_per_object = 50;
  uint32_t facets_per_part = 80;
  uint32_t seed = 1;
};
LargeModel MakeLargeClassicFS98(const ClassicLargeOptions& options = {});

// A RIFF model made by gmax: the MDL8 header, DICT, BBOX, ISFT ("MakeMDL ...") and BGL
// sections. The code starts with VPOSITION followed by VFILE_MARKER (the pattern that
// identification looks for) and holds objects opened by BGL_BEGIN, each with a texture list,
// a material list, a vertex list, a run of translation and rotation tables skipped by a
// JUMP32, parts (SET_MATERIAL and a draw list; animated parts inside VAR_BASE32 + ANIMATE ...
// TRANSFORM_END, some with a TRANSFORM_MATRIX), every tenth part in a subroutine reached by a
// forward CALL32 and ended by RETURN, and BGL_END. With fs2004 the ISFT text names FS90, the
// objects are of version 0x900, each vertex list is preceded by a 0xBF record and data words
// up to it, a second vertex list halfway through each object, and 0xB1, 0xC0, 0xC1 and 0xC2
// records are spread through the parts.
struct RiffLargeOptions {
  size_t min_bytes = size_t(20) << 20;  // objects are added until the code is this long
  bool fs2004 = false;
  uint32_t parts_per_object = 1500;
  uint16_t vertices = 50000;  // per vertex list (at most 65528)
  uint16_t textures = 200;
  uint16_t materials = 600;
  uint16_t tables = 24;  // animation tables per object
  uint16_t triangles_per_part = 120;
  uint32_t seed = 2;
  // The design tool's marks: the ISFT text (gmax's "MakeMDL ..." when empty; "FS90" is added
  // to it for fs2004) and, for FS Design Studio 2, a text 40 bytes behind the DICT section
  // (the BBOX section is then 48 bytes long, so that the text lies inside it).
  std::string isft;
  std::string text40;
};
LargeModel MakeLargeRiffModel(const RiffLargeOptions& options);
// The FS2002 bench model's size of code; the scaling runs make it 4 and 16 times as long.
constexpr size_t kLargeRiffFS2002Bytes = size_t(20) << 20;
LargeModel MakeLargeRiffFS2002(size_t min_bytes = kLargeRiffFS2002Bytes);
// The FS2002 bench model made `times` as large (1, 4, 16), for the runs that show how the cost
// grows. Up to 4x it is more of the same objects (8 of 1500 parts at 1x); beyond that the parts
// would pass the 65535 that a model may draw, so each object holds fewer, larger parts (at
// 16x a quarter as many, each with four times the triangles) and is still about as long.
LargeModel MakeScaledRiffFS2002(unsigned times);
LargeModel MakeLargeRiffFS2004(size_t min_bytes = size_t(10) << 20);

// Small variants of the three (a few objects and parts), for seed corpora and quick tests.
RiffLargeOptions SmallRiffOptions(bool fs2004, uint32_t seed);
LargeModel MakeSmallClassicFS98(uint32_t seed = 1);
LargeModel MakeSmallRiffFS2002(uint32_t seed = 2);
LargeModel MakeSmallRiffFS2004(uint32_t seed = 3);

}  // namespace zarc::test
