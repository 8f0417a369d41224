// The FS2002 to CFS2 conversion (/c): the model behind a header template, either as a RIFF
// model marked "CFS2" or, with the operator f, inside the stock template with a CFS2 header in
// place of the RIFF sections.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLFS80.h"
#include "convert/BGLOutp.h"
#include "ident/BGLVers.h"

namespace zarc {

namespace {

constexpr int32_t kStockHeaderAt = 0x3030;  // the CFS2 header of a stock model
constexpr int32_t kStockPage = 4096;        // the code area ends on a page of the template
constexpr int32_t kStoredPathAt = 0x20A2;

// Writes the bytes [from, to) of src at the same position of dst.
void Copy_Section(std::string_view src, std::string_view dst, int32_t from, int32_t to) {
  if (to <= from) return;
  std::vector<uint8_t> bytes(size_t(std::min<int64_t>(int64_t(to) - from, FSize(src))));
  const int32_t got = ReadAt(src, from, bytes.data(), int32_t(bytes.size()));
  if (got > 0) WriteAt(dst, from, bytes.data(), got);
}

// Appends the model's code, as the scan left it in the copy, to dst.
void Append_Code(std::string_view copy, std::string_view dst) {
  const int32_t start = mdl_regs().BGL_start;
  FileSplit(copy, dst, start, std::max<int32_t>(FSize(copy) - start, 0));
}

void MD2_Default() {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  const std::string w = NewWorkPath(run.Md2Path);

  MDL_FILE_HEADER riff;
  Get_MDL_FILE_HEADER(run.MdlPath, riff, regs.RIFF_start);
  Fix_MDL_FILE_HEADER_MDLH(riff);
  Put_MDL_FILE_HEADER(w, riff, regs.RIFF_start);
  if (MDL_DICT_REC_Exist(run.MdlPath, regs.DICT_start)) {
    MDL_DICT_REC dict;
    Get_MDL_DICT_REC(run.MdlPath, dict, regs.DICT_start);
    Chk_MDL_DICT_REC(dict);
    Put_MDL_DICT_REC(w, dict, regs.DICT_start);
    Free_MDL_DICT_REC(dict);
    Copy_Section(run.MdlPath, w, regs.BBOX_start, regs.ISFT_start);
    // A section length that points past the end of the model leaves its new ISFT unwritten:
    // at that position it would stretch the output by up to gigabytes of zeros.
    if (regs.ISFT_start <= FSize(run.MdlPath)) {
      MDL_ISFT_REC isft;
      New_MDL_ISFT_REC(isft);
      Put_MDL_ISFT_REC(w, isft, regs.ISFT_start);
    }
  }
  MDL_BGLS_REC head;
  Get_MDL_BGLS_REC(run.MdlPath, head, regs.BGLS_start);
  Put_MDL_BGLS_REC(w, head, FSize(w));
  Append_Code(run.Md2Path, w);
  Put_MDL_X_REC_length(w, regs.RIFF_start, FSize(w) - (regs.RIFF_start + MDL_BASE_Length));
  FileCombine(run.MdhPath, w, run.Md2Path);
}

void MD2_Stock() {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  const std::string w = NewWorkPath(run.Md2Path);

  MDL_FILE_HEADER riff;
  Get_MDL_FILE_HEADER(run.MdlPath, riff, regs.RIFF_start);
  // A model without its sections takes none into the header: absent sections have no tag.
  MDL_DICT_REC dict;
  MDL_BBOX_REC bbox;
  MDL_ISFT_REC isft;
  if (MDL_DICT_REC_Exist(run.MdlPath, regs.DICT_start)) {
    Get_MDL_DICT_REC(run.MdlPath, dict, regs.DICT_start);
    Chk_MDL_DICT_REC(dict);
    Get_MDL_BBOX_REC(run.MdlPath, bbox, regs.BBOX_start);
    Get_MDL_ISFT_REC(run.MdlPath, isft, regs.ISFT_start);
  }
  MDL_CFS2_HEADER header;
  Get_MDL_FILE_CFS2_HEADER(riff, dict, bbox, isft, header);
  Free_MDL_DICT_REC(dict);
  Put_MDL_CFS2_HEADER(w, header, 0);
  Free_MDL_CFS2_HEADER(header);
  Append_Code(run.Md2Path, w);

  const std::string& out = run.Md2Path;
  const int32_t t = FSize(run.MdhPath);
  FileErase(out);
  FileSplit(run.MdhPath, out, 0, kStockHeaderAt);
  // A template shorter than its header position still puts the header there.
  if (FSize(out) < kStockHeaderAt) FileFill(out, FSize(out), kStockHeaderAt - FSize(out));
  FileAdd(w, out);
  const int32_t e = FSize(out);
  const int64_t used = (int64_t(e) + t - kStockHeaderAt) % kStockPage;
  const int32_t padding = kStockPage - int32_t((used + kStockPage) % kStockPage);
  FileFill(out, e, padding);
  if (t > kStockHeaderAt) FileSplit(run.MdhPath, out, kStockHeaderAt, t - kStockHeaderAt);
  Set_MDL_CFS2_HEADER_JUMPER(out, e);
  // The full name with its terminating zero, so that identification reads it back whole.
  std::string name(program_full_name_str);
  name.push_back('\0');
  Put_String(out, name, kStoredPathAt);
}

}  // namespace

void OBJECT_MD2_Output() {
  if (Run().ForceCFS2Stock) {
    MD2_Stock();
  } else {
    MD2_Default();
  }
}

}  // namespace zarc
