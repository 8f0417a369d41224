// Writes the sample models into a directory: zarc_make_examples [DIR] (default: examples/ of
// the source tree).
#include <cstdio>
#include <exception>
#include <string>

#include "builder/Samples.h"

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : zarc::test::SourceFile("examples");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  try {
    for (const zarc::test::Sample& s : zarc::test::AllSamples()) {
      s.bytes.write(dir + s.name);
      std::printf("%s%s  %zu bytes  %s\n", dir.c_str(), s.name.c_str(), s.bytes.size(),
                  s.what.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarc_make_examples: %s\n", e.what());
    return 1;
  }
  return 0;
}
