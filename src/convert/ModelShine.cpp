// The shine (/s) and size (/z) patches: fields of the copy set in place, nothing else moved.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLFS80.h"
#include "config/BGLINI.h"
#include "convert/BGLOutp.h"
#include "ident/BGLVers.h"

namespace zarc {

namespace {

// Field offsets of size_radius: in the RIFF file header, and in a CFS2 header.
constexpr int32_t kRiffSizeRadius = 28;
constexpr int32_t kCfs2SizeRadius = 16;
constexpr int32_t kCfs2HeaderAt = 0x3030, kCfs2ConvertedAt = 0x5000;
// Where FS98 and the FSIM family keep the size before their code.
constexpr int32_t kFs98SizeBack = 4, kFsimSizeBack = 24;

void Put_CFS2_Radius(int32_t at, int32_t radius) {
  const RunState& run = Run();
  MDL_CFS2_HEADER h;
  Get_MDL_CFS2_HEADER(run.MdlPath, h, at);
  const bool valid = MDL_CFS2_HEADER_Valid(h);
  Free_MDL_CFS2_HEADER(h);
  if (valid) Put_VAR32(run.MdzPath, radius, at + kCfs2SizeRadius);
}

bool Has_ISFT_Signature(int32_t version, int32_t tool) {
  return (version == fs_CFS2 && tool >= ds_BGLC && tool <= ds_ZARC) || version == fs_FS80 ||
         version == fs_FS90;
}

}  // namespace

void OBJECT_MDS_Output() {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  if (!Has_ISFT_Signature(regs.FSVer, regs.DSVer) || regs.ISFT_start <= 0) return;
  MDL_ISFT_REC isft;
  Get_MDL_ISFT_REC(run.MdlPath, isft, regs.ISFT_start);
  if (!Char4Is(isft.ISFT_name, "ISFT")) return;
  // The program's name, cut or zero-padded to the section's own length, within the file.
  const int32_t text = regs.ISFT_start + MDL_BASE_Length;
  const int64_t room = std::max<int64_t>(int64_t(FSize(run.MdsPath)) - text, 0);
  const size_t n = size_t(std::clamp<int64_t>(isft.ISFT_length, 0, room));
  std::vector<char> bytes(n, '\0');
  std::copy_n(run.product_name.begin(), std::min(n, run.product_name.size()), bytes.begin());
  WriteAt(run.MdsPath, text, bytes.data(), int32_t(n));
}

void OBJECT_MDZ_Output() {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  const int32_t radius = mdl_ini().size_radius;
  const uint16_t low = uint16_t(uint32_t(radius) & 0xFFFF);
  switch (regs.FSVer) {
    case fs_FS98: Put_VAR16(run.MdzPath, low, regs.BGL_start - kFs98SizeBack); break;
    case fs_FSIM:
    case fs_CBFS:
    case fs_FS2J: Put_VAR16(run.MdzPath, low, regs.BGL_start - kFsimSizeBack); break;
    case fs_CFS2:
      if (regs.DSVer == ds_stock || regs.DSVer == ds_SCASM) {
        Put_CFS2_Radius(kCfs2HeaderAt, radius);
      } else if (regs.DSVer == ds_Converted) {
        Put_CFS2_Radius(kCfs2ConvertedAt, radius);
      } else if (IsRiffTool(regs.DSVer)) {
        Put_VAR32(run.MdzPath, radius, regs.RIFF_start + kRiffSizeRadius);
      }
      break;
    case fs_FS80:
    case fs_FS90: Put_VAR32(run.MdzPath, radius, regs.RIFF_start + kRiffSizeRadius); break;
    default: break;
  }
}

}  // namespace zarc
