// Fuzz target of identification and the scan: any bytes are identified and scanned twice, once
// as a model (.MDL) and once as a scenery file (.BGL), with source output on, exactly as a run
// does it, and refined as the library packer refines each scenery file it reads.
#include <cstdint>

#include "FuzzRun.h"

namespace {

using namespace zarc::fuzz;

void ScanAs(std::string_view name, const uint8_t* data, size_t size, bool scenery) {
  PutFile(name, data, size);
  const std::string path = WorkPath(name);
  zarc::harness::IdentifyAndScan(path, {.scenery = scenery, .source = true});
  if (scenery) {
    zarc::mdl_registers regs;
    zarc::Get_bgx_regs(path, regs);
    zarc::CloseAllFiles();
  }
  CheckAfterRun(name, data, size);
  EndInput();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpProcess(ZARC_DATA_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ScanAs("FUZZ.MDL", data, size, false);
  ScanAs("FUZZ.BGL", data, size, true);
  return 0;
}
