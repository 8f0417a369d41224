// Simulator variables by name, the animation that drives a table, and the repair of
// animation tables that lack their first or last key frame.
//
// A table is classified by the variable of the first animation record (0xAD) that follows it:
// landing gear, wing fold, levers, ailerons, pitch. A gear table must end at frame 200 and a
// wing-fold table must begin at frame 0; the repair adds the missing row, as long as the table
// has room for it (at most MaxFrameCount rows).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bgl/BGLFS70.h"

namespace zarc {

// The name of the simulator variable at offset (FS98 table, parameter block or DICT).
std::string BGL_VarName(int32_t offset);
// The name of the variable that animates the table at position of the file at path; empty
// when no animation record follows before the end of the file.
std::string BGL_ANIMATE_Name(std::string_view path, int32_t position);

bool BGL_ANIMATE_gear(std::string_view path, int32_t position);
bool BGL_ANIMATE_wingfold(std::string_view path, int32_t position);
bool BGL_ANIMATE_lever_x(std::string_view path, int32_t position);
bool BGL_ANIMATE_AILERON_LEFT(std::string_view path, int32_t position);
bool BGL_ANIMATE_AILERON_RIGHT(std::string_view path, int32_t position);
bool BGL_ANIMATE_PLANE_PITCH(std::string_view path, int32_t position);

// The table (read whole, at position) lacks a key frame that its animation needs and has room
// for it.
bool Translation_Table_Error(std::string_view path, const Translation_Table& table,
                             int32_t position);
bool Rotation_Table_Error(std::string_view path, const Rotation_Table& table, int32_t position);
// The bytes the repair adds to the table: one row (16 or 20 bytes) or none.
uint16_t Translation_Table_Extend(std::string_view path, const Translation_Table& table,
                                  int32_t position);
uint16_t Rotation_Table_Extend(std::string_view path, const Rotation_Table& table,
                               int32_t position);
// The bytes the repair adds to the run of consecutive tables at position; with limit > 0 only
// the first table of the run is counted.
int32_t BGL_ANIMATE_Table_Extend(std::string_view path, int32_t position, int32_t limit);
// Repairs the table at position of source and appends it to destination; a position that
// holds no valid table appends nothing.
void Fix_BGL_ANIMATE_Table(std::string_view source, std::string_view destination,
                           int32_t position);

}  // namespace zarc
