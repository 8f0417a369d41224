/*
 * Names the variable behind an animation table and repairs the table's key frames according to
 * that name. BGL_ANIMATE_Name scans forward from the table to an animation record, and BGL_VarName
 * turns its input variable into text. The classification tests compare that text, MissingFrames
 * joins them with the frame tests, and RowsAdded limits the result to the room in the table. The
 * fix routine repeats the frame and name tests itself, so a change to the conditions has to be
 * made in both places.
 */
#include "sca/BGLNames.h"

#include <algorithm>
#include <array>

#include "base/BGLCode.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS80.h"
#include "ident/BGLVers.h"

namespace zarc {

std::string BGL_VarName(int32_t offset) {
  const mdl_registers& regs = mdl_regs();
  // The FS98 table and the parameter block are searched with these 16 bits, the DICT with the
  // whole offset.
  const uint16_t low = uint16_t(offset & 0xFFFF);
  if (regs.FSVer == fs_FS98) return std::string(VarTable_str(low));
  // Everything up to 150 ends here, negative offsets included, whatever param_block_str returns.
  if (offset < 0 || offset <= 150) return param_block_str(low);
  std::string name = DICT_uName(regs.DICT_length, regs.DICT, offset);
  if (!name.empty()) return name;
  // Reached when DICT_uName gave an empty name. A result of 0 means no record; otherwise the
  // remark is looked up from the following record.
  const u16 k = DICT_uName_Index(regs.DICT_length, regs.DICT, offset);
  if (k == 0) return {};
  u16 next = u16(k + 1);
  bool more = false;
  return DICT_Remark(regs.DICT_length, regs.DICT, next, more);
}

namespace {

constexpr uint16_t kAnimate = 0xAD, kVarBase32 = 0x89;

}  // namespace

std::string BGL_ANIMATE_Name(std::string_view path, int32_t position) {
  FileWindow file(path);
  bool translation_skipped = false, rotation_skipped = false;
  // Held in 64 bits so that adding a table length cannot overflow; a negative position is raised
  // to 0.
  int64_t p = std::max(position, 0);
  // A whole word has to fit: with 10 bytes in the file the last position examined is 8.
  while (p + 2 <= file.size()) {
    const uint16_t w = file.word(p);
    // Stays 1 for unknown words, for tables that fail the validity test and for a second table of
    // a kind, so the loop always advances past them.
    int64_t step = 1;
    if (w == ANIM_TRANS_word && !translation_skipped) {
      Translation_Table t;
      Get_Translation_Table_Header(path, t, int32_t(p));
      if (Translation_Table_Valid(t)) {
        step = Translation_Table_Length(t);
        // Set only after a valid table, so a chance match of the table word leaves the skip
        // available for a real one.
        translation_skipped = true;
      }
    } else if (w == ANIM_QUAT_word && !rotation_skipped) {
      Rotation_Table t;
      Get_Rotation_Table_Header(path, t, int32_t(p));
      if (Rotation_Table_Valid(t)) {
        step = Rotation_Table_Length(t);
        rotation_skipped = true;
      }
    } else if (w == kVarBase32) {
      // Steps over the whole 0x89 record, so that its remaining bytes are not taken for a table or
      // an animation word.
      step = 6;
    } else if (w == kAnimate) {
      BGL_ANIMATE rec;
      Get_BGL_ANIMATE(path, rec, int32_t(p));
      // Ends the walk at the first animation record; if its variable is unknown the result is
      // empty, just as when no record follows.
      return BGL_VarName(rec.vinput);
    }
    p += step;
  }
  return {};
}

namespace {

template <size_t N>
bool NameIs(std::string_view path, int32_t position, const std::array<std::string_view, N>& names) {
  const std::string name = BGL_ANIMATE_Name(path, position);
  // The whole name must match; an empty name matches none of the lists used here.
  return std::find(names.begin(), names.end(), name) != names.end();
}

bool NameHas(std::string_view path, int32_t position, std::string_view text) {
  // Finds the text at any place in the name, with case respected.
  return BGL_ANIMATE_Name(path, position).find(text) != std::string::npos;
}

}  // namespace

bool BGL_ANIMATE_gear(std::string_view path, int32_t position) {
  static constexpr std::array<std::string_view, 3> names = {"l_gear", "r_gear", "c_gear"};
  return NameIs(path, position, names);
}

bool BGL_ANIMATE_wingfold(std::string_view path, int32_t position) {
  static constexpr std::array<std::string_view, 2> names = {"l_wingfold", "r_wingfold"};
  return NameIs(path, position, names);
}

bool BGL_ANIMATE_lever_x(std::string_view path, int32_t position) {
  static constexpr std::array<std::string_view, 4> names = {
      "lever_water_rudder", "lever_stick_fore_aft", "lever_stick_l_r", "lever_pedals_l_r"};
  return NameIs(path, position, names);
}

bool BGL_ANIMATE_AILERON_LEFT(std::string_view path, int32_t position) {
  return NameHas(path, position, "AILERON LEFT DEFLECTION");
}
bool BGL_ANIMATE_AILERON_RIGHT(std::string_view path, int32_t position) {
  return NameHas(path, position, "AILERON RIGHT DEFLECTION");
}
bool BGL_ANIMATE_PLANE_PITCH(std::string_view path, int32_t position) {
  return NameHas(path, position, "PLANE PITCH");
}

namespace {

// The key frames a table lacks: f for frame 0 of a wing fold, g for frame 200 of a gear.
struct Missing {
  bool f = false, g = false;
};

template <class Table, bool (*First)(const Table&), bool (*Last)(const Table&)>
Missing MissingFrames(std::string_view path, const Table& table, int32_t position) {
  Missing m;
  // The frame test comes first because it works on the table in memory, while the name lookup
  // scans the file. The table must therefore have been read whole.
  if (!First(table)) m.f = BGL_ANIMATE_wingfold(path, position);
  if (!Last(table)) m.g = BGL_ANIMATE_gear(path, position);
  return m;
}

// The rows the repair can add: one per missing frame while the table has room; none to a
// table without rows (the repair copies a row).
uint16_t RowsAdded(const Missing& m, size_t rows) {
  if (rows == 0) return 0;
  size_t added = 0;
  for (bool need : {m.f, m.g})
    if (need && rows + added < MaxFrameCount) ++added;
  return uint16_t(added);
}

}  // namespace

bool Translation_Table_Error(std::string_view path, const Translation_Table& table,
                             int32_t position) {
  Missing m = MissingFrames<Translation_Table, Translation_Table_Frame_000,
                            Translation_Table_Frame_200>(path, table, position);
  // Room plays no part here: a full table that lacks its frame is reported, although the extend
  // routine gives 0 bytes for it.
  return m.f || m.g;
}

bool Rotation_Table_Error(std::string_view path, const Rotation_Table& table, int32_t position) {
  Missing m = MissingFrames<Rotation_Table, Rotation_Table_Frame_000, Rotation_Table_Frame_200>(
      path, table, position);
  return m.f || m.g;
}

uint16_t Translation_Table_Extend(std::string_view path, const Translation_Table& table,
                                  int32_t position) {
  Missing m = MissingFrames<Translation_Table, Translation_Table_Frame_000,
                            Translation_Table_Frame_200>(path, table, position);
  // A translation row is 16 bytes, so one missing frame with room gives 16.
  return uint16_t(16 * RowsAdded(m, table.entry.size()));
}

uint16_t Rotation_Table_Extend(std::string_view path, const Rotation_Table& table,
                               int32_t position) {
  Missing m = MissingFrames<Rotation_Table, Rotation_Table_Frame_000, Rotation_Table_Frame_200>(
      path, table, position);
  // A rotation row is 20 bytes, four more than a translation row.
  return uint16_t(20 * RowsAdded(m, table.entry.size()));
}

// Follows tables that lie directly behind one another and adds up their growth; the first other
// word or invalid table ends the run with the sum so far. Two rotation tables that each gain one
// row give 40, or 20 when limit is above 0.
int32_t BGL_ANIMATE_Table_Extend(std::string_view path, int32_t position, int32_t limit) {
  int32_t sum = 0;
  int64_t p = position;
  const int32_t size = FSize(path);
  while (p >= 0 && p + 2 <= size) {
    const uint16_t w = Get_VAR16(path, int32_t(p));
    if (w == ANIM_TRANS_word) {
      Translation_Table t;
      Get_Translation_Table_Header(path, t, int32_t(p));
      if (!Translation_Table_Valid(t)) break;
      Get_Translation_Table(path, t, int32_t(p));
      sum += Translation_Table_Extend(path, t, int32_t(p));
      // Moves by the stored length, since the table was measured and not changed.
      p += Translation_Table_Length(t);
    } else if (w == ANIM_QUAT_word) {
      Rotation_Table t;
      Get_Rotation_Table_Header(path, t, int32_t(p));
      if (!Rotation_Table_Valid(t)) break;
      Get_Rotation_Table(path, t, int32_t(p));
      sum += Rotation_Table_Extend(path, t, int32_t(p));
      p += Rotation_Table_Length(t);
    } else {
      break;
    }
    if (limit > 0) break;
  }
  return sum;
}

void Fix_BGL_ANIMATE_Table(std::string_view source, std::string_view destination,
                           int32_t position) {
  const uint16_t w = Get_VAR16(source, position);
  if (w == ANIM_TRANS_word) {
    Translation_Table t;
    Get_Translation_Table_Header(source, t, position);
    if (!Translation_Table_Valid(t)) return;
    Get_Translation_Table(source, t, position);
    // The name is looked up in source at the original position, because the records that follow
    // the table are there and not in the copy.
    if (!Translation_Table_Frame_000(t) && BGL_ANIMATE_wingfold(source, position))
      Fix_Translation_Table_Frame_000(t);
    // This tests the table as the first fix left it, so the order of the two steps matters.
    if (!Translation_Table_Frame_200(t) && BGL_ANIMATE_gear(source, position))
      Fix_Translation_Table_Frame_200(t);
    // The current size of destination is the write position, so repeated calls place tables one
    // after another. A valid table without missing frames is copied too.
    Put_Translation_Table(destination, t, FSize(destination));
  } else if (w == ANIM_QUAT_word) {
    Rotation_Table t;
    Get_Rotation_Table_Header(source, t, position);
    if (!Rotation_Table_Valid(t)) return;
    Get_Rotation_Table(source, t, position);
    if (!Rotation_Table_Frame_000(t) && BGL_ANIMATE_wingfold(source, position))
      Fix_Rotation_Table_Frame_000(t);
    if (!Rotation_Table_Frame_200(t) && BGL_ANIMATE_gear(source, position))
      Fix_Rotation_Table_Frame_200(t);
    Put_Rotation_Table(destination, t, FSize(destination));
  }
}

}  // namespace zarc
