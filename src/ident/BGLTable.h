// The section table of a scenery file of the section-table form: what identification reports
// of it, and the models its model-data sections hold, each checked against its block.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bgl/BGLSect.h"

namespace zarc {

struct BGL_SECTION_TABLE {
  bool found = false;  // the file opens with the form's first dword
  BGL_SECTION_HEADER header;
  int32_t table_at = 0;  // where the section table starts: behind the header
  // The sections that lie within the file, in table order (the file bounds their number).
  std::vector<BGL_SECTION> sections;
};

// One model as its block gives it.
struct BGL_MODEL {
  GUID128 guid;
  int32_t start = 0, size = 0;  // in the file
  bool usable = false;          // a whole RIFF model within its block
  std::string fault;            // why it is not, for the console
};

BGL_SECTION_TABLE& bgl_section_table();  // the table of the run's input
void Reset_BGLTable();

void Get_BGL_SECTION_TABLE(std::string_view path, BGL_SECTION_TABLE& table);
// The identification lines of the table: its size and place, then one line per section.
std::vector<std::string> BGL_SECTION_TABLE_lines(std::string_view path,
                                                 const BGL_SECTION_TABLE& table);
// Every entry of every model-data section in file order, at most `limit`; the lines of
// blocks that hold no readable entries go to `problems`.
std::vector<BGL_MODEL> Get_BGL_MODELS(std::string_view path, const BGL_SECTION_TABLE& table,
                                      size_t limit, std::vector<std::string>& problems);
// The models a table holds entries for, as Get_BGL_MODELS counts them.
size_t BGL_MODEL_count(std::string_view path, const BGL_SECTION_TABLE& table, size_t limit);

// The GUID in its registry text form.
std::string BGL_MODEL_guid(const GUID128& guid);
// True when the bytes [start, start + size) of the file are a whole RIFF model file: "RIFF",
// a length that its bytes hold, and a form whose name begins with "MDL".
bool RIFF_model_at(std::string_view path, int64_t start, int64_t size);

}  // namespace zarc
