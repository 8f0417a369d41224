// A run whose source file cannot be written: the destination directory takes no files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/HostFiles.h"
#include "base/MemFiles.h"
#include "base/OS.h"
#include "builder/Builder.h"
#include "builder/ScanModels.h"
#include "driver/Zarc.h"

namespace zarc::test {
namespace {

// The run on a file system in memory where only /work may be written: the input and its log
// are there, the destination /ro is a directory that takes nothing, as a read-only one.
struct MemRun {
  int status = -1;
  std::string console, log;
  std::vector<std::string> files, refused;
};

MemRun RunOn(const Bytes& model, const std::string& destination) {
  MemFiles fs;
  fs.AddFile("/data/ZARC.INI", ReadFileText(SourceFile("data/ZARC.INI")));
  fs.AddFile("/data/DictGUID.TXT", ReadFileText(SourceFile("data/DictGUID.TXT")));
  fs.AddFile("/work/PLANE.MDL",
             std::string(model.data().begin(), model.data().end()));
  fs.AddDir("/ro");
  fs.SetWritableDir("/work");
  fs.SetCurrentDir("/work");
  MemRun r;
  fs.SetViolationHandler([&r](std::string_view call, std::string_view path) {
    r.refused.push_back(std::string(call) + " " + std::string(path));
  });
  CaptureConsole console;
  UseMemFiles(&fs);
  Reset_OS();
  SetConsole(&console);
  SetProgramDir("/data");
  SetPauseHook([](unsigned) {});
  r.status = ZarcRun({"/a", "/work/PLANE.MDL", destination});
  SetPauseHook(nullptr);
  SetProgramDir("");
  SetConsole(nullptr);
  Reset_OS();
  UseMemFiles(nullptr);
  r.console = console.Text();
  fs.ReadFile("/work/PLANE.LOG", r.log);
  r.files = fs.FilePaths();
  return r;
}

TEST(UnwritableSource, TheRunSaysSoAndEndsWithStatusOneLogWhole) {
  const ScanModel m = Fs2002GmaxModel();
  const MemRun ok = RunOn(m.bytes, "/work/PLANE.SCA");
  ASSERT_EQ(ok.status, 0) << ok.console;
  ASSERT_FALSE(ok.log.empty());
  EXPECT_NE(std::find(ok.files.begin(), ok.files.end(), "/work/PLANE.SCA"), ok.files.end());

  const MemRun refused = RunOn(m.bytes, "/ro/PLANE.SCA");
  EXPECT_EQ(refused.status, 1);
  EXPECT_FALSE(refused.refused.empty());
  std::vector<std::string> lines = SplitLines(refused.console);
  bool said = false;
  for (const std::string& l : lines)
    if (l.size() > 9 && l.find("PLANE.SCA not written.") != std::string::npos) said = true;
  EXPECT_TRUE(said) << refused.console;
  // No source, not even a part of one, and the log as the run that could write.
  for (const std::string& f : refused.files) EXPECT_EQ(f.rfind("/ro/", 0), std::string::npos) << f;
  EXPECT_EQ(refused.log, ok.log);
}

}  // namespace
}  // namespace zarc::test
