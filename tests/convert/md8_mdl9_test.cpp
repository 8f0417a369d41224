// /f on the MDL9 models of the shared real data: an FS2002 model of the MDL8 form with the
// lists inline and the TRAN matrix as a transform, which identifies as FS2002, walks clean and
// draws what the MDL9 model draws; and the refusal of a record FS2002 has no form for.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bgl/BGLStr.h"
#include "builder/Riff.h"
#include "driver/RunHelper.h"
#include "dxf/DxfReader.h"

namespace zarc::test {
namespace {

// What a reader finds in the drawing of the model: entities by layer and kind, the extent.
DxfReading Drawing(ZarcEnv& env, const std::string& name) {
  const RunResult r = env.Run({"/x", env.path(name)});
  EXPECT_EQ(r.status, 0) << r.console;
  return ReadWithEzdxf({env.path(name.substr(0, name.size() - 4) + ".DXF")});
}

TEST(Md8Mdl9, ConvertedModelIsFs2002AndDrawsTheSame) {
  for (const char* file : {"models/BOX_FS9.MDL", "models/LEADINFLASH_FS9.MDL"}) {
    SCOPED_TRACE(file);
    const std::vector<uint8_t> model = ReadFileBytes(RealData(file));
    if (model.empty()) GTEST_SKIP() << "no real data";
    ZarcEnv env;
    env.dir().write("NINE.MDL", Bytes{}.append(model));
    const RunResult r = env.Run({"/f", env.path("NINE.MDL")});
    ASSERT_EQ(r.status, 0) << r.console;
    ASSERT_TRUE(HostFileExists(env.path("NINE.MD8"))) << r.console;
    EXPECT_EQ(ReadFileBytes(env.path("NINE.MDL")), model);
    const std::vector<uint8_t> md8 = ReadFileBytes(env.path("NINE.MD8"));
    EXPECT_EQ(std::string(md8.begin() + 8, md8.begin() + 12), "MDL8");
    env.dir().write("EIGHT.MDL", Bytes{}.append(md8));

    // It identifies as an FS2002 model of the program's own, and walks with no unknown or
    // invalid record: the lists inline, the matrix a transform.
    const RunResult a = env.Run({"/a", env.path("EIGHT.MDL")});
    EXPECT_TRUE(a.has_line("Zarcfabricant object for Flight Simulator 2002")) << a.console;
    const std::string log = ReadFileText(env.path("EIGHT.LOG"));
    EXPECT_EQ(log.find("Unknown BGL Opcodes"), std::string::npos) << log;
    EXPECT_EQ(log.find("Invalid BGL Opcodes"), std::string::npos) << log;
    for (const char* record : {"BGL_BEGIN (0xBC)", "BGL_MATERIAL_LIST (0xB6)", "BGL_VERTEX_LIST (0xB5)",
                               "BGL_TRANSFORM_MATRIX (0xAF)", "BGL_TRANSFORM_END (0xAE)", "BGL_END (0xBD)"})
      EXPECT_NE(log.find(record), std::string::npos) << record;
    EXPECT_EQ(log.find("0xC4"), std::string::npos);

    // The same entities on the same layers, at the same extent.
    const DxfReading nine = Drawing(env, "NINE.MDL");
    const DxfReading eight = Drawing(env, "EIGHT.MDL");
    EXPECT_EQ(nine.status, 0) << nine.output;
    EXPECT_EQ(eight.status, 0) << eight.output;
    EXPECT_FALSE(nine.counts.empty());
    EXPECT_EQ(eight.counts, nine.counts);
    ASSERT_TRUE(nine.has_extent && eight.has_extent);
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(eight.extent[i], nine.extent[i], 1e-3) << i;
  }
}

TEST(Md8Mdl9, RecordWithoutFs2002FormRefusesAndWritesNothing) {
  std::vector<uint8_t> box = ReadFileBytes(RealData("models/BOX_FS9.MDL"));
  if (box.empty()) GTEST_SKIP() << "no real data";
  box[0x44A] = 0xC0;  // the BGL_END and the return after it become one FS2004 record 0xC0
  ZarcEnv env;
  env.dir().write("BAD.MDL", Bytes{}.append(box));
  const RunResult r = env.Run({"/f", env.path("BAD.MDL")});
  EXPECT_TRUE(r.has_line(std::string(option3_str) +
                         " refused: BGL opcode 0xC0 at 0x044A has no FS2002 form"))
      << r.console;
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(HostFileExists(env.path("BAD.MD8")));
  EXPECT_EQ(ReadFileBytes(env.path("BAD.MDL")), box);
}


// A model of the builder whose TRAN matrix turns its z-up square upright and moves it: the
// drawing shows it where the matrix puts it, and so does the FS2002 model made from it.
TEST(Md8Mdl9, PlacedByTheMatrixItsCodeNames) {
  mdl9_parts p;
  p.vertices = {{0, 0, 0, 0, 0, 1, 0, 0}, {4, 0, 0, 0, 0, 1, 1, 0}, {4, 4, 0, 0, 0, 1, 1, 1},
                {0, 4, 0, 0, 0, 1, 0, 1}};
  p.triangles = {{0, 1, 2}, {2, 3, 0}};
  // Matrix 1 (the one named): y and z swapped, then moved by (10, 0, 20).
  p.matrices = {{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1},
                {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 10, 0, 20, 1}};
  p.matrix = 1;
  ZarcEnv env;
  env.dir().write("SQ.MDL", Mdl9Model(p).bytes);
  const RunResult r = env.Run({"/f", env.path("SQ.MDL")});
  ASSERT_EQ(r.status, 0) << r.console;
  env.dir().write("SQ8.MDL", Bytes{}.append(ReadFileBytes(env.path("SQ.MD8"))));
  // The drawing's axes: x, the simulator's z, its y (the height).
  const std::array<double, 6> want = {10, 20, 0, 14, 24, 0};
  for (const char* name : {"SQ.MDL", "SQ8.MDL"}) {
    SCOPED_TRACE(name);
    const DxfReading d = Drawing(env, name);
    EXPECT_EQ(d.entities("3DFACE"), 1) << d.output;  // the square, its two triangles as one
    ASSERT_TRUE(d.has_extent) << d.output;
    for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(d.extent[i], want[i], 1e-4) << i;
  }
  // A matrix the TRAN section does not hold: the conversion is refused.
  p.matrix = 2;
  env.dir().write("NOMAT.MDL", Mdl9Model(p).bytes);
  const RunResult n = env.Run({"/f", env.path("NOMAT.MDL")});
  EXPECT_NE(n.console.find("refused: BGL opcode 0xC4 at 0x"), std::string::npos) << n.console;
  EXPECT_FALSE(HostFileExists(env.path("NOMAT.MD8")));
}

}  // namespace
}  // namespace zarc::test
