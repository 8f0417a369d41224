// The scenery outputs' shared pieces: the BGL range an output may copy, the library list
// file the extraction writes and the packing reads, and the number of objects a library
// chains together.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarc {

inline constexpr std::string_view bgl_library_list_key = "[BGL_LIBRARY_LIST]";
// The start of the comment line above the key line of a list of models of a section-table
// library.
inline constexpr std::string_view bgl_section_list_key = "; section-table BGL model library";

// /b on a section-table library: every model whole into its numbered file, and their list.
void OBJECT_BGX_Models_Output();
// /p on a list of models: a section-table library. False, with nothing done, when the list
// is one of raw scenery objects.
bool OBJECT_BGK_Models_Output();

// The code range [start, end) of a file as identification gave it, cut at the end of the
// file. False, after a console line naming `what`, when there is no code to copy: a start at
// or before 0 (a header always stands there) or an end at or before the start.
bool Usable_BGL_range(std::string_view what, std::string_view path, int32_t start,
                      int32_t& end);

inline constexpr std::string_view MddExtStr = ".MDD";

// Cuts a DICT read from path (its first entry at first_entry) to the entries that are both
// counted and held in the file, and sets its length to exactly those: a side file or model
// built from it then agrees with its own layout.
struct MDL_DICT_REC;
void Bound_MDL_DICT_REC(MDL_DICT_REC& dict, std::string_view path, int64_t first_entry);

// Where the object code of a scenery file ends: after its last area, when bytes that belong
// to no area follow it (the Scenery Assembler closes its files with such bytes); else end.
// A raw object, or a file without areas, keeps end.
int32_t Scenery_code_end(std::string_view path, int32_t end);

// One object line of a library list file.
struct Library_list_line {
  size_t line = 0;  // line number in the file (1-based)
  std::string id[4];  // GUID parts, hexadecimal
  std::string power, size, scale, type;
  std::string title;  // the fields from the ninth up to the path, joined by single blanks
  std::string path;   // the last field: the raw scenery file
};

// The object lines of a list file: after its "[BGL_LIBRARY_LIST]" line, or from line 1 when
// it has none. Empty lines and comment lines (";" first) are passed over; a line with fewer than nine fields is reported
// on the console and left out. False when the file cannot be read.
bool Get_Library_list_file(std::string_view path, std::vector<Library_list_line>& lines,
                           bool report = true);
// The fields of a list line: its runs of characters between blanks and tabs.
std::vector<std::string> Blank_fields(std::string_view line);
// The raw scenery files that a list file names, as the packer reads them.
std::vector<std::string> Library_list_files(std::string_view path);
// A list line: the table row of the object followed, after at least one blank, by the path;
// line ends and end-of-file characters of the row (a title may hold them) become blanks.
std::string Library_list_text(std::string_view row, std::string_view path);

// The number of library objects whose headers follow one another from the first index
// entry, as the scan walks them: each within the file, each moving the walk forward.
size_t Library_chain_count(std::string_view path);

}  // namespace zarc
