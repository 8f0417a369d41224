// The driver on models that identification recognises: the commands their versions allow,
// the immediate copies and the refusals.
#include <gtest/gtest.h>

#include "base/Systems.h"
#include "bgl/BGLStr.h"
#include "builder/Models.h"
#include "driver/RunHelper.h"

namespace zarc {
namespace {

using test::Bytes;
using test::Disabled;
using test::RunResult;
using test::ZarcEnv;

// A little drawing code behind the start pattern the model layouts are found by.
Bytes Code() { return test::StartCode().u16(0x22); }

std::string Up(const std::string& s) { return UpperCase(s); }

struct CopyCase {
  const char* name;
  test::ModelFile model;
  const char* option;
  std::string_view text;   // the command's line
  const char* copy;        // the file the input is copied to at once
  std::string RunState::*path;
};

TEST(DriverModels, CopiesMadeBeforeThePause) {
  const CopyCase cases[] = {
      {"/t on a gmax model", test::Fs2002Model(Code()), "/t", option6_str, "PLANE.MDT",
       &RunState::MdtPath},
      {"/r on a gmax model", test::Fs2002Model(Code()), "/r", option7_str, "PLANE.MDR",
       &RunState::MdrPath},
      {"/s on a gmax model", test::Fs2002Model(Code()), "/s", option8_str, "PLANE.MDS",
       &RunState::MdsPath},
      {"/z on a gmax model", test::Fs2002Model(Code()), "/z", option9_str, "PLANE.MDZ",
       &RunState::MdzPath},
      {"/f on an FS2004 model", test::Fs2004GmaxModel(Code()), "/f", option3_str, "PLANE.MD8",
       &RunState::Md8Path},
  };
  for (const auto& c : cases) {
    ZarcEnv env;
    env.dir().write("PLANE.MDL", c.model.bytes);
    bool copied_at_pause = false;
    env.on_pause = [&] {
      // The copy is made at once but stays a work file until its output step has finished:
      // the run reads it through its path, the directory does not show it yet.
      std::string content;
      copied_at_pause = ReadWholeFile(env.path(c.copy), content) &&
                        std::vector<uint8_t>(content.begin(), content.end()) ==
                            c.model.bytes.data() &&
                        !test::HostFileExists(env.path(c.copy));
    };
    const RunResult r = env.Run({c.option, env.path("PLANE.MDL")});
    EXPECT_EQ(r.status, 0) << c.name << "\n" << r.console;
    EXPECT_TRUE(r.has_line(c.text)) << c.name << "\n" << r.console;
    EXPECT_TRUE(copied_at_pause) << c.name;
    EXPECT_EQ(test::State().*c.path, Up(env.path(c.copy))) << c.name;
  }
}

TEST(DriverModels, PatchOntoItsOwnInputIsRefused) {
  ZarcEnv env;
  const test::ModelFile model = test::Fs2002Model(Code());
  env.dir().write("PLANE.MDL", model.bytes);
  for (const char* option : {"/t", "/r", "/s", "/z"}) {
    const RunResult r = env.Run({option, env.path("PLANE.MDL"), env.path("PLANE.MDL")});
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.lines().back(), "ZARC normally terminated.") << option;
    EXPECT_EQ(test::ReadFileBytes(env.path("PLANE.MDL")), model.bytes.data()) << option;
    EXPECT_NE(r.console.find(" disable!\a"), std::string::npos) << option << "\n" << r.console;
  }
  // The patched copy would also be the work file of the conversion.
  const RunResult r = env.Run({"/t", env.path("PLANE.MDL"), env.path("Temp.MDT")});
  EXPECT_TRUE(r.has_line(Disabled(option6_str))) << r.console;
}

TEST(DriverModels, CombatConversionNeedsItsTemplate) {
  ZarcEnv env;
  const test::ModelFile model = test::Fs2002Model(Code());
  env.dir().write("PLANE.MDL", model.bytes);
  RunResult r = env.Run({"/c", env.path("PLANE.MDL")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines().back(), env.path("gmax.MD2") + " not found.");
  EXPECT_TRUE(r.pauses.empty());

  env.dir().write("GMAX.MD2", Bytes().fill(0x40, 0x11));
  r = env.Run({"/c", env.path("PLANE.MDL"), "", "f"});  // f: the CFS2 stock template
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines().back(), env.path("CFS2.MD2") + " not found.");

  r = env.Run({"/c", env.path("PLANE.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(option4_str));
  // The template comes first, the converted model behind it.
  const std::vector<uint8_t> md2 = test::ReadFileBytes(env.path("PLANE.MD2"));
  ASSERT_GT(md2.size(), 0x40u + model.bytes.size() / 2);
  EXPECT_EQ(std::vector<uint8_t>(md2.begin(), md2.begin() + 0x40), Bytes().fill(0x40, 0x11).data());
  EXPECT_EQ(std::string(md2.begin() + 0x40, md2.begin() + 0x44), "RIFF");

  // Written over the template it reads, the conversion is refused.
  r = env.Run({"/c", env.path("PLANE.MDL"), env.path("gmax.md2")});
  EXPECT_TRUE(r.has_line(Disabled(option4_str))) << r.console;
  EXPECT_EQ(test::ReadFileBytes(env.path("GMAX.MD2")), Bytes().fill(0x40, 0x11).data());
}

TEST(DriverModels, OneCommandOnlyConversions) {
  ZarcEnv env;
  env.dir().write("NEW.MDL", test::Fs2004GmaxModel(Code()).bytes);
  env.dir().write("OLD.MDL", test::Fs2002Model(Code()).bytes);
  struct Case {
    const char* option;
    const char* input;
    std::vector<std::string> lines;
  } cases[] = {
      {"/f/a", "NEW.MDL", {Disabled(option3_str), std::string(option1_str)}},
      {"/f", "OLD.MDL", {Disabled(option3_str)}},
      {"/t/r", "OLD.MDL", {Disabled(option6_str), Disabled(option7_str)}},
      {"/t/s", "OLD.MDL", {Disabled(option6_str), std::string(option8_str)}},
      {"/c/x", "OLD.MDL", {Disabled(option4_str), std::string(option5_str)}},
  };
  for (const auto& c : cases) {
    const RunResult r = env.Run({c.option, env.path(c.input)});
    EXPECT_EQ(r.status, 0) << c.option;
    for (const auto& line : c.lines) EXPECT_TRUE(r.has_line(line)) << c.option << "\n" << r.console;
  }
  EXPECT_FALSE(test::HostFileExists(env.path("NEW.MD8")));
  EXPECT_FALSE(test::HostFileExists(env.path("OLD.MDT")));
}

TEST(DriverModels, LibraryExtraction) {
  test::LibraryObject mast;
  mast.guid = {0x11111111, 1, 2, 3};
  mast.title = "Mast";
  mast.code = Bytes().u16(0x22);
  const test::LibraryFile lib = test::SceneryLibrary({mast});

  ZarcEnv env;
  env.dir().write("LIB.BGL", lib.bytes);
  // The base name of the extracted files may be the input's own name: it is never written.
  RunResult r = env.Run({"/b", env.path("LIB.BGL"), env.path("LIB.BGL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(option2_st1)) << r.console;
  EXPECT_EQ(test::State().BgxPath, Up(env.path("LIB.BGL")));
  EXPECT_EQ(test::State().BllPath, Up(env.path("LIB.BLL")));
  EXPECT_EQ(test::ReadFileBytes(env.path("LIB.BGL")), lib.bytes.data());

  // A numbered file would be the input itself.
  env.dir().write("LIBR_001.BGL", lib.bytes);
  r = env.Run({"/b", env.path("LIBR_001.BGL"), env.path("LIBR.BGL")});
  EXPECT_TRUE(r.has_line(Disabled(option2_st1))) << r.console;

  // A scenery file that is no library is not extracted.
  env.dir().write("AREA.BGL", test::SceneryFile(Code()).bytes);
  r = env.Run({"/b", env.path("AREA.BGL")});
  EXPECT_TRUE(r.has_line(Disabled(option2_st1))) << r.console;
}

}  // namespace
}  // namespace zarc
