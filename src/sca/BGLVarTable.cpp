/*
 * Finds which variable drives an animation table and uses that name to decide whether the table
 * needs an extra frame row. The name comes from walking the file forward from the table to the
 * next animate record and resolving that record's input offset through the model registers, so
 * those registers must already describe the same file. One shared repair decision feeds the error
 * checks, the byte counts of the added rows and the writer that appends the repaired table to the
 * destination, which keeps the counts and the written rows in step.
 */
#include "sca/BGLVarTable.h"

#include <algorithm>
#include <array>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS80.h"
#include "ident/BGLVers.h"

namespace zarc {

namespace {

constexpr uint16_t kAnimateWord = 0xAD;
constexpr uint16_t kVarBase32Word = 0x89;
// Counted from the opcode word itself, so it includes those two bytes.
constexpr int32_t kVarBase32Length = 6;
constexpr int32_t kLastParamOffset = 150;  // offsets up to here name the parameter block

template <size_t N>
bool IsOneOf(const std::string& name, const std::array<std::string_view, N>& names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A case-sensitive substring test, unlike IsOneOf, which needs the whole name to match.
bool Contains(const std::string& name, std::string_view part) {
  return name.find(part) != std::string::npos;
}

bool IsGear(const std::string& name) {
  static constexpr std::array<std::string_view, 3> kGear = {"l_gear", "r_gear", "c_gear"};
  return IsOneOf(name, kGear);
}

bool IsWingfold(const std::string& name) {
  static constexpr std::array<std::string_view, 2> kWingfold = {"l_wingfold", "r_wingfold"};
  return IsOneOf(name, kWingfold);
}

// The rows that the repair of a table adds: a frame-0 row in front of a wing-fold table that
// lacks it, a frame-200 row behind a gear table that lacks it; never more than the table has
// room for.
struct Repair {
  // The wing-fold and gear name lists share no name, so at most one of the two flags is set for a
  // table.
  bool first = false;
  bool last = false;
  int rows() const { return int(first) + int(last); }
};

// The table must be read whole and position must be the table's own place in the file, because the
// name lookup starts walking there.
template <class Table, bool (*Frame000)(const Table&), bool (*Frame200)(const Table&)>
Repair Table_Repair(std::string_view path, const Table& table, int32_t position) {
  Repair r;
  // The smaller of the declared row count and the entries held is used; when either is zero there
  // is nothing to repair.
  size_t held = std::min<size_t>(table.rows, table.entry.size());
  if (held == 0 || held >= MaxFrameCount) return r;
  const std::string name = BGL_ANIMATE_Name(path, position);
  r.first = !Frame000(table) && IsWingfold(name);
  // The row in front takes up room too, so it is counted before the test for a row behind.
  if (r.first) ++held;
  r.last = !Frame200(table) && IsGear(name) && held < MaxFrameCount;
  return r;
}

Repair Repair_Of(std::string_view path, const Translation_Table& table, int32_t position) {
  return Table_Repair<Translation_Table, Translation_Table_Frame_000, Translation_Table_Frame_200>(
      path, table, position);
}

Repair Repair_Of(std::string_view path, const Rotation_Table& table, int32_t position) {
  return Table_Repair<Rotation_Table, Rotation_Table_Frame_000, Rotation_Table_Frame_200>(
      path, table, position);
}

// The table at position read whole when its header is valid; false otherwise.
bool Read_Table(std::string_view path, Translation_Table& table, int32_t position) {
  // The header is checked first so that entries are read only under a row count that passed the
  // validity test.
  Get_Translation_Table_Header(path, table, position);
  if (!Translation_Table_Valid(table)) return false;
  Get_Translation_Table(path, table, position);
  return true;
}

bool Read_Table(std::string_view path, Rotation_Table& table, int32_t position) {
  Get_Rotation_Table_Header(path, table, position);
  if (!Rotation_Table_Valid(table)) return false;
  Get_Rotation_Table(path, table, position);
  return true;
}

// The animation walk over a table: the first valid table of each kind is skipped whole, any
// other is stepped through byte by byte.
template <class Table, void (*Header)(std::string_view, Table&, int32_t),
          bool (*Valid)(const Table&), u16 (*Length)(const Table&)>
int64_t Skip_Table(std::string_view path, int32_t pos, bool& skipped) {
  // Returns the number of bytes to advance. The caller keeps one flag per table kind, so a
  // translation table and a rotation table can both be skipped, in either order.
  Table t;
  Header(path, t, pos);
  if (skipped || !Valid(t)) return 1;
  skipped = true;
  return Length(t);
}

}  // namespace

// Three sources are tried by version and range. FS98 looks up the low 16 bits directly. Otherwise
// offsets up to 150 name the parameter block, so 150 goes there and 151 goes to the dictionary.
// Negative offsets also take the parameter block path, as their low 16 bits.
std::string BGL_VarName(int32_t offset) {
  const mdl_registers& regs = mdl_regs();
  const uint16_t low = uint16_t(uint32_t(offset) & 0xFFFF);
  if (regs.FSVer == fs_FS98) return std::string(VarTable_str(low));
  if (offset <= kLastParamOffset) return param_block_str(low);
  std::string name = DICT_uName(regs.DICT_length, regs.DICT, offset);
  if (!name.empty()) return name;
  // With no direct name, the dictionary remark stands in for it. An index of 0 means no entry was
  // found and gives an empty name; otherwise the remark is asked for at the index after it.
  const u16 k = DICT_uName_Index(regs.DICT_length, regs.DICT, offset);
  if (k == 0) return {};
  u16 index = u16(k + 1);
  bool more = false;
  return DICT_Remark(regs.DICT_length, regs.DICT, index, more);
}

// Returns the name for the first animate word met, or an empty string when the file ends first.
// The walk does not go on to a later record if that name turns out empty. Nothing is cached, so
// each call reads the file again.
std::string BGL_ANIMATE_Name(std::string_view path, int32_t position) {
  // A negative file size becomes 0, so the loop never runs and the name is empty.
  const int64_t size = std::max<int32_t>(FileSizeOf(path), 0);
  bool translation_skipped = false, rotation_skipped = false;
  int64_t at = std::max<int32_t>(position, 0);
  // Every step moves forward, so the walk ends at the end of the file at the latest.
  while (at + 2 <= size) {
    const int32_t p = int32_t(at);
    const uint16_t w = Get_VAR16(path, p);
    int64_t step = 1;
    if (w == ANIM_TRANS_word) {
      step = Skip_Table<Translation_Table, Get_Translation_Table_Header, Translation_Table_Valid,
                        Translation_Table_Length>(path, p, translation_skipped);
    } else if (w == ANIM_QUAT_word) {
      step = Skip_Table<Rotation_Table, Get_Rotation_Table_Header, Rotation_Table_Valid,
                        Rotation_Table_Length>(path, p, rotation_skipped);
    } else if (w == kVarBase32Word) {
      // Jumping the whole record keeps its operand from being read as an opcode: from 100 the next
      // word is read at 106.
      step = kVarBase32Length;
    } else if (w == kAnimateWord) {
      BGL_ANIMATE rec;
      Get_BGL_ANIMATE(path, rec, p);
      return BGL_VarName(rec.vinput);
    }
    at += step;
  }
  return {};
}

bool BGL_ANIMATE_gear(std::string_view path, int32_t position) {
  return IsGear(BGL_ANIMATE_Name(path, position));
}

bool BGL_ANIMATE_wingfold(std::string_view path, int32_t position) {
  return IsWingfold(BGL_ANIMATE_Name(path, position));
}

bool BGL_ANIMATE_lever_x(std::string_view path, int32_t position) {
  static constexpr std::array<std::string_view, 4> kLevers = {
      "lever_water_rudder", "lever_stick_fore_aft", "lever_stick_l_r", "lever_pedals_l_r"};
  return IsOneOf(BGL_ANIMATE_Name(path, position), kLevers);
}

// The text may stand anywhere in the name, so anything around it does not matter.
bool BGL_ANIMATE_AILERON_LEFT(std::string_view path, int32_t position) {
  return Contains(BGL_ANIMATE_Name(path, position), "AILERON LEFT DEFLECTION");
}

bool BGL_ANIMATE_AILERON_RIGHT(std::string_view path, int32_t position) {
  return Contains(BGL_ANIMATE_Name(path, position), "AILERON RIGHT DEFLECTION");
}

bool BGL_ANIMATE_PLANE_PITCH(std::string_view path, int32_t position) {
  return Contains(BGL_ANIMATE_Name(path, position), "PLANE PITCH");
}

bool Translation_Table_Error(std::string_view path, const Translation_Table& table,
                             int32_t position) {
  return Repair_Of(path, table, position).rows() > 0;
}

bool Rotation_Table_Error(std::string_view path, const Rotation_Table& table, int32_t position) {
  return Repair_Of(path, table, position).rows() > 0;
}

uint16_t Translation_Table_Extend(std::string_view path, const Translation_Table& table,
                                  int32_t position) {
  // The result is in bytes: the size of one entry times the rows to be added, 0 when the table
  // needs no repair.
  return uint16_t(kSize<Translation_Entry> * Repair_Of(path, table, position).rows());
}

uint16_t Rotation_Table_Extend(std::string_view path, const Rotation_Table& table,
                               int32_t position) {
  return uint16_t(kSize<Rotation_Entry> * Repair_Of(path, table, position).rows());
}

// Sums the added bytes over a run of tables lying directly one after another, stopping at the
// first word that is not a table or at a table with an invalid header. A limit above 0 stops after
// the first table; its size otherwise has no effect. A negative position gives 0.
int32_t BGL_ANIMATE_Table_Extend(std::string_view path, int32_t position, int32_t limit) {
  const int64_t size = std::max<int32_t>(FileSizeOf(path), 0);
  int64_t sum = 0;
  int64_t at = position;
  while (at >= 0 && at + 2 <= size) {
    const int32_t p = int32_t(at);
    const uint16_t w = Get_VAR16(path, p);
    if (w == ANIM_TRANS_word) {
      Translation_Table t;
      if (!Read_Table(path, t, p)) break;
      sum += Translation_Table_Extend(path, t, p);
      // The advance uses the table's length as stored in the file, without the added rows, since
      // the walk is over the unrepaired source.
      at += Translation_Table_Length(t);
    } else if (w == ANIM_QUAT_word) {
      Rotation_Table t;
      if (!Read_Table(path, t, p)) break;
      sum += Rotation_Table_Extend(path, t, p);
      at += Rotation_Table_Length(t);
    } else {
      break;
    }
    if (limit > 0) break;
  }
  return int32_t(std::min<int64_t>(sum, INT32_MAX));
}

// Appends the table at position to the end of destination, also when no row is added, so calls
// must come in the order the tables should stand. Another word or an invalid header writes
// nothing.
void Fix_BGL_ANIMATE_Table(std::string_view source, std::string_view destination,
                           int32_t position) {
  const uint16_t w = Get_VAR16(source, position);
  if (w == ANIM_TRANS_word) {
    Translation_Table t;
    if (!Read_Table(source, t, position)) return;
    // Both decisions are taken from the table as read, before either fix changes its rows, and by
    // the same rule as the byte counts.
    const Repair r = Repair_Of(source, t, position);
    if (r.first) Fix_Translation_Table_Frame_000(t);
    if (r.last) Fix_Translation_Table_Frame_200(t);
    Put_Translation_Table(destination, t, std::max<int32_t>(FileSizeOf(destination), 0));
  } else if (w == ANIM_QUAT_word) {
    Rotation_Table t;
    if (!Read_Table(source, t, position)) return;
    const Repair r = Repair_Of(source, t, position);
    if (r.first) Fix_Rotation_Table_Frame_000(t);
    if (r.last) Fix_Rotation_Table_Frame_200(t);
    Put_Rotation_Table(destination, t, std::max<int32_t>(FileSizeOf(destination), 0));
  }
}

}  // namespace zarc
