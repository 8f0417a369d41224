// Every command on the stock FS98 aircraft of the shared real data, and on copies of them
// with random bytes changed: each run ends, in reasonable time, and leaves its input as it
// was. Their drawings are read and drawn by ezdxf.
#include <gtest/gtest.h>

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

constexpr std::string_view kCommands = "abcfglmprstxz";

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

// The model as it is and copies with a few bytes changed: most in the drawing code, some
// anywhere (the identification's fields among them).
std::vector<Bytes> Variants(const std::vector<uint8_t>& model, uint32_t seed) {
  std::vector<Bytes> v;
  v.push_back(Bytes{}.append(model));
  std::mt19937 rng(seed);
  for (int copy = 0; copy < 10; ++copy) {
    Bytes b = Bytes{}.append(model);
    const int changes = 1 + int(rng() % 24);
    for (int i = 0; i < changes; ++i) {
      const bool in_code = rng() % 4 != 0 && b.size() > 0xA34;
      const size_t from = in_code ? 0xA34 : 0;
      const size_t at = from + rng() % (b.size() - from);
      b.data()[at] = uint8_t(rng());
    }
    v.push_back(b);
  }
  return v;
}

TEST(StockModels, EveryCommandEndsAndLeavesTheInputAsItWas) {
  const std::vector<std::string> files = StockModelFiles();
  if (files.empty()) GTEST_SKIP() << "no stock models";
  uint32_t seed = 17;
  for (const std::string& file : files) {
    const std::vector<uint8_t> model = test::ReadFileBytes(test::RealData(file));
    ASSERT_FALSE(model.empty()) << file;
    const std::vector<Bytes> variants = Variants(model, seed++);
    for (size_t n = 0; n < variants.size(); ++n) {
      for (char command : kCommands) {
        SCOPED_TRACE(::testing::Message() << file << " copy " << n << " /" << command);
        ZarcEnv env;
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

TEST(StockModels, DrawingsReadAndDrawnByEzdxf) {
  const std::vector<std::string> files = StockModelFiles();
  if (files.empty()) GTEST_SKIP() << "no stock models";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    ZarcEnv env;
    env.dir().write("STOCK.MDL", Bytes{}.append(test::ReadFileBytes(test::RealData(file))));
    const RunResult r = env.Run({"/x", env.path("STOCK.MDL")});
    ASSERT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
    const std::string png = env.path("STOCK.PNG");
    const test::DxfReading d = test::ReadWithEzdxf({env.path("STOCK.DXF")}, png);
    EXPECT_EQ(d.status, 0) << d.output;
    EXPECT_TRUE(d.errors.empty()) << d.output;
    EXPECT_TRUE(d.layers.count("Part000000")) << d.output;
    EXPECT_GT(d.entities("3DFACE") + d.entities("POLYLINE") + d.entities("LINE"), 100)
        << d.output;
    EXPECT_NE(d.output.find("PIXELS"), std::string::npos) << d.output;
    EXPECT_TRUE(test::HostFileExists(png));
  }
}

}  // namespace
}  // namespace zarc
