// The DXF drawing of a scanned model: an ASCII drawing interchange file with one layer per
// part, coloured with the part's AutoCAD colour index, and one entity per face, line or point
// (3DFACE, LINE, POINT), every part placed where the flow of the program draws it.
// On request the drawing is split into numbered files of a limited number of parts each.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/OS.h"
#include "scan/BGLGeom.h"
#include "scan/BGLObj.h"

namespace zarc {

inline constexpr uint16_t dxf_no_split = 65535;  // spilt_count: no split
inline constexpr uint16_t dxf_default_split = 100;  // parts per split file by default
inline constexpr int dxf_max_split_files = 12;

// Writes the drawing of bof's parts into DxfPath; part_count receives the number of parts
// written. spilt_count is the split request: dxf_no_split, 0 for the default limit, else the
// most parts one split file may hold.
void OBJECT_DXF_Output(BOF_regs& bof, uint16_t& part_count, uint16_t& spilt_count);

// The header up to the ENTITIES line: one layer per part, layer q of file f (1-based) taking
// the colour of the global part (f - 1) x limit + q.
void Put_DXF_Header(TextFile& file, const BOF_regs& bof, uint16_t file_index,
                    uint16_t layer_count, uint16_t limit = dxf_default_split);
void Put_DXF_EndSec(TextFile& file);

// The parts per split file for part_count parts: the request (the default for 0), raised so
// that at most dxf_max_split_files files are written.
uint16_t DXF_Split_Limit(uint16_t part_count, uint16_t spilt_count);

// A real in the default format (Format), as RealStr writes it, appended to out.
void Append_DXF_Real(std::string& out, float x);

}  // namespace zarc
