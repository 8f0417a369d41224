// The run state shared by every module, the text forms of BGL values, and the file
// operations by path that the converters assemble their outputs with.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

// ---- Constants of the program ------------------------------------------------------------
inline constexpr std::string_view program_name_str = "ZARC";
inline constexpr std::string_view program_full_name_str = "Zarcfabricant";
inline constexpr std::string_view version_number_str = "Beta117";
inline constexpr std::string_view program_version_str = "ZARC Version Beta117";
inline constexpr std::string_view program_author_str = "the ZARC authors";
inline constexpr std::string_view copyright_str = "Copyright (c) the ZARC authors";
inline constexpr size_t product_length = 40;

// ---- Run state ---------------------------------------------------------------------------
// Every program-wide variable of a run. All start zero, false or empty except product_name.
struct RunState {
  // Paths, as long as the host takes.
  std::string IniPath, TxtPath, MdhPath, MdlPath, TmpPath, BglPath, MddPath;
  std::string Md8Path, Md2Path, MdtPath, MdrPath, MdsPath, MdzPath, MdmPath, MdkPath;
  std::string BgxPath, BllPath, BgkPath, LogPath, ScaPath, DxfPath, GlbPath, PngPath;

  // Output flags.
  bool ScaFileOutput = false, BglFileOutput = false, BgxFileOutput = false,
       Md8FileOutput = false, Md2FileOutput = false, DxfFileOutput = false, GlbFileOutput = false,
       PngFileOutput = false,
       MdtFileOutput = false, MdrFileOutput = false, MdsFileOutput = false,
       MdzFileOutput = false, MdmFileOutput = false, MdkFileOutput = false,
       BgkFileOutput = false;
  // Operator flags.
  bool RawSeneryFile = false, ForceKeyframe = false, ForceCFS2Stock = false,
       YZExchange = false, PartSpilt = false, TranspDisable = false;
  // Input kind and scan passes.
  bool BglFileExtend = false;
  bool MdmBuiltIn = false;  // /m assembles with the built-in assembler
  bool Md8FileWrite = false, MdtFileWrite = false, MdrFileWrite = false;
  bool MdtFileCheck = false, MdrFileCheck = false;
  // Scenery files: the scan met object data / a library.
  bool BglObject = false, BglLibrary = false;

  uint16_t mdl_index = 0;
  uint16_t nest_index = 0;
  uint16_t spilt_count = 0;
  uint16_t part_count = 0;

  std::string product_name;  // always 40 characters, the last a zero byte

  // Set when the run must end (a required file missing); the driver then stops.
  bool stop_run = false;
  int exit_status = 0;
};

RunState& Run();   // the state of the current run
void ResetRunState();  // a new run: everything zero, product_name set
void Reset_BGLCode();  // the same, under the name every module's reset has

std::string ProgDirStr();  // program directory with its trailing separator

// ---- BGL value formatting ------------------------------------------------------------------
inline constexpr std::array<std::string_view, 9> uType_array = {
    "ANGL16", "FLOAT32", "UINT32", "STRING", "UINT16", "GUID", "FLAGS16", "CHAR[12]", "CHAR[40]"};
inline constexpr std::array<uint16_t, 9> uLen_array = {0, 4, 4, 4, 2, 4, 2, 12, 40};
inline constexpr std::array<char, 2> LatitudeName = {'S', 'N'};
inline constexpr std::array<char, 2> LongitudeName = {'W', 'E'};
inline constexpr std::array<char, 2> AltitudeName = {'D', 'U'};
inline constexpr uint16_t SegVertexCount = 16382;
inline constexpr uint16_t MaxVertexSegs = 4;
inline constexpr int deg_16bit = 0, deg_32bit = 1, deg_48bit = 2;

std::string Hex32(const void* p);
std::string Hex64(const void* p);
void HexSINT64(std::string_view s, void* p);
float Single_48bit(const void* p);

Real bgl_DegUnit(int n);
Real bgl_DegBit(Real x, int n);  // wraps: v >= 180 gives v - 360
Real bgl_AngBit(Real x, int n);
// Degrees into angle units of code n, truncated, wrapped to the field's width (16 or 32 bits).
int32_t bgl_AngUnits(Real degrees, int n);
Real bgl_DegMet(Real x);
int32_t lla_ANGL32(uint16_t lo, int8_t hi);
float vertex_normal(int32_t n);

void UnpackDegree(Real x, int16_t& d, int16_t& m, int16_t& s, int16_t& f);
Real PackDegree(int16_t d, int16_t m, int16_t s, int16_t f);
std::string StrDegree(int16_t d, int16_t m, int16_t s, int16_t f);
std::string bgl_DegMetStr(Real x);
std::string bgl_DegBitStr(Real x, int n);
void ValDegree(std::string_view s, int16_t& d, int16_t& m, int16_t& sec, int16_t& f, int& err);
Real bgl_StrDeg(std::string_view s);

std::string guidParam_str(const void* p);          // 16 bytes to "{8-4-4-4-12}"
void Get_guidParam(std::string_view s, void* p);   // the reverse; malformed gives zeros

std::string uType_str(int32_t t);
void Get_uType_uLen(std::string_view s, int32_t& t, int32_t& len);

std::string CharStrN(const void* p, size_t n);
std::string Get_CharStrZ(std::string_view path, int32_t pos);
std::string Get_CharStrN(std::string_view path, int32_t pos, int32_t n);
void StrCharZ(std::string_view s, char* p);
std::string FillZStr(std::string_view s, size_t n);
std::string FillZero(int32_t v, size_t n);
std::string SClean(std::string_view s);
bool Match(std::string_view pattern, std::string_view s, int& n);
std::string FIndex(std::string_view path, int k);

std::string indexed_name(int kind, uint16_t n);
std::string object_name(uint16_t n);
std::string library_name(uint16_t n);
std::string model_name(uint16_t n);
std::string part_name(uint16_t n);
std::string bgl_Label(int32_t pos);

uint16_t VertexSeg(uint16_t i);
uint16_t VertexOfs(uint16_t i, uint16_t seg);
uint32_t VertexIndex(uint32_t v);
void NextVertexIndex(uint16_t& seg, uint16_t& pos);
void SetModelIndex(uint16_t i);

void Get_Color_Argb(int32_t c, uint8_t b[4]);

// ---- File operations by path ---------------------------------------------------------------
// Prints the path and " not found." (" is too long." for a path the host cannot take,
// " is ambiguous." when two files fit it), marks the run to stop (exit status 1) and returns
// false when the file is missing; true otherwise. Callers return at once on false.
bool CheckPath(std::string_view path);
int32_t FSize(std::string_view path);  // 0 when the file cannot be opened
std::string FExtStr(std::string_view path);

uint16_t Get_VAR16(std::string_view path, int32_t pos);  // 0 past the end or unopenable
int32_t Get_VAR32(std::string_view path, int32_t pos);
void Put_VAR16(std::string_view path, uint16_t value, int32_t pos);
void Put_VAR32(std::string_view path, int32_t value, int32_t pos);
void Put_String(std::string_view path, std::string_view s, int32_t pos);
void FileFill(std::string_view path, int32_t pos, int32_t n);

void FileErase(std::string_view path);
void FileSplit(std::string_view src, std::string_view dst, int32_t pos, int32_t count);
void FileAdd(std::string_view src, std::string_view dst);
void FileCopy(std::string_view src, std::string_view dst);  // onto itself: nothing
void FileCombine(std::string_view first, std::string_view second, std::string_view dst);

bool Compare(const void* a, const void* b, size_t n);
std::string Uncond(std::string_view s);
// The octant 1 to 8 of a direction; a zero x or y counts as positive.
inline int Phase(float x, float y, float z) {
  const int p = x < 0 ? (y < 0 ? 3 : 2) : (y < 0 ? 4 : 1);
  return z < 0 ? p + 4 : p;
}

}  // namespace zarc
