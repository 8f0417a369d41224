// How the input of a fuzz target that reads two files carries the second one: after the first
// occurrence of this marker (the link's side file, the pack's extra list lines).
#pragma once
#include <string_view>

namespace zarc::fuzz {
inline constexpr std::string_view kSecondFile = "\nZARC-FUZZ-FILE\n";
}
