// The animation-table repair (/t) and the reflective textures (/r): the patched copy is
// rebuilt from the input's sections, a new tool signature and the code with every registered
// table or texture list replaced by its grown form, then scanned once more as a check.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLStr.h"
#include "convert/BGLOutp.h"
#include "ident/BGLVers.h"
#include "sca/BGLVarTable.h"
#include "scan/BGLJump.h"
#include "scan/BGLObj.h"

namespace zarc {

namespace {

// One of the two patches: its copy, its flags, its edit list and how a range is rewritten.
struct Patch {
  std::string RunState::*path;
  bool RunState::*output;
  bool RunState::*write;
  bool RunState::*check;
  JUMP_regs& (*list)();
  // Prints the range's console line and appends its new form to work.
  void (*range)(std::string_view copy, std::string_view work, const JUMP_rec& r);
};

void Table_Range(std::string_view copy, std::string_view work, const JUMP_rec& r) {
  const bool rotation = Get_VAR16(copy, r.JUMP_start) == ANIM_QUAT_word;
  WriteLn(std::string("insert ") + (rotation ? "Rotation Table" : "Translation Table") + " at 0x" +
          Hex(r.JUMP_end));
  Fix_BGL_ANIMATE_Table(copy, work, r.JUMP_start);
}

void Texture_Range(std::string_view copy, std::string_view work, const JUMP_rec& r) {
  WriteLn("insert " + std::string(bgl_0xB7_str.name) + " at 0x" + Hex(r.JUMP_start));
  BGL_TEXTURE_LIST list, extended;
  Get_BGL_TEXTURE_LIST(copy, list, r.JUMP_start);
  Ref_BGL_TEXTURE_LIST(list, extended);
  Put_BGL_TEXTURE_LIST(work, extended, FSize(work));
  Free_BGL_TEXTURE_LIST(list);
  Free_BGL_TEXTURE_LIST(extended);
}

// Appends the bytes [from, to) of src to dst; nothing for an empty or reversed range.
void Append_Range(std::string_view src, std::string_view dst, int32_t from, int64_t to) {
  if (to > from) FileSplit(src, dst, from, int32_t(std::min<int64_t>(to - from, INT32_MAX)));
}

// The scan of the finished copy: nothing is collected or relocated any more (the output flag
// is clear), and the check hooks run. The patch is the run's only command, so no other output
// of the run sees this scan.
void Check_Scan(const Patch& p, int32_t bgls) {
  RunState& run = Run();
  mdl_registers& regs = mdl_regs();
  const std::string& copy = run.*p.path;
  run.*p.output = false;
  run.*p.check = true;
  regs.BGLS_start = bgls;
  regs.BGL_start = bgls + MDL_BASE_Length;
  regs.BGL_end = FSize(copy);
  BOF_regs checked;
  Get_BOF_regs(copy, checked);
}

void Patch_Output(const Patch& p) {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  // Without its RIFF sections the model has no place for the new signature and code head;
  // nor has it when their lengths point past its end (the new ISFT would stretch the output
  // by up to gigabytes of zeros).
  if (regs.ISFT_start <= 0 || regs.ISFT_start > FSize(run.MdlPath)) return;
  const std::string copy = run.*p.path;
  const JUMP_regs& list = p.list();
  const std::string w = NewWorkPath(copy);

  Append_Range(run.MdlPath, w, 0, regs.ISFT_start);
  MDL_ISFT_REC isft;
  New_MDL_ISFT_REC(isft);
  Put_MDL_ISFT_REC(w, isft, regs.ISFT_start);
  const int32_t bgls = FSize(w);
  MDL_BGLS_REC head;
  New_MDL_BGLS_REC(head, 0);
  Put_MDL_BGLS_REC(w, head, bgls);

  if (list.JUMP.empty()) {
    Append_Range(copy, w, regs.BGL_start, regs.BGL_end);
  } else {
    Append_Range(copy, w, regs.BGL_start, list.JUMP.front().JUMP_start);
    for (size_t i = 0; i < list.JUMP.size(); ++i) {
      const JUMP_rec& r = list.JUMP[i];
      p.range(copy, w, r);
      const int64_t next = i + 1 < list.JUMP.size() ? list.JUMP[i + 1].JUMP_start : FSize(copy);
      Append_Range(copy, w, r.JUMP_end, next);
    }
  }
  const int32_t size = FSize(w);
  Put_MDL_X_REC_length(w, regs.RIFF_start, size - (regs.RIFF_start + MDL_BASE_Length));
  Put_MDL_X_REC_length(w, bgls, size - (bgls + MDL_BASE_Length));
  if (!ReplaceFile(w, copy)) return;

  if (run.*p.write) Check_Scan(p, bgls);
}

constexpr Patch kTables{&RunState::MdtPath, &RunState::MdtFileOutput, &RunState::MdtFileWrite,
                        &RunState::MdtFileCheck, MDT_jump, Table_Range};
constexpr Patch kTextures{&RunState::MdrPath, &RunState::MdrFileOutput, &RunState::MdrFileWrite,
                          &RunState::MdrFileCheck, MDR_jump, Texture_Range};

}  // namespace

void OBJECT_MDT_Output() { Patch_Output(kTables); }
void OBJECT_MDR_Output() { Patch_Output(kTextures); }

}  // namespace zarc
