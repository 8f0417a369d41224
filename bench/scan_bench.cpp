// Benchmarks of identification + scan + log on three large generated models, each against
// the floor measured in the same run: reading the input file and writing as many bytes as
// the log holds with plain buffered writes. For each model the last line printed is the
// ratio of the two times (medians of five repetitions). The same for `/a`, the scan that
// writes the Scenery Assembler source as well: its floor reads the input once and writes the
// bytes of both outputs. The DXF drawing of /x (after the scan: every part rebuilt from the
// input and written) is measured the same way against reading the input and writing as many
// bytes as the drawing holds, and so is the glTF file of /g.
//
//   zarc_bench [--model=TEXT] [benchmark flags]
//                                      runs the benchmarks of every model (of those whose
//                                      name holds TEXT); exit 1 when a scan ratio is above 3
//                                      or a drawing ratio above 2
//   zarc_bench --write-models=DIR      only writes the three models into DIR
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dxf/BGLDxf.h"
#include "dxf/BGLGltf.h"
#include "harness/ScanHarness.h"
#include "builder/Large.h"

namespace {

using zarc::test::LargeModel;

constexpr double kMaxRatio = 3.0;
constexpr double kMaxSourceRatio = 2.0;  // /a: source and log
constexpr double kMaxDxfRatio = 2.0;

struct Model {
  std::string name;  // file name, also the benchmark prefix
  uint16_t fsver = 0, dsver = 0;
  LargeModel made;
  std::string path, log_path, floor_path, dxf_path, sca_path, floor2_path, glb_path;
  uint64_t log_bytes = 0, log_lines = 0;
  uint64_t dxf_bytes = 0, dxf_lines = 0;
  uint64_t sca_log_bytes = 0, sca_log_lines = 0, sca_bytes = 0, sca_lines = 0;  // of /a
  uint64_t glb_bytes = 0;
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

// The input read whole, as every floor begins.
void ReadInput(const Model& m) {
  int fd = ::open(m.path.c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  size_t size = HostSize(m.path), got = 0;
  std::unique_ptr<char[]> input(new char[size]);  // not zeroed: only the read fills it
  while (got < size) {
    ssize_t n = ::read(fd, input.get() + got, size - got);
    if (n <= 0) break;
    got += size_t(n);
  }
  ::close(fd);
  benchmark::DoNotOptimize(input.get());
}

// `bytes` written to path in lines of the output's mean length, with plain buffered writes.
void WriteText(const std::string& path, uint64_t bytes, uint64_t lines) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  size_t line = lines ? size_t(bytes / lines) : 64;
  if (line < 2) line = 2;
  std::string text(line - 1, ' ');
  text.push_back('\n');
  uint64_t left = bytes;
  while (left > 0) {
    size_t n = left < text.size() ? size_t(left) : text.size();
    std::fwrite(text.data(), 1, n, out);
    left -= n;
  }
  std::fclose(out);
}

// The floor of one output: the input read, then as many bytes as the output holds.
void Floor(const Model& m, uint64_t bytes, uint64_t lines) {
  ReadInput(m);
  WriteText(m.floor_path, bytes, lines);
}

// The floor of /a: the input read once, then the bytes of both its outputs, log and source.
void SourceFloor(const Model& m) {
  ReadInput(m);
  WriteText(m.floor_path, m.sca_log_bytes, m.sca_log_lines);
  WriteText(m.floor2_path, m.sca_bytes, m.sca_lines);
}

void Scan(const Model& m) { zarc::harness::IdentifyAndScan(m.path, {}); }
void ScanWithSource(const Model& m) {
  zarc::harness::IdentifyAndScan(m.path, {.scenery = false, .source = true});
}

// The drawing of /x after the scan (the object table it left): every part rebuilt from the
// input, read afresh, and written.
void Draw(const Model& m) {
  zarc::RunState& run = zarc::Run();
  run.DxfFileOutput = true;
  run.DxfPath = m.dxf_path;
  uint16_t split = 65535;
  zarc::OBJECT_DXF_Output(zarc::BOF(), run.part_count, split);
  zarc::CloseAllFiles();
}

// The glTF file of /g after the scan, built from the input read afresh and written.
void Export(const Model& m) {
  zarc::RunState& run = zarc::Run();
  run.GlbFileOutput = true;
  run.GlbPath = m.glb_path;
  zarc::OBJECT_GLB_Output(zarc::BOF());
  zarc::CloseAllFiles();
}

// Bytes and lines of a text file.
void Measure(const std::string& path, uint64_t& bytes, uint64_t& lines) {
  bytes = HostSize(path);
  lines = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) lines += uint64_t(std::count(buf, buf + n, '\n'));
  std::fclose(f);
}

// Runs the scan once outside the timing: the log's size and lines, and whether
// identification and the walk found the model as it was made.
bool Prepare(Model& m) {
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
  m.log_bytes = HostSize(m.log_path);
  std::FILE* log = std::fopen(m.log_path.c_str(), "rb");
  bool ending = false, problems = false;
  if (log) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, log)) {
      if (std::strchr(buf, '\n')) ++m.log_lines;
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
  Draw(m);  // after the scan above
  Measure(m.dxf_path, m.dxf_bytes, m.dxf_lines);
  if (m.dxf_bytes == 0) {
    std::printf("%s: /x wrote no drawing\n", m.name.c_str());
    sound = false;
  }
  ScanWithSource(m);
  Measure(m.log_path, m.sca_log_bytes, m.sca_log_lines);
  Measure(m.sca_path, m.sca_bytes, m.sca_lines);
  if (m.sca_bytes == 0) {
    std::printf("%s: /a wrote no source\n", m.name.c_str());
    sound = false;
  }
  Scan(m);
  Export(m);
  m.glb_bytes = HostSize(m.glb_path);
  if (m.glb_bytes == 0) {
    std::printf("%s: /g wrote no glTF file\n", m.name.c_str());
    sound = false;
  }
  return sound;
}

// Keeps the median real time of the repetitions of every benchmark while the console
// reporter prints them; the context header is printed once, before the first model.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(::isatty(1) ? OO_ColorTabular : OO_Tabular) {}
  bool ReportContext(const Context& context) override {
    if (context_printed_) return true;
    context_printed_ = true;
    return ConsoleReporter::ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median" && !r.error_occurred)
        seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e3;  // reported in ms
  }
  std::map<std::string, double> seconds;

 private:
  bool context_printed_ = false;
};

int WriteModels(const std::string& dir) {
  for (Model& m : Models()) {
    LargeModel made = Make(m.name);
    made.file.write(dir + "/" + m.name);
    std::printf("%s/%s: %zu bytes, %llu records\n", dir.c_str(), m.name.c_str(),
                made.file.size(), static_cast<unsigned long long>(made.records));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--write-models=", 15) == 0) return WriteModels(argv[i] + 15);
    if (std::strncmp(argv[i], "--model=", 8) == 0) {
      only = argv[i] + 8;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      --i;
    }
  }

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  char tmpl[] = "/tmp/zb_XXXXXX";
  if (!::mkdtemp(tmpl)) return 1;
  std::string dir = std::string(tmpl) + "/";
  zarc::harness::SetUpProcess(ZARC_DATA_DIR);

  std::vector<Model> models;
  for (Model& m : Models())
    if (m.name.find(only) != std::string::npos) models.push_back(m);
  bool sound = true;
  for (Model& m : models) {
    m.made = Make(m.name);
    m.path = dir + m.name;
    m.log_path = dir + m.name.substr(0, m.name.find('.')) + ".LOG";
    m.sca_path = dir + m.name.substr(0, m.name.find('.')) + ".SCA";
    m.floor_path = dir + "FLOOR.TXT";
    m.floor2_path = dir + "FLOOR2.TXT";
    m.dxf_path = dir + m.name.substr(0, m.name.find('.')) + ".DXF";
    m.glb_path = dir + m.name.substr(0, m.name.find('.')) + ".GLB";
    m.made.file.write(m.path);
    m.made.file = {};  // the benchmark reads the file, not this copy
    sound = Prepare(m) && sound;
  }

  for (Model& m : models) {
    benchmark::RegisterBenchmark((m.name + "/scan").c_str(), [&m](benchmark::State& state) {
      for (auto _ : state) Scan(m);
      state.counters["log_bytes"] = double(m.log_bytes);
      state.counters["records/s"] =
          benchmark::Counter(double(m.made.records), benchmark::Counter::kIsIterationInvariantRate);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark((m.name + "/floor").c_str(), [&m](benchmark::State& state) {
      for (auto _ : state) Floor(m, m.log_bytes, m.log_lines);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark((m.name + "/a").c_str(), [&m](benchmark::State& state) {
      for (auto _ : state) ScanWithSource(m);
      state.counters["sca_bytes"] = double(m.sca_bytes);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark((m.name + "/a_floor").c_str(), [&m](benchmark::State& state) {
      for (auto _ : state) SourceFloor(m);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark((m.name + "/x").c_str(), [&m](benchmark::State& state) {
      Scan(m);  // the object table of this model, outside the timing
      for (auto _ : state) Draw(m);
      state.counters["dxf_bytes"] = double(m.dxf_bytes);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark((m.name + "/x_floor").c_str(), [&m](benchmark::State& state) {
      for (auto _ : state) Floor(m, m.dxf_bytes, m.dxf_lines);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark((m.name + "/g").c_str(), [&m](benchmark::State& state) {
      Scan(m);  // the object table of this model, outside the timing
      for (auto _ : state) Export(m);
      state.counters["glb_bytes"] = double(m.glb_bytes);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
    benchmark::RegisterBenchmark((m.name + "/g_floor").c_str(), [&m](benchmark::State& state) {
      for (auto _ : state) Floor(m, m.glb_bytes, 0);
    })->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5)->Repetitions(5)
        ->DisplayAggregatesOnly(true);
  }

  Reporter reporter;
  bool met = true;
  for (const Model& m : models) {
    std::string prefix = m.name.substr(0, m.name.find('.'));
    benchmark::RunSpecifiedBenchmarks(&reporter, "^" + prefix + "\\.MDL/");
    double scan = reporter.seconds[m.name + "/scan"], floor = reporter.seconds[m.name + "/floor"];
    double ratio = floor > 0 ? scan / floor : 0;
    std::printf("%s: %llu records, %llu input bytes, %llu log bytes, scan %.1f ms, "
                "floor %.1f ms, %.2f M records/s\n",
                m.name.c_str(), static_cast<unsigned long long>(m.made.records),
                static_cast<unsigned long long>(HostSize(m.path)),
                static_cast<unsigned long long>(m.log_bytes), scan * 1e3, floor * 1e3,
                scan > 0 ? double(m.made.records) / scan / 1e6 : 0.0);
    std::printf("%s ratio to the floor: %.2f%s\n", m.name.c_str(), ratio,
                ratio <= kMaxRatio ? "" : " (above 3)");
    const double source = reporter.seconds[m.name + "/a"];
    const double source_floor = reporter.seconds[m.name + "/a_floor"];
    const double source_ratio = source_floor > 0 ? source / source_floor : 0;
    std::printf("%s: /a %llu source bytes and %llu log bytes, %.1f ms, floor %.1f ms\n",
                m.name.c_str(), static_cast<unsigned long long>(m.sca_bytes),
                static_cast<unsigned long long>(m.sca_log_bytes), source * 1e3,
                source_floor * 1e3);
    std::printf("%s /a ratio to the floor: %.2f%s\n", m.name.c_str(), source_ratio,
                source_ratio <= kMaxSourceRatio ? "" : " (above 2)");
    const double draw = reporter.seconds[m.name + "/x"];
    const double dxf_floor = reporter.seconds[m.name + "/x_floor"];
    const double dxf_ratio = dxf_floor > 0 ? draw / dxf_floor : 0;
    std::printf("%s: /x %llu drawing bytes, %.1f ms, floor %.1f ms\n", m.name.c_str(),
                static_cast<unsigned long long>(m.dxf_bytes), draw * 1e3, dxf_floor * 1e3);
    std::printf("%s /x ratio to the floor: %.2f%s\n", m.name.c_str(), dxf_ratio,
                dxf_ratio <= kMaxDxfRatio ? "" : " (above 2)");
    const double glb = reporter.seconds[m.name + "/g"];
    const double glb_floor = reporter.seconds[m.name + "/g_floor"];
    const double glb_ratio = glb_floor > 0 ? glb / glb_floor : 0;
    std::printf("%s: /g %llu glTF bytes, %.1f ms, floor %.1f ms\n", m.name.c_str(),
                static_cast<unsigned long long>(m.glb_bytes), glb * 1e3, glb_floor * 1e3);
    std::printf("%s /g ratio to the floor: %.2f%s\n", m.name.c_str(), glb_ratio,
                glb_ratio <= kMaxDxfRatio ? "" : " (above 2)");
    std::fflush(stdout);
    met = met && ratio <= kMaxRatio && source_ratio <= kMaxSourceRatio &&
          dxf_ratio <= kMaxDxfRatio && glb_ratio <= kMaxDxfRatio;
  }

  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  benchmark::Shutdown();
  if (!sound) std::printf("some model was not scanned as it was made (see above)\n");
  return met && sound ? 0 : 1;
}
