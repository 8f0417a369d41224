// The FS2004 to FS2002 conversion (/f): the model is rebuilt from the patched copy, whose
// flow offsets the second scan has already moved, with its DICT renamed for the older
// simulator, a new tool signature and the BGL code without its FS2004 records.
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLStr.h"
#include "convert/BGLOutp.h"
#include "ident/BGLVers.h"
#include "scan/BGLJump.h"
#include "scan/BGLObj.h"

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

// ---- MDL9 models -------------------------------------------------------------------------------

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void Put_Tag(std::vector<uint8_t>& b, std::string_view tag, uint32_t length) {
  b.insert(b.end(), tag.begin(), tag.end());
  Put32(b, length);
}

// One record of an MDL9 code section, as the scan found it.
struct Code_Record {
  int32_t at = 0, length = 0;
  uint16_t opcode = 0;
};

// The records the scan found in [from, to), each with its length; false (and why) when they
// do not follow one another up to to, or one has no FS2002 form.
bool Section_Records(const std::vector<uint8_t>& d, const BOF_regs& bof, int32_t from, int32_t to,
                     std::vector<Code_Record>& out, std::string& why) {
  const std::vector<int32_t>& starts = bof.record_starts;
  const opcode_set fs2002 = Get_bgl_opcodes(bgl_class_FS80);
  int64_t expect = from;
  for (auto it = std::lower_bound(starts.begin(), starts.end(), from);
       it != starts.end() && *it < to; ++it) {
    Code_Record r;
    r.at = *it;
    // A record the file does not hold whole (a section that claims more than the file) has
    // no bytes to convert.
    if (r.at < 0 || size_t(r.at) >= d.size()) {
      why = "BGL code at 0x" + Hex(r.at) + " lies past the end of the file";
      return false;
    }
    r.opcode = uint16_t(d[size_t(r.at)] | (size_t(r.at) + 1 < d.size() ? d[size_t(r.at) + 1] << 8 : 0));
    r.length = Get_opcode_length(Run().MdlPath, r.at, fs_FS80);
    if (r.at != expect || !(opcode_valid(r.opcode, fs2002) || r.opcode == 0xC4) || r.length <= 0 ||
        int64_t(r.at) + r.length > to || size_t(r.at) + size_t(r.length) > d.size()) {
      why = "BGL opcode 0x" + Hex(r.opcode) + " at 0x" + Hex(r.at) + " has no FS2002 form";
      return false;
    }
    expect = int64_t(r.at) + r.length;
    out.push_back(r);
  }
  if (expect != to) {
    why = "BGL code at 0x" + Hex(int32_t(expect)) + " was not walked";
    return false;
  }
  return true;
}

// The FS2002 transform of TRAN matrix `index` (its rows of four; the translation in the
// last): BGL_TRANSFORM_MATRIX, whose nine values are the matrix's first three rows and
// columns in the same order.
bool Tran_Transform(const std::vector<uint8_t>& d, const RIFF_section* tran, uint16_t index,
                    std::vector<uint8_t>& out) {
  const int64_t at = tran == nullptr ? 0 : int64_t(tran->data()) + 64 * int64_t(index);
  if (tran == nullptr || at + 64 > tran->end() || size_t(at) + 64 > d.size()) return false;
  auto word = [&](int64_t p) {
    return uint32_t(d[size_t(p)]) | uint32_t(d[size_t(p) + 1]) << 8 |
           uint32_t(d[size_t(p) + 2]) << 16 | uint32_t(d[size_t(p) + 3]) << 24;
  };
  Put16(out, 0xAF);
  for (int k = 12; k < 15; ++k) Put32(out, word(at + 4 * k));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) Put32(out, word(at + 4 * (4 * r + c)));
  return true;
}

// The FS2002 code of an MDL9 model: BGL_BEGIN, its material and vertex lists as the inline
// lists of FS2002 code, then its code with each 0xC4 as the transform of the TRAN matrix it
// names, closed by a BGL_TRANSFORM_END at the next 0xC4 or at the BGL_END. Relative offsets
// are set anew for the records' new places. False (and why) when a record has no FS2002 form.
bool MDL9_Code(const std::vector<uint8_t>& d, const mdl_registers& regs, std::vector<uint8_t>& out,
               std::string& why) {
  const BOF_regs& bof = BOF();
  Put16(out, 0xBC);
  Put32(out, 0x800);
  for (std::string_view tag : {std::string_view("MATE"), std::string_view("VERT")}) {
    const RIFF_section* r = regs.sections.find(tag);
    if (r == nullptr || r->length == 0) continue;
    std::vector<Code_Record> list;
    if (!Section_Records(d, bof, r->data(), r->end(), list, why)) return false;
    for (const Code_Record& c : list)
      if (c.opcode != 0x22) out.insert(out.end(), d.begin() + c.at, d.begin() + c.at + c.length);
  }
  std::vector<Code_Record> code;
  if (!Section_Records(d, bof, regs.BGL_start, regs.BGL_end, code, why)) return false;
  const RIFF_section* tran = regs.sections.find("TRAN");
  std::unordered_map<int32_t, int32_t> lands, placed;  // where flow to a record lands; its own bytes
  bool open = false;
  // Code that its scene graph places opens with that matrix's transform (a matrix that the
  // section does not hold places nothing, as in the drawing).
  if (const int32_t scene = Get_MDL9_scene_matrix(Run().MdlPath, regs.sections); scene >= 0)
    open = Tran_Transform(d, tran, uint16_t(scene), out);
  for (const Code_Record& c : code) {
    lands[c.at] = int32_t(out.size());
    if (c.opcode == 0xC4) {
      if (open) Put16(out, 0xAE);
      const uint16_t index = uint16_t(d[size_t(c.at) + 2] | d[size_t(c.at) + 3] << 8);
      placed[c.at] = int32_t(out.size());
      if (!Tran_Transform(d, tran, index, out)) {
        why = "BGL opcode 0xC4 at 0x" + Hex(c.at) + " names no TRAN matrix";
        return false;
      }
      open = true;
      continue;
    }
    if (c.opcode == 0xBD && open) {
      Put16(out, 0xAE);
      open = false;
    }
    placed[c.at] = int32_t(out.size());
    out.insert(out.end(), d.begin() + c.at, d.begin() + c.at + c.length);
  }
  if (open) Put16(out, 0xAE);
  lands[regs.BGL_end] = int32_t(out.size());
  for (const Code_Record& c : code) {
    const int kind = Flow_Offset_Kind(c.opcode, fs_FS80);
    if (kind == 0 || c.opcode == 0xC4) continue;
    const size_t f = size_t(placed[c.at]) + 2;
    int64_t off = 0;
    if (kind == 32) {
      off = int32_t(uint32_t(out[f]) | uint32_t(out[f + 1]) << 8 | uint32_t(out[f + 2]) << 16 |
                    uint32_t(out[f + 3]) << 24);
    } else {
      const uint16_t w = uint16_t(out[f] | out[f + 1] << 8);
      off = kind == 16 ? int64_t(int16_t(w)) : int64_t(w);
    }
    const auto target = lands.find(int32_t(int64_t(c.at) + off));
    if (target == lands.end()) {
      why = "BGL opcode 0x" + Hex(c.opcode) + " at 0x" + Hex(c.at) + " leads into no record";
      return false;
    }
    const int64_t moved = int64_t(target->second) - placed[c.at];
    const bool fits = kind == 32 ? true : kind == 16 ? moved >= -32768 && moved <= 32767
                                                     : moved >= 0 && moved <= 65535;
    if (!fits) {
      why = "BGL opcode 0x" + Hex(c.opcode) + " at 0x" + Hex(c.at) + " cannot reach its target";
      return false;
    }
    for (int k = 0; k < (kind == 32 ? 4 : 2); ++k) out[f + size_t(k)] = uint8_t(uint64_t(moved) >> (8 * k));
  }
  return true;
}

// An MDL9 model rebuilt as an FS2002 model: the RIFF form MDL8 with its model header, an
// empty DICT, its BBOX, the program's signature and the FS2002 code. The sections FS2002
// models do not have (crash code, animation and scene sections, attachments) are left out.
// A record with no FS2002 form refuses the conversion: its line, and no file.
void MDL9_MD8_Output() {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  std::vector<uint8_t> d(size_t(std::max<int32_t>(FSize(run.MdlPath), 0)));
  if (!d.empty()) ReadAt(run.MdlPath, 0, d.data(), int32_t(d.size()));
  std::vector<uint8_t> code;
  std::string why;
  if (!MDL9_Code(d, regs, code, why)) {
    WriteLn(std::string(option3_str) + " refused: " + why);
    DiscardOutput(run.Md8Path);
    Run().exit_status = 1;
    return;
  }
  std::vector<uint8_t> b;
  Put_Tag(b, "RIFF", 0);
  b.insert(b.end(), {'M', 'D', 'L', '8'});
  // The MDL9 model header is the FS2002 one behind a length word of its own.
  Put_Tag(b, "MDLH", 32);
  std::array<uint8_t, 32> mdlh{};
  if (const RIFF_section* h = regs.sections.find("MDLH"); h != nullptr && h->length >= 32)
    std::copy_n(d.begin() + (h->end() - 32), 32, mdlh.begin());
  b.insert(b.end(), mdlh.begin(), mdlh.end());
  Put_Tag(b, "DICT", 0);
  if (const RIFF_section* box = regs.sections.find("BBOX"))
    b.insert(b.end(), d.begin() + box->start, d.begin() + box->end());
  MDL_ISFT_REC isft;
  New_MDL_ISFT_REC(isft);
  Put_Tag(b, "ISFT", uint32_t(isft.ISFT_length));
  b.insert(b.end(), isft.ISFT.begin(), isft.ISFT.begin() + std::min<size_t>(size_t(isft.ISFT_length), isft.ISFT.size()));
  Put_Tag(b, "BGL ", uint32_t(code.size()));
  b.insert(b.end(), code.begin(), code.end());
  const uint32_t riff = uint32_t(b.size() - 8);
  for (int k = 0; k < 4; ++k) b[4 + size_t(k)] = uint8_t(riff >> (8 * k));

  const std::string& md8 = run.Md8Path;
  const std::string work = NewWorkPath(md8);
  if (work.empty() || !AppendTo(work, b.data(), int32_t(b.size())) || !ReplaceFile(work, md8))
    RecordWriteFailure(md8);
}

bool Riff_Sections_Found(const mdl_registers& regs) {
  return regs.DICT_start > 0 && regs.BBOX_start > 0 && regs.ISFT_start > 0 &&
         regs.BGLS_start > 0;
}

}  // namespace

void OBJECT_MD8_Output() {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  if (Is_MDL9(regs)) {
    MDL9_MD8_Output();
    return;
  }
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
