// Models for the scan tests: one small file of each generation whose code holds the records
// the scan treats specially, with the position of every record of interest.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "builder/Builder.h"
#include "builder/Models.h"

namespace zarc::test {

// A whole file and the file positions of its marked records, by name.
struct ScanModel {
  Bytes bytes;
  int32_t code_start = 0, code_end = 0;
  std::map<std::string, int32_t> at;
  int32_t operator[](const std::string& name) const { return at.at(name); }
};

// Records code into a Bytes and remembers positions relative to the code's start.
class CodeMarks {
 public:
  Bytes code;
  // Marks the position where the next record goes.
  Bytes& mark(const std::string& name) {
    rel_[name] = int32_t(code.size());
    return code;
  }
  int32_t rel(const std::string& name) const { return rel_.at(name); }
  // The model with every mark moved to its file position.
  ScanModel place(const ModelFile& file) const;

 private:
  std::map<std::string, int32_t> rel_;
};

// FS98, stock layout: BGL_BGL, a BGL_VPOSITION to the end, a jump over one part (two vertex
// lists, a 24-bit colour, a plain and a shaded facet, a line of three points, a condition
// around a dot) to the vertex list that ends the object, and the end of the code.
ScanModel Fs98PartModel();
// CFS1: the start records, a BGL_INTERPOLATE, a jump over an interpolation table of four
// words that a BGL_RETURN follows, and the end.
ScanModel Cfs1InterpolationModel();
// FS2000: the start records, a variable base over two animation tables, a jump over a vertex
// list and a facet to an animation with a matrix around two lights, a third light, a 32-bit
// call and the end.
ScanModel Fs2000AnimationModel();
// FS2002 made with gmax: the start records, BGL_BEGIN, texture, material (opaque red, transparent blue) and
// vertex lists, then a triangle list, a line list and a point list, each after its own or
// the material in force, a 32-bit call to the second part's code, BGL_END and the end.
ScanModel Fs2002GmaxModel();
// FS2004 made with gmax: the start records, BGL_BEGIN, 0xB1, 0xBF with its data up to a vertex list, 0xC0,
// 0xC1, 0xC2, a material list, a triangle list, BGL_END and the end.
ScanModel Fs2004RecordsModel();
// A scenery file: file header, latitude band, an area header over a layer call, a 32-bit
// jump, a condition and a return, then a large header whose data lies beyond the file
// (a block of markers), and the end.
ScanModel SceneryMarkerModel();
// A scenery library with two library objects: a jump, a colour and a return each; the first
// object's jump goes to the second object's colour, the second's to its own return.
ScanModel SceneryLibraryModel();

}  // namespace zarc::test
