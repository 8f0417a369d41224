// The model's default scene as placed geometry: every triangle, line and point that the glTF
// file's default scene draws (the default view of the program's flow, each part once per
// placement it is drawn with there; the shadow, the other levels of detail and the parts
// that variables switch are left out), its corners placed where the file places them and its
// colour the part's material colour. The picture of /v is drawn from it, so that it shows
// what /g shows.
//
//   struct Counter : SceneSink { void Item(const SceneItem& i) override { ++n; } size_t n = 0; };
//   Counter c;
//   Walk_Default_Scene(Run().MdlPath, BOF(), c);
//
// Corners are in the simulator's axes (x right, y up, z forward), in metres, each placed by
// its part's rotation and offset and its object's offset, in double precision. A coordinate
// the file cannot hold as a number reads as 0, as in the glTF file.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "scan/BGLGeom.h"
#include "scan/BGLObj.h"

namespace zarc {

// The part's colour as the glTF file gives its material: the diffuse colour of its material or
// colour record, each channel 0 to 1, else the colour the drawing gives the part's layer
// (white for none).
std::array<float, 4> Part_Colour(const GeomPart& g);

// The offset the placement adds to each turned vertex, in the simulator's axes: the animation
// offsets, the first translation and rotation rows (added as the placement stores them) and
// the matrix's translation.
std::array<double, 3> Part_Offset(const GeomPlacement& p);

struct SceneItem {
  enum Kind : uint8_t { kPoint = 1, kLine = 2, kTriangle = 3 };
  Kind kind = kTriangle;     // the number of corners that count
  std::array<std::array<double, 3>, 3> at{};
  std::array<float, 4> colour{1, 1, 1, 1};  // red, green, blue, alpha, each 0 to 1
  uint32_t part = 0;         // the part's running number over the model, from 1
};

class SceneSink {
 public:
  virtual ~SceneSink() = default;
  virtual void Item(const SceneItem& item) = 0;
};

// Yields every item of the default scene of the scanned model in the file at path, part by
// part, in the glTF file's order.
void Walk_Default_Scene(std::string_view path, const BOF_regs& bof, SceneSink& sink);

}  // namespace zarc
