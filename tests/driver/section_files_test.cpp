// Every command on the scenery files of the section-table form (the shared library, the
// shared airport and randomly changed copies of both), and on the models /b extracts from the
// library: each run ends, leaves its input as it was and says for each command what it did or
// why not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include "driver/RunHelper.h"
#include "dxf/DxfReader.h"

namespace zarc::test {
namespace {

const char* const kCommands[] = {"/a", "/b", "/f", "/c", "/x", "/g", "/v",
                                 "/t", "/r", "/s", "/z", "/l", "/m", "/p"};

// Copies with a few bytes changed, most of them in the header and the tables, some cut short;
// the first dword stays, so that each is still read as a section-table file.
std::vector<Bytes> ChangedCopies(const Bytes& original, unsigned seed, size_t n) {
  std::mt19937 rng(seed);
  std::vector<Bytes> copies;
  for (size_t i = 0; i < n; ++i) {
    Bytes b = original;
    const size_t span = i % 2 == 0 ? std::min<size_t>(b.size(), 0x140) : b.size();
    const size_t changes = 1 + rng() % 6;
    for (size_t k = 0; k < changes; ++k) b.data()[4 + rng() % (span - 4)] = uint8_t(rng());
    if (i % 5 == 4) b.truncate(4 + rng() % (b.size() - 4));
    copies.push_back(std::move(b));
  }
  return copies;
}

// Runs every command on the file and checks what each run left.
void EveryCommand(const ZarcEnv& env, const std::string& name, const Bytes& bytes,
                  bool must_end_normally) {
  for (const char* command : kCommands) {
    SCOPED_TRACE(std::string(command) + " on " + name);
    env.dir().write(name, bytes);
    const RunResult r = env.Run({"--no-pause", command, env.path(name)});
    EXPECT_EQ(ReadFileBytes(env.path(name)), bytes.data()) << r.console;
    const std::vector<std::string> lines = r.lines();
    ASSERT_FALSE(lines.empty());
    const std::string last = lines.back();
    const bool normal = last == "ZARC normally terminated.";
    // A model without its conversion template ends at the template's name.
    const bool no_template = last.ends_with(".MD2 not found.");
    EXPECT_TRUE(normal || (!must_end_normally && no_template)) << r.console;
    if (!normal) continue;
    const std::string prefix = std::string(command) + " = ";
    bool said = false;
    for (const std::string& l : lines) said = said || l.starts_with(prefix);
    EXPECT_TRUE(said) << r.console;
  }
}

TEST(SectionFiles, EveryCommandOnBothContainerFilesAndChangedCopies) {
  unsigned seed = 26;
  for (const char* file : {"foreign/LEADIN_LIB_FS9.BGL", "foreign/KTST_V5.BGL"}) {
    const std::string real = RealData(file);
    if (real.empty()) GTEST_SKIP() << file << " not found";
    const Bytes original = Bytes().append(ReadFileBytes(real));
    ZarcEnv env;
    EveryCommand(env, "LIB.BGL", original, true);
    for (const Bytes& copy : ChangedCopies(original, seed++, 10)) {
      ZarcEnv fresh;
      EveryCommand(fresh, "LIB.BGL", copy, true);
    }
  }
}

TEST(SectionFiles, EveryCommandOnTheExtractedModels) {
  const std::string real = RealData("foreign/LEADIN_LIB_FS9.BGL");
  if (real.empty()) GTEST_SKIP() << "the shared library is not there";
  ZarcEnv env;
  env.dir().write("LEADIN.BGL", Bytes().append(ReadFileBytes(real)));
  const RunResult b = env.Run({"--no-pause", "/b", env.path("LEADIN.BGL")});
  ASSERT_EQ(b.status, 0) << b.console;
  for (const char* name : {"LEADIN_001.MDL", "LEADIN_002.MDL"}) {
    const Bytes model = Bytes().append(ReadFileBytes(env.path(name)));
    ASSERT_EQ(model.size(), 0xA90u) << name;
    ZarcEnv fresh;
    EveryCommand(fresh, name, model, false);
  }
}

// The models of the shared library are runway lead-in lights in the MDL9 form: each a row of
// ten lights, each light a part whose triangles collapse to one point. Their code is walked
// without an unknown or invalid record and ezdxf reads and draws their drawing.
TEST(SectionFiles, ExtractedModelsWalkedAndDrawnAsMdl9Models) {
  const std::string real = RealData("foreign/LEADIN_LIB_FS9.BGL");
  if (real.empty()) GTEST_SKIP() << "the shared library is not there";
  ZarcEnv env;
  env.dir().write("LEADIN.BGL", Bytes().append(ReadFileBytes(real)));
  ASSERT_EQ(env.Run({"--no-pause", "/b", env.path("LEADIN.BGL")}).status, 0);
  for (const char* stem : {"LEADIN_001", "LEADIN_002"}) {
    SCOPED_TRACE(stem);
    const std::string mdl = env.path(std::string(stem) + ".MDL");
    const RunResult r = env.Run({"--no-pause", "/a/x", mdl});
    ASSERT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
    EXPECT_TRUE(r.has_line("Discreet gmax object for Flight Simulator 2004")) << r.console;
    const std::string log = ReadFileText(env.path(std::string(stem) + ".LOG"));
    EXPECT_EQ(log.find("Unknown BGL Opcodes"), std::string::npos) << log;
    EXPECT_EQ(log.find("Invalid BGL Opcodes"), std::string::npos) << log;
    const DxfReading d = ReadWithEzdxf({env.path(std::string(stem) + ".DXF")},
                                       env.path(std::string(stem) + ".PNG"));
    EXPECT_EQ(d.status, 0) << d.output;
    EXPECT_TRUE(d.errors.empty()) << d.output;
    EXPECT_EQ(d.entities("POINT"), 10) << d.output;
    EXPECT_EQ(d.layers.size() - d.layers.count("0") - d.layers.count("Defpoints"), 10u)
        << d.output;
    ASSERT_TRUE(d.has_extent) << d.output;
    // Their code names no matrix: the scene graph's lays the row on the ground, inside the
    // BBOX (least x, y, z, greatest x, y, z; the drawing's y is the simulator's z).
    const std::vector<uint8_t> model = ReadFileBytes(mdl);
    std::array<float, 6> bbox{};
    ASSERT_GT(model.size(), 0x80u);
    std::memcpy(bbox.data(), model.data() + 0x68, sizeof bbox);
    const std::array<double, 6> want = {bbox[0], bbox[2], bbox[1], bbox[3], bbox[5], bbox[4]};
    const double size = std::max({want[3] - want[0], want[4] - want[1], want[5] - want[2]});
    for (size_t i = 0; i < 3; ++i) EXPECT_GE(d.extent[i], want[i] - 0.01 * size) << i;
    for (size_t i = 3; i < 6; ++i) EXPECT_LE(d.extent[i], want[i] + 0.01 * size) << i;
    EXPECT_GT(d.extent[4] - d.extent[1], 0.9 * (want[4] - want[1]));  // along the row

    // Converted to FS2002, the scene graph's matrix becomes the transform around the code.
    ASSERT_TRUE(env.Run({"--no-pause", "/f", mdl}).has_line("ZARC normally terminated."));
    const std::string md8 = env.path(std::string(stem) + ".MD8");
    env.dir().write(std::string(stem) + "8.MDL", Bytes().append(ReadFileBytes(md8)));
    const std::string again = env.path(std::string(stem) + "8.MDL");
    ASSERT_TRUE(env.Run({"--no-pause", "/x", again}).has_line("ZARC normally terminated."));
    const DxfReading d8 = ReadWithEzdxf({env.path(std::string(stem) + "8.DXF")},
                                        env.path(std::string(stem) + "8.PNG"));
    EXPECT_EQ(d8.entities("POINT"), 10) << d8.output;
    ASSERT_TRUE(d8.has_extent) << d8.output;
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(d8.extent[i], d.extent[i], 0.001 * size) << i;
  }
}

}  // namespace
}  // namespace zarc::test
