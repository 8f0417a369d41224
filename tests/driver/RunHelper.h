// Runs the program in-process on files in a temp directory, with the console captured and the
// pause recorded instead of waited for.
//
//   test::ZarcEnv env;                      // temp dir holding ZARC.INI and DictGUID.TXT
//   env.dir().write("PLANE.MDL", bytes);
//   test::RunResult r = env.Run({"/a", env.path("PLANE.MDL")});
//   EXPECT_EQ(r.status, 0);
//   EXPECT_EQ(r.lines()[0], test::Banner());
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "builder/Builder.h"
#include "driver/Zarc.h"

extern char** environ;

namespace zarc::test {

struct RunResult {
  int status = -1;
  std::string console;           // everything the run wrote
  std::vector<unsigned> pauses;  // the pauses asked for, in milliseconds
  std::vector<std::string> lines() const { return SplitLines(console); }
  // True when one line of the console is exactly text.
  bool has_line(std::string_view text) const {
    for (const auto& l : lines())
      if (l == text) return true;
    return false;
  }
};

// The environment of this process, with the user's settings directory pointed at a folder
// that does not exist, for the program started as a process.
inline char** NoUserConfig() {
  static std::vector<std::string> vars;
  static std::vector<char*> env;
  if (env.empty()) {
    for (char** e = environ; *e; ++e)
      if (std::string_view(*e).rfind("XDG_CONFIG_HOME=", 0) != 0) vars.emplace_back(*e);
    vars.emplace_back("XDG_CONFIG_HOME=/nonexistent/zarc-tests");
    for (std::string& v : vars) env.push_back(v.data());
    env.push_back(nullptr);
  }
  return env.data();
}

// The run state left by the last run (a test body cannot call Run(): gtest has its own).
inline RunState& State() { return zarc::Run(); }

// The first line of every run that finds its INI file.
inline std::string Banner() {
  return std::string(program_version_str) + "  " + std::string(copyright_str);
}
// The line a command writes when it does not run.
inline std::string Disabled(std::string_view command_text) {
  return std::string(command_text) + " disable!\a";
}

// A temp directory that is the program directory of the runs: it holds the shipped ZARC.INI
// (ZARCPATH empty, so the companion files are found there too) and DictGUID.TXT.
class ZarcEnv {
 public:
  ZarcEnv() {
    write_ini(ReadFileText(SourceFile("data/ZARC.INI")));
    write_dict(ReadFileText(SourceFile("data/DictGUID.TXT")));
  }

  const TempDir& dir() const { return dir_; }
  // The path of a file in the directory, as given on the command line.
  std::string path(std::string_view name) const { return dir_.file(name); }

  void write_ini(std::string_view text) const { dir_.write_text("ZARC.INI", text); }
  void write_dict(std::string_view text) const { dir_.write_text("DictGUID.TXT", text); }
  void remove(std::string_view name) const { std::remove(dir_.file(name).c_str()); }

  // Called at every pause of a run (after the decisions, before the work).
  std::function<void()> on_pause;
  // The user's settings directory of the runs (empty: the user has none).
  std::string user_config_;

  RunResult Run(const std::vector<std::string>& params) const {
    RunResult r;
    CaptureConsole console;
    SetConsole(&console);
    SetProgramDir(dir_.path());
    SetUserConfigDir(user_config_);  // none unless a test gives one
    SetPauseHook([&](unsigned ms) {
      r.pauses.push_back(ms);
      if (on_pause) on_pause();
    });
    r.status = ZarcRun(params);
    SetPauseHook(nullptr);
    SetProgramDir("");
    ResetUserConfigDir();
    SetConsole(nullptr);
    r.console = console.Text();
    return r;
  }

 private:
  TempDir dir_;
};

}  // namespace zarc::test
