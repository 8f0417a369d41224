// The link of a scenery file's code into an FS2002 model, and the Scenery Assembler run that
// compiles a source file into a scenery file.
#include "asm/BGLAsm.h"
#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLStr.h"
#include "config/BGLINI.h"
#include "convert/BGLOutp.h"
#include "convert/BGLScenery.h"
#include "ident/BGLVers.h"

namespace zarc {

void OBJECT_MDK_Output() {
  RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  const int32_t start = regs.BGL_start;
  int32_t end = Scenery_code_end(run.MdlPath, regs.BGL_end);
  if (!Usable_BGL_range(run.MdlPath, run.MdlPath, start, end)) return;
  const std::string& out = run.MdkPath;
  FileErase(out);
  run.MddPath = FExt(run.MdlPath, MddExtStr, true);

  // The side file the BGL output left gives the model its parameters back; without one the
  // model has no DICT, BBOX or ISFT section.
  MDL_DICT_REC dict;
  New_MDL_DICT_REC(dict);
  bool side = FExist(run.MddPath);
  if (side && !MDL_DICT_REC_Exist(run.MddPath, 0)) {
    WriteLn(run.MddPath + " holds no DICT record.");
    side = false;
  }
  if (side) {
    Get_MDL_DICT_REC(run.MddPath, dict, 0);
    Bound_MDL_DICT_REC(dict, run.MddPath, MDL_BASE_Length);
  }
  MDL_FILE_HEADER header;
  New_MDL_FILE_HEADER(header, dict);
  Put_MDL_FILE_HEADER(out, header, 0);
  if (side) {
    Put_MDL_DICT_REC(out, dict, FSize(out));
    Free_MDL_DICT_REC(dict);
    MDL_BBOX_REC bbox;
    New_MDL_BBOX_REC(bbox);
    Put_MDL_BBOX_REC(out, bbox, FSize(out));
    MDL_ISFT_REC isft;
    New_MDL_ISFT_REC(isft);
    Put_MDL_ISFT_REC(out, isft, FSize(out));
  }
  MDL_BGLS_REC bgls;
  New_MDL_BGLS_REC(bgls, end - start);
  Put_MDL_BGLS_REC(out, bgls, FSize(out));
  FileSplit(run.MdlPath, out, start, end - start);
  Put_VAR32(out, FSize(out) - 8, 4);
}

namespace {

// The built-in assembler: the source into the scenery file, or NAME.SCA(line): what is wrong,
// exit status 1 and no scenery file.
void Assemble_MDM() {
  RunState& run = Run();
  if (!CheckPath(run.ScaPath)) return;
  // The source mapped into memory; where it cannot be, as the file layer holds it, without a
  // copy; read whole when it cannot hold it.
  MappedFile mapped;
  std::span<const uint8_t> view;
  std::string text;
  if (mapped.Map(run.ScaPath)) {
    view = mapped.bytes();
  } else if (!CachedContent(run.ScaPath, view)) {
    if (!ReadWholeFile(run.ScaPath, text)) {
      RecordWriteFailure(run.MdmPath);
      run.exit_status = 1;
      return;
    }
    view = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  }
  const AsmResult r =
      Assemble_SCA(std::string_view(reinterpret_cast<const char*>(view.data()), view.size()));
  ForgetFile(run.ScaPath);
  if (!r.ok) {
    const size_t sep = run.ScaPath.find_last_of("/\\");
    const std::string name = sep == std::string::npos ? run.ScaPath : run.ScaPath.substr(sep + 1);
    WriteLn(name + "(" + IntStr(r.line) + "): " + r.error);
    run.exit_status = 1;
    return;
  }
  // The scenery file is not read back: the file layer keeps no copy of its bytes.
  const std::string work = NewWorkPath(run.MdmPath);
  bool ok = CreateEmpty(work) && (r.bytes.empty() ||
                                  WriteThrough(work, 0, r.bytes.data(), int32_t(r.bytes.size())));
  if (ok) ok = ReplaceFile(work, run.MdmPath);
  if (!ok) {
    RecordWriteFailure(run.MdmPath);
    run.exit_status = 1;
  }
}

}  // namespace

void OBJECT_MDM_Output() {
  RunState& run = Run();
  run.ScaPath = FExt(run.MdlPath, ScaExtStr, true);
  if (run.MdmBuiltIn) {
    Assemble_MDM();
    return;
  }
  const std::string program = mdl_ini().ZarcPath + std::string(SCASMProgStr);
  if (!CheckPath(program)) return;

  // The assembler writes a fresh work file beside the output, which takes the output's place
  // only when the assembler reports success and has written something: a failed run never
  // leaves a half-written scenery file, nor one from an earlier run taken for its result.
  // Some assemblers put their own extension on a name that does not end in .BGL.
  const std::string work = NewWorkPath(run.MdmPath, ".BGL");
  std::string source = HostPath(run.ScaPath);
  if (source.empty()) source = run.ScaPath;
  const int status = RunProgram(program, {source, work});
  bool ok = status == 0;
  if (status > 0) WriteLn(program + " ended with exit status " + IntStr(status) + ".");
  if (ok && FSize(work) <= 0) {
    WriteLn(run.MdmPath + " was not written by " + program + ".");
    ok = false;
  }
  if (ok && !ReplaceFile(work, run.MdmPath)) ok = false;
  if (!ok) {
    RecordWriteFailure(run.MdmPath);
    run.exit_status = 1;
  }
}

}  // namespace zarc
