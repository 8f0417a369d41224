// The places where the walk prepares the model converters: edit collection in the first
// scan, relocation of flow offsets in the second, the fixed edits of the working copies, and
// the tests of the check scan. Each hook decides from the run's flags whether it has work.
#pragma once
#include "bgl/BGLFS70.h"
#include "scan/BGLScan.h"

namespace zarc {

// A flow record marked for relocation: its offset field (at record + 2) in the copies.
void Hook_Relocate(Scan& s, Field field);
// An FS2004 record, once pos has moved past it: the range the MD8 conversion removes.
void Hook_FS9_Record(Scan& s);
// An animation table: MDT edit collection; for rotation tables the MD8 and MD2 fixes.
void Hook_Translation_Table(Scan& s, const Translation_Table& header);
void Hook_Rotation_Table(Scan& s, const Rotation_Table& header);
void Hook_VAR_BASE32(Scan& s);     // MDT relocation of the table address; MDT address test
void Hook_ANIMATE(Scan& s);        // MDT relocation of the table offset
void Hook_TEXTURE_LIST(Scan& s);   // MDR edit collection
void Hook_SET_MATERIAL(Scan& s);   // MDR material rewrite and transparency fix
void Hook_MATERIAL_LIST(Scan& s);  // MDS material list
void Hook_BEGIN(Scan& s);          // MD2 begin record

}  // namespace zarc
