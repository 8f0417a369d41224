// Fuzz target of one command, built once per command letter (ZARC_FUZZ_COMMAND): the whole
// program runs in-process on the input, exactly as "zarc /x FUZZ.MDL" would, whatever the
// state of the command's output step. Commands that take a model or a scenery file run on the
// input as one or the other; the link and the pack also get the second file they read:
//
//   /l  the input is the scenery file; the bytes after the first kSecondFile marker, when it
//       has one, are its side file FUZZ.MDD.
//   /p  the input is a scenery library: /b extracts its objects and writes their list, to
//       which a line naming the input itself and the text after the marker (if any) are
//       added; /p then packs that list.
//
// The last byte of the input chooses the rest, so that every path is reached as the input
// changes: bit 0 a scenery file (FUZZ.BGL) rather than a model (FUZZ.MDL), bits 1 to 5 the
// operators r k f e d, bits 6 and 7 none, "s", "s1" or "s12".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "FuzzRun.h"

namespace {

using namespace zarc::fuzz;

constexpr char kCommand = ZARC_FUZZ_COMMAND;

uint8_t Choice(const uint8_t* data, size_t size) { return size ? data[size - 1] : 0; }

std::string Operators(uint8_t choice) {
  std::string op;
  const char letters[] = {'R', 'K', 'F', 'E', 'D'};
  for (int i = 0; i < 5; ++i)
    if (choice & (2 << i)) op.push_back(letters[i]);
  const char* split[] = {"", "S", "S1", "S12"};
  return op + split[choice >> 6];
}

int Run(char command, std::string_view input, const std::string& op) {
  const std::string cmd{'/', command};
  return zarc::ZarcRun({cmd, WorkPath(input), "", op});
}

// One run of the command on the input as a file of the given name.
void RunOn(std::string_view name, const uint8_t* data, size_t size, const std::string& op) {
  PutFile(name, data, size);
  Run(kCommand, name, op);
  CheckAfterRun(name, data, size);
  EndInput();
}

void RunLink(const uint8_t* data, size_t size, const std::string& op) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t mark = all.find(kSecondFile);
  const size_t first = mark == std::string_view::npos ? size : mark;
  PutFile("FUZZ.BGL", data, first);
  if (mark != std::string_view::npos) {
    const size_t side = mark + kSecondFile.size();
    PutFile("FUZZ.MDD", data + side, size - side);
    Run(kCommand, "FUZZ.BGL", op);
    CheckAfterRun("FUZZ.MDD", data + side, size - side);
  } else {
    Run(kCommand, "FUZZ.BGL", op);
  }
  CheckAfterRun("FUZZ.BGL", data, first);
  EndInput();
}

void RunPack(const uint8_t* data, size_t size, const std::string& op) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t mark = all.find(kSecondFile);
  const size_t first = mark == std::string_view::npos ? size : mark;
  PutFile("FUZZ.BGL", data, first);
  Run('B', "FUZZ.BGL", op);
  CheckAfterRun("FUZZ.BGL", data, first);

  std::string list;
  if (!Files().ReadFile(WorkPath("FUZZ.BLL"), list)) list = "[BGL_LIBRARY_LIST]\n";
  list += "00000000 00000000 00000000 00000000 35 10 65536 0 FUZZ " + WorkPath("FUZZ.BGL") + "\n";
  if (mark != std::string_view::npos) list += all.substr(mark + kSecondFile.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(list.data());
  PutFile("FUZZ.BLL", bytes, list.size());
  Run(kCommand, "FUZZ.BLL", op);
  CheckAfterRun("FUZZ.BLL", bytes, list.size());
  CheckAfterRun("FUZZ.BGL", data, first);
  EndInput();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpProcess(ZARC_DATA_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t choice = Choice(data, size);
  const std::string op = Operators(choice);
  switch (kCommand) {
    case 'F':  // the conversions and patches of a model
    case 'C':
    case 'T':
    case 'R':
      RunOn("FUZZ.MDL", data, size, op);
      break;
    case 'L':
      RunLink(data, size, op);
      break;
    case 'P':
      RunPack(data, size, op);
      break;
    default:  // the commands of models and scenery files alike
      RunOn(choice & 1 ? "FUZZ.BGL" : "FUZZ.MDL", data, size, op);
  }
  return 0;
}
