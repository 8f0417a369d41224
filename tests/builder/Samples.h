// The sample models of examples/, composed by the builder.
//
// Each sample is small, complete and made only of records that the program reads: a user
// can run every command on it, and the tests rebuild it in memory to check that the files
// in examples/ are exactly what the builder makes.
#pragma once
#include <string>
#include <vector>

#include "builder/Builder.h"

namespace zarc::test {

// An FS2002 model made with gmax: DICT of three parameters, a texture list, a material list,
// a vertex list of a square and two draw lists (its top and its underside).
Bytes Gmax2002Sample();
// The same square as an FS2004 gmax model.
Bytes Gmax2004Sample();
// An FS98 model in the stock layout: vertex lists, facets and lines, a detail level chosen by
// size and a jump over the small version.
Bytes Fs98Sample();
// A scenery library with two library objects (a mast and a hangar).
Bytes LibrarySample();

struct Sample {
  std::string name;  // the file name in examples/
  std::string what;  // one line for the examples' README
  Bytes bytes;
};
std::vector<Sample> AllSamples();

}  // namespace zarc::test
