// Checks of a source document that the assembler would make: every label a statement names is
// defined once in the same block (up to its EndA or EndObj), and no label is defined twice.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace zarc::test {

inline ::testing::AssertionResult EveryLabelDefinedOnce(const std::vector<std::string>& lines) {
  static const std::regex definition("^:L[0-9A-F]{6,}$");
  static const std::regex reference(":L[0-9A-F]{6,}");
  std::map<std::string, int> defined;
  std::vector<std::string> named;
  size_t block = 0;
  const auto close_block = [&]() -> ::testing::AssertionResult {
    for (const std::string& label : named)
      if (defined.count(label) == 0)
        return ::testing::AssertionFailure() << label << " named in block " << block
                                             << " but not defined there";
    for (const auto& [label, n] : defined)
      if (n > 1)
        return ::testing::AssertionFailure() << label << " defined " << n << " times in block "
                                             << block;
    defined.clear();
    named.clear();
    ++block;
    return ::testing::AssertionSuccess();
  };
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == ';') continue;
    if (std::regex_match(line, definition)) {
      ++defined[line];
      continue;
    }
    if (line == "EndA" || line == "EndObj") {
      if (auto r = close_block(); !r) return r;
      continue;
    }
    for (auto it = std::sregex_iterator(line.begin(), line.end(), reference);
         it != std::sregex_iterator(); ++it)
      named.push_back(it->str());
  }
  return close_block();
}

}  // namespace zarc::test
