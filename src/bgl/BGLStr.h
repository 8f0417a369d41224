// The program's fixed texts: console messages, usage lines, file names and extensions, and
// the name table of the opcode count summary (log name and Scenery Assembler keyword of
// every header, opcode and animation table the scan counts).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The program name and version, the INI and DICT GUID list names live with their modules;
// they are part of the same set of texts and come in through these headers.
#include "base/BGLCode.h"
#include "config/BGLINI.h"
#include "config/BGLParam.h"

namespace zarc {

// ---- Usage text ------------------------------------------------------------------------------
inline constexpr std::string_view usage_str = "Usage: ZARC Command scenfile [destpath] [Operator]";
inline constexpr std::string_view option0_str = "Command: ";
inline constexpr std::string_view option1_str =
    "/a = convert to Scenery Assembler Source (SCA) file";
inline constexpr std::string_view option2_str = "/b = convert to Scenery (BGL) file";
inline constexpr std::string_view option2_st1 = "/b = extract to raw Scenery (BGL) files";
inline constexpr std::string_view option2_st2 = "/b = extract to Visual Model (MDL) files";
inline constexpr std::string_view option3_str =
    "/f = convert to Flight Simulator 2002 (MD8) file";
inline constexpr std::string_view option4_str =
    "/c = convert to Combat Flight Simulator 2 (MD2) file";
inline constexpr std::string_view option5_str =
    "/x = convert to ASCII Drawing Interchange (DXF) file";
// Beyond the classic commands: the model as a binary glTF file.
inline constexpr std::string_view optionG_str =
    "/g = convert to GL Transmission Format (GLB) file";
// Beyond the classic commands: a picture of the model in four views.
inline constexpr std::string_view optionV_str =
    "/v = draw the model's views to Portable Network Graphics (PNG) file";
inline constexpr std::string_view option6_str =
    "/t = fix Animation Table and output to (MDT) file";
inline constexpr std::string_view option7_str =
    "/r = add Visual Model reflective texture to (MDR) file";
inline constexpr std::string_view option8_str =
    "/s = set Visual Model shining and output to (MDS) file";
inline constexpr std::string_view option9_str =
    "/z = set Visual Model size radius output to (MDZ) file";
inline constexpr std::string_view optionA_str =
    "/m = compile Scenery Assembler Source file to (BGL) file";
// /m without SCASM.EXE in the program directory: the built-in assembler compiles the source.
inline constexpr std::string_view optionA_builtin_str =
    "/m = compile Scenery Assembler Source file to (BGL) file with the built-in assembler";
inline constexpr std::string_view optionB_str =
    "/l = link Scenery file to Flight Simulator 2002 (MDK) file";
inline constexpr std::string_view optionC_str =
    "/p = pack Scenery file to Scenery Library (BGK) file";
inline constexpr std::string_view input_str =
    "scenfile  Visual model file name, Default extension is *.MDL.";
inline constexpr std::string_view output_str = "destpath  Destination for converted files.";
inline constexpr std::string_view operator0_str = "Operator:";
inline constexpr std::string_view operator1_str =
    " r - raw Scenery file format for converted Scenery (BGL) file";
inline constexpr std::string_view operator2_str =
    " k - force manual keyframe name setting for converted (MD8) file";
inline constexpr std::string_view operator3_str =
    " f - force using CFS2 stock file format for converted (MD2) file";
inline constexpr std::string_view operator4_str =
    " e - exchange coordination of Y-axis with Z-axis for (DXF) file";
inline constexpr std::string_view operator5_str = " s - set maximun part count for (DXF) file";
inline constexpr std::string_view operator6_str =
    " d - set transparent part disable for converted (MDR) file";
inline constexpr std::string_view examples_str =
    "Examples: ZARC a/b/z/m/l A6M2_Zer.mdl A6M2_Zer.out r";

// ---- Console messages --------------------------------------------------------------------------
// A disabled command's line is its command text, one blank and this (with the bell).
inline constexpr std::string_view bgl_disable_str = "disable!\a";
inline constexpr std::string_view bgl_terminated_str = " normally terminated.";
inline constexpr std::string_view bgl_scenery_str = "Flight Simulator scenery file: ";
inline constexpr std::string_view bgl_found_at_str = " found at 0x";
// The identification of a scenery file of the section-table form, and why the commands
// that convert BGL code do not run on it.
inline constexpr std::string_view bgl_section_form_str =
    "Scenery file of the section-table form (FS2004 and later)";
inline constexpr std::string_view bgl_section_nocode_str =
    "A section-table scenery file holds no BGL code: only /b runs on it, for its models.";
inline constexpr std::string_view bgl_section_nomodel_str =
    "This section-table scenery file holds no models to extract.";
inline constexpr std::string_view bgl_and_str = " and";
inline constexpr std::string_view RIFF_SECTION_Str = "RIFF";
inline constexpr std::string_view DICT_SECTION_Str = "DICT_SECTION";
inline constexpr std::string_view BBOX_SECTION_Str = "BBOX_SECTION";
inline constexpr std::string_view ISFT_SECTION_Str = "ISFT_SECTION";
inline constexpr std::string_view BGLS_SECTION_Str = "BGLS_SECTION";
inline constexpr std::string_view EXTE_SECTION_Str = "EXTE_SECTION";
inline constexpr std::string_view RIFF_MDL9_Str = "RIFF MDL9";
inline constexpr std::string_view bgl_starting_str = "starting of BGL";
inline constexpr std::string_view bgl_ending_str = "ending of BGL";

// ---- Companion files and extensions ------------------------------------------------------------
inline constexpr std::string_view SCASMProgStr = "SCASM.EXE";
inline constexpr std::string_view CFS2FilStr = "CFS2";
inline constexpr std::string_view FSDSFilStr = "FSDS";
inline constexpr std::string_view gmaxFilStr = "gmax";
inline constexpr std::string_view ScaExtStr = ".SCA";
inline constexpr std::string_view BglExtStr = ".BGL";
inline constexpr std::string_view BllExtStr = ".BLL";
inline constexpr std::string_view MdlExtStr = ".MDL";
inline constexpr std::string_view BgkExtStr = ".BGK";
inline constexpr std::string_view Md8ExtStr = ".MD8";
inline constexpr std::string_view Md2ExtStr = ".MD2";
inline constexpr std::string_view DxfExtStr = ".DXF";
inline constexpr std::string_view GlbExtStr = ".GLB";
inline constexpr std::string_view PngExtStr = ".PNG";
inline constexpr std::string_view MdtExtStr = ".MDT";
inline constexpr std::string_view MdrExtStr = ".MDR";
inline constexpr std::string_view MdsExtStr = ".MDS";
inline constexpr std::string_view MdzExtStr = ".MDZ";
inline constexpr std::string_view MdkExtStr = ".MDK";

// ---- The name table ------------------------------------------------------------------------------
// One row of the count summary: element 0 is the name the log writes, element 1 the Scenery
// Assembler keyword (empty when there is none). Both hold at most 40 characters.
struct bgl_str_array {
  std::string_view name, keyword;
  constexpr std::string_view operator[](size_t i) const { return i == 0 ? name : keyword; }
};
inline constexpr size_t bgl_str_length = 40;

// The rows' constants, bgl_<id>_str, from the opcode list.
#define BGL_HEADER(id, counter, name, keyword) \
  inline constexpr bgl_str_array bgl_##id##_str{name, keyword};
#define BGL_OPCODE(op, counter, name, keyword, cls, layout, rule, bytes, statement) \
  inline constexpr bgl_str_array bgl_##op##_str{name, keyword};
#define BGL_UNLISTED BGL_OPCODE
#define BGL_TABLE(id, op, counter, name, keyword, layout, rule, statement) \
  inline constexpr bgl_str_array bgl_##id##_str{name, keyword};
#define BGL_ITABLE(id, counter, name, keyword, statement) \
  inline constexpr bgl_str_array bgl_##id##_str{name, keyword};
#include "bgl/BGLOpcodes.def"

// One row of the count summary in its fixed order. `opcode` is the word the summary passes to
// opcode_str: the opcode for rows 6 to 100 (the three animation tables as 0xFF00, 0xFF01,
// 0xFF03, which print as (00), (01), (03)); none for the five scenery headers. `counted` is
// false for the one row that has no counter in the summary (0x55).
struct bgl_str_row {
  const bgl_str_array* str;
  std::optional<uint16_t> opcode;
  bool counted = true;
};

// The number of rows: one per header, opcode and table line of the opcode list.
inline constexpr size_t bgl_str_count = 0
#define BGL_HEADER(...) +1
#define BGL_OPCODE(...) +1
#define BGL_UNLISTED(...) +1
#define BGL_TABLE(...) +1
#define BGL_ITABLE(...) +1
#include "bgl/BGLOpcodes.def"
    ;
extern const std::array<bgl_str_row, bgl_str_count> bgl_str_table;

// The row (0-based index into bgl_str_table) whose constant is str, or -1.
int bgl_str_row_index(const bgl_str_array& str);

}  // namespace zarc
