// Fuzz target: any bytes, written to a file in a private directory, are identified and
// scanned twice, once as a model (.MDL) and once as a scenery file (.BGL), with source
// output on, exactly as a run does it; bytes identified as an FS2004 model also go through
// the whole FS2002 conversion (/f). Crashes, sanitizer reports, leaks and hangs are the
// findings; the scan and the conversion must also leave their input file as they found it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/ScanHarness.h"

namespace {

std::string g_dir;  // private directory of this process, ends with "/"

void RemoveDir() {
  if (g_dir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

bool WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  return done == size;
}

std::vector<uint8_t> ReadHostFile(const std::string& path) {
  std::vector<uint8_t> out;
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return out;
  uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

void ExpectUnchanged(const std::string& path, const uint8_t* data, size_t size) {
  std::vector<uint8_t> after = ReadHostFile(path);
  if (after.size() != size || (size && std::memcmp(after.data(), data, size) != 0)) {
    std::fprintf(stderr, "the run changed its input file %s\n", path.c_str());
    std::abort();
  }
}

void ScanAs(const std::string& path, const uint8_t* data, size_t size, bool scenery) {
  if (!WriteHostFile(path, data, size)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::abort();
  }
  zarc::harness::IdentifyAndScan(path, {.scenery = scenery, .source = true});
  const bool fs2004 = !scenery && zarc::mdl_regs().FSVer == zarc::fs_FS90;
  if (scenery) {  // the refinement the library packer runs on each scenery file
    zarc::mdl_registers regs;
    zarc::Get_bgx_regs(path, regs);
    zarc::CloseAllFiles();
  }
  ExpectUnchanged(path, data, size);
  if (fs2004) {
    zarc::harness::RunCommand({"/f", path});
    ExpectUnchanged(path, data, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/zf_XXXXXX";
  if (!::mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    std::abort();
  }
  g_dir = std::string(tmpl) + "/";
  std::atexit(RemoveDir);
  zarc::harness::SetUpProcess(ZARC_DATA_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScanAs(g_dir + "FUZZ.MDL", data, size, false);
  ScanAs(g_dir + "FUZZ.BGL", data, size, true);
  return 0;
}
