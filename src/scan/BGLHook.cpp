// The converter hooks of the walk. In the first and the second scan the scanned file is the
// input, and every position is also the position of the same record in the working copies; a
// check scan walks a finished copy, whose positions differ, so the fixed edits of the copies
// are left out there.
#include "scan/BGLHook.h"

#include <string>

#include "base/BGLCode.h"
#include "bgl/BGLCFS2.h"
#include "bgl/BGLClass.h"
#include "bgl/BGLFS80.h"
#include "bgl/BGLStr.h"
#include "ident/BGLVers.h"
#include "sca/BGLVarTable.h"
#include "scan/BGLJump.h"
#include "scan/BGLLog.h"
#include "scan/BGLObj.h"

namespace zarc {

namespace {

// ---- Relocation -------------------------------------------------------------------------------

constexpr int32_t kOffsetPos = 2;  // every relocated offset follows the opcode word

int64_t Read_Offset(const Scan& s, Field field) {
  switch (field) {
    case Field::s16: return int16_t(Read_Word(s, int64_t(s.record) + kOffsetPos));
    case Field::u16: return Read_Word(s, int64_t(s.record) + kOffsetPos);
    case Field::s32: return Get_VAR32(s.path, s.record + kOffsetPos);
    case Field::none: break;
  }
  return 0;
}

bool Fits(Field field, int64_t v) {
  switch (field) {
    case Field::s16: return v >= INT16_MIN && v <= INT16_MAX;
    case Field::u16: return v >= 0 && v <= UINT16_MAX;
    case Field::s32: return v >= INT32_MIN && v <= INT32_MAX;
    case Field::none: break;
  }
  return false;
}

// Writes the corrected offset of the record into a copy, where the record lies at the same
// position as in the input. An offset that its field cannot hold is not written: the record
// keeps its old offset, and the console shows its failure line.
void Put_Offset(const Scan& s, Field field, const std::string& copy, int64_t off, int64_t moved) {
  if (moved == off) return;  // the copy holds the input's offset already
  if (!Fits(field, moved)) {
    const opcode_info* info = Get_opcode_info(s.opcode, mdl_regs().FSVer);
    const std::string name = info != nullptr ? std::string(info->name) : Hex(s.opcode);
    Put_Failure_Line(name + " offset", s.record);
    return;
  }
  const int32_t at = s.record + kOffsetPos;
  if (field == Field::s32) {
    Put_VAR32(copy, int32_t(moved), at);
  } else {
    Put_VAR16(copy, uint16_t(moved), at);
  }
}

// ---- Model patches --------------------------------------------------------------------------

constexpr int32_t kCfs2CodeVersion = 0x0732;
constexpr s32 kReflectiveCat = 0x200;

// A check scan walks a patched copy: positions are not those of the input.
bool Check_Scan() { return Run().MdtFileCheck || Run().MdrFileCheck; }

bool MD8_Collect() { return Run().Md8FileOutput && !Run().Md8FileWrite; }
bool MD8_Relocate() { return Run().Md8FileOutput && Run().Md8FileWrite; }
bool MDT_Collect() { return Run().MdtFileOutput && !Run().MdtFileWrite; }
bool MDT_Relocate() { return Run().MdtFileOutput && Run().MdtFileWrite; }
bool MDR_Collect() { return Run().MdrFileOutput && !Run().MdrFileWrite; }
bool MDR_Relocate() { return Run().MdrFileOutput && Run().MdrFileWrite; }

// Enters the table or list at the record in an edit list with its growth. A full list takes no
// more ranges: the record is then left as it is, and so is every offset across it.
void Enter_Range(Scan& s, JUMP_regs& list, int32_t length, int32_t extend) {
  s.table_end = int32_t(int64_t(s.record) + length);
  if (Get_JUMP_regs(list, s.record, s.table_end)) Ext_JUMP_regs(list, extend);
}

// MDR: a material's texture is renumbered to its place in the extended list met last.
void MDR_Renumber(Scan& s) {
  BGL_SET_MATERIAL rec;
  Get_BGL_SET_MATERIAL(s.path, rec, s.record);
  if (rec.texture_index < 0 || s.texture_list_pos <= 0) return;
  const u16 index = BGL_TEXTURE_LIST_Reflective_Index(s.texture_list, s.reflective_list,
                                                      u16(rec.texture_index + 1));
  // A selection outside the list stays as it was.
  if (index == 0) return;
  rec.texture_index = s16(index - 1);
  Put_BGL_SET_MATERIAL(Run().MdrPath, rec, s.record);
}

// MDR check scan with TranspDisable: a transparent material gets no reflection, so the first
// companion from its texture on is switched off again in the patched file itself.
void MDR_Transparency_Fix(Scan& s) {
  BGL_SET_MATERIAL rec;
  Get_BGL_SET_MATERIAL(s.path, rec, s.record);
  if (rec.texture_index < 0 || s.texture_list_pos <= 0) return;
  if (!BGL_MATERIAL_LIST_Transparent(Current_MATERIAL_LIST(), u32(rec.material_index) + 1)) return;
  BGL_TEXTURE_LIST list;
  Get_BGL_TEXTURE_LIST(s.path, list, s.texture_list_pos);
  for (size_t i = size_t(rec.texture_index); i < list.texture_list.size(); ++i) {
    texture_rec& t = list.texture_list[i];
    if (t.cat != kReflectiveCat) continue;
    Put_Modify_Line(bgl_0xB7_str.name, s.texture_list_pos);
    t.cat = 0;
    Put_BGL_TEXTURE_LIST(s.path, list, s.texture_list_pos);
    break;
  }
  Free_BGL_TEXTURE_LIST(list);
}

}  // namespace

// The second scan: the offset as read from the input, corrected by the bytes that the
// conversion removes (MD8) or inserts (MDT, MDR) between the record and its target, in
// either direction. At most one of the three runs in a run.
void Hook_Relocate(Scan& s, Field field) {
  const RunState& run = Run();
  const bool md8 = MD8_Relocate();
  // The variable base of the MDT patch moves with the table run it addresses; its own hook
  // writes it.
  const bool mdt = MDT_Relocate() && s.opcode != 0x89;
  const bool mdr = MDR_Relocate();
  if (field == Field::none || !(md8 || mdt || mdr)) return;
  const int64_t off = Read_Offset(s, field);
  const int32_t off32 = int32_t(off);
  if (md8) Put_Offset(s, field, run.Md8Path, off, off - JUMP_offset(FS9_jump(), s.record, off32));
  if (mdt) Put_Offset(s, field, run.MdtPath, off, off + JUMP_extended(MDT_jump(), s.record, off32));
  if (mdr) Put_Offset(s, field, run.MdrPath, off, off + JUMP_extended(MDR_jump(), s.record, off32));
}

// The first scan of an MD8 conversion: the FS2004 record [fs9_start, pos) is cut out. A full
// edit list takes no more: such a record is then kept, and every offset across it stays.
void Hook_FS9_Record(Scan& s) {
  if (MD8_Collect()) Get_JUMP_regs(FS9_jump(), s.fs9_start, s.pos);
}

void Hook_Translation_Table(Scan& s, const Translation_Table&) {
  if (!MDT_Collect()) return;
  Translation_Table t;
  Get_Translation_Table(s.path, t, s.record);
  const uint16_t extend = Translation_Table_Extend(s.path, t, s.record);
  if (extend > 0) Enter_Range(s, MDT_jump(), Translation_Table_Length(t), extend);
}

void Hook_Rotation_Table(Scan& s, const Rotation_Table&) {
  const RunState& run = Run();
  // MD8: the older simulator turns the ailerons the other way round, and the pitch animation
  // needs its hinge fix.
  if (run.Md8FileOutput && !Check_Scan()) {
    const bool aileron = BGL_ANIMATE_AILERON_LEFT(s.path, s.record) ||
                         BGL_ANIMATE_AILERON_RIGHT(s.path, s.record);
    const bool pitch = BGL_ANIMATE_PLANE_PITCH(s.path, s.record);
    if (aileron || pitch) {
      Rotation_Table t;
      Get_Rotation_Table(s.path, t, s.record);
      if (aileron) Rev_Rotation_Table(t);
      if (pitch) Fix_Rotation_Table_Hinge_Fix(t);
      Put_Rotation_Table(run.Md8Path, t, s.record);
    }
  }
  if (run.Md2FileOutput && !Check_Scan() && BGL_ANIMATE_lever_x(s.path, s.record)) {
    Rotation_Table t;
    Get_Rotation_Table(s.path, t, s.record);
    Fix_Rotation_Table_Hinge_Fix(t);
    Put_Rotation_Table(run.Md2Path, t, s.record);
  }
  if (MDT_Collect()) {
    Rotation_Table t;
    Get_Rotation_Table(s.path, t, s.record);
    const uint16_t extend = Rotation_Table_Extend(s.path, t, s.record);
    if (extend > 0) Enter_Range(s, MDT_jump(), Rotation_Table_Length(t), extend);
  }
}

void Hook_VAR_BASE32(Scan& s) {
  const RunState& run = Run();
  if (!MDT_Relocate() && !run.MdtFileCheck) return;
  BGL_VAR_BASE32 rec;
  Get_BGL_VAR_BASE32(s.path, rec, s.record);
  s.anim_table_pos = int32_t(uint32_t(s.record) + uint32_t(rec.address));
  if (MDT_Relocate()) {
    // The tables at the variable base grow: a base behind the record moves away from it by
    // the growth of every table between them, one ahead of it by that of the tables before it.
    const int32_t grown = JUMP_extended(MDT_jump(), s.record, rec.address);
    if (grown != 0) {
      rec.address = int32_t(uint32_t(rec.address) + uint32_t(grown));
      Put_BGL_VAR_BASE32(run.MdtPath, rec, s.record);
    }
  }
  // A base behind the record must address the leading word of a table (1 or 3), or a 2.
  if (run.MdtFileCheck && rec.address < -1) {
    const uint16_t w = Get_VAR16(s.path, s.anim_table_pos);
    if (w != 1 && w != 2 && w != 3) Put_Failure_Line(std::string(bgl_0x89_str.name) + " address", s.record);
  }
}

void Hook_ANIMATE(Scan& s) {
  if (!MDT_Relocate()) return;
  BGL_ANIMATE rec;
  Get_BGL_ANIMATE(s.path, rec, s.record);
  // vtable counts from the variable base: it grows by the tables that lie before its own.
  const int32_t grown = JUMP_extended(MDT_jump(), s.anim_table_pos, rec.vtable);
  if (grown == 0) return;
  rec.vtable = int32_t(uint32_t(rec.vtable) + uint32_t(grown));
  Put_BGL_ANIMATE(Run().MdtPath, rec, s.record);
}

void Hook_TEXTURE_LIST(Scan& s) {
  if (MDR_Collect()) {
    BGL_TEXTURE_LIST list, copy;
    Get_BGL_TEXTURE_LIST(s.path, list, s.record);
    Ref_BGL_TEXTURE_LIST(list, copy);
    Enter_Range(s, MDR_jump(), BGL_TEXTURE_LIST_Length(list), BGL_TEXTURE_LIST_Extend(list, copy));
    Free_BGL_TEXTURE_LIST(list);
    Free_BGL_TEXTURE_LIST(copy);
  }
  if (!Run().MdrFileWrite) return;
  s.texture_list_pos = s.record;
  // The selections that follow are renumbered over this list and its extended copy.
  if (MDR_Relocate()) {
    Get_BGL_TEXTURE_LIST(s.path, s.texture_list, s.record);
    Ref_BGL_TEXTURE_LIST(s.texture_list, s.reflective_list);
  }
}

void Hook_SET_MATERIAL(Scan& s) {
  const RunState& run = Run();
  if (MDR_Relocate()) MDR_Renumber(s);
  if (run.MdrFileWrite && run.MdrFileCheck && run.TranspDisable) MDR_Transparency_Fix(s);
}

void Hook_MATERIAL_LIST(Scan& s) {
  const RunState& run = Run();
  if (!run.MdsFileOutput || Check_Scan()) return;
  BGL_MATERIAL_LIST list = Current_MATERIAL_LIST();
  Set_BGL_MATERIAL_LIST(list);
  Put_BGL_MATERIAL_LIST(run.MdsPath, list, s.record);
}

void Hook_BEGIN(Scan& s) {
  const RunState& run = Run();
  if (!run.Md2FileOutput || Check_Scan()) return;
  BGL_BEGIN rec;
  Get_BGL_BEGIN(s.path, rec, s.record);
  rec.version = kCfs2CodeVersion;
  Put_BGL_BEGIN(run.Md2Path, rec, s.record);
}

}  // namespace zarc
