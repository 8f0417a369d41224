// Every command on the real models of the shared data (the stock FS98 aircraft and the
// FS2002/FS2004 models), and on copies of them with random bytes changed: each run ends, in
// reasonable time, and leaves its input as it was. Their drawings are read and drawn by ezdxf.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "driver/RunHelper.h"
#include "dxf/DxfReader.h"

namespace zarc {
namespace {

using test::Bytes;
using test::RunResult;
using test::ZarcEnv;

constexpr std::string_view kCommands = "abcfglmprstvxz";

// The CFS2 header templates that /c reads from the program's directory: a user converting
// FS2002 models has them from the CFS2 tools. Their bytes only lead the converted model.
void WriteCombatTemplates(const ZarcEnv& env) {
  for (const char* name : {"gmax.MD2", "FSDS.MD2", "CFS2.MD2"}) {
    env.dir().write(name, Bytes().fill(0x40, 0x11));
  }
}

// The model files that SOURCES.tsv lists.
std::vector<std::string> StockModelFiles() {
  std::vector<std::string> files;
  const std::string sources = test::RealData("SOURCES.tsv");
  if (sources.empty()) return files;
  std::ifstream in(sources);
  std::string line;
  while (std::getline(in, line)) {
    const std::string file = line.substr(0, line.find('\t'));
    if (file.rfind("models/", 0) == 0) files.push_back(file);
  }
  return files;
}

// The model as it is and copies with a few bytes changed: most in the drawing code (from
// 0xA34 in the FSIM layout, the EXTE section of an MDL9 model at 0xC8), some anywhere (the
// identification's fields among them).
std::vector<Bytes> Variants(const std::vector<uint8_t>& model, uint32_t seed) {
  std::vector<Bytes> v;
  v.push_back(Bytes{}.append(model));
  std::mt19937 rng(seed);
  const bool mdl9 = model.size() > 12 && std::memcmp(model.data() + 8, "MDL9", 4) == 0;
  const size_t code = mdl9 ? 0xC8 : 0xA34;
  for (int copy = 0; copy < 10; ++copy) {
    Bytes b = Bytes{}.append(model);
    const int changes = 1 + int(rng() % 24);
    for (int i = 0; i < changes; ++i) {
      const bool in_code = rng() % 4 != 0 && b.size() > code;
      const size_t from = in_code ? code : 0;
      const size_t at = from + rng() % (b.size() - from);
      b.data()[at] = uint8_t(rng());
    }
    v.push_back(b);
  }
  return v;
}

// One test per model, so that the large airliners run beside each other.
class StockModel : public ::testing::TestWithParam<std::string> {};

std::string ModelTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(info.param.find('/') + 1);
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

TEST_P(StockModel, EveryCommandEndsAndLeavesTheInputAsItWas) {
  const std::string& file = GetParam();
  {
    const std::vector<uint8_t> model = test::ReadFileBytes(test::RealData(file));
    ASSERT_FALSE(model.empty()) << file;
    uint32_t seed = 17;
    for (char c : file) seed = seed * 31 + uint8_t(c);
    const std::vector<Bytes> variants = Variants(model, seed);
    for (size_t n = 0; n < variants.size(); ++n) {
      for (char command : kCommands) {
        SCOPED_TRACE(::testing::Message() << file << " copy " << n << " /" << command);
        ZarcEnv env;
        WriteCombatTemplates(env);
        env.dir().write("STOCK.MDL", variants[n]);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = env.Run({std::string("/") + command, env.path("STOCK.MDL")});
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(r.status == 0 || r.status == 1) << r.console;
        EXPECT_LT(took, std::chrono::seconds(30));
        EXPECT_EQ(test::ReadFileBytes(env.path("STOCK.MDL")), variants[n].data());
        if (n == 0) {
          EXPECT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
        }
      }
    }
  }
}

// Without its template, /c on a model it can convert stops at the template's "not found."
// line and writes nothing; on the FS98 aircraft it is only disabled.
TEST_P(StockModel, CombatConversionWithoutTemplateStopsOrIsDisabled) {
  const std::string& file = GetParam();
  {
    ZarcEnv env;
    env.dir().write("STOCK.MDL", Bytes{}.append(test::ReadFileBytes(test::RealData(file))));
    const RunResult r = env.Run({"/c", env.path("STOCK.MDL")});
    EXPECT_FALSE(test::HostFileExists(env.path("STOCK.MD2")));
    const std::vector<std::string> lines = r.lines();
    ASSERT_FALSE(lines.empty());
    const std::string& last = lines.back();
    if (last == "ZARC normally terminated.") {
      EXPECT_EQ(r.status, 0);
      EXPECT_NE(r.console.find(" disable!\a"), std::string::npos) << r.console;
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(last.ends_with(".MD2 not found.")) << r.console;
    }
  }
}

TEST_P(StockModel, DrawingsReadAndDrawnByEzdxf) {
  const std::string& file = GetParam();
  {
    ZarcEnv env;
    env.dir().write("STOCK.MDL", Bytes{}.append(test::ReadFileBytes(test::RealData(file))));
    const RunResult r = env.Run({"/x", env.path("STOCK.MDL")});
    ASSERT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
    const std::string png = env.path("STOCK.PNG");
    const test::DxfReading d = test::ReadWithEzdxf({env.path("STOCK.DXF")}, png);
    EXPECT_EQ(d.status, 0) << d.output;
    EXPECT_TRUE(d.errors.empty()) << d.output;
    EXPECT_TRUE(d.layers.count("Part000000")) << d.output;
    EXPECT_NE(d.output.find("PIXELS"), std::string::npos) << d.output;
    EXPECT_TRUE(test::HostFileExists(png));
    if (file.find("_FS9.") == std::string::npos) {
      // An aircraft is drawn in hundreds of faces.
      EXPECT_GT(d.entities("3DFACE") + d.entities("POLYLINE") + d.entities("LINE"), 100)
          << d.output;
      return;
    }
    // The SDK's scenery objects, against their BBOX (least x, y, z, greatest x, y, z in the
    // simulator's axes; the drawing's y is the simulator's z, its z the height). The box is
    // drawn at its BBOX, its 12 triangles as its six sides. The lead-in light is a row of
    // ten lights, each a part whose triangles all collapse to one point: ten points, inside
    // its BBOX (which reaches further, to the flash effect it attaches, that has no shape).
    const std::vector<uint8_t> model = test::ReadFileBytes(test::RealData(file));
    std::array<float, 6> bbox{};
    std::memcpy(bbox.data(), model.data() + 0x68, sizeof bbox);
    const std::array<double, 6> want = {bbox[0], bbox[2], bbox[1], bbox[3], bbox[5], bbox[4]};
    ASSERT_TRUE(d.has_extent) << d.output;
    const double size = std::max({want[3] - want[0], want[4] - want[1], want[5] - want[2]});
    if (file.find("BOX_") != std::string::npos) {
      EXPECT_EQ(d.entities("3DFACE"), 6) << d.output;
      for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(d.extent[i], want[i], 0.01 * size) << i;
    } else {
      EXPECT_EQ(d.entities("POINT"), 10) << d.output;
      EXPECT_EQ(d.layers.size() - d.layers.count("0") - d.layers.count("Defpoints"), 10u)
          << d.output;
      for (size_t i = 0; i < 3; ++i) EXPECT_GE(d.extent[i], want[i] - 0.01 * size) << i;
      for (size_t i = 3; i < 6; ++i) EXPECT_LE(d.extent[i], want[i] + 0.01 * size) << i;
      EXPECT_GT(d.extent[4] - d.extent[1], 0.9 * (want[4] - want[1]));  // along the row
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Real, StockModel, ::testing::ValuesIn(StockModelFiles()), ModelTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StockModel);

}  // namespace
}  // namespace zarc
