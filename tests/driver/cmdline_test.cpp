// The run driver's start, usage text, command line, input search and operators.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "base/Systems.h"
#include "bgl/BGLStr.h"
#include "config/BGLINI.h"
#include "builder/Samples.h"
#include "driver/RunHelper.h"

namespace zarc {
namespace {

using test::Bytes;
using test::Disabled;
using test::RunResult;
using test::ZarcEnv;

// A file that no identification rule recognises (its version is unknown: no scan walks it).
Bytes Junk() { return Bytes().str("NOT A MODEL").zeros(64); }
// A small FS98 model that the scan walks.
Bytes Model() { return test::Fs98Sample(); }

TEST(DriverStart, UsageText) {
  ZarcEnv env;
  const RunResult r = env.Run({});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.pauses.empty());
  const std::string n = std::string(9, ' ');
  const std::vector<std::string> want = {
      test::Banner(),
      "Usage: ZARC Command scenfile [destpath] [Operator]",
      "",
      "Command: /a = convert to Scenery Assembler Source (SCA) file",
      n + "/b = convert to Scenery (BGL) file",
      n + "/f = convert to Flight Simulator 2002 (MD8) file",
      n + "/c = convert to Combat Flight Simulator 2 (MD2) file",
      n + "/x = convert to ASCII Drawing Interchange (DXF) file",
      n + "/t = fix Animation Table and output to (MDT) file",
      n + "/r = add Visual Model reflective texture to (MDR) file",
      n + "/s = set Visual Model shining and output to (MDS) file",
      n + "/z = set Visual Model size radius output to (MDZ) file",
      n + "/m = compile Scenery Assembler Source file to (BGL) file",
      n + "/l = link Scenery file to Flight Simulator 2002 (MDK) file",
      n + "/p = pack Scenery file to Scenery Library (BGK) file",
      "",
      "scenfile  Visual model file name, Default extension is *.MDL.",
      "destpath  Destination for converted files.",
      "",
      "Operator: r - raw Scenery file format for converted Scenery (BGL) file",
      n + " k - force manual keyframe name setting for converted (MD8) file",
      n + " f - force using CFS2 stock file format for converted (MD2) file",
      n + " e - exchange coordination of Y-axis with Z-axis for (DXF) file",
      n + " s - set maximun part count for (DXF) file",
      n + " d - set transparent part disable for converted (MDR) file",
      "",
      "Examples: ZARC a/b/z/m/l A6M2_Zer.mdl A6M2_Zer.out r",
  };
  EXPECT_EQ(r.lines(), want);
  EXPECT_EQ(want.size(), 27u);  // the banner and 26 lines
  EXPECT_EQ(test::Banner(), "ZARC Version Beta117  Copyright (c) the ZARC authors");
}

// --help, -h and /? print the usage text and the options beyond it; --version the banner.
// Neither needs the settings.
TEST(DriverStart, HelpAndVersion) {
  ZarcEnv env;
  const std::vector<std::string> usage = env.Run({}).lines();
  env.remove("ZARC.INI");
  for (const char* help : {"--help", "-h", "/?"}) {
    const RunResult r = env.Run({help});
    EXPECT_EQ(r.status, 0) << help;
    const auto lines = r.lines();
    ASSERT_GT(lines.size(), usage.size()) << help;
    EXPECT_TRUE(std::equal(usage.begin(), usage.end(), lines.begin())) << help << r.console;
    EXPECT_EQ(lines[usage.size()], "");
    EXPECT_NE(r.console.find("--no-pause"), std::string::npos);
    EXPECT_TRUE(r.has_line(std::string(9, ' ') + std::string(optionG_str)));
    EXPECT_TRUE(r.has_line(std::string(9, ' ') + std::string(optionV_str)));
    EXPECT_NE(r.console.find("--version"), std::string::npos);
    EXPECT_NE(r.console.find("~/.config/zarc/"), std::string::npos);
    EXPECT_TRUE(r.pauses.empty());
  }
  RunResult r = env.Run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.lines(), std::vector<std::string>{test::Banner()});
  r = env.Run({"--no-pause", "--version"});
  EXPECT_EQ(r.lines(), std::vector<std::string>{test::Banner()});
  // An option the program does not know is said so, and nothing runs.
  r = env.Run({"--no-pasue", "/a", env.path("X.MDL")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines(), std::vector<std::string>{
                           "Unknown option --no-pasue: zarc --help lists the options."});
}

// --no-pause before the command skips the pause and changes nothing else.
TEST(DriverStart, NoPause) {
  ZarcEnv env;
  env.dir().write("X.MDL", Model());
  const RunResult paused = env.Run({"/a", env.path("X.MDL")});
  EXPECT_EQ(paused.pauses, std::vector<unsigned>{3000});
  const std::string sca = test::ReadFileText(env.path("X.SCA"));
  const RunResult r = env.Run({"--no-pause", "/a", env.path("X.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.pauses.empty());
  EXPECT_EQ(r.console, paused.console);
  EXPECT_EQ(test::ReadFileText(env.path("X.SCA")), sca);
  // Alone it is no parameter: the usage text.
  EXPECT_EQ(env.Run({"--no-pause"}).lines(), env.Run({}).lines());
}

// The user's own ZARC.INI comes before the one beside the program.
TEST(DriverStart, UserSettingsComeFirst) {
  ZarcEnv env;
  test::TempDir home;
  env.user_config_ = home.path() + "zarc";
  env.dir().write("X.MDL", Model());
  // None there: the settings beside the program.
  RunResult r = env.Run({"/a", env.path("X.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(test::State().IniPath, env.path("ZARC.INI"));
  ASSERT_EQ(::mkdir((home.path() + "zarc").c_str(), 0755), 0);
  home.write_text("zarc/zarc.ini", "WIDTH=12\nDECIMALS=2\n");  // any case of the name
  r = env.Run({"/a", env.path("X.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(test::State().IniPath, home.path() + "zarc/ZARC.INI");
  EXPECT_EQ(mdl_ini().Width, 12);
  // Its empty ZARCPATH names the program's directory, where DictGUID.TXT lies.
  EXPECT_EQ(test::State().TxtPath, env.path("") + "DictGUID.TXT");
  env.remove("ZARC.INI");
  EXPECT_EQ(env.Run({"/a", env.path("X.MDL")}).status, 0);
}

TEST(UserConfigDir, FromTheEnvironment) {
  const char* old_xdg = std::getenv("XDG_CONFIG_HOME");
  const char* old_home = std::getenv("HOME");
  const std::string keep_xdg = old_xdg ? old_xdg : "", keep_home = old_home ? old_home : "";
  ResetUserConfigDir();
  ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
  ::setenv("HOME", "/home/pilot", 1);
  EXPECT_EQ(UserConfigDir(), "/x/config/zarc/");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(UserConfigDir(), "/home/pilot/.config/zarc/");
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(UserConfigDir(), "/home/pilot/.config/zarc/");
  ::unsetenv("HOME");
  EXPECT_EQ(UserConfigDir(), "");
  SetUserConfigDir("/given");
  EXPECT_EQ(UserConfigDir(), "/given/");
  ResetUserConfigDir();
  if (old_xdg) ::setenv("XDG_CONFIG_HOME", keep_xdg.c_str(), 1);
  if (old_home) ::setenv("HOME", keep_home.c_str(), 1);
}

TEST(DriverStart, MissingIniPrintsOnlyItsPath) {
  ZarcEnv env;
  env.remove("ZARC.INI");
  for (const std::vector<std::string>& params :
       {std::vector<std::string>{}, std::vector<std::string>{"/a", env.path("X.MDL")}}) {
    const RunResult r = env.Run(params);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.console, env.path("ZARC.INI") + " not found.\n");
    EXPECT_TRUE(r.pauses.empty());
  }
}

TEST(DriverStart, MissingDictListStopsAfterTheBanner) {
  ZarcEnv env;
  env.remove("DictGUID.TXT");
  env.dir().write("X.MDL", Model());
  // The usage text does not need the list.
  EXPECT_EQ(env.Run({}).status, 0);
  const RunResult r = env.Run({"/a", env.path("X.MDL")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines(), (std::vector<std::string>{
                           test::Banner(), "", env.path("DictGUID.TXT") + " not found."}));
}

TEST(DriverStart, DictListFoundThroughZarcPath) {
  ZarcEnv env;
  test::TempDir other;
  other.write_text("DictGUID.TXT", "l_gear FLOAT32 {2A09AF32-34E5-11D3-A479-00105A24D108}\n");
  env.remove("DictGUID.TXT");
  env.write_ini("ZARCPATH=" + other.path() + "\n");
  env.dir().write("X.MDL", Model());
  const RunResult r = env.Run({"/a", env.path("X.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(test::State().TxtPath, UpperCase(other.path()) + "DictGUID.TXT");
}

struct OptionCase {
  const char* text;
  std::string set;  // the characters expected in the set
  uint16_t count;
};

TEST(DriverCommandLine, OptionKeys) {
  const OptionCase cases[] = {
      {"/A", "A", 1},         {"A/B/Z/M/L", "BZML", 4}, {"A", "", 0},
      {"/A/", "A", 1},        {"A/", "", 0},            {"/", "", 0},
      {"", "", 0},            {"/Q", "Q", 1},           {"/A/A", "A", 2},
      {"//A", "/", 1},        {"/A//B", "A/", 2},       {"X/T/R", "TR", 2},
  };
  for (const auto& c : cases) {
    keyset set;
    set.add('#');
    uint16_t count = 99;
    Get_Option_Key(c.text, set, count);
    keyset want;
    for (char ch : c.set) want.add(ch);
    EXPECT_EQ(set, want) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  keyset a;
  a.add('A');
  EXPECT_EQ(default_keyset, a);
}

TEST(DriverCommandLine, ParametersHoldAtMost255Characters) {
  ZarcEnv env;
  env.dir().write("X.MDL", Model());
  // A command behind the 255th character of the command parameter is never seen.
  RunResult r = env.Run({std::string(255, 'q') + "/x", env.path("X.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(Cmd().OptionS, std::string(255, 'Q'));
  EXPECT_EQ(Cmd().Count, 0);
  EXPECT_TRUE(r.has_line(option1_str));
  EXPECT_FALSE(test::State().DxfFileOutput);
  // Nor is an operator letter, or a digit of the part count.
  r = env.Run({"/x", env.path("X.MDL"), "", "S12" + std::string(252, '0') + "E"});
  EXPECT_EQ(Cmd().Operator.size(), 255u);
  EXPECT_FALSE(test::State().YZExchange);
  EXPECT_FALSE(r.has_line(operator4_str));
  // The destination is a path: it is never cut. One the host cannot take is refused.
  r = env.Run({"/a", env.path("X.MDL"), env.path(std::string(300, 'd'))});
  EXPECT_EQ(Cmd().OutPath, UpperCase(env.path(std::string(300, 'd'))));
  EXPECT_TRUE(r.has_line(Cmd().OutPath + " is too long.")) << r.console;
  EXPECT_TRUE(r.has_line(Disabled(option1_str))) << r.console;
  EXPECT_EQ(r.status, 1);
}

TEST(DriverCommandLine, SeveralCommandsIgnoreTheDestination) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", Junk());
  const RunResult r =
      env.Run({"a/b/z/m/l", env.path("plane.mdl"), env.path("OUT.XYZ"), ""});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(Cmd().Count, 4);
  EXPECT_EQ(Cmd().OutPath, "");
  // B on a model is always allowed; Z needs a known version, M a source (and its output is
  // the one B writes), L a scenery file.
  EXPECT_TRUE(r.has_line(option2_str));
  EXPECT_TRUE(r.has_line(Disabled(option9_str)));
  EXPECT_TRUE(r.has_line(Disabled(optionA_builtin_str))) << r.console;
  EXPECT_TRUE(r.has_line(Disabled(optionB_str)));
  EXPECT_FALSE(r.has_line(option1_str));  // "a" before the first slash is no command
  EXPECT_EQ(test::State().BglPath, UpperCase(env.path("PLANE.BGL")));
  EXPECT_TRUE(test::State().BglFileOutput);
}

TEST(DriverCommandLine, TrailingSlashAndUnknownCommands) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", Model());
  const std::string sca = UpperCase(env.path("PLANE.SCA"));
  struct Case {
    const char* option;
    uint16_t count;
    std::string sca_path;  // with the destination OUT.TXT given
  } cases[] = {
      {"/a/", 1, UpperCase(env.path("OUT.TXT"))},
      {"a/", 0, sca},  // no command at all: A, and no destination
      {"a", 0, sca},
      {"/q", 1, UpperCase(env.path("OUT.TXT"))},  // unknown: A with the destination
  };
  for (const auto& c : cases) {
    const RunResult r = env.Run({c.option, env.path("PLANE"), env.path("out.txt")});
    EXPECT_EQ(r.status, 0) << c.option << "\n" << r.console;
    EXPECT_EQ(Cmd().Count, c.count) << c.option;
    EXPECT_TRUE(test::State().ScaFileOutput) << c.option;
    EXPECT_EQ(test::State().ScaPath, c.sca_path) << c.option;
    EXPECT_TRUE(r.has_line(option1_str)) << c.option;
  }
}

TEST(DriverCommandLine, DefaultInputExtensionAndReport) {
  ZarcEnv env;
  for (const char* name : {"X.BLL", "X.BGL"}) env.dir().write(name, Junk());
  env.dir().write_text("X.SCA", "Set( RAW 1 )\nArea( R )\nReturn\nEndA\n");
  env.dir().write("X.MDL", Model());
  struct Case {
    const char* option;
    const char* input;  // the file the run takes
    bool report;        // the identification report is written
  } cases[] = {
      {"/m", "X.SCA", false}, {"/p", "X.BLL", false}, {"/l", "X.BGL", true},
      {"/x", "X.MDL", true},  {"/m/x", "X.MDL", true},
  };
  for (const auto& c : cases) {
    const RunResult r = env.Run({c.option, env.path("x")});
    EXPECT_EQ(r.status, 0) << c.option << "\n" << r.console;
    EXPECT_EQ(test::State().MdlPath, UpperCase(env.path(c.input))) << c.option;
    const std::string scenery_line = std::string(bgl_scenery_str) + test::State().MdlPath;
    EXPECT_EQ(r.has_line(scenery_line), c.report) << c.option;
  }
  // /l alone on a scenery file and /p alone are allowed.
  EXPECT_TRUE(env.Run({"/l", env.path("x")}).has_line(optionB_str));
  EXPECT_TRUE(env.Run({"/p", env.path("x")}).has_line(optionC_str));
  EXPECT_EQ(test::State().BgkPath, UpperCase(env.path("X.BGK")));
}

TEST(DriverCommandLine, CompileNeedsTheAssembler) {
  ZarcEnv env;
  // Without SCASM.EXE the built-in assembler compiles the source, when there is one.
  env.dir().write("X.MDL", Model());
  EXPECT_TRUE(env.Run({"/m", env.path("X.MDL")}).has_line(Disabled(optionA_builtin_str)));
  env.dir().write("X.SCA", Junk());
  EXPECT_TRUE(env.Run({"/m", env.path("X")}).has_line(optionA_builtin_str));
  env.dir().write("SCASM.EXE", Bytes().str("MZ").zeros(30));
  const RunResult r = env.Run({"/m", env.path("X")});
  EXPECT_TRUE(r.has_line(optionA_str)) << r.console;
  EXPECT_EQ(test::State().MdmPath, UpperCase(env.path("X.BGL")));
}

TEST(DriverCommandLine, Operators) {
  ZarcEnv env;
  env.dir().write("X.MDL", Model());
  struct Case {
    const char* op;
    uint16_t spilt;
    bool r, k, f, e, s, d;
  } cases[] = {
      {"", 65535, false, false, false, false, false, false},
      {"S12", 12, false, false, false, false, true, false},
      {"S", 0, false, false, false, false, true, false},
      {"S12D", 0, false, false, false, false, true, true},
      {"RK", 65535, true, true, false, false, false, false},
      {"fe", 65535, false, false, true, true, false, false},
      {"DS$10", 16, false, false, false, false, true, true},
  };
  for (const auto& c : cases) {
    const RunResult r = env.Run({"/x", env.path("X.MDL"), "", c.op});
    ASSERT_EQ(r.status, 0) << r.console;
    const RunState& run = test::State();
    EXPECT_EQ(run.spilt_count, c.spilt) << c.op;
    EXPECT_EQ(run.RawSeneryFile, c.r) << c.op;
    EXPECT_EQ(run.ForceKeyframe, c.k) << c.op;
    EXPECT_EQ(run.ForceCFS2Stock, c.f) << c.op;
    EXPECT_EQ(run.YZExchange, c.e) << c.op;
    EXPECT_EQ(run.PartSpilt, c.s) << c.op;
    EXPECT_EQ(run.TranspDisable, c.d) << c.op;
    // The DXF command names the operators it reads.
    EXPECT_EQ(r.has_line(operator4_str), c.e) << c.op;
    EXPECT_EQ(r.has_line(operator5_str), c.s) << c.op;
  }
  // The SCA command names the raw operator.
  EXPECT_TRUE(env.Run({"/a", env.path("X.MDL"), "", "r"}).has_line(operator1_str));
}

TEST(DriverInput, BglFormOfAMissingModel) {
  ZarcEnv env;
  env.dir().write("X.BGL", Junk());
  RunResult r = env.Run({"/a", env.path("x")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(test::State().MdlPath, UpperCase(env.path("X.BGL")));
  EXPECT_TRUE(test::State().BglFileExtend);
  EXPECT_EQ(test::State().ScaPath, UpperCase(env.path("X.SCA")));

  // Neither form there: both names in one line.
  r = env.Run({"/x", env.path("y")});
  EXPECT_EQ(r.status, 1);
  const std::string y = UpperCase(env.path("Y"));
  EXPECT_EQ(r.lines().back(), y + ".MDL and " + y + ".BGL not found.");
  EXPECT_TRUE(r.pauses.empty());

  // Commands other than A, B, X do not look for the scenery form.
  r = env.Run({"/z", env.path("x")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines().back(), UpperCase(env.path("X.MDL")) + " not found.");
}

TEST(DriverInput, ReadOnlyInputIsFound) {
  ZarcEnv env;
  const std::string host = env.dir().write("RO.MDL", Model());
  // The input and the companion files are only read: read-only files serve as well.
  for (const std::string& file : {host, env.path("ZARC.INI"), env.path("DictGUID.TXT")})
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  const RunResult r = env.Run({"/a", env.path("RO.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(test::State().ScaFileOutput);
}

// A path is never cut: a long one is used whole, one the host cannot take is too long.
TEST(DriverInput, PathsAreNeverCut) {
  ZarcEnv env;
  std::string deep = env.path("");
  for (const char* d : {"flightsim", "aircraft", "classic", "collection", "sopwith_camel", "model"}) {
    deep += d;
    deep += "/";
    ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
  }
  const std::string model = deep + "SOPWITH.MDL";
  ASSERT_GT(model.size(), 79u);
  const std::string host = env.dir().write(model.substr(env.path("").size()), Model());
  RunResult r = env.Run({"/a", model});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(test::State().MdlPath, UpperCase(model));
  EXPECT_TRUE(test::HostFileExists(deep + "SOPWITH.SCA")) << r.console;
  EXPECT_TRUE(test::HostFileExists(deep + "SOPWITH.LOG")) << r.console;

  const std::string too_long = env.path(std::string(300, 'N') + ".MDL");
  r = env.Run({"/s", too_long});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines().back(), UpperCase(too_long) + " is too long.");

  // An extension of five characters is kept whole: M.MDLXY is not M.MDL.
  env.dir().write("M.MDL", Junk());
  r = env.Run({"/s", env.path("M.MDLXY")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines().back(), UpperCase(env.path("M.MDLXY")) + " not found.");
  EXPECT_FALSE(test::HostFileExists(env.path("M.MDS")));
}

}  // namespace
}  // namespace zarc
