// Whole model and scenery files, composed around a piece of BGL code.
//
// Each composer lays out one kind of container the way identification tells it apart (fixed
// signature offsets, tool texts, section heads, length fields) and embeds the BGL code it is
// given, unchanged. It returns the bytes together with where it put the code and the sections,
// so a test can compare the program's findings with the builder's own description.
//
// The FS98, FSIM, CFS1, FS2000, CFS2 and RIFF layouts find their code by a start pattern: the
// code should begin with BGL_BGL (0x76) followed by BGL_VPOSITION (0x3A), or with a
// BGL_VPOSITION followed by BGL_VFILE_MARKER (0x8E). StartCode() gives such a beginning.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "builder/Builder.h"

namespace zarc::test {

// One 28-byte parameter entry of a DICT (uType 0: a remark entry, whose bytes 4 to 27 are
// text; see DictRemark).
struct DictEntry {
  int32_t uType = 0;
  int32_t uOffset = 0;
  int32_t uLen = 0;
  std::array<uint8_t, 16> guid{};
};
Bytes DictEntryBytes(const DictEntry& e);
// A DICT section: its tag, the length of the entries, then the entries.
Bytes DictSectionBytes(const std::vector<DictEntry>& entries);
DictEntry DictRemark(std::string_view text);  // at most 24 characters are kept
// A GUID from its text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in the 16-byte order of
// the files (first three groups little-endian, the last two as written).
std::array<uint8_t, 16> GuidBytes(std::string_view text);

// Where a composer put the parts of a file (offsets from the start of the file; 0 when the
// file has no such part).
struct ModelFile {
  Bytes bytes;
  int32_t code_start = 0;  // first byte of the embedded BGL code
  int32_t code_end = 0;    // one past its last byte
  int32_t riff = 0, dict = 0, bbox = 0, isft = 0, bgls = 0;  // RIFF file header and sections
};

// A model beginning: BGL_VPOSITION (fail to `fail`, relative to its own start) followed by a
// BGL_VFILE_MARKER (offset `marker`, relative to the marker record).
Bytes StartCode(int16_t fail = 0, int16_t marker = 0);
// The classic beginning: BGL_BGL, then BGL_VPOSITION (fail relative to the VPOSITION).
Bytes PerspectiveStartCode(int16_t fail = 0);

// ---- Flight Simulator 98 layouts ------------------------------------------------------------
// "MDL610.MOD" at 0x83C; the code at the tool's own start (0x1204 stock and Aircraft Factory
// 99, 0xE64 converted AF99, 0x10AC FS Design Studio, 0x1064 converted FSDS) with its 32-bit
// length 8 bytes before it. The AF99 and FSDS layouts carry the tool's text behind a
// BGL_RESLIST (AF99, text 14 bytes behind the word) or BGL_FACET word (FSDS, 6 bytes behind),
// placed after the code, within 4 KB of its start.
enum class Fs98Tool { Stock, AF99, AF99C, FSDS, FSDSC };
inline constexpr std::string_view kAf99Text = "Aircraft Factory 99 Version 1.0";
inline constexpr std::string_view kFsdsText = "Portions Copyright FS Design Studio 1.5";
ModelFile Fs98Model(const Bytes& code, Fs98Tool tool = Fs98Tool::Stock,
                    std::string_view tool_text = {});

// ---- FSIM, CFS1 and FS2000 ------------------------------------------------------------------
// "FSIM" or "CBFS" at 0xA2C, code at 0xA34, its length 0x1C bytes before it.
ModelFile FsimModel(const Bytes& code);
ModelFile Cfs1Model(const Bytes& code);
// "FS2J" at 0x318C, code at 0x3194 (length 0x1C before it), DICT data at 0x3070 (a 32-bit
// offset field, then at most 9 entries).
ModelFile Fs2000Model(const Bytes& code, const std::vector<DictEntry>& dict = {});

// ---- Combat Flight Simulator 2 ----------------------------------------------------------------
// The path a CFS2 model stores at 0x20A2 (zero-terminated).
inline constexpr int32_t kCfs2PathOffset = 0x20A2;
// A CFS2 model with its "MDL2" (or "MDL1") header at 0x3030: MDLH section (product "CFS2",
// reserved2 = code length), DICT offset field at +48, the entries, then the code. A stored
// path naming the model file itself makes it a stock model; another name, one made by
// Scenery Assembler.
ModelFile Cfs2Model(const Bytes& code, std::string_view stored_path,
                    const std::vector<DictEntry>& dict = {}, std::string_view header_name = "MDL2");
// A converted CFS2 model: front part of 0x5000 bytes, the converted "MDL2" header at 0x5000
// (DICT offset field at +40, the entries), a "BGL " section head and the code.
ModelFile Cfs2ConvertedModel(const Bytes& code, const std::vector<DictEntry>& dict = {});

// ---- RIFF models ----------------------------------------------------------------------------------
enum class RiffTool { BGLC, FSDS2, Gmax, Zarc };
// The tool texts the RIFF models carry in their ISFT section (ZARC's is its product line).
inline constexpr std::string_view kGmaxText = "MakeMDL - gmax exporter for FS2002";
inline constexpr std::string_view kGmax2004Text = "MakeMDL - gmax exporter FS90 (FS2004)";
inline constexpr std::string_view kBglcText = "BGLC - Flight Simulator BGL Compiler";
inline constexpr std::string_view kFsds2Text = "Created by FS Design Studio 2";
// The program's product line as it stores it: 40 bytes, the line cut or padded with blanks
// to 40 characters and its 40th character a zero byte.
std::string ZarcProductLine();

struct RiffParts {
  RiffTool tool = RiffTool::Gmax;
  std::string tool_text;  // the ISFT text; empty: the tool's own text above
  std::vector<DictEntry> dict;
  bool dict_section = true;  // false: the BBOX section follows the file header directly
  int32_t size_radius = 0;
};
// An FS2002 model: the 52-byte RIFF "MDL8" header, DICT, BBOX (36 bytes; 24 for FS Design
// Studio 2, whose text then lies 40 bytes behind the DICT), ISFT and "BGL " sections.
ModelFile RiffModel(const Bytes& code, const RiffParts& parts = {});
ModelFile Fs2002Model(const Bytes& code, RiffTool tool = RiffTool::Gmax);
// A gmax model for FS2004: the gmax tool text names "FS90".
ModelFile Fs2004GmaxModel(const Bytes& code);
// A CFS2 model whose RIFF model lies behind a front part of 0x5000 bytes (the front part
// holds the stored path at 0x20A2 when one is given).
ModelFile Cfs2RiffModel(const Bytes& code, const RiffParts& parts = {},
                        std::string_view stored_path = {});

// ---- Scenery files -------------------------------------------------------------------------------
// A raw scenery object: the 32-bit code length minus 2, then the code.
ModelFile RawSceneryObject(const Bytes& code);

// The product line of Scenery Assembler 2.96 as it stands at offset 128 of its files.
inline constexpr std::string_view kScasmProduct = "Scenery Assembler Vers. 2.96   \n";
// A scenery file with one area: file header (object pointer 160, product text at 128, at
// most 32 characters), latitude band at 160, area header at 170 (its code above 5: 32-bit
// byte count, 14 bytes; else 16-bit, 12 bytes), then the code.
ModelFile SceneryFile(const Bytes& code, std::string_view product = kScasmProduct,
                      uint8_t header_code = 0x0C);

struct LibraryObject {
  std::array<uint32_t, 4> guid{};  // id1 .. id4
  uint8_t power = 0;
  int32_t object_size = 0, object_scale = 0, object_type = 0, object_properties = 0;
  std::string title;  // stored without a terminator; header length 41 + its length
  Bytes code;
};
struct LibraryFile {
  Bytes bytes;
  std::vector<int32_t> header_at;  // each object's library header
  std::vector<int32_t> code_at;    // each object's code
  int32_t end = 0;                 // end of the last object's code
};
// A scenery library as the program packs one: file header (library pointer 168, library
// min/max from the GUIDs, the 40-character header name at 128), index entries, a 32-bit
// zero, then each object's library header and code. An empty product gives ZARC's name.
LibraryFile SceneryLibrary(const std::vector<LibraryObject>& objects,
                           std::string_view product = {});

}  // namespace zarc::test
