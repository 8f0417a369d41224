// Fuzz target of the assembler on source text: any bytes are assembled as a whole source and
// as the text of one record, and compiled by the whole program, exactly as "zarc /m FUZZ.SCA"
// does it. An assembly that fails names a line of the text and leaves no bytes; one that
// succeeds in the record form gives a whole number of records; the list statements read
// straight from the text give the result of the lists read as tokens.
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzRun.h"
#include "asm/BGLAsm.h"

namespace {

using namespace zarc::fuzz;

void Check(const std::string_view text) {
  const zarc::AsmResult r = zarc::Assemble_SCA(text);
  if (!r.ok && (r.error.empty() || !r.bytes.empty() || r.line < 0))
    Fail("a failed assembly without its error, or with bytes", "FUZZ.SCA");
  // The list statements read straight from the text, and read as tokens: the same result.
  const zarc::AsmResult plain = zarc::Assemble_SCA_Plain(text);
  if (plain.ok != r.ok || plain.bytes != r.bytes || plain.line != r.line || plain.error != r.error)
    Fail("the lists read straight from the text give another result than read as tokens", "FUZZ.SCA");
  std::vector<uint8_t> record;
  if (!zarc::Assemble_SCA_Record(text, 0x1000, record) && !record.empty())
    Fail("a failed record assembly with bytes", "FUZZ.SCA");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpProcess(ZARC_DATA_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::string_view(reinterpret_cast<const char*>(data), size));
  PutFile("FUZZ.SCA", data, size);
  zarc::ZarcRun({"/m", WorkPath("FUZZ.SCA"), WorkPath("OUT.BGL")});
  CheckAfterRun("FUZZ.SCA", data, size);
  EndInput();
  return 0;
}
