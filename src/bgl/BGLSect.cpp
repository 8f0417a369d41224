/*
 * Moves the fixed-size records of the section-table form between a file and memory, and tells
 * which files have that form. A reader would check the form first, then follow the header to the
 * sections, each section to its subsections and a model-data block to its entries, with offsets
 * taken from the record before. Each call names the path and position itself, so no state is kept
 * between calls.
 */
#include "bgl/BGLSect.h"

#include "base/OS.h"

namespace zarc {

bool BGL_SECTION_form(std::string_view path) {
  u8 b[4];
  // The count is tested first, so a file shorter than four bytes gives false and the unset bytes
  // of b are never compared.
  return ReadAt(path, 0, b, 4) == 4 && FromBytes<u32>(b) == bgl_section_magic;
}

void Get_BGL_SECTION_HEADER(std::string_view path, BGL_SECTION_HEADER& rec, int32_t pos) {
  // The reset drops the caller's old values, but it also sets both magic fields to their expected
  // constants, so a header in memory is no proof of the file's form.
  rec = {};
  GetRecord(path, rec, pos);
}
void Put_BGL_SECTION_HEADER(std::string_view path, const BGL_SECTION_HEADER& rec, int32_t pos) {
  PutRecord(path, rec, pos);
}
void Get_BGL_SECTION(std::string_view path, BGL_SECTION& rec, int32_t pos) {
  rec = {};
  GetRecord(path, rec, pos);
}
void Put_BGL_SECTION(std::string_view path, const BGL_SECTION& rec, int32_t pos) {
  PutRecord(path, rec, pos);
}
void Get_BGL_SUBSECTION(std::string_view path, BGL_SUBSECTION& rec, int32_t pos) {
  rec = {};
  GetRecord(path, rec, pos);
}
void Put_BGL_SUBSECTION(std::string_view path, const BGL_SUBSECTION& rec, int32_t pos) {
  PutRecord(path, rec, pos);
}
void Get_BGL_MODEL_ENTRY(std::string_view path, BGL_MODEL_ENTRY& rec, int32_t pos) {
  rec = {};
  GetRecord(path, rec, pos);
}
void Put_BGL_MODEL_ENTRY(std::string_view path, const BGL_MODEL_ENTRY& rec, int32_t pos) {
  PutRecord(path, rec, pos);
}

std::string_view BGL_SECTION_name(u32 type) {
  switch (type) {
    case 0x03: return "airport";
    case 0x13: return "ILS and VOR navaids";
    case 0x17: return "NDB navaids";
    case 0x18: return "marker beacons";
    case 0x20: return "boundaries";
    case 0x22: return "waypoints";
    case 0x23: return "geopolitical lines";
    case 0x25: return "scenery objects";
    case 0x27: return "name list";
    case 0x28: return "ILS and VOR index";
    case 0x29: return "NDB index";
    case 0x2A: return "waypoint index";
    case bgl_section_model_data: return "model data";
    case 0x2C: return "airport summary";
    case 0x2E: return "exclusions";
    case 0x2F: return "time zones";
    case 0xAA: return "airport summary of Prepar3D";
    default: return {};
  }
}

}  // namespace zarc
