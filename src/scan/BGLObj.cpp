#include "scan/BGLObj.h"

namespace zarc {
struct BOF_regs {};
BOF_regs& BOF() {
  static BOF_regs bof;
  return bof;
}
void Get_BOF_regs(std::string_view, BOF_regs&) {}
void Reset_BGLObj() {}
}  // namespace zarc
