// Model file identification.
//
// Everything here is decided by fixed offsets and short signature texts. The offsets that a
// file supplies (section lengths, header pointers) are followed as they stand, in the 32-bit
// arithmetic of the formats; every read goes through the by-path layer, which reads nothing
// before the start or past the end of a file (such bytes are zero), and every search is
// bounded by a fixed range or by the file's size.
#include "ident/BGLVers.h"

#include <algorithm>
#include <cstring>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLSect.h"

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

namespace {

// ---- Signatures ------------------------------------------------------------------------------
constexpr int32_t mdl_start_FS80 = 0;
constexpr int32_t mdl_start_FS98 = 0x83C;
constexpr int32_t mdl_start_FSIM = 0xA2C, mdl_start_CBFS = 0xA2C;
constexpr int32_t mdl_start_CFS2 = 0x3030;
constexpr int32_t mdl_start_FS2J = 0x318C;
constexpr int32_t mdl_start_CF80 = 0x5000;
constexpr int32_t ds_offset_CFS2 = 0x20A2;
constexpr int32_t ds_offset_BGL = 0x80;
constexpr int32_t ds_offset_FSDS2 = 40;
constexpr int32_t ds_offset_gmax = 52;
constexpr int32_t ds_offset_AF99 = 14;
constexpr int32_t ds_offset_FSDS = 6;
constexpr int32_t ds_offset_Range = 0x1000;
constexpr int32_t bgl_offset_Range = 0x2000;
constexpr int32_t bgl_start_AF99 = 0x1204;  // also the start of stock FS98 models
constexpr int32_t bgl_start_AF99C = 0xE64;
constexpr int32_t bgl_start_FSDS = 0x10AC;
constexpr int32_t bgl_start_FSDSC = 0x1064;
constexpr int32_t bgl_start_FSIM = 0xA34;  // also the start of CFS1 models
constexpr int32_t bgl_start_FS2J = 0x3194;
constexpr int32_t bgl_start_RAW = 4;
constexpr int32_t bgl_offset_FS98 = 8;
constexpr int32_t bgl_offset_FSIM = 0x1C;
constexpr int32_t bgl_offset_FS80 = 4;
constexpr int32_t dict_start_FS2J = 0x3070;
constexpr int32_t riff_header_length = 52;  // the RIFF file header in front of the DICT

constexpr std::string_view mdl_keyword_FS80 = "RIFF";
constexpr std::string_view mdl_keyword_FS98 = "MDL610.MOD";
constexpr std::string_view mdl_keyword_FSIM = "FSIM";
constexpr std::string_view mdl_keyword_CBFS = "CBFS";
constexpr std::string_view mdl_keyword_CFS2 = "MDL2";
constexpr std::string_view mdl_keyword_MDL1 = "MDL1";
constexpr std::string_view mdl_keyword_FS2J = "FS2J";
constexpr std::string_view mdl_keyword_FS90 = "FS90";
constexpr std::string_view dict_keyword = "DICT";
constexpr std::string_view ds_keyword_FSDS2 = "Created";
constexpr std::string_view ds_keyword_gmax = "MakeMDL";
constexpr std::string_view ds_keyword_gmax2 = "MakeBGL";
constexpr std::string_view ds_keyword_BGLC = "BGLC";
constexpr std::string_view ds_keyword_AF99 = "Aircraft";
constexpr std::string_view ds_keyword_FSDS = "Portions";
constexpr std::string_view ds_keyword_ZARC = "ZARC";
constexpr std::string_view ds_bglword_ZARC = "ZARC";
constexpr std::string_view ds_bglword_FSDS2 = "Trancer";
constexpr std::string_view ds_bglword_SCASM = "Scenery";

constexpr uint16_t BGL_opcode = 0x76, VPOS_opcode = 0x3A, VM_opcode = 0x8E, BGN_opcode = 0xBC;
constexpr uint16_t RESLIST_opcode = 0x1A, FACET_opcode = 0x3E;

constexpr int32_t bgl_version_FS70 = 0x700, bgl_version_CFS2 = 0x732;
constexpr int32_t bgl_version_FS80 = 0x800, bgl_version_FS90 = 0x900;

// ---- Reading -----------------------------------------------------------------------------------

// A file position plus a distance, in the wrapping 32-bit arithmetic of the formats.
int32_t At(int32_t pos, int64_t distance) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(pos + distance)));
}

struct Input {
  std::string_view path;
  int32_t size = 0;
  explicit Input(std::string_view p) : path(p), size(std::max(FileSizeOf(p), 0)) {}
};

uint16_t Word(const Input& in, int32_t pos) {
  uint8_t b[2];
  ReadAt(in.path, pos, b, 2);
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

int32_t Long(const Input& in, int32_t pos) {
  uint8_t b[4];
  ReadAt(in.path, pos, b, 4);
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                              uint32_t(b[3]) << 24);
}

// The four bytes at pos are the four characters of text (a file too short fails).
bool Sig(const Input& in, int32_t pos, std::string_view text) {
  char b[4];
  return ReadAt(in.path, pos, b, 4) == 4 && std::memcmp(b, text.data(), 4) == 0;
}

// The zero-terminated text at pos, at most 254 characters.
std::string Text(const Input& in, int32_t pos) { return Get_CharStrZ(in.path, pos); }

bool Begins(std::string_view s, std::string_view key) { return s.starts_with(key); }

// The whole file, for the linear searches.
std::vector<uint8_t> Content(const Input& in) {
  std::vector<uint8_t> data(size_t(in.size));
  if (!data.empty()) ReadAt(in.path, 0, data.data(), in.size);
  return data;
}

uint16_t WordIn(const std::vector<uint8_t>& d, size_t pos) {
  return static_cast<uint16_t>(d[pos] | d[pos + 1] << 8);
}

// The bytes [from, from + length) of the file read at once, as zeros where the file has none,
// for the searches that test a word at every other position of a range.
class Window {
 public:
  Window(const Input& in, int64_t from, int64_t length) : from_(from) {
    const int64_t lo = std::max<int64_t>(from, 0), hi = std::min<int64_t>(from + length, in.size);
    data_.assign(size_t(std::max<int64_t>(length, 0)), 0);
    if (hi > lo) ReadAt(in.path, int32_t(lo), data_.data() + (lo - from), int32_t(hi - lo));
  }
  // The word at file position pos, as Word reads it.
  uint16_t WordAt(int64_t pos) const {
    const int64_t i = pos - from_;
    if (i < 0 || i + 2 > int64_t(data_.size())) return 0;
    return WordIn(data_, size_t(i));
  }

 private:
  int64_t from_;
  std::vector<uint8_t> data_;
};

// ---- Building blocks -------------------------------------------------------------------------

// BGL_BGL followed by BGL_VPOSITION, or a BGL_VPOSITION followed by BGL_VFILE_MARKER.
bool bgl_start_at(const Window& w, int32_t pos) {
  const uint16_t w1 = w.WordAt(pos);
  if (w1 == BGL_opcode) return w.WordAt(At(pos, 2)) == VPOS_opcode;
  if (w1 == VPOS_opcode) return w.WordAt(At(pos, 12)) == VM_opcode;
  return false;
}
bool bgl_start_at(const Input& in, int32_t pos) { return bgl_start_at(Window(in, pos, 14), pos); }

// The first position s, s + 2, ... where a start pattern holds; the search gives up at the
// first position not below base + bgl_offset_Range and returns that position.
int32_t bgl_start_scan(const Input& in, int32_t s, int32_t base) {
  const int64_t limit = int64_t(base) + bgl_offset_Range;
  int64_t p = s;
  if (p >= limit) return s;
  // Positions before the file read as zero and hold no pattern: skip them in whole steps.
  if (p < 0) p += ((-p + 1) / 2) * 2;
  if (p >= limit) return int32_t(p);
  const Window w(in, p, limit - p + 14);
  for (; p < limit; p += 2)
    if (bgl_start_at(w, int32_t(p))) return int32_t(p);
  return int32_t(p);
}

// The text behind a BGL_RESLIST or BGL_FACET word found from start on, within 4 KB, that
// begins with key; empty when there is none.
std::string keyword_search(const Input& in, int32_t start, int32_t distance, std::string_view key) {
  const Window window(in, start, ds_offset_Range);
  for (int64_t p = start; p + 2 <= int64_t(start) + ds_offset_Range; p += 2) {
    const uint16_t w = window.WordAt(p);
    if (w != RESLIST_opcode && w != FACET_opcode) continue;
    std::string t = Text(in, At(int32_t(p), distance));
    if (Begins(t, key)) return t;
  }
  return {};
}

int32_t DICT_end(const Input& in, int32_t base) {
  const int32_t head = At(base, riff_header_length);
  if (!Sig(in, head, dict_keyword)) return head;
  // An empty DICT still has its 8-byte section head; only a negative length is no section.
  const int32_t length = Long(in, At(head, 4));
  return length >= 0 ? At(head, int64_t(length) + MDL_BASE_Length) : head;
}

// The tool texts of a RIFF model whose file header starts at base.
struct RiffTexts {
  std::string text40, text52, isft;
};

// The product text of an ISFT section: its zero-terminated text, within the section.
std::string isft_text(const Input& in, const RIFF_section& isft) {
  std::string t(size_t(std::clamp<int32_t>(isft.length, 0, 254)), '\0');
  if (!t.empty()) ReadAt(in.path, isft.data(), t.data(), int32_t(t.size()));
  return t.substr(0, t.find('\0'));
}

RiffTexts riff_texts(const Input& in, int32_t base, const RIFF_sections& sections) {
  RiffTexts t;
  // The section list finds the ISFT section wherever it stands: its text is the one that the
  // fixed distances behind the DICT section look for (they miss it when the model header or
  // the BBOX section has another length, or the model has no DICT).
  if (const RIFF_section* isft = sections.find("ISFT")) {
    t.text40 = t.text52 = t.isft = isft_text(in, *isft);
    return t;
  }
  const int32_t e = DICT_end(in, base);
  t.text40 = Text(in, At(e, ds_offset_FSDS2));
  t.text52 = Text(in, At(e, ds_offset_gmax));
  if (Sig(in, At(base, riff_header_length), dict_keyword)) {
    const int32_t bbox_length = Long(in, At(e, 4));
    t.isft = Text(in, At(e, int64_t(bbox_length) + 16));
  }
  return t;
}

bool is_gmax_text(std::string_view t) {
  return Begins(t, ds_keyword_gmax) || Begins(t, ds_keyword_gmax2);
}

// The stored path of a CFS2 model names the model file itself.
bool same_name(const Input& in) {
  const std::string stored = Text(in, ds_offset_CFS2);
  return FName(UpperCase(stored)) == FName(UpperCase(in.path));
}

// ---- Version -----------------------------------------------------------------------------------

void model_version(const Input& in, mdl_registers& regs) {
  if (Sig(in, mdl_start_FS80, mdl_keyword_FS80)) {
    regs.FSVer = fs_FS80;
  } else {
    const int sum = 5 * Sig(in, mdl_start_CF80, mdl_keyword_FS80) +
                    5 * Sig(in, mdl_start_CF80, mdl_keyword_CFS2) +
                    5 * Sig(in, mdl_start_CFS2, mdl_keyword_CFS2) +
                    5 * Sig(in, mdl_start_CFS2, mdl_keyword_MDL1) +
                    4 * Sig(in, mdl_start_FS2J, mdl_keyword_FS2J) +
                    3 * Sig(in, mdl_start_CBFS, mdl_keyword_CBFS) +
                    2 * Sig(in, mdl_start_FSIM, mdl_keyword_FSIM) +
                    1 * (Text(in, mdl_start_FS98) == mdl_keyword_FS98);
    // A sum outside the codes (several containers at once) is an unknown model.
    regs.FSVer = (sum >= 1 && sum <= 6) ? uint16_t(sum) : fs_Unknown;
  }

  regs.DSVer = ds_stock;
  regs.DSVerS.clear();
  switch (regs.FSVer) {
    case fs_FS98: {
      const bool fsds = bgl_start_at(in, bgl_start_FSDS);
      const bool fsdsc = bgl_start_at(in, bgl_start_FSDSC);
      std::string af99c_text, af99_text;
      if (bgl_start_at(in, bgl_start_AF99C))
        af99c_text = keyword_search(in, bgl_start_AF99C, ds_offset_AF99, ds_keyword_AF99);
      if (bgl_start_at(in, bgl_start_AF99))
        af99_text = keyword_search(in, bgl_start_AF99, ds_offset_AF99, ds_keyword_AF99);
      regs.DSVer = uint16_t(3 * fsds + 4 * fsdsc + 2 * !af99c_text.empty() + 1 * !af99_text.empty());
      switch (regs.DSVer) {
        case ds_AF99: regs.DSVerS = af99_text; break;
        case ds_AF99C: regs.DSVerS = af99c_text; break;
        case ds_FSDS:
          regs.DSVerS = keyword_search(in, bgl_start_FSDS, ds_offset_FSDS, ds_keyword_FSDS);
          break;
        case ds_FSDSC:
          regs.DSVerS = keyword_search(in, bgl_start_FSDSC, ds_offset_FSDS, ds_keyword_FSDS);
          break;
        default: break;
      }
      break;
    }
    case fs_FSIM:
    case fs_CBFS:
    case fs_FS2J:
      break;
    case fs_CFS2: {
      const bool riff = Sig(in, mdl_start_CF80, mdl_keyword_FS80);
      RiffTexts t;
      if (riff) {
        regs.sections = Get_RIFF_sections(in.path, mdl_start_CF80);
        t = riff_texts(in, mdl_start_CF80, regs.sections);
      }
      const bool other_name = !same_name(in);
      regs.DSVer = uint16_t(10 * (riff && Begins(t.isft, ds_keyword_ZARC)) +
                            8 * (riff && is_gmax_text(t.text52)) +
                            7 * (riff && Begins(t.text40, ds_keyword_FSDS2)) +
                            6 * (riff && Begins(t.text52, ds_keyword_BGLC)) +
                            9 * Sig(in, mdl_start_CF80, mdl_keyword_CFS2) +
                            5 * (Sig(in, mdl_start_CFS2, mdl_keyword_CFS2) && other_name) +
                            5 * (Sig(in, mdl_start_CFS2, mdl_keyword_MDL1) && other_name));
      switch (regs.DSVer) {
        case ds_stock: case ds_SCASM: regs.DSVerS = Text(in, ds_offset_CFS2); break;
        case ds_FSDS2: regs.DSVerS = t.text40; break;
        case ds_BGLC: case ds_gmax: regs.DSVerS = t.text52; break;
        case ds_ZARC: regs.DSVerS = t.isft; break;
        default: break;
      }
      break;
    }
    case fs_FS80: {
      regs.sections = Get_RIFF_sections(in.path, mdl_start_FS80);
      const RiffTexts t = riff_texts(in, mdl_start_FS80, regs.sections);
      regs.DSVer = uint16_t(10 * Begins(t.isft, ds_keyword_ZARC) + 8 * is_gmax_text(t.text52) +
                            7 * Begins(t.text40, ds_keyword_FSDS2));
      if (regs.DSVer == ds_gmax && t.text52.find(mdl_keyword_FS90) != std::string::npos)
        regs.FSVer = fs_FS90;
      // The MDL9 form is the FS2004 model's own, whatever tool wrote it.
      if (Is_MDL9(regs)) regs.FSVer = fs_FS90;
      switch (regs.DSVer) {
        case ds_FSDS2: regs.DSVerS = t.text40; break;
        case ds_BGLC: case ds_gmax: regs.DSVerS = t.text52; break;
        case ds_ZARC: regs.DSVerS = t.isft; break;
        default: break;
      }
      break;
    }
    default:
      regs.FSVer = fs_Unknown;
      regs.DSVer = ds_Unknown;
      break;
  }
}

void scenery_version(const Input& in, mdl_registers& regs) {
  regs.FSVer = fs_Unknown;
  const std::string t = Text(in, std::min(in.size, ds_offset_BGL));
  regs.DSVer = uint16_t(10 * Begins(t, ds_bglword_ZARC) + 7 * Begins(t, ds_bglword_FSDS2) +
                        5 * Begins(t, ds_bglword_SCASM));
  regs.DSVerS.clear();
  if (regs.DSVer == ds_SCASM || regs.DSVer == ds_FSDS2 || regs.DSVer == ds_ZARC) regs.DSVerS = t;
  const size_t lf = regs.DSVerS.find('\n');
  regs.DSVerS = lf == std::string::npos ? std::string() : regs.DSVerS.substr(0, lf);
}

// ---- DICT ----------------------------------------------------------------------------------------

// The record keeps a DICT length in 16 bits; a length below zero (a header without DICT data)
// is no DICT at all.
uint16_t dict_length(int64_t length) { return uint16_t(std::clamp<int64_t>(length, 0, 65535)); }

void take_entries(mdl_registers& regs, const std::vector<DICT_SECTION>& entries) {
  const size_t n = std::min({entries.size(), size_t(regs.DICT_length / DICT_entry_Length),
                             MaxDICTCount});
  regs.DICT.assign(entries.begin(), entries.begin() + long(n));
}

void read_dict_data(mdl_registers& regs, const MDL_DICT_DAT& dat) {
  regs.DICT_length = dict_length(int64_t(dat.DICT_offset) - 4);
  take_entries(regs, dat.entry);
}

void read_riff_dict(const Input& in, mdl_registers& regs, int32_t base) {
  int32_t head = At(base, riff_header_length);
  if (const RIFF_section* dict = regs.sections.find("DICT")) head = dict->start;
  if (!Sig(in, head, dict_keyword)) return;
  MDL_DICT_REC rec;
  Get_MDL_DICT_REC(in.path, rec, head);
  regs.DICT_length = dict_length(rec.DICT_length);
  take_entries(regs, rec.entry);
}

void read_dict(const Input& in, mdl_registers& regs) {
  switch (regs.FSVer) {
    case fs_FS2J: {
      MDL_DICT_DAT dat;
      Get_MDL_DICT_DAT(in.path, dat, dict_start_FS2J);
      read_dict_data(regs, dat);
      break;
    }
    case fs_CFS2:
      if (regs.DSVer == ds_stock || regs.DSVer == ds_SCASM) {
        MDL_CFS2_HEADER rec;
        Get_MDL_CFS2_HEADER(in.path, rec, mdl_start_CFS2);
        read_dict_data(regs, rec.DICT);
      } else if (regs.DSVer == ds_Converted) {
        MDL_CFS2_CONVER rec;
        Get_MDL_CFS2_CONVER(in.path, rec, mdl_start_CF80);
        read_dict_data(regs, rec.DICT);
      } else if (IsRiffTool(regs.DSVer)) {
        read_riff_dict(in, regs, mdl_start_CF80);
      }
      break;
    case fs_FS80:
    case fs_FS90:
      read_riff_dict(in, regs, mdl_start_FS80);
      break;
    default:
      break;
  }
}

// ---- BGL range -------------------------------------------------------------------------------------

// The first position where BGL_BGL is followed by BGL_VPOSITION, or BGL_VPOSITION by
// BGL_VFILE_MARKER, both words inside the file; 0 when there is none.
int32_t first_start_pattern(const Input& in) {
  const std::vector<uint8_t> d = Content(in);
  for (size_t p = 0; p + 4 <= d.size(); ++p) {
    const uint16_t w1 = WordIn(d, p), w2 = WordIn(d, p + 2);
    if ((w1 == BGL_opcode && w2 == VPOS_opcode) || (w1 == VPOS_opcode && w2 == VM_opcode))
      return int32_t(p);
  }
  return 0;
}

// A range whose 32-bit length is stored `offset` bytes before its start.
void length_before(const Input& in, mdl_registers& regs, int32_t start, int32_t offset) {
  regs.BGL_start = start;
  regs.BGL_end = At(start, Long(in, At(start, -int64_t(offset))));
}

// The sections of a RIFF model whose file header starts at base. A model without a DICT
// section has no DICT, BBOX or ISFT offsets (behind a CFS2 front part as at the file start):
// nothing else is taken for a DICT.
void riff_sections(const Input& in, mdl_registers& regs, int32_t base) {
  regs.RIFF_start = base;
  // Where the section list holds the code, it gives every offset: the sections stand where
  // their lengths put them, and a section the list does not hold is not in the model.
  const RIFF_sections& list = regs.sections;
  if (const RIFF_section* bgls = list.find("BGL ")) {
    auto at = [&](std::string_view tag) {
      const RIFF_section* r = list.find(tag);
      return r == nullptr ? 0 : r->start;
    };
    regs.DICT_start = at("DICT");
    regs.BBOX_start = at("BBOX");
    regs.ISFT_start = at("ISFT");
    regs.EXTE_start = at("EXTE");
    regs.BGLS_start = bgls->start;
    regs.BGL_start = bgls->data();
    regs.BGL_end = bgls->end();
    return;
  }
  const int32_t head = At(base, riff_header_length);
  const int32_t e = DICT_end(in, base);
  if (Sig(in, head, dict_keyword)) {
    regs.DICT_start = head;
    regs.BBOX_start = e;
    regs.ISFT_start = At(regs.BBOX_start, int64_t(Long(in, At(regs.BBOX_start, 4))) + MDL_BASE_Length);
    regs.BGLS_start = At(regs.ISFT_start, int64_t(Long(in, At(regs.ISFT_start, 4))) + MDL_BASE_Length);
  } else {
    regs.BGLS_start = head;
  }
  regs.BGL_start = bgl_start_scan(in, e, base);
  regs.BGL_end = At(regs.BGL_start, Long(in, At(regs.BGL_start, -int64_t(bgl_offset_FS80))));
}

// A CFS2 header at c: the code follows the DICT data, its length is MDLH reserved2.
void cfs2_range(const Input& in, mdl_registers& regs, int32_t c, int32_t dict_offset) {
  regs.BGL_start = bgl_start_scan(in, At(c, 48 + int64_t(dict_offset)), c);
  regs.BGL_end = At(regs.BGL_start, Long(in, At(c, 12)));
}

// Where the object code of a scenery file with a file header starts.
int32_t scenery_object_start(std::string_view path) {
  FILE_HEADER h;
  Get_FILE_HEADER(path, h);
  if (h.FL_object_ptr <= 0) return 0;
  FE_LATBAND_REL band;
  Get_FE_LATBAND_REL(path, band, h.FL_object_ptr);
  const int32_t p = At(h.FL_object_ptr, band.band_ofs);
  FE_LARGE_HEADER area;
  Get_FE_LARGE_HEADER(path, area, p);
  return At(p, area.opcode > 5 ? 14 : 12);
}

// The end of the last object of a scenery library.
int32_t scenery_library_end(std::string_view path) {
  FILE_HEADER h;
  Get_FILE_HEADER(path, h);
  FE_LIBRARY_INDEX first;
  Get_FE_LIBRARY_INDEX(path, first, h.FL_library_ptr);
  const int64_t entries = (int64_t(first.library_ofs) - 4) / 20;
  FE_LIBRARY_INDEX last;
  Get_FE_LIBRARY_INDEX(path, last, At(h.FL_library_ptr, 20 * (entries - 1)));
  FE_LIBRARY_HEADER lib;
  const int32_t at = At(h.FL_library_ptr, last.library_ofs);
  Get_FE_LIBRARY_HEADER(path, lib, at);
  return At(at, int64_t(lib.header_length) + lib.bgl_code_length);
}

void bgl_range(const Input& in, mdl_registers& regs) {
  switch (regs.FSVer) {
    case fs_FS98:
      switch (regs.DSVer) {
        case ds_stock: case ds_AF99: length_before(in, regs, bgl_start_AF99, bgl_offset_FS98); break;
        case ds_AF99C: length_before(in, regs, bgl_start_AF99C, bgl_offset_FS98); break;
        case ds_FSDS: length_before(in, regs, bgl_start_FSDS, bgl_offset_FS98); break;
        case ds_FSDSC: length_before(in, regs, bgl_start_FSDSC, bgl_offset_FS98); break;
        default:
          // Start tests of several tools held: no one layout applies, so the code is taken
          // as in a model of unknown layout (never a length read before the file's start).
          regs.BGL_start = first_start_pattern(in);
          regs.BGL_end = in.size;
          break;
      }
      break;
    case fs_FSIM:
    case fs_CBFS:
      length_before(in, regs, bgl_start_FSIM, bgl_offset_FSIM);
      break;
    case fs_FS2J:
      length_before(in, regs, bgl_start_FS2J, bgl_offset_FSIM);
      break;
    case fs_CFS2:
      if (regs.DSVer == ds_stock || regs.DSVer == ds_SCASM) {
        cfs2_range(in, regs, mdl_start_CFS2, Long(in, mdl_start_CFS2 + 48));
      } else if (regs.DSVer == ds_Converted) {
        cfs2_range(in, regs, mdl_start_CF80, Long(in, mdl_start_CF80 + 40));
      } else if (IsRiffTool(regs.DSVer)) {
        riff_sections(in, regs, mdl_start_CF80);
      }
      // Sums of several tool tests name no layout: their offsets stay 0, as they read no
      // DICT either.
      break;
    case fs_FS80:
    case fs_FS90:
      riff_sections(in, regs, mdl_start_FS80);
      break;
    default:
      if (Run().BglFileExtend) {
        regs.BGL_start = bgl_raw_object(in.path) ? bgl_start_RAW : scenery_object_start(in.path);
        regs.BGL_end = BGL_LIBRARY_Valid(in.path) ? scenery_library_end(in.path) : in.size;
      } else {
        regs.BGL_start = first_start_pattern(in);
        regs.BGL_end = in.size;
      }
      break;
  }
}

// The words with which the object code of a scenery file may begin.
bool counts_as_code(const std::vector<uint8_t>& d, size_t p) {
  switch (WordIn(d, p)) {
    case 0x1A: case 0x21: case 0x22: case 0x23: case 0x25: case 0x29: case 0x46:
    case 0x5F: case 0x63: case 0x88: case 0x8A: case 0xAF:
      return true;
    case BGN_opcode: {
      int32_t version = 0;
      for (size_t i = 0; i < 4; ++i)
        if (p + 2 + i < d.size()) version |= int32_t(uint32_t(d[p + 2 + i]) << (8 * i));
      return version == bgl_version_FS70 || version == bgl_version_CFS2 ||
             version == bgl_version_FS80 || version == bgl_version_FS90;
    }
    default:
      return false;
  }
}

}  // namespace

mdl_registers& mdl_regs() {
  static mdl_registers r;
  return r;
}

void Reset_BGLVers() { mdl_regs() = mdl_registers{}; }

bool Is_MDL9(const mdl_registers& regs) {
  return !regs.sections.list.empty() && Char4Is(regs.sections.form, "MDL9");
}

bool IsRiffTool(uint16_t d) { return d == ds_BGLC || d == ds_FSDS2 || d == ds_gmax || d == ds_ZARC; }

void Get_mdl_version(std::string_view path, mdl_registers& regs) {
  const Input in(path);
  if (Run().BglFileExtend)
    scenery_version(in, regs);
  else
    model_version(in, regs);
}

void Get_mdl_regs(std::string_view path, mdl_registers& regs) {
  regs = mdl_registers{};
  // A file of the section-table form holds sections of records, no code range of its own:
  // its table is read on its own (BGLTable).
  if (BGL_SECTION_form(path)) return;
  const Input in(path);
  Get_mdl_version(path, regs);
  read_dict(in, regs);
  bgl_range(in, regs);
}

std::string mdl_version(uint16_t FSVer, uint16_t DSVer) {
  // Codes outside the tables (sums of several tool tests) read as unknown.
  std::string_view ds = DSName[std::min<uint16_t>(DSVer, ds_Unknown)];
  if (FSVer == fs_CFS2 && Get_CharStrZ(Run().MdlPath, ds_offset_CFS2) == program_full_name_str)
    ds = DSName[ds_ZARC];
  const std::string_view fs = FSName[FSVer <= max_fs_name_index ? FSVer : fs_Unknown];
  return std::string(ds) + " object for " + std::string(fs);
}

void Chk_mdl_regs(std::string_view path, mdl_registers& regs) {
  if (Run().BglFileExtend || regs.DSVer != ds_ZARC) return;
  const Input in(path);
  if (Word(in, regs.BGL_start) == BGL_opcode && Word(in, At(regs.BGL_start, 2)) == VPOS_opcode)
    regs.FSVer = fs_FS98;
}

void Get_bgx_regs(std::string_view path, mdl_registers& regs) {
  Get_mdl_regs(path, regs);
  if (bgl_raw_object(path) || BGL_SECTION_form(path)) return;
  const Input in(path);
  const std::vector<uint8_t> d = Content(in);
  // The first word that counts begins the code; without one the start stays where it was.
  int64_t p = regs.BGL_start;
  if (p < 0) p += ((-p + 1) / 2) * 2;  // nothing before the file counts
  for (; p + 2 <= int64_t(d.size()); p += 2)
    if (counts_as_code(d, size_t(p))) {
      regs.BGL_start = int32_t(p);
      break;
    }
  if (d.size() >= 2 && WordIn(d, d.size() - 2) == 0) regs.BGL_end = At(regs.BGL_end, -2);
}

bool bgl_raw_object(std::string_view path) {
  const Input in(path);
  return FileSizeOf(path) >= 0 && int64_t(in.size) == int64_t(Long(in, 0)) + 6;
}

int32_t Get_DICT_end_FS80(std::string_view path, int32_t base) { return DICT_end(Input(path), base); }

}  // namespace zarc
