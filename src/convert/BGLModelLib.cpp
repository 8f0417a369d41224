// The model libraries of the section-table form: /b writes every model of the library's
// model-data sections whole into its own numbered model file and lists them; /p packs such a
// list into a library again, one model-data section with one block, in list order.
//
// The list is the library list of the classic form: the GUID as four 32-bit parts, power 0,
// the model's size in bytes, scale and type 0, the GUID in its registry form as the title,
// then the model file. A comment line above "[BGL_LIBRARY_LIST]" names the form and keeps
// the words of the file header, the section and the block that the list cannot hold
// otherwise, so that a library unpacked and packed again is the same file, but for the time
// it was written.
#include <algorithm>
#include <limits>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "base/Timer.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLSect.h"
#include "convert/BGLOutp.h"
#include "convert/BGLScenery.h"
#include "ident/BGLTable.h"
#include "sca/BGLLib.h"

namespace zarc {

namespace {

// The words of a library that its models do not give, as a library of two models made by
// the FS2004 tools holds them.
struct Library_words {
  std::array<u32, 8> header{2, 0, 0, 0, 0, 0, 0, 0};
  u32 section_flags = 5;
  u32 block_id = 0;
};

std::string Word8(u32 v) { return Hex32(&v); }

std::string Comment_line(const Library_words& w) {
  std::string line = std::string(bgl_section_list_key) + " (0x19920201): header";
  for (u32 v : w.header) line += " " + Word8(v);
  return line + " section " + Word8(w.section_flags) + " block " + Word8(w.block_id);
}

// The words of a comment line; those it does not give keep their defaults.
void Read_words(std::string_view line, Library_words& w) {
  const std::vector<std::string> f = Blank_fields(line);
  for (size_t i = 0; i < f.size(); ++i) {
    const std::string key = UpperCase(f[i]);
    if (key == "HEADER") {
      for (size_t k = 0; k < w.header.size() && i + 1 + k < f.size(); ++k)
        w.header[k] = u32(HexDec(f[i + 1 + k]));
    } else if (key == "SECTION" && i + 1 < f.size()) {
      w.section_flags = u32(HexDec(f[i + 1]));
    } else if (key == "BLOCK" && i + 1 < f.size()) {
      w.block_id = u32(HexDec(f[i + 1]));
    }
  }
}

// Whether the list at path is one of models: its comment line names the form, or the first
// file it names that exists is a RIFF model. The comment's words go into w.
bool Model_list(std::string_view path, const std::vector<Library_list_line>& lines,
                Library_words& w) {
  std::vector<std::string> text;
  if (!ReadTextLines(path, text)) return false;
  for (const std::string& t : text) {
    const std::vector<std::string> f = Blank_fields(t);
    if (!f.empty() && UpperCase(f[0]) == bgl_library_list_key) break;
    const size_t at = t.find_first_not_of(" \t");
    if (at != std::string::npos && UpperCase(t.substr(at)).starts_with(UpperCase(bgl_section_list_key))) {
      Read_words(t, w);
      return true;
    }
  }
  for (const Library_list_line& l : lines)
    if (FExist(l.path)) return RIFF_model_at(l.path, 0, FSize(l.path));
  return false;
}

GUID128 Guid_From_List(const Library_list_line& l) {
  GUID128 g;
  g.id1 = HexDec(l.id[0]);
  g.id2 = HexDec(l.id[1]);
  g.id3 = HexDec(l.id[2]);
  g.id4 = HexDec(l.id[3]);
  // A line without the four parts may name the model by its GUID in the title.
  if (g.id1 == 0 && g.id2 == 0 && g.id3 == 0 && g.id4 == 0 && l.title.size() == 38) {
    std::array<u8, 16> b{};
    Get_guidParam(l.title, b.data());
    g = FromBytes<GUID128>(b.data());
  }
  return g;
}

struct Packed_model {
  std::string path;
  GUID128 guid;
  int32_t size = 0;
};

}  // namespace

void OBJECT_BGX_Models_Output() {
  RunState& run = Run();
  const BGL_SECTION_TABLE& table = bgl_section_table();
  std::vector<std::string> problems;
  const std::vector<BGL_MODEL> models =
      Get_BGL_MODELS(run.MdlPath, table, max_Library_count, problems);
  for (const std::string& p : problems) WriteLn(SClean(p));
  Free_Library_list();

  Library_words words;
  words.header = table.header.words;
  bool first = true;
  for (const BGL_SECTION& s : table.sections) {
    if (s.type != bgl_section_model_data || !first) continue;
    first = false;
    words.section_flags = s.flags;
    BGL_SUBSECTION b;
    Get_BGL_SUBSECTION(run.MdlPath, b, int32_t(std::min<u32>(s.subsection_ofs, 0x7FFFFFFF)));
    words.block_id = b.id;
  }

  TextFile bll;
  size_t written = 0;
  for (size_t i = 0; i < models.size(); ++i) {
    const BGL_MODEL& m = models[i];
    const std::string guid = BGL_MODEL_guid(m.guid);
    if (!m.usable) {
      WriteLn("model " + guid + " " + m.fault + ": skipped.");
      continue;
    }
    if (!bll.IsOpen()) {
      bll.Create(run.BllPath);
      bll.WriteLn(Comment_line(words));
      bll.WriteLn(bgl_library_list_key);
    }
    FE_LIBRARY_HEADER h;
    h.guid = m.guid;
    h.object_size = m.size;
    Set_FE_LIBRARY_HEADER_Title(h, guid);
    const std::string file = FIndex(run.BgxPath, int(i + 1));
    if (!Get_Library_list(file, h, m.start)) break;  // the list is bounded as the walk is
    bll.WriteLn(Library_list_text(Library_str(Library_index()), file));
    FileErase(file);
    FileSplit(run.MdlPath, file, m.start, m.size);
    ++written;
  }
  if (!bll.IsOpen()) {
    WriteLn("No model extracted: " + run.BllPath + " is not written.");
    return;
  }
  bll.Close();
  WriteLn(run.BllPath + " lists " + IntStr(int32_t(written)) +
          (written == 1 ? " model." : " models."));
}

bool OBJECT_BGK_Models_Output() {
  RunState& run = Run();
  std::vector<Library_list_line> lines;
  Get_Library_list_file(run.MdlPath, lines, false);
  Library_words words;
  if (!Model_list(run.MdlPath, lines, words)) return false;
  Get_Library_list_file(run.MdlPath, lines);  // now with its problem lines
  run.BglFileExtend = true;
  Free_Library_list();

  // What the library holds before its models: header, one section, one block, the entries.
  constexpr int64_t kFront = BGL_SECTION_HEADER_Length + BGL_SECTION_Length + BGL_SUBSECTION_Length;
  std::vector<Packed_model> packed;
  int64_t total = 0;  // the block's bytes
  for (const Library_list_line& l : lines) {
    const std::string shown = SClean(l.path);
    if (!FExist(l.path)) {
      WriteLn(shown + " not found.");
      continue;
    }
    const int32_t size = FSize(l.path);
    if (!RIFF_model_at(l.path, 0, size)) {
      WriteLn(shown + " is no RIFF model: left out.");
      continue;
    }
    const int64_t grows = BGL_MODEL_ENTRY_Length + int64_t(size);
    if (kFront + total + grows > std::numeric_limits<int32_t>::max() ||
        packed.size() >= max_Library_count) {
      WriteLn(shown + " does not fit the library.");
      continue;
    }
    total += grows;
    packed.push_back({l.path, Guid_From_List(l), size});
    WriteLn("add " + SClean(l.title) + "...");
  }
  if (packed.empty()) {
    WriteLn(run.MdlPath + " names no model to pack.");
    return true;
  }

  const std::string& out = run.BgkPath;
  const int32_t n = int32_t(packed.size());
  BGL_SECTION_HEADER h;
  const uint64_t now = FileTimeNow();
  h.time_low = u32(now);
  h.time_high = u32(now >> 32);
  h.section_count = 1;
  h.words = words.header;
  BGL_SECTION s;
  s.type = bgl_section_model_data;
  s.flags = words.section_flags;
  s.subsection_count = 1;
  s.subsection_ofs = u32(BGL_SECTION_HEADER_Length + BGL_SECTION_Length);
  s.subsection_size = u32(BGL_SUBSECTION_Length);
  BGL_SUBSECTION b;
  b.id = words.block_id;
  b.record_count = u32(n);
  b.data_ofs = u32(kFront);
  b.data_size = u32(total);
  FileErase(out);
  Put_BGL_SECTION_HEADER(out, h, 0);
  Put_BGL_SECTION(out, s, BGL_SECTION_HEADER_Length);
  Put_BGL_SUBSECTION(out, b, int32_t(s.subsection_ofs));
  int32_t ofs = BGL_MODEL_ENTRY_Length * n;
  for (int32_t i = 0; i < n; ++i) {
    BGL_MODEL_ENTRY e;
    e.guid = packed[size_t(i)].guid;
    e.model_ofs = ofs;
    e.model_size = packed[size_t(i)].size;
    Put_BGL_MODEL_ENTRY(out, e, int32_t(kFront) + BGL_MODEL_ENTRY_Length * i);
    ofs += e.model_size;
  }
  for (const Packed_model& m : packed) FileSplit(m.path, out, 0, m.size);
  return true;
}

}  // namespace zarc
