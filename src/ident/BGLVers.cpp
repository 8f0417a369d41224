// Placeholder until identification lands: every file is unknown.
#include "ident/BGLVers.h"

namespace zarc {
const std::array<std::string_view, 8> FSName = {
    "Unknown FS version", "Flight Simulator 98", "FS95 or FS98", "Combat Flight Simulator 1.0",
    "Flight Simulator 2000", "Combat Flight Simulator 2.0", "Flight Simulator 2002",
    "Flight Simulator 2004"};
const std::array<std::string_view, 12> DSName = {
    "Flight Simulator stock", "Aircraft Factory 99", "Converted Aircraft Factory 99",
    "FS Design Studio", "Converted FS Design Studio", "Scenery Assembler",
    "Flight Simulator BGL Compiler", "FS Design Studio 2", "Discreet gmax", "Converted",
    "Zarcfabricant", "Unknown 3D design"};
mdl_registers& mdl_regs() { static mdl_registers r; return r; }
bool IsRiffTool(uint16_t d) { return d == 6 || d == 7 || d == 8 || d == 10; }
void Get_mdl_regs(std::string_view, mdl_registers& regs) { regs = {}; regs.DSVer = ds_Unknown; }
void Get_mdl_version(std::string_view, mdl_registers& regs) { regs.DSVer = ds_Unknown; }
std::string mdl_version(uint16_t FSVer, uint16_t DSVer) {
  return std::string(DSName[DSVer % 12]) + " object for " + std::string(FSName[FSVer % 8]);
}
void Chk_mdl_regs(std::string_view, mdl_registers&) {}
void Get_bgx_regs(std::string_view path, mdl_registers& regs) { Get_mdl_regs(path, regs); }
bool bgl_raw_object(std::string_view) { return false; }
int32_t Get_DICT_end_FS80(std::string_view, int32_t base) { return base + 52; }
}  // namespace zarc
