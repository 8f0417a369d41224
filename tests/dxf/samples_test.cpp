// /x on every sample of examples/ and every real model and scenery file: each run ends
// normally and ezdxf reads every drawing without a complaint; one drawing is rendered, and
// the picture is not blank.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/RunHelper.h"
#include "dxf/DxfReader.h"

namespace zarc::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> Inputs() {
  std::vector<fs::path> files;
  auto add = [&](const fs::path& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
      const std::string ext = UpperCase(e.path().extension().string());
      if (e.is_regular_file() && (ext == ".MDL" || ext == ".BGL")) files.push_back(e.path());
    }
  };
  // The real aircraft first: the picture is drawn from the first drawing.
  const std::string real = RealData("README.md");
  if (!real.empty()) add(fs::path(real).parent_path() / "models");
  add(SourceFile("examples"));
  if (!real.empty()) {
    add(fs::path(real).parent_path() / "scenery");
    add(fs::path(real).parent_path() / "foreign");
  }
  return files;
}

TEST(DxfSamples, EveryExampleAndRealFileIsDrawnAndReadBackClean) {
  ZarcEnv env;
  std::vector<std::string> drawings;
  for (const fs::path& in : Inputs()) {
    SCOPED_TRACE(in.string());
    const std::string name = UpperCase(in.filename().string());
    const std::string path = env.path(name);
    fs::copy_file(in, path, fs::copy_options::overwrite_existing);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
    const RunResult r = env.Run({"/x", path});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.lines().back(), "ZARC normally terminated.");
    const std::string dxf = path.substr(0, path.size() - 4) + ".DXF";
    if (HostFileExists(dxf) && !ReadFileText(dxf).empty()) drawings.push_back(dxf);
  }
  ASSERT_FALSE(drawings.empty());
  const std::string png = env.path("DRAWING.PNG");
  const DxfReading r = ReadWithEzdxf(drawings, png);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(r.errors.empty()) << r.output;
  EXPECT_EQ(r.output.find("BLANK"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("PIXELS"), std::string::npos) << r.output;
  EXPECT_TRUE(HostFileExists(png));
}

}  // namespace
}  // namespace zarc::test
