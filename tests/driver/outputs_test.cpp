// Output paths, immediate copies, refused commands, the run sequence and exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Systems.h"
#include "bgl/BGLStr.h"
#include "builder/Samples.h"
#include "driver/RunHelper.h"

namespace zarc {
namespace {

using test::Bytes;
using test::Disabled;
using test::RunResult;
using test::ZarcEnv;

// A small FS98 model that the scan walks.
Bytes Model() { return test::Fs98Sample(); }
// Any scenery file may be shined (/s), so it shows the immediate copy of a command.
Bytes Scenery() { return Bytes().str("SCENERY BYTES").u32(0x12345678).zeros(40); }

std::string Up(const std::string& s) { return UpperCase(s); }

TEST(DriverRun, NormalRunSequence) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", Model());
  const RunResult r = env.Run({"/a", env.path("PLANE.MDL")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.pauses, std::vector<unsigned>{3000});
  // Banner, report, the command's line; then the scan's lines and the final line.
  const auto lines = r.lines();
  ASSERT_GE(lines.size(), 9u) << r.console;
  EXPECT_EQ(lines[0], test::Banner());
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[3], std::string(bgl_scenery_str) + Up(env.path("PLANE.MDL")));
  EXPECT_EQ(lines[5].rfind("starting of BGL found at 0x", 0), 0u) << r.console;
  EXPECT_EQ(lines[6].rfind("ending of BGL found at 0x", 0), 0u);
  EXPECT_EQ(lines[7], option1_str);
  EXPECT_EQ(lines.back(), "ZARC normally terminated.");
  EXPECT_TRUE(test::HostFileExists(env.path("PLANE.SCA")));
  EXPECT_TRUE(test::HostFileExists(env.path("PLANE.LOG")));
}

TEST(DriverRun, EveryRunStartsAfresh) {
  ZarcEnv env;
  env.dir().write("X.MDL", Model());
  RunResult r = env.Run({"/x", env.path("X.MDL"), env.path("D.DXF"), "es3"});
  ASSERT_EQ(r.status, 0);
  EXPECT_TRUE(test::State().DxfFileOutput);
  r = env.Run({"/a", env.path("X.MDL")});
  ASSERT_EQ(r.status, 0);
  EXPECT_FALSE(test::State().DxfFileOutput);
  EXPECT_FALSE(test::State().YZExchange);
  EXPECT_EQ(test::State().spilt_count, 65535);
  EXPECT_EQ(test::State().DxfPath, "");
  EXPECT_TRUE(test::State().ScaFileOutput);
}

TEST(DriverOutputPaths, DestinationRule) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", Model());
  struct Case {
    std::vector<std::string> params;
    std::string RunState::*path;
    std::string want;
  } cases[] = {
      {{"/a", env.path("PLANE.MDL")}, &RunState::ScaPath, env.path("PLANE.SCA")},
      {{"/a", env.path("PLANE.MDL"), env.path("OUT.SCA")}, &RunState::ScaPath, env.path("OUT.SCA")},
      // Another extension is kept exactly.
      {{"/x", env.path("PLANE.MDL"), env.path("OUT.XYZ")}, &RunState::DxfPath, env.path("OUT.XYZ")},
      {{"/b", env.path("PLANE.MDL"), env.path("OUT.XYZ")}, &RunState::BglPath, env.path("OUT.XYZ")},
      // Two commands: each output takes the input's name with its own extension.
      {{"/a/x", env.path("PLANE.MDL"), env.path("OUT.XYZ")}, &RunState::ScaPath, env.path("PLANE.SCA")},
      {{"/a/x", env.path("PLANE.MDL"), env.path("OUT.XYZ")}, &RunState::DxfPath, env.path("PLANE.DXF")},
  };
  for (const auto& c : cases) {
    const RunResult r = env.Run(c.params);
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(test::State().*c.path, Up(c.want)) << c.params[0] << " " << c.params.back();
  }
}

TEST(DriverCopies, CopiedBeforeThePause) {
  ZarcEnv env;
  const Bytes scenery = Scenery();
  env.dir().write("AIRPORT.BGL", scenery);
  env.dir().write("OLD.MDS", Bytes().fill(500, 0xEE));  // longer: nothing of it may remain
  RunResult r = env.Run({"/s", env.path("AIRPORT.BGL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(option8_str));
  EXPECT_EQ(test::ReadFileBytes(env.path("AIRPORT.MDS")), scenery.data());

  r = env.Run({"/s", env.path("AIRPORT.BGL"), env.path("OLD.MDS")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(test::ReadFileBytes(env.path("OLD.MDS")), scenery.data());
}

// Each case: a command line whose first command must be refused, the input untouched.
struct RefusalCase {
  const char* name;
  const char* input;  // file written before the run
  std::vector<std::string> params;  // "@" stands for the temp dir
  std::string_view refused;         // the command text of the refused command
  std::string_view allowed = {};    // a command of the same run that still goes on
};

TEST(DriverRefusals, CommandsNeverWriteOverFilesTheRunNeeds) {
  const RefusalCase cases[] = {
      {"copy onto the input", "X.BGL", {"/s", "@X.BGL", "@X.BGL"}, option8_str},
      {"copy onto another spelling", "X.BGL", {"/s", "@X.BGL", "@./x.bgl"}, option8_str},
      {"source onto the log", "PLANE.MDL", {"/a", "@PLANE.MDL", "@PLANE.LOG"}, option1_str},
      {"log onto the input", "X.LOG", {"/a", "@X.LOG"}, option1_str},
      {"source onto the input", "X.SCA", {"/a", "@X.SCA"}, option1_str},
      {"log onto the input, every scan command", "X.LOG", {"/x/a", "@X.LOG"}, option5_str,
       {}},
      {"output onto the INI", "X.MDL", {"/a", "@X.MDL", "@ZARC.INI"}, option1_str},
      {"output onto the DICT list", "X.MDL", {"/x", "@X.MDL", "@DictGUID.TXT"}, option5_str},
      {"output onto the input", "X.MDL", {"/b", "@X.MDL", "@X.MDL"}, option2_str},
      {"output onto the side file", "X.BGL", {"/l", "@X.BGL", "@X.MDD"}, optionB_str},
      {"output onto a listed file", "A_001.BGL", {"/p", "@LIST.BLL", "@A_001.BGL"}, optionC_str},
      {"two outputs onto one new name", "X.MDL", {"/b/m", "@X.MDL"}, optionA_str, option2_str},
      {"numbered DXF file onto the input", "ABCD_001.DXF", {"/x", "@ABCD_001.DXF", "@ABCD.DXF", "S2"},
       option5_str},
  };
  for (const auto& c : cases) {
    ZarcEnv env;
    env.dir().write("SCASM.EXE", Bytes().str("MZ").zeros(30));
    env.dir().write_text("LIST.BLL", "[BGL_LIBRARY_LIST]\n0 0 0 0 35 1 1 0 T " +
                                         env.path("A_001.BGL") + "\n");
    env.dir().write("A_001.BGL", Bytes().str("listed").zeros(10));
    const Bytes input = Bytes().str(c.name).zeros(40);
    env.dir().write(c.input, input);
    std::vector<std::string> params;
    for (const auto& p : c.params) params.push_back(p[0] == '@' ? env.path(p.substr(1)) : p);
    const RunResult r = env.Run(params);
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.console;
    EXPECT_TRUE(r.has_line(Disabled(c.refused))) << c.name << "\n" << r.console;
    EXPECT_FALSE(r.has_line(c.refused)) << c.name;
    if (!c.allowed.empty()) {
      EXPECT_TRUE(r.has_line(c.allowed)) << c.name << "\n" << r.console;
    }
    EXPECT_EQ(test::ReadFileBytes(env.dir().file(c.input)), input.data()) << c.name;
    EXPECT_EQ(r.lines().back(), "ZARC normally terminated.") << c.name;
  }
}

TEST(DriverRefusals, LinkedNameIsTheSameFile) {
  ZarcEnv env;
  const Bytes scenery = Scenery();
  env.dir().write("X.BGL", scenery);
  ASSERT_EQ(::symlink(env.path("X.BGL").c_str(), env.path("LINK.MDS").c_str()), 0);
  const RunResult r = env.Run({"/s", env.path("X.BGL"), env.path("LINK.MDS")});
  EXPECT_TRUE(r.has_line(Disabled(option8_str))) << r.console;
  EXPECT_EQ(test::ReadFileBytes(env.path("X.BGL")), scenery.data());
}

// Two files that do not exist yet are one file when their directories are one directory,
// whatever the spelling of either.
TEST(DriverRefusals, NewNamesInALinkedDirectoryAreTheSameFile) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", Model());
  ASSERT_EQ(::symlink(env.dir().path().c_str(), env.path("ALIAS").c_str()), 0);
  const RunResult r = env.Run({"/a", env.path("PLANE.MDL"), env.path("ALIAS/plane.log")});
  EXPECT_TRUE(r.has_line(Disabled(option1_str))) << r.console;
  EXPECT_FALSE(test::HostFileExists(env.path("PLANE.LOG")));

  // Another name in the same directory is another file.
  const RunResult other = env.Run({"/a", env.path("PLANE.MDL"), env.path("ALIAS/other.sca")});
  EXPECT_TRUE(other.has_line(option1_str)) << other.console;
  EXPECT_TRUE(test::HostFileExists(env.path("OTHER.SCA")) ||
              test::HostFileExists(env.path("other.sca")));
}

TEST(DriverRefusals, OtherCommandsGoOn) {
  ZarcEnv env;
  env.dir().write("X.MDL", Model());
  env.dir().write("SCASM.EXE", Bytes().str("MZ").zeros(30));
  // B and M both want X.BGL: the first one enabled keeps it.
  const RunResult r = env.Run({"/a/b/m/x", env.path("X.MDL")});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line(option1_str));
  EXPECT_TRUE(r.has_line(option2_str));
  EXPECT_TRUE(r.has_line(Disabled(optionA_str)));
  EXPECT_TRUE(r.has_line(option5_str));
  EXPECT_TRUE(test::State().ScaFileOutput && test::State().BglFileOutput && test::State().DxfFileOutput);
  EXPECT_FALSE(test::State().MdmFileOutput);
}

TEST(DriverRefusals, DestinationTheHostCannotTake) {
  ZarcEnv env;
  env.dir().write("X.MDL", Model());
  const std::string too_long = env.path(std::string(256, 'D') + ".SCA");
  RunResult r = env.Run({"/a", env.path("X.MDL"), too_long});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.has_line(UpperCase(too_long) + " is too long.")) << r.console;
  EXPECT_TRUE(r.has_line(Disabled(option1_str))) << r.console;
  EXPECT_FALSE(test::State().ScaFileOutput);
  EXPECT_EQ(r.lines().back(), "ZARC normally terminated.");

  // A long destination the host takes is written whole.
  const std::string deep = env.path(std::string(100, 'E') + "/");
  ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  r = env.Run({"/a", env.path("X.MDL"), deep + "A.SCA"});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(test::HostFileExists(deep + "A.SCA"));
}

TEST(DriverExit, UnwrittenOutputsAreReported) {
  ZarcEnv env;
  env.dir().write("X.BGL", Scenery());
  const std::string target = Up(env.path("NODIR/OUT.MDS"));
  const RunResult r = env.Run({"/s", env.path("X.BGL"), target});
  EXPECT_EQ(r.status, 1);
  const auto lines = r.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], target + " not written.");
  EXPECT_EQ(lines.back(), "ZARC normally terminated.");
}

}  // namespace
}  // namespace zarc
