// The walk: start-up, the loop over the records, the scenery-file headers, the steps every
// handler shares, and the end of the scan.
#include "scan/BGLObj.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "asm/BGLAsm.h"
#include "base/Systems.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLSimLen.h"
#include "bgl/BGLStatement.h"
#include "bgl/BGLStr.h"
#include "ident/BGLVers.h"
#include "sca/BGLAnim.h"
#include "sca/BGLLib.h"
#include "sca/BGLRaw.h"
#include "sca/BGLSca.h"
#include "scan/BGLHook.h"
#include "scan/BGLLog.h"
#include "scan/BGLPartLists.h"
#include "scan/BGLScan.h"

namespace zarc {

namespace {

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kLibraryHeaderLength = 89;  // FE_LIBRARY_HEADER in memory
constexpr int32_t kLibraryTitlePos = 41;      // a header ends at its title at the earliest
constexpr int32_t kLargeHeaderLength = 12;
constexpr int32_t kMarkerLength = 11;
constexpr opcode_set kTableEndSet{0x22, 0x89, 0x9E};

// A position that int32 arithmetic would have wrapped, or that lies before the file:
// such a target can never be reached by the walk and is not recorded.
bool IsPosition(int64_t p) { return p >= 0 && p <= kInt32Max; }

int32_t ClampPos(int64_t p) {
  return int32_t(std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(), kInt32Max));
}

bool FirstScan() {
  const RunState& r = Run();
  return !(r.Md8FileWrite || r.MdtFileWrite || r.MdrFileWrite);
}

// ---- The source keeps every byte -----------------------------------------------------------------

// The bytes [from, to) of the walked file.
std::vector<uint8_t> Bytes_Of(const Scan& s, int32_t from, int32_t to) {
  std::vector<uint8_t> bytes(size_t(std::max(to - from, 0)));
  if (!bytes.empty()) ReadAt(s.path, from, bytes.data(), int32_t(bytes.size()));
  return bytes;
}

// The bytes walked over without a statement, as data words, before any text that follows.
void Put_Gap_Source(Scan& s) {
  if (s.gap_start < 0) return;
  const int32_t from = s.gap_start;
  int32_t to = s.gap_end;
  s.gap_start = s.gap_end = -1;
  if (s.block_end >= 0) to = std::min(to, s.block_end);
  if (to <= from) return;
  Put_SCA_Data_Record(ScaF(), {}, from, Bytes_Of(s, from, to));
}

void Add_Gap(Scan& s, int32_t from, int32_t to) {
  if (s.gap_start >= 0 && from != s.gap_end) Put_Gap_Source(s);
  if (s.gap_start < 0) s.gap_start = from;
  s.gap_end = to;
}

// The end of the bytes a step may keep: the record's end within the file.
int32_t Step_End(const Scan& s) { return int32_t(std::min<int64_t>(s.pos, s.file_size)); }

// Text of comment lines, label lines and blank lines only: it assembles to nothing.
bool Notes_Only(std::string_view text) {
  if (text.empty()) return true;
  bool only = true;
  ForEachLineOf(text, [&](std::string_view line) {
    const size_t at = line.find_first_not_of(' ');
    if (at != std::string_view::npos && line[at] != ';' && line[at] != ':') only = false;
  });
  return only;
}

// After a step that walked [start, pos): the text it wrote since mark stays when it assembles
// back to the same bytes; otherwise it is taken back, its own label lines excepted, and the
// record is kept as data words with a comment naming it (a step that is no record joins the
// bytes walked over).
void Source_Check(Scan& s, size_t mark, int32_t start, uint16_t opcode, bool record) {
  TextFile& sca = s.sca;
  const int32_t end = Step_End(s);
  if (end <= start) {
    sca.Release();
    return;
  }
  // Read into the walk's own buffer: a large list would otherwise be a fresh allocation,
  // and fresh pages, every time.
  // ReadAt fills every byte (zeros past the end of the file), so none is cleared first.
  std::vector<uint8_t>& bytes = s.check_bytes;
  bytes.resize(size_t(end - start));
  ReadAt(s.path, start, bytes.data(), int32_t(bytes.size()));
  const std::string_view held = sca.Since(mark);
  bool same = false;
  const SCA_Known_Bytes& known = SCA_Known();
  if (known.file == &sca && known.from >= mark && known.from <= known.to &&
      known.to - mark <= held.size() &&
      Notes_Only(held.substr(0, known.from - mark)) && Notes_Only(held.substr(known.to - mark))) {
    same = known.bytes == bytes;
  } else {
    std::vector<uint8_t> again;
    same = !held.empty() && Assemble_SCA_Record(held, start, again) && again == bytes;
  }
  Clear_SCA_Known();
  if (same) {
    if (s.gap_start >= 0) {
      const std::string text(held);
      sca.Cut(mark);
      Put_Gap_Source(s);
      sca.Write(text);
    }
    sca.Release();
    return;
  }
  const std::string text(held);
  sca.Cut(mark);
  sca.Release();
  // A record the walk took, with a statement that does not read back or with none at all
  // (0x00, 0x05 ...), is kept as a named record; other steps join the bytes walked over.
  const bool named = record && (!text.empty() || BGL_Statement(opcode).kind == sca_statement::none);
  if (!named || (s.block_end >= 0 && end > s.block_end)) {
    Add_Gap(s, start, end);
    return;
  }
  Put_Gap_Source(s);
  // Its comment lines (remarks, a statement written as a comment) and the label line of its
  // own position stay; a statement line is replaced by the data.
  bool statement = false;
  ForEachLineOf(text, [&](std::string_view line) {
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string_view::npos) return;
    if (line[at] == ';' || line == bgl_Label(start)) {
      sca.WriteLn(line);
    } else if (line[at] != ':') {
      statement = true;
    }
  });
  const opcode_info* info = Get_opcode_info(opcode, mdl_regs().FSVer);
  Put_SCA_Data_Record(sca, info != nullptr ? info->name : std::string_view(), start, bytes,
                      statement);
}

// ---- Scenery-file headers ---------------------------------------------------------------------

// The file header at the start of a scenery file; it sets where the walk begins.
void Read_File_Header(Scan& s) {
  TextFile& sca = ScaF();
  s.pos = 0;
  Put_Opcode_Line(bgl_FH_str.name, 0);
  FILE_HEADER fh;
  Get_FILE_HEADER(s.path, fh);
  Count(BGL_count().FH_count);
  if (s.source) Put_FILE_HEADER(sca, fh);
  if (fh.FL_object_ptr > 0) {
    Run().BglObject = true;
    Count(BGL_count().FLR_count);
    s.pos = fh.FL_object_ptr;
    Put_Opcode_Line(bgl_FLR_str.name, s.pos);
    FE_LATBAND_REL band;
    Get_FE_LATBAND_REL(s.path, band, s.pos);
    int64_t area = int64_t(s.pos) + band.band_ofs;
    s.pos = ClampPos(area);
    if (IsPosition(area)) Get_LABEL_regs(s.area_labels, s.pos);
    if (s.source) Put_FE_LATBAND_REL(sca, band);
  }
  if (fh.FL_library_ptr > 0) {
    Run().BglLibrary = true;
    Count(BGL_count().FLI_count);
    s.pos = fh.FL_library_ptr;
    Put_Opcode_Line(bgl_FLI_str.name, s.pos);
    FE_LIBRARY_INDEX index;
    Get_FE_LIBRARY_INDEX(s.path, index, s.pos);
    int64_t library = int64_t(s.pos) + index.library_ofs;
    s.pos = ClampPos(library);
    if (IsPosition(library)) Get_LABEL_regs(s.library_labels, s.pos);
  }
  // A file header that points at neither object data nor a library leaves no code to walk.
  s.walk = fh.FL_object_ptr > 0 || fh.FL_library_ptr > 0;
}

void Read_Marker(Scan& s, std::string_view name, FE_MARKER& marker) {
  Put_Opcode_Line(name, s.pos);
  Get_INNER_MARKER(s.path, marker, s.pos);
  s.pos += kMarkerLength;
}

// A large header: an area header, or a marker block when its data would lie beyond the file.
void Large_Header(Scan& s) {
  const int32_t start = s.pos;
  FE_LARGE_HEADER h;
  Get_FE_LARGE_HEADER(s.path, h, start);
  int64_t d = h.opcode == 5 ? int64_t(h.byte_count) : int64_t(Get_VAR32(s.path, start + 10));
  int64_t next = start + d;  // the next large header is expected there
  if (IsPosition(next)) Get_LABEL_regs(s.area_labels, int32_t(next));
  s.pos = start + (h.opcode > 5 ? 14 : kLargeHeaderLength);
  if (next > s.file_size) {
    if (int64_t(s.pos) + kMarkerLength > s.file_size) {
      s.pos += 1;
      return;
    }
    s.pos = start + 22;
    for (int pass = 0; pass < 2; ++pass) {
      INNER_MARKER inner;
      MIDDLE_MARKER middle;
      OUTER_MARKER outer;
      Read_Marker(s, "INNER_MARKER", inner);
      Read_Marker(s, "MIDDLE_MARKER", middle);
      Read_Marker(s, "OUTER_MARKER", outer);
      if (s.source) {
        Put_INNER_MARKER(ScaF(), inner);
        Put_MIDDLE_MARKER(ScaF(), middle);
        Put_OUTER_MARKER(ScaF(), outer);
      }
    }
    return;
  }
  BGL_count_regs& c = BGL_count();
  Count(c.FRH_count);
  LogF().WriteLn(object_name(c.FRH_count));
  Put_Opcode_Line(bgl_FRH_str.name, start);
  s.block_end = ClampPos(next);
  Set_SCA_Block_End(s.block_end);
  if (s.source) Put_FE_LARGE_HEADER(ScaF(), h);
}

// The label lines of the branch targets at or after from that the walk has not reached: a
// jump to the end of the code. They close the block, so that every label the source names
// is defined, once. A target before from that the walk stepped over (inside a record, or in
// bytes it skipped) cannot be defined where it belongs: a comment says so.
void Put_Pending_Labels(Scan& s, int32_t from) {
  std::vector<int32_t> pending;
  for (const LABEL_regs* list : {&s.call_labels, &s.jump_labels})
    for (int32_t p : list->LAB)
      if (!s.labels_written.contains(p)) pending.push_back(p);
  std::sort(pending.begin(), pending.end());
  pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
  TextFile& sca = ScaF();
  for (int32_t p : pending) {
    if (p < from) {
      if (!s.labels_named.contains(p)) continue;  // written as a number, :[offset]
      sca.WriteLn(";" + bgl_Label(p) + " lies inside a record or skipped data: not defined");
    } else {
      sca.WriteLn(bgl_Label(p));
      s.labels_written.insert(p);
    }
  }
}

// A library header: a new library object whose code follows the header.
void Library_Header(Scan& s) {
  FE_LIBRARY_HEADER h;
  Get_FE_LIBRARY_HEADER(s.path, h, s.pos);
  if (h.header_length < kLibraryTitlePos) {
    // The walk would not move past the header: it is skipped whole as an invalid record.
    Put_Invalid_Opcode(bgl_FLH_str.name, s.pos);
    Count(BGL_count().INVALID_count);
    s.pos += kLibraryHeaderLength;
    return;
  }
  BGL_count_regs& c = BGL_count();
  Count(c.FLH_count);
  Put_Library_Line(c.FLH_count, s.pos);
  Run().nest_index = 0;
  LogF().WriteLn(";" + library_name(c.FLH_count));
  Put_Opcode_Line(bgl_FLH_str.name, s.pos);
  Get_Library_list("", h, s.pos);
  if (s.source) {
    TextFile& sca = ScaF();
    if (c.FLH_count > 1) {
      Put_Gap_Source(s);
      Put_Pending_Labels(s, s.pos);
      Put_SCA_ENDOBJ(sca);
    }
    sca.WriteLn(";" + library_name(c.FLH_count));
    Put_FE_LIBRARY_HEADER(sca, h);
  }
  BGL_SCALE().super_scale = BGL_SCALE_SUPER_SCALE(h.object_scale);
  int64_t next = int64_t(s.pos) + h.header_length + h.bgl_code_length;
  if (IsPosition(next)) Get_LABEL_regs(s.library_labels, int32_t(next));
  s.block_end = ClampPos(next);
  Set_SCA_Block_End(s.block_end);
  Renew_LABEL(s.call_labels);
  s.labels_written.clear();
  s.labels_named.clear();
  Renew_LABEL(s.jump_labels);
  s.pos = ClampPos(int64_t(s.pos) + h.header_length);
}

// The bytes of a record the catalogue does not hold, as data words of the source file.
void Put_Unknown_Record_Source(const Scan& s, int32_t at, int64_t length) {
  // Only what the file holds of it: a record may name more bytes than are left.
  const int64_t left = std::max<int64_t>(int64_t(s.file_size) - at, 0);
  std::vector<uint8_t> bytes(size_t(std::min(length, left)));
  ReadAt(s.path, at, bytes.data(), int32_t(bytes.size()));
  Put_SCA_Unknown_Record(ScaF(), s.opcode, at, bytes);
}

// ---- One step of the walk ---------------------------------------------------------------------

void Label_Check(Scan& s) {
  bool call = LABEL_exist(s.call_labels, s.pos);
  if (!call && !LABEL_exist(s.jump_labels, s.pos)) return;
  std::string label = bgl_Label(s.pos);
  LogF().WriteLn(label);
  if (s.source) {
    Put_Gap_Source(s);
    ScaF().WriteLn(label);
  }
  s.labels_written.insert(s.pos);
  if (call) s.part_template.LBFPos = s.pos;
}

void Classify(Scan& s) {
  const mdl_registers& regs = mdl_regs();
  s.bgl_class = Get_bgl_class(regs.FSVer, regs.DSVer);
  s.valid_set = Get_bgl_opcodes(s.bgl_class);
}

void Walk_Step(Scan& s) {
  if (Run().BglFileExtend) {
    // A library header is taken once its fixed part lies in the file: the last object of a
    // library may well be shorter than the 89 bytes the header holds in memory.
    bool library =
        LABEL_exist(s.library_labels, s.pos) && int64_t(s.pos) + kLibraryTitlePos <= s.file_size;
    bool area =
        LABEL_exist(s.area_labels, s.pos) && int64_t(s.pos) + kLargeHeaderLength <= s.file_size;
    s.header_kind = uint8_t(2 * int(library) + int(area));
    if (s.header_kind != 0 && s.source) Put_Gap_Source(s);
    // A jump to where a header starts is defined before the header, so that its label line
    // comes first, as in the source file.
    if (s.header_kind == 1 || s.header_kind == 2) Label_Check(s);
    if (s.header_kind == 1) Large_Header(s);
    if (s.header_kind == 2) Library_Header(s);
  }
  if (int64_t(s.pos) + 2 > s.file_size) {
    s.pos = ClampPos(int64_t(s.pos) + 2);
    return;
  }
  s.opcode = Read_Word(s, s.pos);
  Label_Check(s);
  const int32_t start = s.pos;
  const uint16_t opcode = s.opcode;
  const size_t mark = s.source ? s.sca.Hold() : 0;
  if (s.source) Clear_SCA_Known();
  bool record = false;
  mdl_registers& regs = mdl_regs();
  if (regs.FSVer == fs_FS98 && (regs.DSVer & 0xFF) == ds_ZARC && s.opcode == 0xBC) {
    regs.FSVer = fs_FS80;
    Classify(s);
  }
  if (const OpcodeHandler* h = Get_Opcode_Handler(s.opcode, regs.FSVer)) {
    const opcode_info* info = Get_opcode_info(s.opcode, regs.FSVer);
    if (info != nullptr && s.bgl_class >= info->cls) {
      s.record = s.pos;
      record = true;
      if (h->handle != nullptr) {
        h->handle(s);
      } else {
        Common_Handler_Steps(s, *h, *info);
      }
    }
  }
  if (!opcode_valid(s.opcode, s.valid_set) && s.pos < s.end) Not_An_Opcode(s);
  if (s.source) Source_Check(s, mark, start, opcode, record);
  s.prev_opcode = s.opcode;
}

// The sections of an MDL9 model that hold no code, as tables of comments before the code;
// the list sections and the code follow as statements.
void Put_MDL9_Tables(const Scan& s) {
  for (const RIFF_section& r : mdl_regs().sections.list) {
    const std::string_view tag(r.tag.data(), r.tag.size());
    if (tag == "EXTE" || tag == "MATE" || tag == "VERT" || tag == "BGL ") continue;
    std::vector<uint8_t> data(size_t(std::max(r.length, 0)));
    if (!data.empty()) ReadAt(s.path, r.data(), data.data(), int32_t(data.size()));
    Put_SCA_Section_Table(ScaF(), tag, r.start, data);
  }
}

// Every record from s.pos to s.end.
void Walk_Range(Scan& s) {
  BOF_regs& bof = *s.bof;
  do {
    const int32_t at = s.pos;
    Walk_Step(s);
    if (s.pos > at && (bof.record_starts.empty() || bof.record_starts.back() < at))
      bof.record_starts.push_back(at);
  } while (!s.stop && s.pos < s.end && int64_t(s.pos) + 2 <= s.file_size);
}

// An MDL9 model keeps its material and vertex lists in sections of their own, as code (the
// list record and a BGL_RETURN) that its draw records index: the model is one object, and
// these sections are walked first, each announced by its section line, so that the lists are
// in force when the BGL code draws from them.
void Walk_MDL9_Lists(Scan& s) {
  const mdl_registers& regs = mdl_regs();
  Open_Object(s);
  if (s.first_scan) Put_Model_Line(s.object_index);
  const int32_t code = s.pos;
  for (std::string_view tag : {std::string_view("MATE"), std::string_view("VERT")}) {
    const RIFF_section* r = regs.sections.find(tag);
    if (r == nullptr || r->length < 2) continue;
    const std::string line = std::string(tag) + "_SECTION" + std::string(bgl_found_at_str) + Hex(r->start);
    LogF().WriteLn(line);
    if (s.source) ScaF().WriteLn(";" + line);
    s.pos = r->data();
    s.end = r->end();
    Walk_Range(s);
    s.stop = false;
  }
  s.pos = code;
  s.end = regs.BGL_end;
}

void Start_Walk(Scan& s, BOF_regs& bof) {
  RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  s.bof = &bof;
  s.first_scan = FirstScan();
  run.nest_index = 0;
  bof = {};
  GetMem_LABEL(s.call_labels);
  GetMem_LABEL(s.jump_labels);
  GetMem_LABEL(s.library_labels);
  GetMem_LABEL(s.area_labels);
  s.labels_written.clear();
  s.labels_named.clear();
  Set_SCA_Block_End(-1);
  s.table_end_search.Reset();
  s.vertex_list_search.Reset();

  s.file_size = std::max<int32_t>(FileSizeOf(s.path), 0);
  run.LogPath = FExt(s.path, ".LOG", true);
  // The scan never writes its input: a log or source file that would be the scanned file
  // itself is not written.
  if (!SameFile(run.LogPath, s.path)) s.log.Create(run.LogPath);
  Put_Log_Header(s.path);
  LogF().WriteLn(std::string(bgl_starting_str) + std::string(bgl_found_at_str) +
                 Hex(regs.BGL_start));
  s.source = run.ScaFileOutput && !SameFile(run.ScaPath, s.path);
  Bind_ScaF(&s.sca);
  if (s.source) {
    TextFile& sca = s.sca;
    sca.Create(run.ScaPath);
    Put_SCA_Header(sca);
    Put_DICT_SECTION(sca, regs.DICT_length, regs.DICT);
    Put_SCA_PSEUDO_COMMAND(sca, SCA_FSVer(regs.FSVer));
  }

  if (run.BglFileExtend && !bgl_raw_object(s.path)) {
    Read_File_Header(s);
  } else {
    s.pos = regs.BGL_start;
    if (s.source) Put_SCA_AREA_HEADER(ScaF());
    if (s.source && Is_MDL9(regs)) Put_MDL9_Tables(s);
  }
  // The second scan walks the same file from the same start, so it finds the same end.
  if (regs.FSVer == fs_FS90 || (regs.DSVer != ds_FSDS2 && regs.DSVer != ds_gmax)) {
    s.jump_end = BGL_JUMP_End(s.path, s.pos);
  }
  s.end = regs.BGL_end;
  Classify(s);
}

void End_Walk(Scan& s, BOF_regs& bof) {
  const mdl_registers& regs = mdl_regs();
  const BGL_count_regs& c = s.counts;
  TextFile& log = s.log;
  log.WriteLn(std::string(bgl_ending_str) + std::string(bgl_found_at_str) + Hex(regs.BGL_end));
  Put_Count_Summary(log, 0, c);
  if (s.source) {
    TextFile& sca = s.sca;
    const int32_t code_end = int32_t(std::min<int64_t>(regs.BGL_end, s.file_size));
    if (s.walk && s.pos >= 0 && s.pos < code_end) Add_Gap(s, s.pos, code_end);
    Put_Gap_Source(s);
    Put_Pending_Labels(s, s.pos);
    if (c.FLH_count > 0) {
      Put_SCA_ENDOBJ(sca);
    } else {
      Put_SCA_ENDA(sca);
    }
    Put_Count_Summary(sca, 1, c);
    Put_Animate_key_list(sca, AKL());
    Put_Library_list(sca);
  }
  s.sca.Close();
  Bind_ScaF(nullptr);
  Set_SCA_Block_End(-1);
  log.Close();
  if (BGL_MODEL_FPos* object = Current_Object(s)) {
    object->part_count = std::min(s.part_index, MaxPartCount);
    if (object->PART.size() < object->part_count) object->PART.resize(object->part_count);
  }
  bof.object_count = uint16_t(bof.BOF.size());
  Update_Maxima(s);
  FreeMem_LABEL(s.call_labels);
  FreeMem_LABEL(s.jump_labels);
  FreeMem_LABEL(s.library_labels);
  FreeMem_LABEL(s.area_labels);
  s.bof = nullptr;  // the table may be the caller's own, not kept
}

}  // namespace

// ---- Module state -------------------------------------------------------------------------------

BGL_SUPER_SCALE BOF_scan_state::Default_Scale() {
  BGL_SUPER_SCALE scale;
  scale.super_scale = BGL_SCALE_SUPER_SCALE(65536);
  return scale;
}

BOF_run_state& Scan_Run() {
  static BOF_run_state state;
  return state;
}

BOF_regs& BOF() { return Scan_Run().bof; }
BGL_count_regs& BGL_count() { return Current_Scan().counts; }
BGL_SUPER_SCALE& BGL_SCALE() { return Current_Scan().scale; }
BGL_VERTEX_LIST& Current_VERTEX_LIST() { return Current_Scan().vertex_list; }
BGL_MATERIAL_LIST& Current_MATERIAL_LIST() { return Current_Scan().material_list; }

void Reset_BGLObj() {
  Bind_ScaF(nullptr);
  Scan_Run() = {};  // closes the files of a walk that was cut short
}

// ---- The scan -----------------------------------------------------------------------------------

void Get_BOF_regs(std::string_view path, BOF_regs& bof) {
  const mdl_registers& regs = mdl_regs();
  if (regs.FSVer == fs_Unknown && regs.DSVer == ds_Unknown && regs.BGL_start == 0) {
    WriteLn(std::string(path) + " has no BGL code.");
    Run().exit_status = 1;
    return;
  }
  // A fresh walk state; the one of the walk before is released here.
  std::unique_ptr<Scan>& walk = Scan_Run().walk;
  walk.reset();
  Scan_Run().flow.reset();
  walk = std::make_unique<Scan>();
  Scan& s = *walk;
  s.path.assign(path);
  Start_Walk(s, bof);
  // A start outside the file has nothing to walk; every step moves pos forward, so the walk
  // ends after at most as many steps as the file has bytes.
  if (s.walk && s.pos >= 0) {
    if (Is_MDL9(mdl_regs())) Walk_MDL9_Lists(s);
    Walk_Range(s);
  }
  End_Walk(s, bof);
}

// ---- Steps shared by the handlers -------------------------------------------------------------

uint16_t Read_Word(const Scan& s, int64_t pos) {
  if (!IsPosition(pos)) return 0;
  uint8_t b[2] = {0, 0};
  ReadAt(s.path, int32_t(pos), b, 2);
  return uint16_t(b[0] | (b[1] << 8));
}

void Advance(Scan& s, int64_t n) {
  // A record is never shorter than its opcode word: no length may hold the walk in place.
  if (n < 1) n = 2;
  s.pos = ClampPos(int64_t(s.record) + n);
}

void Invalid_Opcode(Scan& s, std::string_view suffix) {
  Put_Invalid_Opcode(Hex(s.opcode) + std::string(suffix), s.record);
  Count(BGL_count().INVALID_count);
  s.pos = ClampPos(int64_t(s.record) + 2);
}

void Unknown_Opcode(Scan& s, int32_t at) {
  Put_Unknown_Opcode(Hex(s.opcode), at);
  Count(BGL_count().UNKNOWN_count);
  // A record that the simulator knows and the catalogue does not is stepped over whole, by
  // the simulator's length; any other word resynchronises one byte further.
  int64_t length = 1;
  if (sim_steps_over(s.opcode)) {
    length = Get_sim_opcode_length(s.path, at);
    if (s.source) Put_Unknown_Record_Source(s, at, length);
  }
  s.pos = ClampPos(int64_t(at) + length);
}

void Not_An_Opcode(Scan& s) {
  const mdl_registers& regs = mdl_regs();
  const int32_t start = s.pos;
  // MDL9 code holds no tables between its records: a word the catalogue lacks is a record of
  // unknown length, and the walk of its section ends there rather than guess where the next
  // record begins.
  if (Is_MDL9(regs)) {
    Put_Unknown_Opcode(Hex(s.opcode), start);
    Count(BGL_count().UNKNOWN_count);
    Put_Walk_Stopped(start);
    s.stop = true;
    return;
  }
  if (regs.FSVer < fs_CBFS) {
    Unknown_Opcode(s, start);
    return;
  }
  // The words up to the next BGL_RETURN, BGL_VAR_BASE32 or BGL_INTERPOLATE may be an
  // interpolation table.
  int32_t end = start;
  s.table_end_search.Find(s.path, kTableEndSet, end);
  Interpolation_Table table;
  Set_Interpolation_Table(table, end - start);
  if (Interpolation_Table_Valid(table)) {
    if (s.first_scan) Put_Found_Line(bgl_0000_str.name, start);
    Put_Opcode_Line(bgl_0000_str.name, start);
    if (s.source) {
      Get_Interpolation_Table(s.path, table, start);
      // The reader holds the first values of a long run; the source carries all of them.
      for (size_t i = table.entry.size(); i < table.rows; ++i)
        table.entry.push_back(int16_t(Read_Word(s, int64_t(start) + 2 * int64_t(i))));
      Put_SCA_Interpolation_Table(ScaF(), table);
      Free_Interpolation_Table(table);
    }
    Count(BGL_count().IT_count);
    s.pos = ClampPos(int64_t(start) + Interpolation_Table_Length(table));
    return;
  }
  if ((regs.DSVer & 0xFF) != ds_SCASM || s.opcode != 0) {
    Unknown_Opcode(s, start);
  } else {
    s.stop = true;
  }
}

void Apply_Nesting_Before(Scan& s, Nesting n) {
  uint16_t& depth = Run().nest_index;
  switch (n) {
    case Nesting::close_condition:
      if (s.nest_added > 0) {
        depth = depth > s.nest_added ? uint16_t(depth - s.nest_added) : 0;
        s.nest_added = 0;
      }
      break;
    case Nesting::close_transform:
      if (depth > 0) --depth;
      if (depth == 0) {
        BGL_PART_FPos& t = s.part_template;
        t.TTFPos = t.RTFPos = t.ATTFPos = t.ARTFPos = t.TMFPos = t.TEFPos = 0;
      }
      break;
    case Nesting::reset: depth = 0; break;
    default: break;
  }
}

void Apply_Nesting_After(Scan& s, Nesting n) {
  uint16_t& depth = Run().nest_index;
  if (n != Nesting::open_condition && n != Nesting::open) return;
  if (depth < 0xFFFF) ++depth;
  if (n == Nesting::open_condition && s.nest_added < 0xFFFF) ++s.nest_added;
}

void Record_Label(Scan& s, Label list, int32_t target) {
  if (list == Label::call) {
    Get_LABEL_regs(s.call_labels, target);
  } else if (list != Label::none) {
    Get_LABEL_regs(s.jump_labels, target);
  }
}

void Common_Handler_Steps(Scan& s, const OpcodeHandler& h, const opcode_info& info) {
  if (h.check != nullptr) {
    Verdict v = h.check(s);
    if (!v.valid) {
      Invalid_Opcode(s, v.suffix);
      return;
    }
  }
  if (h.before != nullptr) h.before(s);
  Apply_Nesting_Before(s, h.nesting);
  Put_Opcode_Line(info.name, s.record);
  if (h.blank_line) LogF().WriteLn();
  if (h.label != Label::none) {
    int64_t off = 0;
    switch (h.field) {
      case Field::s16: off = int16_t(Read_Word(s, int64_t(s.record) + 2)); break;
      case Field::u16: off = Read_Word(s, int64_t(s.record) + 2); break;
      case Field::s32: off = Get_VAR32(s.path, s.record + 2); break;
      case Field::none: break;
    }
    if (h.label != Label::jump_if_positive || off > 0) {
      // Targets are 32-bit positions: an offset that runs past them wraps, as on file.
      const int32_t target = int32_t(uint32_t(s.record) + uint32_t(int32_t(off)));
      Record_Label(s, h.label, target);
      if (s.source && int32_t(off) > 0) s.labels_named.insert(target);
    }
  }
  if (h.effect != nullptr) h.effect(s);
  if (s.source && h.source != nullptr) h.source(s);
  // Conditions and transforms open their level once their own lines are written.
  Apply_Nesting_After(s, h.nesting);
  if (h.relocated) Hook_Relocate(s, h.field);
  if (h.counter != nullptr) Count(BGL_count().*h.counter);
  int64_t length =
      h.length != nullptr ? h.length(s) : Get_opcode_length(s.path, s.record, mdl_regs().FSVer);
  Advance(s, length);
  if (h.after != nullptr) h.after(s);
}

// ---- Objects and parts -----------------------------------------------------------------------

BGL_MODEL_FPos* Current_Object(Scan& s) {
  auto& objects = s.bof->BOF;
  if (s.object_index < 1 || s.object_index > objects.size()) return nullptr;
  return &objects[s.object_index - 1];
}

BGL_PART_FPos* Current_Part(Scan& s) { return BOF_Part(*s.bof, s.object_index, s.part_index); }

void Open_Object(Scan& s) {
  // The object before it is complete: it keeps every part that was made for it.
  if (BGL_MODEL_FPos* previous = Current_Object(s)) {
    previous->part_count = std::min(s.part_index, MaxPartCount);
    if (previous->PART.size() < previous->part_count) previous->PART.resize(previous->part_count);
  }
  if (s.object_index < 0xFFFF) ++s.object_index;
  s.part_index = 0;
  auto& objects = s.bof->BOF;
  if (s.object_index <= MaxObjectCount && objects.size() < s.object_index) objects.emplace_back();
}

void Update_Maxima(Scan& s) {
  BOF_regs& b = *s.bof;
  b.max_xRL_count = std::max(b.max_xRL_count, s.xRL_count);
  b.max_xFAx_count = std::max(b.max_xFAx_count, s.xFAx_count);
  b.max_xRES_count = std::max(b.max_xRES_count, s.xRES_count);
}

BGL_PART_FPos* Ensure_Part(Scan& s) {
  BGL_MODEL_FPos* object = Current_Object(s);
  if (object == nullptr || s.part_index < 1 || s.part_index > MaxPartCount) return nullptr;
  if (object->PART.size() < s.part_index) object->PART.resize(s.part_index);
  return &object->PART[s.part_index - 1];
}

void Append_Position(FPos_list& list, int32_t pos) {
  if (list.size() < MaxxFAxCount) list.push_back(pos);
}

}  // namespace zarc
