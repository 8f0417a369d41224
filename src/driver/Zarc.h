// The run driver: one whole program run, from the banner to the final line.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarc {

// A set of command characters: character c is bit c mod 8 of byte c div 8.
struct keyset {
  std::array<uint8_t, 32> bits{};
  bool has(char c) const {
    const auto u = static_cast<uint8_t>(c);
    return (bits[u >> 3] >> (u & 7)) & 1;
  }
  void add(char c) {
    const auto u = static_cast<uint8_t>(c);
    bits[u >> 3] = static_cast<uint8_t>(bits[u >> 3] | (1u << (u & 7)));
  }
  void clear() { bits.fill(0); }
  bool operator==(const keyset&) const = default;
};

// The default command set: 'A' only.
inline constexpr keyset default_keyset{{0, 0, 0, 0, 0, 0, 0, 0, 0x02}};

// The command-line state of a run.
struct CommandLine {
  keyset Option;
  uint16_t Count = 0;    // command characters found, duplicates and unknown ones included
  std::string OptionS;   // parameter 1, upper case
  std::string OutPath;   // parameter 3, upper case, when exactly one command was given
  std::string Operator;  // parameter 4, upper case
  bool NoPause = false;  // --no-pause came before the command: no three-second pause
};
CommandLine& Cmd();
void Reset_Zarc();

// Every module back to its state at program start, in the order the modules start: the run
// state, the settings and lists, the object table and edit lists, the last walk and its open
// files. The one reset of a run: the driver calls it, and so do the tests, the benchmarks and
// the fuzz targets that run the program's steps in-process.
void Reset_Run();

// Collects the characters that follow a "/" in s into option; count is how many there were.
void Get_Option_Key(std::string_view s, keyset& option, uint16_t& count);

// Runs the program once with the command-line parameters (without the program name) and
// returns the exit status: 0 after the usage text, --help, --version and a normal run; 1 when
// a required file is missing, an output could not be written or an option is unknown.
// "--no-pause" before the command skips the three-second pause. The console, the pause and
// the program directory come from the platform layer (base/OS.h), where a caller may replace
// them.
int ZarcRun(const std::vector<std::string>& params);
// ZarcRun for the program's main: a failure no routine handles (memory exhausted, or any
// other) ends the run with one line naming it and status 1, its work files removed.
int ZarcMain(const std::vector<std::string>& params);

}  // namespace zarc
