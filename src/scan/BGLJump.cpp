#include "scan/BGLJump.h"

namespace zarc {
JUMP_regs& FS9_jump() { static JUMP_regs l; return l; }
JUMP_regs& MDT_jump() { static JUMP_regs l; return l; }
JUMP_regs& MDR_jump() { static JUMP_regs l; return l; }
void GetMem_JUMP_regs(JUMP_regs& list) { list.JUMP_count = 0; list.JUMP.assign(max_JUMP_count, {}); }
void FreeMem_JUMP_regs(JUMP_regs& list) { list.JUMP_count = 0; list.JUMP.clear(); }
void Reset_BGLJump() { FreeMem_JUMP_regs(FS9_jump()); FreeMem_JUMP_regs(MDT_jump()); FreeMem_JUMP_regs(MDR_jump()); }
}  // namespace zarc
