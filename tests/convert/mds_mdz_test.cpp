// The shine (/s) and size (/z) patches: the fields they set, and not one byte besides.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/Classic.h"
#include "builder/Models.h"
#include "builder/Riff.h"
#include "convert/ConvertCheck.h"
#include "driver/RunHelper.h"

namespace zarc {
namespace {

using test::Bytes;
using test::RunResult;
using test::ZarcEnv;

constexpr int32_t kMaterial = 68;  // one material_rec on file

// Code with two material lists of two and one materials.
Bytes MaterialCode() {
  Bytes c = test::StartCode();
  test::bgl_begin(c, 0x800);
  test::material_list(c, {{.diffuse = {1, 0, 0, 1}, .specular = {0.1f, 0.2f, 0.3f, 0.4f},
                           .emissive = {0.5f, 0.5f, 0.5f, 0.5f}, .power = 3},
                          {.diffuse = {0, 0, 1, 0.5f}, .power = 7}});
  test::vertex_list(c, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  test::set_material(c, 1, -1);
  test::triangle_list(c, 0, 3, {{0, 1, 2}});
  test::bgl_end(c);
  test::bgl_begin(c, 0x800);
  test::material_list(c, {{.diffuse = {0, 1, 0, 1}, .power = 9}});
  test::bgl_end(c);
  test::eof(c);
  return c;
}

// The input with every material's specular, emissive and power set as the shipped INI says.
Bytes Shined(const Bytes& in, int32_t code_start, const Bytes& code) {
  Bytes out = in;
  for (size_t p = 0; p + 2 <= code.size();) {
    const uint16_t op = uint16_t(code[p] | code[p + 1] << 8);
    if (op == 0xB6) {
      const uint16_t count = uint16_t(code[p + 2] | code[p + 3] << 8);
      for (uint16_t m = 0; m < count; ++m) {
        const size_t at = size_t(code_start) + p + 8 + size_t(m) * kMaterial;
        for (int k = 0; k < 4; ++k) out.put_u32(at + 32 + 4 * size_t(k), 0x3F800000);  // 1.0
        for (int k = 0; k < 4; ++k) out.put_u32(at + 48 + 4 * size_t(k), 0);           // 0.0
        out.put_u32(at + 64, 0x41800000);                                                // 16.0
      }
      p += 8 + size_t(count) * kMaterial;
    } else {
      p += 2;  // the other records of this code are an even number of bytes long
    }
  }
  return out;
}

TEST(MdsOutput, MaterialsAndTheToolSignatureOnly) {
  ZarcEnv env;
  const Bytes code = MaterialCode();
  test::RiffParts parts;
  parts.tool_text = "MakeMDL gmax FS2002";  // with its zero: an ISFT section of 20 bytes
  const test::ModelFile m = test::RiffModel(code, parts);
  env.dir().write("PLANE.MDL", m.bytes);
  const RunResult r = env.Run({"/s", env.path("PLANE.MDL")});
  ASSERT_EQ(r.status, 0) << r.console;
  Bytes want = Shined(m.bytes, m.code_start, code);
  ASSERT_EQ(test::LE32(m.bytes.data(), size_t(m.isft) + 4), 20);
  want.put_str(size_t(m.isft) + 8, test::ZarcProductLine().substr(0, 20));
  EXPECT_EQ(test::ReadFileBytes(env.path("PLANE.MDS")), want.data());
}

TEST(MdsOutput, ModelWithoutAnIsftSectionKeepsItsFirstBytes) {
  ZarcEnv env;
  const Bytes code = MaterialCode();
  // A converted CFS2 model: its tool counts among the RIFF ones, but it has no ISFT section.
  const test::ModelFile m = test::Cfs2ConvertedModel(code);
  env.dir().write("PLANE.MDL", m.bytes);
  const RunResult r = env.Run({"/s", env.path("PLANE.MDL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(test::ReadFileBytes(env.path("PLANE.MDS")), Shined(m.bytes, m.code_start, code).data());
}

TEST(MdzOutput, SizeRadiusByVersion) {
  ZarcEnv env;
  std::string ini = test::ReadFileText(test::SourceFile("data/ZARC.INI"));
  ini.replace(ini.find("SIZE_RADIUS=20"), 14, "SIZE_RADIUS=200");
  env.write_ini(ini);
  const Bytes code = test::StartCode();
  Bytes wrong_product = test::Cfs2Model(code, "PLANE.MDL").bytes;
  wrong_product.put_str(0x3030 + 32, "CFS9");
  struct Case {
    const char* name;
    Bytes bytes;
    int32_t at;      // where the size lands; -1 with width 0: nowhere
    size_t width;
  };
  const test::ModelFile fs98 = test::Fs98Model(code);
  const test::ModelFile fsim = test::FsimModel(code);
  const test::ModelFile cfs1 = test::Cfs1Model(code);
  const test::ModelFile fs2000 = test::Fs2000Model(code);
  const Case cases[] = {
      {"FS98", fs98.bytes, fs98.code_start - 4, 2},
      {"FS95 or FS98", fsim.bytes, fsim.code_start - 24, 2},
      {"CFS1", cfs1.bytes, cfs1.code_start - 24, 2},
      {"FS2000", fs2000.bytes, fs2000.code_start - 24, 2},
      {"CFS2 stock", test::Cfs2Model(code, "PLANE.MDL").bytes, 0x3030 + 16, 4},
      {"CFS2 converted", test::Cfs2ConvertedModel(code).bytes, 0x5000 + 16, 4},
      {"CFS2 RIFF", test::Cfs2RiffModel(code).bytes, 0x5000 + 28, 4},
      {"FS2002", test::Fs2002Model(code).bytes, 28, 4},
      {"FS2004", test::Fs2004GmaxModel(code).bytes, 28, 4},
      {"CFS2 header of another product", wrong_product, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.dir().write("PLANE.MDL", c.bytes);
    const RunResult r = env.Run({"/z", env.path("PLANE.MDL")});
    ASSERT_EQ(r.status, 0) << r.console;
    Bytes want = c.bytes;
    if (c.width == 2) want.put_u16(size_t(c.at), 200);
    if (c.width == 4) want.put_u32(size_t(c.at), 200);
    EXPECT_EQ(test::ReadFileBytes(env.path("PLANE.MDZ")), want.data());
  }
}

}  // namespace
}  // namespace zarc
