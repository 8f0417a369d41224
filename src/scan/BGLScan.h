// The state of one walk and the description of the opcode handlers it dispatches to. Used by
// the walk (BGLObj.cpp), the handler tables (BGLHandlers.cpp) and the converter hooks
// (BGLHook.cpp); nothing outside the scan needs it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/OS.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS70.h"
#include "bgl/BGLFS80.h"
#include "scan/BGLJump.h"
#include "scan/BGLFlow.h"
#include "scan/BGLLabel.h"
#include "scan/BGLObj.h"

namespace zarc {

// Everything one walk holds. Each walk starts from a fresh state, so that a second scan or a
// check scan in the same run sees nothing of the walks before it; what a walk builds up (its
// counters, the lists and the scale in force at its end) stays readable after it, for the
// outputs, until the next walk starts.
struct BOF_scan_state {
  std::string path;  // the scanned file; every record is read from it
  int32_t file_size = 0;
  int32_t pos = 0;     // where the walk stands; each handler advances it past its record
  int32_t record = 0;  // the position of the record being handled
  int32_t end = 0;     // the end of the code range walked: the BGL code, or an MDL9 list section
  uint16_t opcode = 0, prev_opcode = 0;
  uint16_t bgl_class = 0;
  opcode_set valid_set;
  uint16_t object_index = 0;     // current object (1-based, 0 = none yet)
  uint16_t part_index = 0;       // current part within it
  bool object_open = false;      // a classic object is open
  bool texture_objects = false;  // texture lists open objects
  bool begin_seen = false;       // a BGL_BEGIN has been met
  bool stop = false;             // end the walk after this step
  uint16_t nest_added = 0;       // levels added by conditions since the last BGL_RETURN
  uint8_t header_kind = 0;       // scenery files: 1 large header, 2 library header at pos
  int32_t jump_end = 0;          // furthest forward jump target: classic objects end there
  BGL_PART_FPos part_template;   // positions collected for the next FS2002 part
  uint16_t xRL_index = 0, xFAx_index = 0;
  uint16_t xRL_count = 0, xFAx_count = 0, xRES_count = 0;
  int32_t table_end = 0, texture_list_pos = 0, anim_table_pos = 0, fs9_start = 0;
  // MDR second scan: the texture list at texture_list_pos and its copy with the companions.
  BGL_TEXTURE_LIST texture_list, reflective_list;
  LABEL_regs call_labels, jump_labels, library_labels, area_labels;
  LabelSet labels_written;  // the positions whose label line the source has
  LabelSet labels_named;    // forward targets, which the statements name as labels
  // Source: the bytes walked over without a statement that reads back as them, not yet
  // written as data ([gap_start, gap_end), none while gap_start is negative), and in scenery
  // files the end of the area or library object being walked (bytes past it are not code).
  int32_t gap_start = -1, gap_end = -1;
  int32_t block_end = -1;
  std::vector<uint8_t> check_bytes;  // the bytes of the step being checked, room kept

  BOF_regs* bof = nullptr;
  bool walk = true;               // there is code to walk
  bool first_scan = true;         // no write flag set: progress lines on the console
  bool source = false;            // the source file is written
  int32_t material_in_force = 0;  // the last BGL_SET_MATERIAL since the last BGL_BEGIN
  JumpSearch table_end_search;    // the interpolation-table probe
  JumpSearch vertex_list_search;  // the end of a 0xBF record

  BGL_count_regs counts;              // BGL_count()
  BGL_SUPER_SCALE scale = Default_Scale();  // BGL_SCALE()
  BGL_VERTEX_LIST vertex_list;        // Current_VERTEX_LIST()
  BGL_MATERIAL_LIST material_list;    // Current_MATERIAL_LIST()
  TextFile log;                       // LogF()
  TextFile sca;                       // ScaF()

  // The scale at the start of every walk: super_scale 16, that of an object scale of 65536.
  static BGL_SUPER_SCALE Default_Scale();
};
using Scan = BOF_scan_state;

// What the scan keeps for the whole run: the object table of the model, the edit lists of the
// converters, and the walk that runs or ran last. Reset_BGLObj empties it.
struct BOF_run_state {
  BOF_regs bof;         // BOF()
  JUMP_regs FS9_jump;   // FS9_jump()
  JUMP_regs MDT_jump;   // MDT_jump()
  JUMP_regs MDR_jump;   // MDR_jump()
  std::unique_ptr<BOF_scan_state> walk = std::make_unique<BOF_scan_state>();
  // The flow of the code of the last scan, walked when a drawing first asks for it.
  std::unique_ptr<ModelFlow> flow;
  std::string flow_path;
  const BOF_regs* flow_bof = nullptr;
};
BOF_run_state& Scan_Run();
// The walk that runs, or the last one (a fresh state before the first).
inline Scan& Current_Scan() { return *Scan_Run().walk; }

// ---- Handler descriptions ----------------------------------------------------------------------

// The relative offset field at record offset 2 that names a flow target.
enum class Field : uint8_t { none, s16, u16, s32 };
// Where the target of that field goes.
enum class Label : uint8_t {
  none,
  jump,              // jump_labels
  call,              // call_labels
  jump_if_positive,  // jump_labels, only for an offset above 0
};
// What a record does to the nesting depth of the log.
enum class Nesting : uint8_t {
  none,
  open_condition,   // +1 after the record, counted until the next BGL_RETURN
  open,             // +1 after the record
  close_condition,  // BGL_RETURN: the levels its conditions added, before the record
  close_transform,  // BGL_TRANSFORM_END: -1 before the record
  reset,            // 0 before the record
};

// The outcome of a record's validity test; suffix follows the opcode in the invalid line.
struct Verdict {
  bool valid = true;
  std::string_view suffix;
};

using ScanStep = void (*)(Scan&);

// One opcode: what the common steps of every handler do with it, and what it adds of its own.
// Its log name and, unless `length` is given, its length come from the opcode catalogue.
struct OpcodeHandler {
  BGL_counter counter = nullptr;
  Field field = Field::none;
  Label label = Label::none;
  bool relocated = false;  // the offset field is rewritten in the working copies
  Nesting nesting = Nesting::none;
  bool blank_line = false;  // an empty log line after the opcode line
  Verdict (*check)(Scan&) = nullptr;
  ScanStep before = nullptr;  // after the check, before the opcode line
  ScanStep effect = nullptr;  // after the opcode line and the label
  ScanStep source = nullptr;  // the source statements
  int32_t (*length)(Scan&) = nullptr;
  ScanStep after = nullptr;   // once pos has moved past the record
  ScanStep handle = nullptr;  // the whole handler, for records whose steps differ
};

// The handler of an opcode word, or nullptr. FSVer decides the form of 0x4A.
const OpcodeHandler* Get_Opcode_Handler(uint16_t opcode, uint16_t FSVer);

// ---- Steps shared by the handlers -------------------------------------------------------------
void Common_Handler_Steps(Scan& s, const OpcodeHandler& h, const opcode_info& info);
// pos := record + n, and always past the record.
void Advance(Scan& s, int64_t n);
void Invalid_Opcode(Scan& s, std::string_view suffix);
void Unknown_Opcode(Scan& s, int32_t at);
// A word that is no opcode of the model: an unknown opcode, or an interpolation table.
void Not_An_Opcode(Scan& s);
void Apply_Nesting_Before(Scan& s, Nesting n);
void Apply_Nesting_After(Scan& s, Nesting n);
void Record_Label(Scan& s, Label list, int32_t target);
uint16_t Read_Word(const Scan& s, int64_t pos);

// Objects and parts.
BGL_MODEL_FPos* Current_Object(Scan& s);
BGL_PART_FPos* Current_Part(Scan& s);
void Open_Object(Scan& s);
void Update_Maxima(Scan& s);
// The part record at part_index, allocated (zero) when the object has none there yet.
BGL_PART_FPos* Ensure_Part(Scan& s);
// Appends pos to a position list of the current part (first MaxxFAxCount entries kept).
void Append_Position(FPos_list& list, int32_t pos);

}  // namespace zarc
