// What every fuzz target shares: the program runs in-process on files held in memory
// (base/MemFiles.h), so an input costs no disk work, and every run is checked the same way.
//
// The program directory /FUZZ/ZARC/ holds the companion files the program ships (read once
// from disk); the run's files live in the work directory /FUZZ/WORK/, the only place the run
// may write. A finding is any crash or sanitizer report, a leak, a run over the time limit,
// and (checked here) a write outside the work directory, a change to the input file, a work
// file left behind or a file left open after the run.
//
// With ZARC_FUZZ_SHOW=1 in the environment a target prints the console of every run and the
// files each input left in the work directory (to look into a finding: run the target on it).
#pragma once
#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/HostFiles.h"
#include "base/MemFiles.h"
#include "harness/ScanHarness.h"

namespace zarc::fuzz {

inline constexpr std::string_view kProgramDir = "/FUZZ/ZARC/";
inline constexpr std::string_view kWorkDir = "/FUZZ/WORK/";

inline bool Showing() {
  static const bool show = std::getenv("ZARC_FUZZ_SHOW") != nullptr;
  return show;
}

inline MemFiles& Files() {
  static MemFiles files;
  return files;
}

[[noreturn]] inline void Fail(std::string_view what, std::string_view path) {
  std::fprintf(stderr, "fuzz: %.*s %.*s\n", int(what.size()), what.data(), int(path.size()),
               path.data());
  std::abort();
}

inline std::string WorkPath(std::string_view name) {
  return std::string(kWorkDir) + std::string(name);
}

// The model header templates of the MD2 conversion, when the program directory of the source
// tree has none: a stock-sized file (its CFS2 header is where the conversion patches it).
inline void AddMissingTemplates() {
  std::string content;
  for (const char* name : {"CFS2.MD2", "FSDS.MD2", "gmax.MD2"}) {
    const std::string path = std::string(kProgramDir) + name;
    if (Files().ReadFile(path, content)) continue;
    std::string t(0x4000, '\0');
    t.replace(0x3030, 4, "MDL2");
    Files().AddFile(path, t);
  }
}

// Once per process: the companion files of data_dir copied into memory, the console
// discarded, pauses skipped, and the platform layer moved onto the files in memory.
inline void SetUpProcess(const std::string& data_dir) {
  MemFiles& fs = Files();
  if (DIR* d = ::opendir(data_dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::ifstream in(data_dir + "/" + e->d_name, std::ios::binary);
      if (e->d_name[0] == '.' || !in) continue;
      std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      fs.AddFile(std::string(kProgramDir) + e->d_name, content);
    }
    ::closedir(d);
  }
  AddMissingTemplates();
  fs.AddDir(kWorkDir);
  fs.SetWritableDir(kWorkDir);
  fs.SetCurrentDir(kWorkDir);
  fs.SetViolationHandler([](std::string_view call, std::string_view path) {
    Fail(std::string("the run wrote outside its work directory:") + std::string(call), path);
  });
  UseMemFiles(&fs);
  harness::SetUpProcess(std::string(kProgramDir));
  if (Showing()) SetConsole(nullptr);  // the console of each run on stdout
}

// A new input: the work directory holds only the given files.
inline void PutFile(std::string_view name, const uint8_t* data, size_t size) {
  Files().AddFile(WorkPath(name), std::string_view(reinterpret_cast<const char*>(data), size));
}

// After a run: the input is as it was, no work file and no descriptor is left.
inline void CheckAfterRun(std::string_view input, const uint8_t* data, size_t size) {
  std::string after;
  if (!Files().ReadFile(WorkPath(input), after) ||
      after != std::string_view(reinterpret_cast<const char*>(data), size))
    Fail("the run changed its input", WorkPath(input));
  for (const std::string& path : Files().FilePaths())
    if (path.find("/.zarc-") != std::string::npos) Fail("a work file outlived the run", path);
  if (Files().OpenCount() != 0) Fail("a file was left open by the run", input);
}

// The end of an input: the run state released (so that an input allocates no more than it
// frees, and the leak check runs only when something did leak) and the work directory emptied.
inline void EndInput() {
  if (Showing()) {
    std::string content;
    for (const std::string& path : Files().FilePaths())
      if (Files().ReadFile(path, content) && path.starts_with(kWorkDir))
        std::printf("fuzz: left %s (%zu bytes)\n", path.c_str(), content.size());
  }
  Reset_Run();
  Files().ClearBelow(kWorkDir);
}

}  // namespace zarc::fuzz
