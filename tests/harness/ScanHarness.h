// One identification and scan of a file in-process, as the run driver runs them, with the
// console discarded, the pause skipped and a fresh run state (the driver's own reset).
// Shared by the fuzz target and the benchmarks.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "config/BGLINI.h"
#include "config/BGLParam.h"
#include "driver/Zarc.h"
#include "ident/BGLVers.h"
#include "sca/BGLLib.h"
#include "scan/BGLJump.h"
#include "scan/BGLObj.h"

namespace zarc::harness {

class NullConsole : public Console {
 public:
  void Write(std::string_view) override {}
};

// The settings and the DICT GUID list, read as a run reads them (a file read before and not
// changed since is taken as it was read, without parsing it again).
inline void ReadCompanions() {
  if (Start_BGLINI())
    Get_DICT_data(mdl_ini().ZarcPath + std::string(DictFilStr) + std::string(TxtExtStr),
                  mdl_DICT());
}

// Once per process: console discarded, pauses skipped, and the program directory set to
// data_dir (the INI file and the DICT GUID list the program ships), its files read once.
inline void SetUpProcess(const std::string& data_dir) {
  static NullConsole console;
  SetConsole(&console);
  SetPauseHook([](unsigned) {});
  SetProgramDir(data_dir);
  SetUserConfigDir("");  // the shipped settings, never those of the user running it
  Reset_Run();
  ReadCompanions();
  Reset_Run();
  CloseAllFiles();
}

struct ScanOptions {
  bool scenery = false;  // scanned as a scenery file (BglFileExtend)
  bool source = false;   // with Scenery Assembler source output
};

// Identification and the first scan of path; the log (and source) are written beside it.
// Every file the run opened is closed afterwards, so the next call reads its input afresh.
inline void IdentifyAndScan(const std::string& path, const ScanOptions& options) {
  Reset_Run();
  ReadCompanions();
  Format(static_cast<uint8_t>(std::min<uint16_t>(mdl_ini().Width, 255)),
         static_cast<uint8_t>(std::min<uint16_t>(mdl_ini().Decimals, 255)));
  RunState& run = Run();
  run.MdlPath = path;
  run.BglFileExtend = options.scenery;
  if (options.source) {
    run.ScaFileOutput = true;
    run.ScaPath = FExt(path, ".SCA", true);
  }
  GetMem_JUMP_regs(FS9_jump());
  GetMem_JUMP_regs(MDT_jump());
  GetMem_JUMP_regs(MDR_jump());
  Get_mdl_regs(path, mdl_regs());
  Chk_mdl_regs(path, mdl_regs());
  Get_BOF_regs(path, BOF());
  FreeMem_JUMP_regs(FS9_jump());
  FreeMem_JUMP_regs(MDT_jump());
  FreeMem_JUMP_regs(MDR_jump());
  Free_Library_list();
  CloseAllFiles();
}

// A whole run of the program with these parameters, as the command line gives them, with the
// companion files of SetUpProcess; every file it opened is closed afterwards.
inline int RunCommand(const std::vector<std::string>& params) {
  const int status = ZarcRun(params);
  CloseAllFiles();
  return status;
}

}  // namespace zarc::harness
