// The built program started as a process, with its companion files beside it and its real
// three-second pause.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/Systems.h"
#include "driver/RunHelper.h"


namespace zarc {
namespace {

using test::Bytes;

// The status stays -1 when the pipe or the spawn fails or a signal ends the program, so a check
// for 0 or 1 fails in those cases too.
struct Process {
  int status = -1;
  std::string out;
};

// Starts the program with the parameters and collects what it writes to stdout.
Process Start(const std::vector<std::string>& params) {
  Process p;
  int fds[2];
  if (::pipe(fds) != 0) return p;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Only stdout goes into the pipe; stderr stays that of the test process.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = {ZARC_BINARY};
  args.insert(args.end(), params.begin(), params.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change or grow until the spawn has
  // returned.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // The environment passed here keeps a ZARC.INI of the user from being taken before the one
  // beside the program.
  const int rc =
      posix_spawn(&pid, ZARC_BINARY, &actions, nullptr, argv.data(), test::NoUserConfig());
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // The parent's own write end must be closed by now, or read would never report the end of the
  // output. Reading comes before waitpid because a child blocked on a full pipe would never exit.
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) p.out.append(buf, size_t(n));
    int ws = 0;
    ::waitpid(pid, &ws, 0);
    p.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }
  ::close(fds[0]);
  return p;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running.
    const std::filesystem::path dir = std::filesystem::path(ZARC_BINARY).parent_path();
    if (!std::filesystem::exists(dir / "ZARC.INI") || !std::filesystem::exists(dir / "DictGUID.TXT"))
      GTEST_SKIP() << "the companion files are not beside " << ZARC_BINARY;
  }
};

TEST_F(EndToEnd, UsageText) {
  const Process p = Start({});
  EXPECT_EQ(p.status, 0);
  const auto lines = test::SplitLines(p.out);
  ASSERT_EQ(lines.size(), 27u) << p.out;
  EXPECT_EQ(lines[0], test::Banner());
  EXPECT_EQ(lines[1], "Usage: ZARC Command scenfile [destpath] [Operator]");
  EXPECT_EQ(lines[26], "Examples: ZARC a/b/z/m/l A6M2_Zer.mdl A6M2_Zer.out r");
}

TEST_F(EndToEnd, MissingInputEndsWithStatusOne) {
  test::TempDir dir;
  const Process p = Start({"/a", dir.file("missing.mdl")});
  EXPECT_EQ(p.status, 1);
  const auto lines = test::SplitLines(p.out);
  ASSERT_FALSE(lines.empty());
  // With /a the program tries .MDL and then .BGL, so the message holds the upper-cased path twice,
  // without the extension typed.
  const std::string base = UpperCase(dir.file("missing"));
  EXPECT_EQ(lines.back(), base + ".MDL and " + base + ".BGL not found.");
}

TEST_F(EndToEnd, RunOnLowerCaseNames) {
  test::TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("models").c_str(), 0755), 0);
  const Bytes scenery = Bytes().str("scenery").u32(0xCAFE).zeros(32);
  scenery.write(dir.file("models/airport.bgl"));
  const auto start = std::chrono::steady_clock::now();
  // The input has no extension: /a makes the run fall back from .MDL to .BGL, which /s alone would
  // not do.
  const Process p = Start({"/a/s", dir.file("models/airport")});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(p.status, 0) << p.out;
  const auto lines = test::SplitLines(p.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "ZARC normally terminated.");
  const std::string report = "Flight Simulator scenery file: " + UpperCase(dir.file("models/airport.bgl"));
  EXPECT_NE(std::find(lines.begin(), lines.end(), report), lines.end()) << p.out;
  // The new file takes the name the program formed, in the directory the input is in.
  EXPECT_EQ(test::ReadFileBytes(dir.file("models/AIRPORT.MDS")), scenery.data());
  // The bound is 100 ms below the 3000 ms pause, and with no upper bound a slow machine cannot
  // fail it.
  EXPECT_GE(elapsed, std::chrono::milliseconds(2900));  // the pause is real
}

}  // namespace
}  // namespace zarc
