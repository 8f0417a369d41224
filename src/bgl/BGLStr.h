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
inline constexpr std::string_view option3_str =
    "/f = convert to Flight Simulator 2002 (MD8) file";
inline constexpr std::string_view option4_str =
    "/c = convert to Combat Flight Simulator 2 (MD2) file";
inline constexpr std::string_view option5_str =
    "/x = convert to ASCII Drawing Interchange (DXF) file";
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
inline constexpr std::string_view bgl_and_str = " and";
inline constexpr std::string_view RIFF_SECTION_Str = "RIFF";
inline constexpr std::string_view DICT_SECTION_Str = "DICT_SECTION";
inline constexpr std::string_view BBOX_SECTION_Str = "BBOX_SECTION";
inline constexpr std::string_view ISFT_SECTION_Str = "ISFT_SECTION";
inline constexpr std::string_view BGLS_SECTION_Str = "BGLS_SECTION";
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

inline constexpr bgl_str_array bgl_FH_str{"FILE_HEADER", "Header"};
inline constexpr bgl_str_array bgl_FLR_str{"FE_LATBAND_REL", "LatRange"};
inline constexpr bgl_str_array bgl_FRH_str{"FE_LARGE_HEADER", "Area"};
inline constexpr bgl_str_array bgl_FLI_str{"FE_LIBRARY_INDEX", "LatRange"};
inline constexpr bgl_str_array bgl_FLH_str{"FE_LIBRARY_HEADER", "LibID"};
inline constexpr bgl_str_array bgl_0x00_str{"BGL_EOF (0x00)", "EndA"};
inline constexpr bgl_str_array bgl_0x02_str{"BGL_NOOP (0x02)", "Nop"};
inline constexpr bgl_str_array bgl_0x05_str{"BGL_SURFACE (0x05)", ""};
inline constexpr bgl_str_array bgl_0x06_str{"BGL_SPNT (0x06)", "MoveTo"};
inline constexpr bgl_str_array bgl_0x07_str{"BGL_CPNT (0x07)", "DrawTo"};
inline constexpr bgl_str_array bgl_0x0D_str{"BGL_JUMP (0x0D)", "Jump"};
inline constexpr bgl_str_array bgl_0x0F_str{"BGL_STRRES (0x0F)", "MoveToPt"};
inline constexpr bgl_str_array bgl_0x10_str{"BGL_CNTRES (0x10)", "DrawToPt"};
inline constexpr bgl_str_array bgl_0x14_str{"BGL_SCOLOR (0x14)", ""};
inline constexpr bgl_str_array bgl_0x18_str{"BGL_TEXTURE (0x18)", "Bitmap"};
inline constexpr bgl_str_array bgl_0x1A_str{"BGL_RESLIST (0x1A)", "Points"};
inline constexpr bgl_str_array bgl_0x1E_str{"BGL_HAZE (0x1E)", "BitmapMode"};
inline constexpr bgl_str_array bgl_0x20_str{"BGL_FACET_TMAP (0x20)", "TexPoly"};
inline constexpr bgl_str_array bgl_0x21_str{"BGL_IFIN3 (0x21)", "IfVarRange3"};
inline constexpr bgl_str_array bgl_0x22_str{"BGL_RETURN (0x22)", "Return"};
inline constexpr bgl_str_array bgl_0x23_str{"BGL_CALL (0x23)", "Call"};
inline constexpr bgl_str_array bgl_0x24_str{"BGL_IFIN1 (0x24)", "IfVarRange"};
inline constexpr bgl_str_array bgl_0x25_str{"BGL_SEPARATION_PLANE (0x25)", "VectorJump"};
inline constexpr bgl_str_array bgl_0x29_str{"BGL_GRESLIST (0x29)", "VecPoints"};
inline constexpr bgl_str_array bgl_0x2A_str{"BGL_GFACET (0x2A)", "ShadedPoly"};
inline constexpr bgl_str_array bgl_0x2D_str{"BGL_SCOLOR24 (0x2D)", "RGBSColor"};
inline constexpr bgl_str_array bgl_0x2E_str{"BGL_LCOLOR24 (0x2E)", "RGBLColor"};
inline constexpr bgl_str_array bgl_0x2F_str{"BGL_SCALE (0x2F)", ""};
inline constexpr bgl_str_array bgl_0x31_str{"BGL_RESROW (0x31)", ""};
inline constexpr bgl_str_array bgl_0x32_str{"BGL_ADDOBJ (0x32)", "PerspectiveCall"};
inline constexpr bgl_str_array bgl_0x33_str{"BGL_INSTANCE (0x33)", "RotatedCall"};
inline constexpr bgl_str_array bgl_0x34_str{"BGL_SUPER_SCALE (0x34)", "SetScaleX"};
inline constexpr bgl_str_array bgl_0x37_str{"BGL_POINT (0x37)", "Dot"};
inline constexpr bgl_str_array bgl_0x38_str{"BGL_CONCAVE (0x38)", "ConcavePoly"};
inline constexpr bgl_str_array bgl_0x39_str{"BGL_IFMSK (0x39)", "IfVarAnd"};
inline constexpr bgl_str_array bgl_0x3A_str{"BGL_VPOSITION (0x3A)", "RefPoint"};
inline constexpr bgl_str_array bgl_0x3B_str{"BGL_VINSTANCE (0x3B)", "PBHCall"};
inline constexpr bgl_str_array bgl_0x3E_str{"BGL_FACET (0x3E)", "Poly"};
inline constexpr bgl_str_array bgl_0x3F_str{"BGL_SHADOW_CALL (0x3F)", "ShadowCall"};
inline constexpr bgl_str_array bgl_0x40_str{"BGL_SHADOW_VPOSITION (0x40)", "ShadowPosInd"};
inline constexpr bgl_str_array bgl_0x41_str{"BGL_SHADOW_VICALL (0x41)", "ShadowCallVI"};
inline constexpr bgl_str_array bgl_0x43_str{"BGL_TEXTURE2 (0x43)", "LoadBitMap"};
inline constexpr bgl_str_array bgl_0x46_str{"BGL_POINT_VICALL (0x46)", "TransformCall"};
inline constexpr bgl_str_array bgl_0x4A_str{"BGL_LANDING_LIGHTS_VICALL (0x4A)", "LightBeamCall"};
inline constexpr bgl_str_array bgl_0x4D_str{"BGL_MOVE_L2G (0x4D)", "Var2Low64k"};
inline constexpr bgl_str_array bgl_0x4E_str{"BGL_MOVE_G2L (0x4E)", "Low64k2Var"};
inline constexpr bgl_str_array bgl_0x50_str{"BGL_GCOLOR (0x50)", "ShadedColor"};
inline constexpr bgl_str_array bgl_0x51_str{"BGL_NEW_LCOLOR (0x51)", "LineColor"};
inline constexpr bgl_str_array bgl_0x52_str{"BGL_NEW_SCOLOR (0x52)", "SurfaceColor"};
inline constexpr bgl_str_array bgl_0x55_str{"BGL_SURFACE_TYPE (0x55)", "SurfaceType"};
inline constexpr bgl_str_array bgl_0x56_str{"BGL_WEATHER_END (0x56)", ""};
inline constexpr bgl_str_array bgl_0x57_str{"BGL_SET_WEATHER (0x57)", ""};
inline constexpr bgl_str_array bgl_0x5F_str{"BGL_IFSIZEV (0x5F)", "IfVSize"};
inline constexpr bgl_str_array bgl_0x63_str{"BGL_LIBRARY_CALL (0x63)", "CallLibObj"};
inline constexpr bgl_str_array bgl_0x68_str{"BGL_TMAP_LIGHT_SHADE (0x68)", ""};
inline constexpr bgl_str_array bgl_0x73_str{"BGL_IFINBOXP (0x73)", "Monitor3d"};
inline constexpr bgl_str_array bgl_0x74_str{"BGL_ADDACT (0x74)", "LayerCall"};
inline constexpr bgl_str_array bgl_0x76_str{"BGL_BGL (0x76)", "Perspective"};
inline constexpr bgl_str_array bgl_0x77_str{"BGL_SCALE_AGL (0x77)", "RefPoint"};
inline constexpr bgl_str_array bgl_0x7A_str{"BGL_GFACET_TMAP (0x7A)", "ShadedTexPoly"};
inline constexpr bgl_str_array bgl_0x7D_str{"BGL_PERSPECTIVE (0x7D)", "ShadedTexPoly"};
inline constexpr bgl_str_array bgl_0x81_str{"OBSOLETE (0x81)", "Smoothing"};
inline constexpr bgl_str_array bgl_0x88_str{"BGL_JUMP32 (0x88)", "Jump32"};
inline constexpr bgl_str_array bgl_0x89_str{"BGL_VAR_BASE32 (0x89)", "VarBase"};
inline constexpr bgl_str_array bgl_0x8A_str{"BGL_CALL32 (0x8A)", "Call32"};
inline constexpr bgl_str_array bgl_0x8E_str{"BGL_VFILE_MARKER (0x8E)", "VFileMarker"};
inline constexpr bgl_str_array bgl_0x8F_str{"BGL_ALPHA (0x8F)", "Transparency"};
inline constexpr bgl_str_array bgl_0x93_str{"RESERVED (0x93)", "Specular"};
inline constexpr bgl_str_array bgl_0x96_str{"BGL_CRASH_START (0x96)", "CrashStart"};
inline constexpr bgl_str_array bgl_0x97_str{"BGL_CRASH_SPHERE (0x97)", "CrashSphere"};
inline constexpr bgl_str_array bgl_0x98_str{"BGL_CRASH_BOX (0x98)", "CrashBox"};
inline constexpr bgl_str_array bgl_0000_str{"Interpolation Table", "Interpolation Table"};
inline constexpr bgl_str_array bgl_0x9E_str{"BGL_INTERPOLATE (0x9E)", "Interpolate"};
inline constexpr bgl_str_array bgl_0x9F_str{"BGL_OVERRIDE (0x9F)", "VarBaseOverride"};
inline constexpr bgl_str_array bgl_0xA7_str{"BGL_SPRITE_VICALL (0xA7)", "RotateToAircraft"};
inline constexpr bgl_str_array bgl_0xA9_str{"BGL_IFIN_INSTANCED_BOX_PLANE (0xA9)", "I_A9"};
inline constexpr bgl_str_array bgl_0xAA_str{"BGL_NEW_RUNWAY (0xAA)", ""};
inline constexpr bgl_str_array bgl_0xAC_str{"BGL_ZBIAS (0xAC)", "Zbias"};
inline constexpr bgl_str_array bgl_0001_str{"Translation Table (01)", "Translation Table"};
inline constexpr bgl_str_array bgl_0003_str{"Rotation Table (03)", "Rotation Table"};
inline constexpr bgl_str_array bgl_0xAD_str{"BGL_ANIMATE (0xAD)", "Animate"};
inline constexpr bgl_str_array bgl_0xAE_str{"BGL_TRANSFORM_END (0xAE)", "TransformEnd"};
inline constexpr bgl_str_array bgl_0xAF_str{"BGL_TRANSFORM_MATRIX (0xAF)", "Transform_Mat"};
inline constexpr bgl_str_array bgl_0xB2_str{"BGL_LIGHT (0xB2)", "Light"};
inline constexpr bgl_str_array bgl_0xB3_str{"BGL_IFINF1 (0xB3)", "IfInF"};
inline constexpr bgl_str_array bgl_0xB4_str{"BGL_TEXTURE_SIZE (0xB4)", "TextureSize"};
inline constexpr bgl_str_array bgl_0xB5_str{"BGL_VERTEX_LIST (0xB5)", "VertexList"};
inline constexpr bgl_str_array bgl_0xB6_str{"BGL_MATERIAL_LIST (0xB6)", "MaterialList"};
inline constexpr bgl_str_array bgl_0xB7_str{"BGL_TEXTURE_LIST (0xB7)", "TextureList"};
inline constexpr bgl_str_array bgl_0xB8_str{"BGL_SET_MATERIAL (0xB8)", "SetMaterial"};
inline constexpr bgl_str_array bgl_0xB9_str{"BGL_DRAW_TRIANGLE_LIST (0xB9)", "DrawTriList"};
inline constexpr bgl_str_array bgl_0xBA_str{"BGL_DRAW_LINE_LIST (0xBA)", "DrawLineList"};
inline constexpr bgl_str_array bgl_0xBB_str{"BGL_DRAW_POINT_LIST (0xBB)", "DrawPointList"};
inline constexpr bgl_str_array bgl_0xBC_str{"BGL_BEGIN (0xBC)", "BGLVersion"};
inline constexpr bgl_str_array bgl_0xBD_str{"BGL_END (0xBD)", "EndVersion"};
inline constexpr bgl_str_array bgl_0xB1_str{"BGL_OPCODE_0xB1 (0xB1)", "Scasm_0xB1"};
inline constexpr bgl_str_array bgl_0xBF_str{"BGL_OPCODE_0xBF (0xBF)", "Scasm_0xBF"};
inline constexpr bgl_str_array bgl_0xC0_str{"BGL_OPCODE_0xC0 (0xC0)", "Scasm_0xC0"};
inline constexpr bgl_str_array bgl_0xC1_str{"BGL_OPCODE_0xC1 (0xC1)", "Scasm_0xC1"};
inline constexpr bgl_str_array bgl_0xC2_str{"BGL_OPCODE_0xC2 (0xC2)", "Scasm_0xC2"};

// One row of the count summary in its fixed order. `opcode` is the word the summary passes to
// opcode_str: the opcode for rows 6 to 100 (the three animation tables as 0xFF00, 0xFF01,
// 0xFF03, which print as (00), (01), (03)); none for the five scenery headers. `counted` is
// false for the one row that has no counter in the summary (0x55).
struct bgl_str_row {
  const bgl_str_array* str;
  std::optional<uint16_t> opcode;
  bool counted = true;
};

inline constexpr size_t bgl_str_count = 100;
extern const std::array<bgl_str_row, bgl_str_count> bgl_str_table;

// The row (0-based index into bgl_str_table) whose constant is str, or -1.
int bgl_str_row_index(const bgl_str_array& str);

}  // namespace zarc
