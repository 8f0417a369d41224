// No file is ever taken for another: the input and outputs are found by exact names, and
// every output is written whole or not at all.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/Systems.h"
#include "bgl/BGLStr.h"
#include "builder/Models.h"
#include "builder/Samples.h"
#include "driver/RunHelper.h"


namespace zarc {
namespace {

using test::Bytes;
using test::Disabled;
using test::ReadFileBytes;
using test::ReadFileText;
using test::RunResult;
using test::ZarcEnv;

Bytes Code() { return test::StartCode().u16(0x22); }

// The names in a host directory that are work files of some run.
std::vector<std::string> WorkFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.rfind(".zarc-", 0) == 0) found.push_back(name);
  }
  ::closedir(d);
  return found;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool AnyLineEndsWith(const RunResult& r, std::string_view tail) {
  for (const std::string& l : r.lines())
    if (EndsWith(l, tail)) return true;
  return false;
}

// A folder holding PLANE.MDL, plane.sca.bak and Plane.LOG.1: the backups are no outputs.
TEST(FileNames, OutputsNeverTakeALongerName) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", test::Fs98Sample());
  const std::string bak = env.dir().write_text("plane.sca.bak", "; my own source\n");
  const std::string log1 = env.dir().write_text("Plane.LOG.1", "my own log\n");
  const RunResult r = env.Run({"/a", env.path("PLANE.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(ReadFileText(bak), "; my own source\n");
  EXPECT_EQ(ReadFileText(log1), "my own log\n");
  EXPECT_TRUE(test::HostFileExists(env.path("PLANE.SCA")));
  EXPECT_TRUE(test::HostFileExists(env.path("PLANE.LOG")));
  EXPECT_TRUE(WorkFilesIn(env.path("")).empty());
}

// MyBigModel.mdl (FS98) beside MYBIGMOD.MDL (FS2002): the named one is converted.
TEST(FileNames, ALongNameIsNeverCutToEightCharacters) {
  ZarcEnv env;
  env.dir().write("MyBigModel.mdl", test::Fs98Sample());
  const Bytes other = test::Fs2002Model(Code()).bytes;
  env.dir().write("MYBIGMOD.MDL", other);
  const RunResult r = env.Run({"/a", env.path("MyBigModel.mdl")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(AnyLineEndsWith(r, "Flight Simulator 98")) << r.console;
  EXPECT_FALSE(AnyLineEndsWith(r, "Flight Simulator 2002")) << r.console;
  EXPECT_EQ(test::State().MdlPath, UpperCase(env.path("MyBigModel.mdl")));
  EXPECT_TRUE(test::HostFileExists(env.path("MYBIGMODEL.SCA")));
  EXPECT_FALSE(test::HostFileExists(env.path("MYBIGMOD.SCA")));
  EXPECT_EQ(ReadFileBytes(env.path("MYBIGMOD.MDL")), other.data());
}

// Two files that differ only in case: the one typed is the input, and an output that both
// would fit is never written.
TEST(FileNames, CaseAloneDecidesNothing) {
  ZarcEnv env;
  env.dir().write("plane.mdl", test::Fs98Sample());
  env.dir().write("PLANE.MDL", test::Fs2002Model(Code()).bytes);
  RunResult r = env.Run({"/s", env.path("plane.mdl")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(AnyLineEndsWith(r, "Flight Simulator 98")) << r.console;
  EXPECT_TRUE(r.has_line(Disabled(option8_str)));  // FS98 models have no shine to set

  // "Plane.mdl" fits both and is neither.
  r = env.Run({"/s", env.path("Plane.mdl")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines().back(), env.path("Plane.mdl") + " is ambiguous.");

  ZarcEnv out;
  out.dir().write("X.MDL", test::Fs98Sample());
  const std::string a = out.dir().write_text("x.sca", "first\n");
  const std::string b = out.dir().write_text("X.Sca", "second\n");
  r = out.Run({"/a", out.path("X.MDL")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.has_line(UpperCase(out.path("X.SCA")) + " is ambiguous.")) << r.console;
  EXPECT_TRUE(r.has_line(Disabled(option1_str))) << r.console;
  EXPECT_EQ(ReadFileText(a), "first\n");
  EXPECT_EQ(ReadFileText(b), "second\n");
}

// A "~1" name, as old list and argument files hold, finds the long name it stands for; an
// ambiguous one finds nothing.
TEST(FileNames, ShortNamesWithATildeFindTheirLongName) {
  ZarcEnv env;
  env.dir().write("LongFileName.mdl", test::Fs98Sample());
  RunResult r = env.Run({"/a", env.path("LONGFI~1.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(AnyLineEndsWith(r, "Flight Simulator 98")) << r.console;
  // The output takes the name formed, never the long file's.
  EXPECT_TRUE(test::HostFileExists(env.path("LONGFI~1.SCA")));
  EXPECT_EQ(ReadFileBytes(env.path("LongFileName.mdl")), test::Fs98Sample().data());

  env.dir().write("LongFileOther.mdl", test::Fs98Sample());
  r = env.Run({"/a", env.path("LONGFI~1.MDL")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.lines().back(), UpperCase(env.path("LONGFI~1.MDL")) + " is ambiguous.");

  // A name without "~" never stands for a longer one.
  r = env.Run({"/a", env.path("LONGFILE.MDL")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(EndsWith(r.lines().back(), " not found.")) << r.console;
}

// An old list file names its scenery files by their DOS short names: "MASTOB~1.BGL" finds the
// one long name it stands for, and the library packed from it is the one the long names give.
TEST(FileNames, AShortNameInAListFileFindsItsLongName) {
  ZarcEnv env;
  env.dir().write("LIBRARY.BGL", test::LibrarySample());
  RunResult r = env.Run({"--no-pause", "/b", env.path("LIBRARY.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;
  r = env.Run({"--no-pause", "/p", env.path("LIBRARY.BLL"), env.path("FIRST.BGK")});
  ASSERT_EQ(r.status, 0) << r.console;
  const auto packed = ReadFileBytes(env.path("FIRST.BGK"));
  ASSERT_FALSE(packed.empty());

  const std::string listed = UpperCase(env.path("LIBRARY_001.BGL"));
  std::string list = ReadFileText(env.path("LIBRARY.BLL"));
  const size_t at = list.find(listed);
  ASSERT_NE(at, std::string::npos) << list;
  list.replace(at, listed.size(), UpperCase(env.path("MASTOB~1.BGL")));
  env.dir().write_text("LIBRARY.BLL", list);
  ASSERT_EQ(::rename(env.path("LIBRARY_001.BGL").c_str(), env.path("Mast Object.bgl").c_str()), 0);
  r = env.Run({"--no-pause", "/p", env.path("LIBRARY.BLL"), env.path("SECOND.BGK")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(ReadFileBytes(env.path("SECOND.BGK")), packed);
}

// Outputs are work files until their step has finished: the directory never shows a partial
// file, and an earlier file of that name stays as it was until the new one is whole.
TEST(WholeOutputs, OutputsAppearOnlyWhenFinished) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", test::Fs2002Model(Code()).bytes);
  const std::string old_sca = env.dir().write_text("PLANE.SCA", "old source\n");
  const std::string old_mds = env.dir().write_text("PLANE.MDS", "old copy\n");
  bool unchanged_at_pause = false;
  size_t work_files_at_pause = 0;
  env.on_pause = [&] {
    unchanged_at_pause = ReadFileText(old_mds) == "old copy\n";
    work_files_at_pause = WorkFilesIn(env.path("")).size();
  };
  const RunResult r = env.Run({"/a/s", env.path("PLANE.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(unchanged_at_pause);
  EXPECT_EQ(work_files_at_pause, 1u);  // the copy to be patched
  EXPECT_NE(ReadFileText(old_sca), "old source\n");
  EXPECT_NE(ReadFileText(old_mds), "old copy\n");
  EXPECT_TRUE(WorkFilesIn(env.path("")).empty());
}

// A run that stops after the copies were made leaves every earlier file as it was.
TEST(WholeOutputs, AStoppedRunLeavesEarlierFilesAndNoWorkFile) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", test::Fs2002Model(Code()).bytes);
  const std::string old_mdz = env.dir().write_text("PLANE.MDZ", "old copy\n");
  env.on_pause = [] { test::State().stop_run = true; };  // as a step that stops the run would
  const RunResult r = env.Run({"/z", env.path("PLANE.MDL")});
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_EQ(ReadFileText(old_mdz), "old copy\n");
  EXPECT_TRUE(WorkFilesIn(env.path("")).empty());
}

// A failure no routine handles ends the run with one line naming it and status 1; the copy
// made before it is gone and the earlier file of that name is as it was.
TEST(WholeOutputs, AFatalFailureEndsTheRunWithOneLine) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", test::Fs2002Model(Code()).bytes);
  const std::string old_mdz = env.dir().write_text("PLANE.MDZ", "old copy\n");
  env.on_pause = [] { throw std::bad_alloc(); };
  CaptureConsole console;
  SetConsole(&console);
  SetProgramDir(env.path(""));
  SetUserConfigDir("");
  SetPauseHook([&](unsigned) { env.on_pause(); });
  const int status = ZarcMain({"/z", env.path("PLANE.MDL")});
  SetPauseHook(nullptr);
  ResetUserConfigDir();
  SetProgramDir("");
  SetConsole(nullptr);
  EXPECT_EQ(status, 1);
  const auto lines = test::SplitLines(console.Text());
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ZARC stopped: out of memory.");
  EXPECT_EQ(ReadFileText(old_mdz), "old copy\n");
  EXPECT_TRUE(WorkFilesIn(env.path("")).empty());
}

// An output that cannot be written whole is not written at all: here the files of the run
// may not grow past 200 bytes.
TEST(WholeOutputs, AFailedOutputKeepsTheEarlierFile) {
  ZarcEnv env;
  env.dir().write("PLANE.MDL", test::Fs98Sample());
  const std::string old_sca = env.dir().write_text("PLANE.SCA", "old source\n");
  struct rlimit old_limit;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  struct rlimit small = old_limit;
  small.rlim_cur = 200;
  void (*old_handler)(int) = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const RunResult r = env.Run({"/a", env.path("PLANE.MDL")});
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_TRUE(r.has_line(UpperCase(env.path("PLANE.SCA")) + " not written.")) << r.console;
  EXPECT_EQ(ReadFileText(old_sca), "old source\n");
  EXPECT_FALSE(test::HostFileExists(env.path("PLANE.LOG")));
  EXPECT_TRUE(WorkFilesIn(env.path("")).empty());
}

// The program as a process, stopped by a signal during its pause, after the copies were made.
class Interrupted : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    const std::filesystem::path dir = std::filesystem::path(ZARC_BINARY).parent_path();
    if (!std::filesystem::exists(dir / "ZARC.INI") || !std::filesystem::exists(dir / "DictGUID.TXT"))
      GTEST_SKIP() << "the companion files are not beside " << ZARC_BINARY;
  }
};

TEST_P(Interrupted, RemovesItsWorkFilesAndLeavesEarlierFiles) {
  const int sig = GetParam();
  test::TempDir dir;
  test::Fs2002Model(Code()).bytes.write(dir.file("PLANE.MDL"));
  const std::string old_mdt = dir.write_text("PLANE.MDT", "old copy\n");
  std::vector<std::string> args = {ZARC_BINARY, "/t", dir.file("PLANE.MDL")};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, ZARC_BINARY, &actions, nullptr, argv.data(), test::NoUserConfig()),
            0);
  posix_spawn_file_actions_destroy(&actions);
  // Wait until the copy exists as a work file (the run is then in its pause).
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (WorkFilesIn(dir.path()).empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(WorkFilesIn(dir.path()).empty());
  ::kill(pid, sig);
  int ws = 0;
  ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), sig == SIGINT ? 130 : 143);
  EXPECT_EQ(ReadFileText(old_mdt), "old copy\n");
  EXPECT_TRUE(WorkFilesIn(dir.path()).empty());
  EXPECT_FALSE(test::HostFileExists(dir.file("PLANE.LOG")));
}

INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM));

}  // namespace
}  // namespace zarc
