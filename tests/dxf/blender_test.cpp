// The drawings of the shared real aircraft in a real client: Blender imports every GLB (its
// default scene) and every DXF, headless, in one process, and what it imports has the
// aircraft's size: the span within 5%, the length within 10%, the height within 15% (where
// the sizes of the shared data give one).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

#include "driver/RunHelper.h"
#include "dxf/DxfReader.h"

namespace zarc::test {
namespace {

struct Aircraft {
  const char* file;  // in models/ of the shared data
  const char* name;  // as the shared data's README names it
  double span = 0, length = 0, height = 0;  // metres, from the README; 0 when it gives none
};

// The real sizes the README of the shared data gives ("<name> span S m, length L m[, height
// H m]").
std::vector<Aircraft> SharedAircraft() {
  std::vector<Aircraft> all = {{"SOPWITH.MDL", "Sopwith Camel"},
                               {"C182S.MDL", "Cessna 182S"},
                               {"TRIDENT3.MDL", "Trident 3"},
                               {"DC10_30ER.MDL", "DC-10-30"}};
  const std::string readme = RealData("README.md");
  if (readme.empty()) return {};
  const std::string text = ReadFileText(readme);
  for (Aircraft& a : all) {
    const std::regex sizes(std::string(a.name) +
                           " span ([0-9.]+) m, length ([0-9.]+) m(, height ([0-9.]+) m)?");
    std::smatch m;
    if (!std::regex_search(text, m, sizes)) continue;
    a.span = std::stod(m[1]);
    a.length = std::stod(m[2]);
    if (m[4].matched) a.height = std::stod(m[4]);
  }
  return all;
}

struct Imported {
  bool finished = false;
  std::array<double, 3> size{};
  std::string line;
};

// Imports the files in one Blender process; the result of each file by its path.
std::map<std::string, Imported> ImportInBlender(const std::vector<std::string>& files,
                                                std::string& output) {
  std::string cmd = "blender -b --factory-startup --python '" +
                    SourceFile("tests/dxf/check_blender.py") + "' --";
  for (const std::string& f : files) cmd += " '" + f + "'";
  int status = 0;
  RunReader(cmd, status, output);
  std::map<std::string, Imported> result;
  std::istringstream in(output);
  std::string line;
  static const std::regex row(
      "^ZARC-BLENDER \\{\"file\": \"([^\"]*)\", \"status\": \\[\"([A-Z]+)\"\\], \"size\": "
      "\\[([-0-9.e]+), ([-0-9.e]+), ([-0-9.e]+)\\]");
  while (std::getline(in, line)) {
    std::smatch m;
    if (!std::regex_search(line, m, row)) continue;
    Imported& r = result[m[1]];
    r.finished = m[2] == "FINISHED";
    r.size = {std::stod(m[3]), std::stod(m[4]), std::stod(m[5])};
    r.line = line;
  }
  return result;
}

TEST(Blender, SharedAircraftImportAtTheirTrueSize) {
  const std::vector<Aircraft> aircraft = SharedAircraft();
  if (aircraft.empty()) GTEST_SKIP() << "no shared real data";
  if (std::system("command -v blender >/dev/null 2>&1") != 0) GTEST_SKIP() << "no blender";
  ZarcEnv env;
  std::vector<std::string> files;
  for (const Aircraft& a : aircraft) {
    const std::string stem = std::string(a.file).substr(0, std::string(a.file).find('.'));
    env.dir().write(a.file, Bytes{}.append(ReadFileBytes(RealData(std::string("models/") + a.file))));
    const RunResult r = env.Run({"/x/g", env.path(a.file)});
    ASSERT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
    for (const char* ext : {".GLB", ".DXF"}) files.push_back(env.path(stem + ext));
  }
  std::string output;
  const std::map<std::string, Imported> imported = ImportInBlender(files, output);
  for (size_t i = 0; i < files.size(); ++i) {
    const Aircraft& a = aircraft[i / 2];
    SCOPED_TRACE(files[i]);
    auto it = imported.find(files[i]);
    ASSERT_NE(it, imported.end()) << output;
    const Imported& r = it->second;
    EXPECT_TRUE(r.finished) << r.line;
    // Blender's axes: x across (the span), y along (the length), z up.
    auto near = [&](double got, double real, double tolerance, const char* what) {
      if (real <= 0) return;
      EXPECT_LE(std::fabs(got - real), tolerance * real)
          << a.name << " " << what << " " << got << " m, really " << real << " m; " << r.line;
    };
    near(r.size[0], a.span, 0.05, "span");
    near(r.size[1], a.length, 0.10, "length");
    near(r.size[2], a.height, 0.15, "height");
  }
}

}  // namespace
}  // namespace zarc::test
