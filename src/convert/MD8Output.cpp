// The FS2004 to FS2002 conversion (/f): the model is rebuilt from the patched copy, whose
// flow offsets the second scan has already moved, with its DICT renamed for the older
// simulator, a new tool signature and the BGL code without its FS2004 records.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "bgl/BGLFS80.h"
#include "convert/BGLOutp.h"
#include "ident/BGLVers.h"
#include "scan/BGLJump.h"

namespace zarc {

namespace {

// Appends the bytes [from, to) of src to dst and returns their number; nothing for an empty
// range.
int64_t Append_Bytes(const std::string& src, const std::string& dst, int64_t from, int64_t to) {
  if (to <= from || from < 0 || from > INT32_MAX) return 0;
  const int64_t n = std::min<int64_t>(to - from, INT32_MAX);
  FileSplit(src, dst, int32_t(from), int32_t(n));
  return n;
}

// The code [BGL_start, BGL_end) of src without the cut ranges, appended to dst; each cut
// gets its console line. Returns the number of code bytes written. The pieces are gathered
// in memory and written in large blocks, however many cuts there are.
int64_t Append_Code_Without(const std::string& src, const std::string& dst,
                            const mdl_registers& regs, const JUMP_regs& cuts) {
  // The pieces to keep, [from, to), clipped to the code.
  std::vector<std::pair<int64_t, int64_t>> pieces;
  int64_t from = regs.BGL_start;
  for (const JUMP_rec& r : cuts.JUMP) {
    WriteLn("remove BGL Opcodes from 0x" + Hex(r.JUMP_start) + " to 0x" + Hex(r.JUMP_end));
    const int64_t to = std::min<int64_t>(r.JUMP_start, regs.BGL_end);
    if (to > from) pieces.push_back({from, to});
    from = std::max<int64_t>(from, r.JUMP_end);
  }
  if (regs.BGL_end > from) pieces.push_back({from, regs.BGL_end});

  int64_t written = 0;
  size_t next = 0;  // the first piece not yet gathered whole
  std::span<const uint8_t> content;
  constexpr size_t kBlock = size_t(4) << 20;
  std::vector<uint8_t> block;
  // Each write may move the cached content: it is looked up again after every block, and a
  // file the cache cannot hold goes over piece by piece.
  while (next < pieces.size() && CachedContent(src, content)) {
    block.clear();
    while (next < pieces.size() && block.size() < kBlock) {
      auto& [a, b] = pieces[next];
      const int64_t end = std::min<int64_t>(b, int64_t(content.size()));
      const int64_t n = std::min<int64_t>(end - a, int64_t(kBlock - block.size()));
      if (n > 0) block.insert(block.end(), content.begin() + a, content.begin() + a + n);
      a += std::max<int64_t>(n, 0);
      if (a >= end) ++next;
    }
    AppendTo(dst, block.data(), int32_t(block.size()));
    written += int64_t(block.size());
  }
  for (; next < pieces.size(); ++next)
    written += Append_Bytes(src, dst, pieces[next].first, pieces[next].second);
  return written;
}

bool Riff_Sections_Found(const mdl_registers& regs) {
  return regs.DICT_start > 0 && regs.BBOX_start > 0 && regs.ISFT_start > 0 &&
         regs.BGLS_start > 0;
}

}  // namespace

void OBJECT_MD8_Output() {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  // The model is rebuilt section by section; the driver offers /f only when all are there.
  if (!Riff_Sections_Found(regs)) return;
  const std::string& md8 = run.Md8Path;
  const std::string work = NewWorkPath(md8);
  if (work.empty()) {
    RecordWriteFailure(md8);
    return;
  }

  MDL_FILE_HEADER header;
  Get_MDL_FILE_HEADER(md8, header, regs.RIFF_start);
  Put_MDL_FILE_HEADER(work, header, regs.RIFF_start);

  MDL_DICT_REC dict;
  Get_MDL_DICT_REC(md8, dict, regs.DICT_start);
  Fix_MDL_DICT_REC(dict);
  Put_MDL_DICT_REC(work, dict, regs.DICT_start);
  Free_MDL_DICT_REC(dict);

  // The bounding box goes over byte for byte, however long it is.
  MDL_BBOX_REC bbox;
  Get_MDL_BBOX_REC(md8, bbox, regs.BBOX_start);
  Append_Bytes(md8, work, regs.BBOX_start,
               int64_t(regs.BBOX_start) + MDL_BASE_Length + std::max<int32_t>(bbox.BBOX_length, 0));

  MDL_ISFT_REC isft;
  New_MDL_ISFT_REC(isft);
  Put_MDL_ISFT_REC(work, isft, FSize(work));

  const int32_t bgls = FSize(work);
  MDL_BGLS_REC head;
  New_MDL_BGLS_REC(head, 0);
  Put_MDL_BGLS_REC(work, head, bgls);
  const int64_t code = Append_Code_Without(md8, work, regs, FS9_jump());
  Put_MDL_X_REC_length(work, bgls, int32_t(std::min<int64_t>(code, INT32_MAX)));
  // Whatever follows the code in the input follows it here too, outside the BGL section.
  Append_Bytes(md8, work, regs.BGL_end, FSize(md8));

  Put_MDL_X_REC_length(work, regs.RIFF_start, FSize(work) - (regs.RIFF_start + MDL_BASE_Length));
  // A work file that could not be written whole never replaces the copy.
  const std::vector<std::string>& failed = WriteFailures();
  if (std::find(failed.begin(), failed.end(), work) != failed.end() || !ReplaceFile(work, md8))
    RecordWriteFailure(md8);
}

}  // namespace zarc
