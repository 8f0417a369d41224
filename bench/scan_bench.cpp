// The benchmarks of every command on three large generated models, each against its floor:
// reading the input file and writing as many bytes as the command's outputs hold, with plain
// buffered writes in lines of the outputs' mean length.
//
// Inner steps, in this process: the scan (identification + scan + log), /a (the scan that
// writes the Scenery Assembler source as well), /x (the DXF drawing after the scan: every part
// rebuilt from the input and written), /g (the glTF file after the scan), /v (the picture
// after the scan: a figure without a limit, since the picture's bytes do not grow with the
// model while its drawing does) and /m (the model's source assembled by the built-in
// assembler and its scenery file written, against reading the source and writing as many
// bytes; no whole run). Each ratio is the
// median of repeated pairs, the step and its floor timed one right after the other (in turns
// the one first, then the other) after a warm-up, so that a load that comes and goes on the
// machine meets both halves of a pair alike. The quartiles and the range of the pairs' ratios
// are printed beside the median.
//
// Whole runs: `zarc --no-pause /a MODEL` (and /x, /g, /v) as a process under /usr/bin/time, in
// pairs with a process that reads the input and writes as many bytes as the run left in the
// model's folder (log, side file, outputs); the scan alone is run by this binary's --scan.
// Their peak memory is held against the input's size plus 64 MB. Last, whole `zarc /v` runs on
// the shared real airliners, each held to half a second.
//
//   zarc_bench [--model=TEXT] [--command=TEXT] [--pairs=N] [--runs=N]
//                              every model (those whose name holds TEXT), every command (those
//                              whose name is TEXT); exit 1 when a median ratio is above 2 (/g:
//                              1.5) or a peak memory above its limit
//   zarc_bench --write-models=DIR      only writes the three models into DIR
//   zarc_bench --write-scaled=N:PATH  only writes the FS2002 model of the scaling table at N times
//   zarc_bench --scale[=DIR]   the FS2002 model at 1x, 4x and 16x its size: time and peak
//                              memory of whole runs of the scan, /a, /x, /g and /v, as a table
//
// A further command is one more row of Commands() below.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "builder/Large.h"
#include "convert/BGLOutp.h"
#include "dxf/BGLDxf.h"
#include "dxf/BGLGltf.h"
#include "dxf/BGLView.h"
#include "harness/ScanHarness.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using zarc::test::LargeModel;
using Clock = std::chrono::steady_clock;

constexpr double kLimit = 2.0;       // every median ratio
constexpr double kAim = 1.5;         // where each should stand
constexpr double kGlbLimit = 1.5;    // /g, inner step
constexpr double kNoLimit = std::numeric_limits<double>::infinity();  // a figure only
constexpr double kAirlinerSeconds = 0.5;  // a whole /v run on a real airliner
constexpr uint64_t kSlackBytes = uint64_t(64) << 20;  // peak memory: input + 64 MB
constexpr double kMinSample = 0.04;  // seconds: shorter steps are repeated within a sample

struct Model {
  std::string name;  // file name
  uint16_t fsver = 0, dsver = 0;
  LargeModel made;
  std::string path;  // the model in the benchmark's folder
  uint64_t input = 0;
};

LargeModel Make(const std::string& name) {
  if (name == "FS98.MDL") return zarc::test::MakeLargeClassicFS98();
  if (name == "FS2002.MDL") return zarc::test::MakeLargeRiffFS2002();
  return zarc::test::MakeLargeRiffFS2004();
}

std::vector<Model> Models() {
  std::vector<Model> models(3);
  models[0].name = "FS98.MDL", models[0].fsver = 1, models[0].dsver = 0;
  models[1].name = "FS2002.MDL", models[1].fsver = 6, models[1].dsver = 8;
  models[2].name = "FS2004.MDL", models[2].fsver = 7, models[2].dsver = 8;
  return models;
}

uint64_t HostSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// The path beside the model with this extension (outputs take the model's name).
std::string Beside(const std::string& model, const std::string& ext) {
  return model.substr(0, model.rfind('.')) + ext;
}

// ---- The floor ----------------------------------------------------------------------------

// An output the floor writes: as many bytes, in lines of the output's mean length (0 lines:
// binary, in blocks of 64 KB).
struct Output {
  uint64_t bytes = 0, lines = 0;
};

// Bytes and lines of a file.
Output Measure(const std::string& path) {
  Output o;
  o.bytes = HostSize(path);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return o;
  static char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
    o.lines += uint64_t(std::count(buf, buf + n, '\n'));
  std::fclose(f);
  return o;
}

// The input read whole, as every floor begins.
void ReadInput(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  size_t size = HostSize(path), got = 0;
  std::unique_ptr<char[]> input(new char[size]);  // not zeroed: only the read fills it
  while (got < size) {
    ssize_t n = ::read(fd, input.get() + got, size - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(input.get());
}

// The bytes of one output written to path with plain buffered writes.
void WriteOutput(const std::string& path, const Output& o) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  size_t line = o.lines ? size_t(o.bytes / o.lines) : size_t(1) << 16;
  if (line < 2) line = 2;
  std::string text(line - 1, ' ');
  text.push_back('\n');
  uint64_t left = o.bytes;
  while (left > 0) {
    size_t n = left < text.size() ? size_t(left) : text.size();
    std::fwrite(text.data(), 1, n, out);
    left -= n;
  }
  std::fclose(out);
}

void Floor(const std::string& input, const std::vector<Output>& outputs, const std::string& dir) {
  ReadInput(input);
  for (size_t i = 0; i < outputs.size(); ++i)
    WriteOutput(dir + "FLOOR" + std::to_string(i) + ".TXT", outputs[i]);
}

// ---- The steps ----------------------------------------------------------------------------

void Scan(const Model& m) { zarc::harness::IdentifyAndScan(m.path, {}); }
void ScanWithSource(const Model& m) {
  zarc::harness::IdentifyAndScan(m.path, {.scenery = false, .source = true});
}

// The drawing of /x after the scan (the object table it left).
void Draw(const Model& m) {
  zarc::RunState& run = zarc::Run();
  run.DxfFileOutput = true;
  run.DxfPath = Beside(m.path, ".DXF");
  uint16_t split = 65535;
  zarc::OBJECT_DXF_Output(zarc::BOF(), run.part_count, split);
  zarc::CloseAllFiles();
}

// The glTF file of /g after the scan, built from the input read afresh and written.
void Export(const Model& m) {
  zarc::RunState& run = zarc::Run();
  run.GlbFileOutput = true;
  run.GlbPath = Beside(m.path, ".GLB");
  zarc::OBJECT_GLB_Output(zarc::BOF());
  zarc::CloseAllFiles();
}

// The picture of /v after the scan, drawn from the input read afresh and written.
void Picture(const Model& m) {
  zarc::RunState& run = zarc::Run();
  run.PngFileOutput = true;
  run.PngPath = Beside(m.path, ".PNG");
  zarc::OBJECT_PNG_Output(zarc::BOF());
  zarc::CloseAllFiles();
}

// The assembler of /m: the model's source, which /a wrote before (outside the timing), read
// and assembled by the built-in assembler, and its scenery file written.
void Assemble(const Model& m) {
  zarc::RunState& run = zarc::Run();
  run.MdlPath = m.path;
  run.MdmBuiltIn = true;
  run.MdmPath = Beside(m.path, ".BGL");
  zarc::OBJECT_MDM_Output();
  zarc::CloseAllFiles();
}

// A command: its inner step (after `before`, outside the timing), the extensions of the files
// the step writes (the floor writes as many bytes), the switch of its whole run (empty: the
// scan alone, by this binary's --scan; "-": none) and the file the floor reads (empty: the
// model; else the file beside it of that extension).
struct Command {
  std::string name;
  double limit = kLimit;
  std::vector<std::string> outputs;
  void (*before)(const Model&) = nullptr;
  void (*step)(const Model&) = nullptr;
  std::string process;
  std::string floor_input;
};

std::vector<Command> Commands() {
  return {
      {"scan", kLimit, {".LOG"}, nullptr, Scan, "", ""},
      {"/a", kLimit, {".LOG", ".SCA"}, nullptr, ScanWithSource, "/a", ""},
      {"/x", kLimit, {".DXF"}, Scan, Draw, "/x", ""},
      {"/g", kGlbLimit, {".GLB"}, Scan, Export, "/g", ""},
      {"/v", kNoLimit, {".PNG"}, Scan, Picture, "/v", ""},
      {"/m", kLimit, {".BGL"}, ScanWithSource, Assemble, "-", ".SCA"},
  };
}

// ---- Pairs ----------------------------------------------------------------------------------

double Seconds(const std::function<void()>& f, int times) {
  const auto t0 = Clock::now();
  for (int i = 0; i < times; ++i) f();
  return std::chrono::duration<double>(Clock::now() - t0).count() / times;
}

struct Pairs {
  std::vector<double> ratios, step, floor;
  int repeat = 1;  // runs of each half within a sample
};

double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const size_t lo = size_t(std::floor(at)), hi = size_t(std::ceil(at));
  return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

// n pairs of the step and its floor after one warm-up pair, the order of the two halves
// turning from pair to pair.
Pairs Pair(const std::function<void()>& step, const std::function<void()>& floor, int n) {
  Pairs p;
  const double warm = std::min(Seconds(step, 1), Seconds(floor, 1));
  p.repeat = std::clamp(int(std::ceil(kMinSample / std::max(warm, 1e-6))), 1, 100);
  for (int i = 0; i < n; ++i) {
    double s, f;
    if (i % 2 == 0) {
      s = Seconds(step, p.repeat);
      f = Seconds(floor, p.repeat);
    } else {
      f = Seconds(floor, p.repeat);
      s = Seconds(step, p.repeat);
    }
    p.step.push_back(s), p.floor.push_back(f), p.ratios.push_back(f > 0 ? s / f : 0);
  }
  return p;
}

// "1.23 (quartiles 1.20-1.27, range 1.15-1.40 over 11 pairs)".
std::string Spread(const Pairs& p) {
  char text[160];
  std::snprintf(text, sizeof text, "%.2f (quartiles %.2f-%.2f, range %.2f-%.2f over %zu pairs)",
                Quantile(p.ratios, 0.5), Quantile(p.ratios, 0.25), Quantile(p.ratios, 0.75),
                Quantile(p.ratios, 0), Quantile(p.ratios, 1), p.ratios.size());
  return text;
}

// Where a median stands against the aim and the limit.
std::string Standing(double ratio, double limit) {
  if (std::isinf(limit)) return "a figure, without a limit";
  if (ratio > limit) {
    char text[48];
    std::snprintf(text, sizeof text, "above the limit of %.1f", limit);
    return text;
  }
  return ratio <= kAim ? "within the aim of 1.5" : "above the aim of 1.5, within 2";
}

// ---- Processes ------------------------------------------------------------------------------

std::string g_self;  // this binary

struct ProcessRun {
  double seconds = 0;
  uint64_t peak_kb = 0;
  int status = -1;
};

// argv run under /usr/bin/time, its output discarded: wall time, peak memory, exit status.
ProcessRun Spawn(const std::vector<std::string>& args, const std::string& time_file) {
  std::vector<std::string> all = {"/usr/bin/time", "-f", "%M", "-o", time_file};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProcessRun r;
  const auto t0 = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(time_file);
  std::string line, last;
  while (std::getline(in, line))
    if (!line.empty()) last = line;  // "Command exited with non-zero status" comes first
  r.peak_kb = std::strtoull(last.c_str(), nullptr, 10);
  return r;
}

// The whole run of a command on the model at path (in a folder of its own).
std::vector<std::string> RunArgs(const Command& c, const std::string& path) {
  if (c.process.empty()) return {g_self, "--scan=" + path};
  return {ZARC_BINARY, "--no-pause", c.process, path};
}

// Every file in the folder but the model, and not the time file.
std::vector<std::string> Left(const std::string& dir, const std::string& model) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string p = e.path().string();
    if (p != model && e.path().extension() != ".time") files.push_back(p);
  }
  std::sort(files.begin(), files.end());
  return files;
}

void RemoveLeft(const std::string& dir, const std::string& model) {
  std::error_code ec;
  for (const std::string& p : Left(dir, model)) fs::remove(p, ec);
}

// The floor process's arguments: the input, then bytes and lines of each output.
std::vector<std::string> FloorArgs(const std::string& model, const std::vector<Output>& outs) {
  std::vector<std::string> args = {g_self, "--floor=" + model};
  for (const Output& o : outs) {
    args.push_back(std::to_string(o.bytes));
    args.push_back(std::to_string(o.lines));
  }
  return args;
}

struct WholeRun {
  std::vector<double> ratios, run, floor;
  uint64_t peak_kb = 0;
  uint64_t written = 0;
  bool ran = true;
};

// One run to see what the command leaves, then n pairs of the run and its floor process.
WholeRun Whole(const Command& c, const std::string& model, int n) {
  const std::string dir = fs::path(model).parent_path().string() + "/";
  const std::string time_file = dir + "run.time";
  WholeRun w;
  RemoveLeft(dir, model);
  const ProcessRun first = Spawn(RunArgs(c, model), time_file);
  if (first.status != 0) w.ran = false;
  std::vector<Output> outs;
  for (const std::string& p : Left(dir, model)) {
    outs.push_back(Measure(p));
    w.written += outs.back().bytes;
  }
  const std::vector<std::string> floor_args = FloorArgs(model, outs);
  w.peak_kb = first.peak_kb;
  for (int i = 0; i < n; ++i) {
    ProcessRun r, f;
    if (i % 2 == 0) {
      r = Spawn(RunArgs(c, model), time_file);
      f = Spawn(floor_args, time_file);
    } else {
      f = Spawn(floor_args, time_file);
      r = Spawn(RunArgs(c, model), time_file);
    }
    if (r.status != 0 || f.status != 0) w.ran = false;
    w.peak_kb = std::max(w.peak_kb, r.peak_kb);
    w.run.push_back(r.seconds), w.floor.push_back(f.seconds);
    w.ratios.push_back(f.seconds > 0 ? r.seconds / f.seconds : 0);
  }
  RemoveLeft(dir, model);
  return w;
}

// ---- Checks ---------------------------------------------------------------------------------

// Runs the scan once outside the timing: whether identification and the walk found the model
// as it was made.
bool Sound(const Model& m) {
  Scan(m);
  const zarc::mdl_registers& regs = zarc::mdl_regs();
  bool sound = true;
  if (regs.FSVer != m.fsver || regs.DSVer != m.dsver || regs.BGL_start != m.made.bgl_start ||
      regs.BGL_end != m.made.bgl_end) {
    std::printf("%s: identification gives FSVer %u, DSVer %u, BGL 0x%X..0x%X (made as %u, %u, "
                "0x%X..0x%X)\n",
                m.name.c_str(), regs.FSVer, regs.DSVer, unsigned(regs.BGL_start),
                unsigned(regs.BGL_end), m.fsver, m.dsver, unsigned(m.made.bgl_start),
                unsigned(m.made.bgl_end));
    sound = false;
  }
  std::FILE* log = std::fopen(Beside(m.path, ".LOG").c_str(), "rb");
  bool ending = false, problems = false;
  if (log) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, log)) {
      if (std::strncmp(buf, "ending of BGL found at 0x", 25) == 0) ending = true;
      if (std::strstr(buf, "Invalid BGL Opcodes") || std::strstr(buf, "Unknown BGL Opcodes"))
        problems = true;
    }
    std::fclose(log);
  }
  if (!ending || problems) {
    std::printf("%s: the log %s\n", m.name.c_str(),
                !log ? "is missing" : !ending ? "has no ending line"
                                              : "reports invalid or unknown opcodes");
    sound = false;
  }
  return sound;
}

int WriteModels(const std::string& dir) {
  for (Model& m : Models()) {
    LargeModel made = Make(m.name);
    made.file.write(dir + "/" + m.name);
    std::printf("%s/%s: %zu bytes, %llu records, %u objects, %u parts, %u labels\n", dir.c_str(),
                m.name.c_str(), made.file.size(), static_cast<unsigned long long>(made.records),
                made.objects, made.parts, made.labels);
  }
  return 0;
}

// --write-scaled=TIMES:PATH: the FS2002 model of the scaling table at that size.
int WriteScaled(const std::string& arg) {
  const size_t colon = arg.find(':');
  const unsigned times = unsigned(std::atoi(arg.substr(0, colon).c_str()));
  if (colon == std::string::npos || times == 0) return 2;
  LargeModel made = zarc::test::MakeScaledRiffFS2002(times);
  made.file.write(arg.substr(colon + 1));
  std::printf("%s: %zu bytes\n", arg.substr(colon + 1).c_str(), made.file.size());
  return 0;
}

// --floor=INPUT BYTES LINES ...: the floor of a whole run, as a process.
int FloorProcess(const std::string& input, int argc, char** argv, int first) {
  std::vector<Output> outs;
  for (int i = first; i + 1 < argc; i += 2)
    outs.push_back({std::strtoull(argv[i], nullptr, 10), std::strtoull(argv[i + 1], nullptr, 10)});
  const std::string dir = fs::path(input).parent_path().string() + "/";
  Floor(input, outs, dir);
  return 0;
}

// --scan=PATH: the scan alone (identification, scan, log) as a whole run with the shipped
// settings.
int ScanProcess(const std::string& path) {
  zarc::harness::SetUpProcess(ZARC_DATA_DIR);
  zarc::harness::IdentifyAndScan(path, {});
  return 0;
}

// --scale: whole runs on the FS2002 model at 1x, 4x and 16x its size.
int Scale(std::string dir) {
  if (dir.empty()) {
    char tmpl[] = "/tmp/zb_XXXXXX";
    if (!::mkdtemp(tmpl)) return 1;
    dir = tmpl;
  }
  dir += "/";
  bool met = true;
  std::string head = "| Size | Input |", rule = "|---|---|";
  for (const Command& c : Commands()) {
    if (c.process == "-") continue;  // no whole run
    head += " " + (c.name == "scan" ? std::string("Scan") : c.name) + " |";
    rule += "---|";
  }
  std::printf("%s\n%s\n", head.c_str(), rule.c_str());
  for (unsigned times : {1u, 4u, 16u}) {
    const std::string model = dir + "FS2002.MDL";
    {
      LargeModel made = zarc::test::MakeScaledRiffFS2002(times);
      made.file.write(model);
    }
    const uint64_t input = HostSize(model);
    std::string row = "| " + std::to_string(times) + "x | " +
                      std::to_string((input + (1 << 19)) >> 20) + " MB |";
    for (const Command& c : Commands()) {
      if (c.process == "-") continue;
      WholeRun w = Whole(c, model, times == 16 ? 1 : 3);
      // A cell whose run failed, or whose peak is above the input's size + 64 MB, says so.
      const bool above = w.peak_kb * 1024 > input + kSlackBytes;
      char cell[96];
      std::snprintf(cell, sizeof cell, " %.2f s, %llu MB%s%s |", Quantile(w.run, 0.5),
                    static_cast<unsigned long long>((w.peak_kb + 512) / 1024),
                    above ? " (above)" : "", w.ran ? "" : " (failed)");
      row += cell;
      if (!w.ran || above) met = false;
    }
    std::printf("%s\n", row.c_str());
    std::fflush(stdout);
    std::error_code ec;
    fs::remove(model, ec);
  }
  if (!met) std::printf("a run failed or its peak memory is above the input's size + 64 MB\n");
  return met ? 0 : 1;
}

std::string Arg(const char* arg, const char* name) {
  const size_t n = std::strlen(name);
  return std::strncmp(arg, name, n) == 0 ? std::string(arg + n) : std::string("\x01");
}

}  // namespace

int main(int argc, char** argv) {
  g_self = fs::canonical("/proc/self/exe").string();
  std::string only, command;
  int pairs = 11, runs = 5;
  for (int i = 1; i < argc; ++i) {
    std::string v;
    if ((v = Arg(argv[i], "--write-models=")) != "\x01") return WriteModels(v);
    if ((v = Arg(argv[i], "--write-scaled=")) != "\x01") return WriteScaled(v);
    if ((v = Arg(argv[i], "--floor=")) != "\x01") return FloorProcess(v, argc, argv, i + 1);
    if ((v = Arg(argv[i], "--scan=")) != "\x01") return ScanProcess(v);
    if (std::strcmp(argv[i], "--scale") == 0) return Scale("");
    if ((v = Arg(argv[i], "--scale=")) != "\x01") return Scale(v);
    if ((v = Arg(argv[i], "--model=")) != "\x01") only = v;
    else if ((v = Arg(argv[i], "--command=")) != "\x01") command = v;
    else if ((v = Arg(argv[i], "--pairs=")) != "\x01") pairs = std::max(1, std::atoi(v.c_str()));
    else if ((v = Arg(argv[i], "--runs=")) != "\x01") runs = std::max(0, std::atoi(v.c_str()));
    else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  char tmpl[] = "/tmp/zb_XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  const std::string dir = std::string(tmpl) + "/";
  zarc::harness::SetUpProcess(ZARC_DATA_DIR);

  bool sound = true, met = true;
  for (Model& m : Models()) {
    if (m.name.find(only) == std::string::npos) continue;
    m.made = Make(m.name);
    const std::string folder = dir + m.name.substr(0, m.name.find('.')) + "/";
    fs::create_directories(folder);
    m.path = folder + m.name;
    m.made.file.write(m.path);
    m.input = HostSize(m.path);
    m.made.file = {};  // the steps read the file, not this copy
    std::printf("%s: %llu bytes, %llu records\n", m.name.c_str(),
                static_cast<unsigned long long>(m.input),
                static_cast<unsigned long long>(m.made.records));
    sound = Sound(m) && sound;

    for (const Command& c : Commands()) {
      if (!command.empty() && c.name != command) continue;
      // The step once, to learn what its floor writes.
      if (c.before) c.before(m);
      c.step(m);
      std::vector<Output> outs;
      uint64_t written = 0;
      for (const std::string& ext : c.outputs) {
        outs.push_back(Measure(Beside(m.path, ext)));
        written += outs.back().bytes;
        if (outs.back().bytes == 0) {
          std::printf("%s: %s wrote no %s\n", m.name.c_str(), c.name.c_str(), ext.c_str());
          sound = false;
        }
      }
      if (c.before) c.before(m);
      const std::string read = c.floor_input.empty() ? m.path : Beside(m.path, c.floor_input);
      const Pairs p = Pair([&] { c.step(m); }, [&] { Floor(read, outs, folder); }, pairs);
      const double ratio = Quantile(p.ratios, 0.5);
      std::printf("%s %s ratio to the floor: %s; %.1f ms against %.1f ms for %llu bytes; %s\n",
                  m.name.c_str(), c.name.c_str(), Spread(p).c_str(),
                  Quantile(p.step, 0.5) * 1e3, Quantile(p.floor, 0.5) * 1e3,
                  static_cast<unsigned long long>(written), Standing(ratio, c.limit).c_str());
      std::fflush(stdout);
      met = met && ratio <= c.limit;
    }
    RemoveLeft(folder, m.path);

    for (const Command& c : Commands()) {
      if (runs == 0 || (!command.empty() && c.name != command) || c.process == "-") continue;
      const WholeRun w = Whole(c, m.path, runs);
      Pairs p;
      p.ratios = w.ratios;
      const double ratio = Quantile(w.ratios, 0.5);
      const double limit = std::isinf(c.limit) ? c.limit : kLimit;
      const uint64_t limit_kb = (m.input + kSlackBytes) / 1024;
      const bool fits = w.peak_kb <= limit_kb;
      const std::string line = c.process.empty() ? "zarc_bench --scan" : "zarc --no-pause " + c.process;
      std::printf("%s %s whole run: %s; %.1f ms against %.1f ms for %llu bytes; %s; "
                  "peak memory %llu KB (limit %llu KB)%s\n",
                  m.name.c_str(), line.c_str(), Spread(p).c_str(), Quantile(w.run, 0.5) * 1e3,
                  Quantile(w.floor, 0.5) * 1e3, static_cast<unsigned long long>(w.written),
                  Standing(ratio, limit).c_str(), static_cast<unsigned long long>(w.peak_kb),
                  static_cast<unsigned long long>(limit_kb), fits ? "" : ", above it");
      if (!w.ran) std::printf("%s: %s failed\n", m.name.c_str(), line.c_str());
      std::fflush(stdout);
      met = met && w.ran && fits && ratio <= limit;
    }
    zarc::CloseAllFiles();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // The picture of /v on the shared real airliners, whole runs.
  for (const char* name : {"TRIDENT3.MDL", "DC10_30ER.MDL"}) {
    if (!command.empty() && command != "/v") break;
    const fs::path real = fs::path(ZARC_REALDATA_DIR) / "models" / name;
    std::error_code ec;
    if (runs == 0 || !fs::exists(real, ec)) continue;
    const std::string folder = dir + "REAL/";
    fs::create_directories(folder);
    const std::string path = folder + name;
    fs::copy_file(real, path, fs::copy_options::overwrite_existing, ec);
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ec);
    Command v;
    for (const Command& c : Commands())
      if (c.name == "/v") v = c;
    const WholeRun w = Whole(v, path, runs);
    const double seconds = Quantile(w.run, 0.5);
    std::printf("%s zarc --no-pause /v whole run: %.1f ms (limit %.0f ms)%s\n", name,
                seconds * 1e3, kAirlinerSeconds * 1e3, seconds <= kAirlinerSeconds ? "" : ", above it");
    std::fflush(stdout);
    met = met && w.ran && seconds <= kAirlinerSeconds;
    fs::remove_all(folder, ec);
  }

  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!sound) std::printf("some model was not scanned as it was made (see above)\n");
  std::printf("%s\n", met && sound ? "every ratio within its limit" : "some ratio or peak memory above its limit");
  return met && sound ? 0 : 1;
}
