// The converters on the builder's generated FS2002 models: every output identifies as the model
// it is meant to be and scans without an invalid or unknown record, and the check scans of the
// patches find nothing wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builder/Large.h"
#include "driver/RunHelper.h"
#include "ident/BGLVers.h"

namespace zarc {
namespace {

using test::RunResult;
using test::ZarcEnv;

bool CleanLog(const std::string& path) {
  const std::string log = test::ReadFileText(path);
  return !log.empty() && log.find("Invalid") == std::string::npos &&
         log.find("Unknown") == std::string::npos;
}

TEST(PatchSamples, GeneratedModelsThroughEveryModelOutput) {
  ZarcEnv env;
  env.dir().write("gmax.MD2", test::Bytes().zeros(0x5000));
  env.dir().write("CFS2.MD2", test::Bytes().zeros(0x6000));
  struct Command {
    std::vector<std::string> params;  // after the input
    const char* ext;
    uint16_t fs;
  } commands[] = {{{"/t"}, "MDT", fs_FS80}, {{"/r"}, "MDR", fs_FS80},
                  {{"/c"}, "MD2", fs_CFS2}, {{"/c", "", "f"}, "MD2", fs_CFS2},
                  {{"/s"}, "MDS", fs_FS80}, {{"/z"}, "MDZ", fs_FS80}};
  for (uint32_t seed = 2; seed < 6; ++seed) {
    const test::LargeModel model = test::MakeSmallRiffFS2002(seed);
    env.dir().write("PLANE.MDL", model.file);
    for (const Command& c : commands) {
      SCOPED_TRACE(c.params[0] + (c.params.size() > 2 ? " f" : "") + " seed " + std::to_string(seed));
      std::vector<std::string> params = {c.params[0], env.path("PLANE.MDL")};
      params.insert(params.end(), c.params.begin() + 1, c.params.end());
      const RunResult r = env.Run(params);
      ASSERT_EQ(r.status, 0) << r.console;
      EXPECT_EQ(r.console.find("failure"), std::string::npos) << r.console;
      const std::string out = env.path(std::string("PLANE.") + c.ext);
      mdl_registers regs;
      Get_mdl_regs(out, regs);
      EXPECT_EQ(regs.FSVer, c.fs);
      EXPECT_GT(regs.BGL_end, regs.BGL_start);
      // The output scanned on its own.
      const RunResult again = env.Run({"/a", out, env.path("CHECK.SCA")});
      ASSERT_EQ(again.status, 0) << again.console;
      EXPECT_TRUE(CleanLog(env.path("PLANE.LOG"))) << c.ext;
    }
  }
}

}  // namespace
}  // namespace zarc
