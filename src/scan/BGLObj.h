// The object and part scan over the BGL code of a model or scenery file.
#pragma once
#include <cstdint>
#include <string_view>

namespace zarc {

struct BOF_regs;  // the object table (defined with the scan)

BOF_regs& BOF();  // the object table of the run, owned by the run driver

// Walks the BGL range of the file at path and fills bof, the counters, the log and (with
// source output) the source file.
void Get_BOF_regs(std::string_view path, BOF_regs& bof);
void Reset_BGLObj();

}  // namespace zarc
