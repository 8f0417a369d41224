/*
 * Gathers distinct variable keys and writes them as a table of comment lines. AKL() holds one list
 * for the whole program, so keys stay in it until Reset_BGLAnim clears them. The table looks names
 * up by the version in mdl_regs(), which must be filled in before Put_Animate_key_list runs.
 */
#include "sca/BGLAnim.h"

#include <algorithm>
#include <string>

#include "base/Systems.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLFS60.h"
#include "ident/BGLVers.h"
#include "sca/BGLVarTable.h"
#include "sca/BGLSca.h"

namespace zarc {

Animate_key_list& AKL() {
  static Animate_key_list list;
  return list;
}

bool Animate_key_exist(const Animate_key_list& list, int32_t key) {
  return std::find(list.keys.begin(), list.keys.end(), key) != list.keys.end();
}

void Ins_Animate_key_list(Animate_key_list& list, int32_t key) {
  if (list.keys.size() >= max_Animate_key_count || Animate_key_exist(list, key)) return;
  list.keys.push_back(key);
}

void Sort_Animate_key_list(Animate_key_list& list) {
  std::stable_sort(list.keys.begin(), list.keys.end());
}

void Put_Animate_key_list(TextFile& F, Animate_key_list& list) {
  Sort_Animate_key_list(list);
  if (list.keys.empty()) return;
  F.WriteLn(";Variable Table used by IfVarRange" + opcode_str(0x24, 1) + ", IfVarAnd" +
            opcode_str(0x39, 1) + ", TransformCall" + opcode_str(0x46, 1) + ", Interpolate" +
            opcode_str(0x9E, 1) + ", IfInF" + opcode_str(0xB3, 1));
  F.WriteLn(";uOffset" + Space(3) + "uName" + Space(25));
  F.WriteLn(";" + std::string(40, '-'));
  const bool fs98 = mdl_regs().FSVer == fs_FS98;
  for (int32_t key : list.keys) {
    // A negative key is a signed 16-bit variable field: its 16 bits name the variable.
    std::string offset = key < 0 ? SCA_Hex(key, 2, true) : "0x" + Hex(key);
    // Ten characters after the semicolon match the width of the uOffset heading and its blanks, so
    // the names line up: key -2 gives 0xFFFE and four blanks.
    if (offset.size() < 10) offset.append(10 - offset.size(), ' ');
    // The FS98 table is looked up by 16 bits, so key -2 is asked for as 65534.
    const std::string name =
        fs98 ? std::string(VarTable_str(uint16_t(key & 0xFFFF))) : BGL_VarName(key);
    F.WriteLn(";" + offset + SCA_Comment(name));
  }
}

void Reset_BGLAnim() { AKL().keys.clear(); }

}  // namespace zarc
