// The BGL output (a model's code wrapped into a scenery file, or a raw object), the
// extraction of a scenery library into raw objects and their list file, the packing of such
// a list into a library, and the DICT side file.
#include "convert/BGLScenery.h"

#include <algorithm>
#include <limits>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS80.h"
#include "convert/BGLOutp.h"
#include "ident/BGLTable.h"
#include "ident/BGLVers.h"
#include "sca/BGLLib.h"

namespace zarc {

namespace {

constexpr int32_t mdl_start_CFS2 = 0x3030;
constexpr int32_t mdl_start_CFS2_converted = 0x5000;
constexpr int32_t kLibraryIndexLength = 20;
// The fields of a list line at the least: GUID parts, power, size, scale, type, and the path.
constexpr size_t kListFields = 9;
// What a library may hold after its file header and the index terminator.
constexpr int64_t kLibraryRoom = std::numeric_limits<int32_t>::max() - 168 - 4;

std::string Hex0x(int32_t v) { return "0x" + Hex(v); }

// The raw object form: the code length - 2, then the code.
void Put_Raw_Object(std::string_view src, std::string_view dst, int32_t start, int32_t end) {
  FileErase(dst);
  Put_VAR32(dst, end - start - 2, 0);
  FileSplit(src, dst, start, end - start);
}

// ---- The DICT side file -----------------------------------------------------------------------

void From_DICT_DAT(MDL_DICT_REC& dict, const MDL_DICT_DAT& dat, std::string_view path,
                   int64_t first_entry) {
  dict.DICT_length = dat.DICT_offset - 4;
  dict.entry = dat.entry;
  Bound_MDL_DICT_REC(dict, path, first_entry);
}

// The model's RIFF DICT section; an empty DICT when identification found none.
void From_RIFF_DICT(MDL_DICT_REC& dict, std::string_view path, int32_t pos) {
  if (pos <= 0 || !MDL_DICT_REC_Exist(path, pos)) return;
  Get_MDL_DICT_REC(path, dict, pos);
  Bound_MDL_DICT_REC(dict, path, int64_t(pos) + MDL_BASE_Length);
}

// ---- The library list file ---------------------------------------------------------------------


// ---- Packing ------------------------------------------------------------------------------------

struct Packed {
  std::string path;       // the raw scenery file
  int32_t code_start = 0;  // where its code starts in it
};

FE_LIBRARY_HEADER Header_From_List(const Library_list_line& l, int32_t code_length) {
  FE_LIBRARY_HEADER h;  // every field zero
  int32_t* parts[] = {&h.guid.id1, &h.guid.id2, &h.guid.id3, &h.guid.id4};
  for (size_t k = 0; k < 4; ++k) *parts[k] = HexDec(l.id[k]);
  h.power = uint8_t(StrInt(l.power));
  h.bgl_code_length = code_length;
  h.object_size = StrInt(l.size);
  h.object_scale = StrInt(l.scale);
  h.object_type = StrInt(l.type);
  Set_FE_LIBRARY_HEADER_Title(h, l.title);
  return h;
}

// The 8 bytes of the header's library_min or library_max: the extreme id1 in the low four
// bytes and the extreme id2 in the high four, each found on its own.
void Put_Library_Extreme(SINT64& field, uint16_t (*index_of)(uint16_t)) {
  HexSINT64(Library_idS(index_of(2), 2) + Library_idS(index_of(1), 1), field.data());
}

}  // namespace

std::vector<std::string> Blank_fields(std::string_view line) {
  std::vector<std::string> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t from = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > from) fields.emplace_back(line.substr(from, i - from));
  }
  return fields;
}

// ---- Shared pieces -----------------------------------------------------------------------------

void Bound_MDL_DICT_REC(MDL_DICT_REC& dict, std::string_view path, int64_t first_entry) {
  size_t n = DICT_entry_count(dict.DICT_length, dict.entry);
  const int64_t room = int64_t(FSize(path)) - first_entry;
  n = room <= 0 ? 0 : std::min<size_t>(n, size_t(room / DICT_entry_Length));
  dict.entry.resize(n);
  dict.DICT_length = int32_t(n) * DICT_entry_Length;
}

bool Usable_BGL_range(std::string_view what, std::string_view path, int32_t start,
                      int32_t& end) {
  end = std::min(end, FSize(path));
  if (start > 0 && end > start) return true;
  WriteLn(std::string(what) + " holds no usable BGL code (start " + Hex0x(start) + ", end " +
          Hex0x(end) + ").");
  return false;
}

bool Get_Library_list_file(std::string_view path, std::vector<Library_list_line>& lines,
                           bool report) {
  lines.clear();
  std::vector<std::string> text;
  if (!ReadTextLines(path, text)) return false;
  size_t first = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const std::vector<std::string> f = Blank_fields(text[i]);
    if (!f.empty() && UpperCase(f[0]) == bgl_library_list_key) {
      first = i + 1;
      break;
    }
  }
  for (size_t i = first; i < text.size(); ++i) {
    const std::vector<std::string> f = Blank_fields(text[i]);
    if (f.empty() || f[0].starts_with(';')) continue;
    if (f.size() < kListFields) {
      if (report)
        WriteLn(std::string(path) + " line " +
                IntStr(int32_t(std::min<size_t>(i + 1, std::numeric_limits<int32_t>::max()))) +
                " holds fewer than nine fields.");
      continue;
    }
    Library_list_line l;
    l.line = i + 1;
    for (size_t k = 0; k < 4; ++k) l.id[k] = f[k];
    l.power = f[4];
    l.size = f[5];
    l.scale = f[6];
    l.type = f[7];
    for (size_t k = 8; k + 1 < f.size(); ++k) l.title += (l.title.empty() ? "" : " ") + f[k];
    l.path = f.back();
    lines.push_back(std::move(l));
  }
  return true;
}

std::vector<std::string> Library_list_files(std::string_view path) {
  std::vector<Library_list_line> lines;
  Get_Library_list_file(path, lines, false);
  std::vector<std::string> files;
  files.reserve(lines.size());
  for (Library_list_line& l : lines) files.push_back(std::move(l.path));
  return files;
}

std::string Library_list_text(std::string_view row, std::string_view path) {
  std::string line(row);
  // A title holding a line end or an end-of-file character would break the list when read.
  for (char& c : line)
    if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
  if (line.empty() || line.back() != ' ') line += ' ';
  return line + std::string(path);
}

int32_t Scenery_code_end(std::string_view path, int32_t end) {
  const int64_t size = FSize(path);
  FILE_HEADER fh;
  Get_FILE_HEADER(path, fh);
  if (fh.FL_object_ptr <= 0 || bgl_raw_object(path)) return end;
  FE_LATBAND_REL band;
  Get_FE_LATBAND_REL(path, band, fh.FL_object_ptr);
  constexpr int64_t kAreaHeader = 12;  // the shortest area header
  int64_t p = int64_t(fh.FL_object_ptr) + band.band_ofs;
  int64_t last = -1;
  // Every area moves the walk forward by at least its header, so the file bounds the loop.
  while (p >= 0 && p + kAreaHeader <= size) {
    FE_LARGE_HEADER h;
    Get_FE_LARGE_HEADER(path, h, int32_t(p));
    if (h.opcode == 0) break;
    const int64_t d = h.opcode > 5 ? int64_t(Get_VAR32(path, int32_t(p) + 10)) : h.byte_count;
    if (d < kAreaHeader) break;
    if (p + d > size) return end;  // the file ends within this area (or marker block)
    last = p + d;
    p = last;
  }
  return last > 0 && last < end ? int32_t(last) : end;
}

size_t Library_chain_count(std::string_view path) {
  const int64_t size = FSize(path);
  FILE_HEADER fh;
  Get_FILE_HEADER(path, fh);
  if (fh.FL_library_ptr <= 0) return 0;
  FE_LIBRARY_INDEX index;
  Get_FE_LIBRARY_INDEX(path, index, fh.FL_library_ptr);
  int64_t p = int64_t(fh.FL_library_ptr) + index.library_ofs;
  size_t count = 0;
  while (p >= 0 && p + FE_LIBRARY_HEADER_title_pos <= size && count < max_Library_count) {
    FE_LIBRARY_HEADER h;
    Get_FE_LIBRARY_HEADER(path, h, int32_t(p));
    if (h.header_length < FE_LIBRARY_HEADER_title_pos) break;
    ++count;
    const int64_t next = p + h.header_length + int64_t(h.bgl_code_length);
    if (next <= p || next > std::numeric_limits<int32_t>::max()) break;
    p = next;
  }
  return count;
}

// ---- The outputs ---------------------------------------------------------------------------------

void OBJECT_BGL_Output() {
  RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  const int32_t start = regs.BGL_start;
  int32_t end = run.BglFileExtend ? Scenery_code_end(run.MdlPath, regs.BGL_end) : regs.BGL_end;
  if (!Usable_BGL_range(run.MdlPath, run.MdlPath, start, end)) return;
  const std::string& out = run.BglPath;
  const int32_t length = end - start;
  if (run.RawSeneryFile) {
    Put_Raw_Object(run.MdlPath, out, start, end);
  } else {
    FILE_HEADER fh;
    New_FILE_HEADER(fh);
    Put_FILE_HEADER(out, fh);
    Put_FILE_HEADER_NAME(out, New_FILE_HEADER_NAME());
    FE_LATBAND_REL band;
    New_FE_LATBAND_REL(band);
    Put_FE_LATBAND_REL(out, band, fh.FL_object_ptr);
    FE_LARGE_HEADER area;
    New_FE_LARGE_HEADER(area);
    const int32_t at = fh.FL_object_ptr + band.band_ofs;
    Put_FE_LARGE_HEADER(out, area, at);
    // The byte count covers the header and the code; above code 5 it is 32 bits wide, which
    // makes the header two bytes longer.
    constexpr int32_t kCountAt = 10;
    if (area.opcode > 5) {
      Put_VAR32(out, length + 14, at + kCountAt);
    } else {
      Put_VAR16(out, uint16_t(length + 12), at + kCountAt);
    }
    FileSplit(run.MdlPath, out, start, length);
  }
  OBJECT_MDD_Output();
}

void OBJECT_BGX_Output() {
  if (bgl_section_table().found) {
    OBJECT_BGX_Models_Output();
    return;
  }
  RunState& run = Run();
  auto& list = bgl_Library();
  if (list.empty()) return;
  TextFile bll;
  bll.Create(run.BllPath);
  bll.WriteLn(bgl_library_list_key);
  for (size_t i = 1; i <= list.size(); ++i) {
    Library_Entry& e = list[i - 1];
    const int64_t from = int64_t(e.FPos) + e.FLH.header_length;
    const int32_t start =
        int32_t(std::clamp<int64_t>(from, 0, std::numeric_limits<int32_t>::max()));
    int32_t end = int32_t(std::clamp<int64_t>(from + e.FLH.bgl_code_length, 0,
                                              std::numeric_limits<int32_t>::max()));
    if (!Usable_BGL_range(run.MdlPath + " " + library_name(uint16_t(i)), run.MdlPath, start,
                          end))
      continue;
    const std::string raw = FIndex(run.BgxPath, int(i));
    e.Path = raw;
    bll.WriteLn(Library_list_text(Library_str(uint16_t(i)), raw));
    Put_Raw_Object(run.MdlPath, raw, start, end);
  }
  bll.Close();
}

void OBJECT_BGK_Output() {
  if (OBJECT_BGK_Models_Output()) return;
  RunState& run = Run();
  std::vector<Library_list_line> lines;
  Get_Library_list_file(run.MdlPath, lines);
  run.BglFileExtend = true;
  Free_Library_list();  // the library holds what the list names, and only that

  std::vector<Packed> packed;
  int64_t total = 0;
  for (const Library_list_line& l : lines) {
    // What the list holds is shown with its control characters made harmless.
    const std::string shown = SClean(l.path);
    if (!FExist(l.path)) {
      WriteLn(shown + " not found.");
      continue;
    }
    mdl_registers regs;
    Get_bgx_regs(l.path, regs);
    const int32_t start = regs.BGL_start;
    int32_t end = regs.BGL_end;
    if (!Usable_BGL_range(shown, l.path, start, end)) continue;
    const FE_LIBRARY_HEADER h = Header_From_List(l, end - start);
    // Offsets within the library are 32-bit: an object that would pass that is left out.
    const int64_t grows = kLibraryIndexLength + int64_t(h.header_length) + h.bgl_code_length;
    if (total + grows > kLibraryRoom || !Get_Library_list(l.path, h, 0)) {
      WriteLn(shown + " does not fit the library.");
      continue;
    }
    total += grows;
    const uint16_t i = Library_index();
    if (Library_idS(i, 1) == "00000000") New_Library_guid(i);
    packed.push_back({l.path, start});
    WriteLn("add " + SClean(l.title) + "...");
  }
  if (packed.empty()) {
    WriteLn(run.MdlPath + " names no scenery file to pack.");
    return;
  }

  const std::string& out = run.BgkPath;
  const std::string name = New_FILE_HEADER_NAME();
  FILE_HEADER fh;
  New_FILE_HEADER(fh);
  fh.FL_south_bounds = 0;
  fh.FL_west_bounds = 0;
  fh.FL_object_ptr = 0;
  fh.FL_library_ptr = FILE_HEADER_NAME_pos + int32_t(name.size());
  Put_Library_Extreme(fh.FL_library_min, Library_min_index);
  Put_Library_Extreme(fh.FL_library_max, Library_max_index);
  Put_FILE_HEADER(out, fh);
  Put_FILE_HEADER_NAME(out, name);

  const auto& list = bgl_Library();
  const int32_t n = int32_t(list.size());
  int32_t ofs = kLibraryIndexLength * n + 4;
  for (int32_t i = 0; i < n; ++i) {
    FE_LIBRARY_INDEX index;
    index.library_ofs = ofs;
    index.guid = list[size_t(i)].FLH.guid;
    Put_FE_LIBRARY_INDEX(out, index, fh.FL_library_ptr + kLibraryIndexLength * i);
    ofs += list[size_t(i)].FLH.header_length + list[size_t(i)].FLH.bgl_code_length;
  }
  Put_VAR32(out, 0, FSize(out));
  for (size_t i = 0; i < list.size(); ++i) {
    const FE_LIBRARY_HEADER& h = list[i].FLH;
    Put_FE_LIBRARY_HEADER(out, h, FSize(out));
    FileSplit(packed[i].path, out, packed[i].code_start, h.bgl_code_length);
  }
}

void OBJECT_MDD_Output() {
  RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  const bool riff = IsRiffTool(regs.DSVer);
  MDL_DICT_REC dict;
  New_MDL_DICT_REC(dict);
  if (regs.FSVer == fs_CFS2 && (regs.DSVer == ds_stock || regs.DSVer == ds_SCASM)) {
    MDL_CFS2_HEADER h;
    Get_MDL_CFS2_HEADER(run.MdlPath, h, mdl_start_CFS2);
    From_DICT_DAT(dict, h.DICT, run.MdlPath, mdl_start_CFS2 + MDL_CFS2_HEADER_Fixed + 4);
  } else if (regs.FSVer == fs_CFS2 && regs.DSVer == ds_Converted) {
    MDL_CFS2_CONVER h;
    Get_MDL_CFS2_CONVER(run.MdlPath, h, mdl_start_CFS2_converted);
    From_DICT_DAT(dict, h.DICT, run.MdlPath,
                  mdl_start_CFS2_converted + MDL_CFS2_CONVER_Fixed + 4);
  } else if ((regs.FSVer == fs_CFS2 || regs.FSVer == fs_FS80 || regs.FSVer == fs_FS90) && riff) {
    From_RIFF_DICT(dict, run.MdlPath, regs.DICT_start);
  } else if (regs.FSVer != fs_FS80 && regs.FSVer != fs_FS90 && regs.FSVer != fs_CFS2) {
    return;  // models before FS2002 keep no DICT
  }
  run.MddPath = FExt(run.MdlPath, MddExtStr, true);
  FileErase(run.MddPath);
  Put_MDL_DICT_REC(run.MddPath, dict, 0);
  Free_MDL_DICT_REC(dict);
}

}  // namespace zarc
