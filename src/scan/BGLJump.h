// Edited byte ranges of the converters and the correction of relative offsets across them.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace zarc {

inline constexpr uint16_t max_JUMP_count = 2048;

struct JUMP_rec {
  int32_t JUMP_start = 0;
  int32_t JUMP_end = 0;
  int32_t JUMP_extend = 0;
};

struct JUMP_regs {
  uint16_t JUMP_count = 0;
  std::vector<JUMP_rec> JUMP;  // record i (1-based) is JUMP[i - 1]; capacity max_JUMP_count
};

JUMP_regs& FS9_jump();
JUMP_regs& MDT_jump();
JUMP_regs& MDR_jump();

void GetMem_JUMP_regs(JUMP_regs& list);
void FreeMem_JUMP_regs(JUMP_regs& list);
void Reset_BGLJump();

}  // namespace zarc
