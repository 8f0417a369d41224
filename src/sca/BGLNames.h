// Names of simulator variables and of the animations that tables drive, and the key-frame
// repair of animation tables: the naming half of the scan's helper routines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bgl/BGLFS70.h"

namespace zarc {

// The name of the simulator variable at offset: from the FS98 variable table for an FS98
// model, else from the parameter block (offsets up to 150 and negative ones) or from the
// model's DICT records; empty when none of them knows it.
std::string BGL_VarName(int32_t offset);

// The name of the variable that drives the table at position: the input variable of the
// first animation record (0xAD) that follows. The walk steps over the first translation and
// the first rotation table whole and over everything else byte by byte; it ends at the end of
// the file, where no animation record follows, with an empty name.
std::string BGL_ANIMATE_Name(std::string_view path, int32_t position);

// What the table at position animates, by that name (case-sensitive).
bool BGL_ANIMATE_gear(std::string_view path, int32_t position);      // l_gear, r_gear, c_gear
bool BGL_ANIMATE_wingfold(std::string_view path, int32_t position);  // l_wingfold, r_wingfold
bool BGL_ANIMATE_lever_x(std::string_view path, int32_t position);   // four cockpit levers
bool BGL_ANIMATE_AILERON_LEFT(std::string_view path, int32_t position);
bool BGL_ANIMATE_AILERON_RIGHT(std::string_view path, int32_t position);
bool BGL_ANIMATE_PLANE_PITCH(std::string_view path, int32_t position);

// The table lacks a key frame its animation needs: frame 0 of a wing fold, frame 200 of a
// landing gear.
bool Translation_Table_Error(std::string_view path, const Translation_Table& table,
                             int32_t position);
bool Rotation_Table_Error(std::string_view path, const Rotation_Table& table, int32_t position);
// The bytes the repair adds to the table: one entry for each missing key frame, as long as
// the table has room for it (at most 201 rows); nothing for a table that is already full.
uint16_t Translation_Table_Extend(std::string_view path, const Translation_Table& table,
                                  int32_t position);
uint16_t Rotation_Table_Extend(std::string_view path, const Rotation_Table& table,
                               int32_t position);
// The bytes added to the run of tables at position: every table while limit is 0, the first
// only when limit is above 0. A table that is not valid ends the run unread.
int32_t BGL_ANIMATE_Table_Extend(std::string_view path, int32_t position, int32_t limit);
// Repairs the table at position of source and appends it to destination. Nothing is done
// when no valid table starts there.
void Fix_BGL_ANIMATE_Table(std::string_view source, std::string_view destination,
                           int32_t position);

}  // namespace zarc
