// Writes the sample models into a directory, each with its glTF file as /g writes it:
// zarc_make_examples [DIR] (default: examples/ of the source tree).
#include <cstdio>
#include <exception>
#include <string>

#include "builder/Samples.h"
#include "driver/RunHelper.h"

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : zarc::test::SourceFile("examples");
  if (!dir.empty() && dir.back() != '/') dir += '/';
  try {
    zarc::test::ZarcEnv env;  // /g also writes the scan's log: it runs in a directory of its own
    for (const zarc::test::Sample& s : zarc::test::AllSamples()) {
      s.bytes.write(dir + s.name);
      std::printf("%s%s  %zu bytes  %s\n", dir.c_str(), s.name.c_str(), s.bytes.size(),
                  s.what.c_str());
      s.bytes.write(env.path(s.name));
      const zarc::test::RunResult r = env.Run({"/g", env.path(s.name)});
      const std::string glb = s.name.substr(0, s.name.size() - 4) + ".GLB";
      const std::string content = zarc::test::ReadFileText(env.path(glb));
      if (r.status != 0 || content.empty()) {
        std::fprintf(stderr, "zarc_make_examples: /g on %s failed:\n%s", s.name.c_str(),
                     r.console.c_str());
        return 1;
      }
      zarc::test::Bytes glb_bytes;
      glb_bytes.str(content);
      glb_bytes.write(dir + glb);
      std::printf("%s%s  %zu bytes  its glTF file\n", dir.c_str(), glb.c_str(), content.size());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarc_make_examples: %s\n", e.what());
    return 1;
  }
  return 0;
}
