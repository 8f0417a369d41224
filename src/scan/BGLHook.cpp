// The converter hooks of the walk. In the first and the second scan the scanned file is the
// input, and every position is also the position of the same record in the working copies.
#include "scan/BGLHook.h"

#include <string>

#include "base/BGLCode.h"
#include "bgl/BGLClass.h"
#include "ident/BGLVers.h"
#include "scan/BGLJump.h"
#include "scan/BGLLog.h"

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

}  // namespace

// The second scan: the offset as read from the input, corrected by the bytes that the
// conversion removes (MD8) or inserts (MDT, MDR) between the record and its target, in
// either direction. At most one of the three runs in a run.
void Hook_Relocate(Scan& s, Field field) {
  const RunState& run = Run();
  const bool md8 = run.Md8FileOutput && run.Md8FileWrite;
  // The variable base of the MDT patch moves with the table run it addresses; its own hook
  // writes it.
  const bool mdt = run.MdtFileOutput && run.MdtFileWrite && s.opcode != 0x89;
  const bool mdr = run.MdrFileOutput && run.MdrFileWrite;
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
  const RunState& run = Run();
  if (!run.Md8FileOutput || run.Md8FileWrite) return;
  Get_JUMP_regs(FS9_jump(), s.fs9_start, s.pos);
}

void Hook_Translation_Table(Scan&, const Translation_Table&) {}
void Hook_Rotation_Table(Scan&, const Rotation_Table&) {}
void Hook_VAR_BASE32(Scan&) {}
void Hook_ANIMATE(Scan&) {}
void Hook_TEXTURE_LIST(Scan&) {}
void Hook_SET_MATERIAL(Scan&) {}
void Hook_MATERIAL_LIST(Scan&) {}
void Hook_BEGIN(Scan&) {}

}  // namespace zarc
