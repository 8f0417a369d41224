// Checks of a source document that the assembler would make: every label a statement names is
// defined once in the same block (up to its EndA or EndObj), and no label is defined twice.
// With allow_reported, a label that a comment of the block reports as not definable (it lies
// inside a record or skipped data) may stay undefined.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace zarc::test {

inline ::testing::AssertionResult EveryLabelDefinedOnce(const std::vector<std::string>& lines,
                                                        bool allow_reported = false) {
  static const std::regex reported("^;(:L[0-9A-F]{6,}) lies inside a record or skipped data.*");
  static const std::regex definition("^:L[0-9A-F]{6,}$");
  static const std::regex reference(":L[0-9A-F]{6,}");
  std::map<std::string, int> defined;
  std::map<std::string, bool> not_definable;
  std::vector<std::string> named;
  size_t block = 0;
  const auto close_block = [&]() -> ::testing::AssertionResult {
    for (const std::string& label : named)
      if (defined.count(label) == 0 && !(allow_reported && not_definable.count(label)))
        return ::testing::AssertionFailure() << label << " named in block " << block
                                             << " but not defined there";
    for (const auto& [label, n] : defined)
      if (n > 1)
        return ::testing::AssertionFailure() << label << " defined " << n << " times in block "
                                             << block;
    defined.clear();
    named.clear();
    not_definable.clear();
    ++block;
    return ::testing::AssertionSuccess();
  };
  for (const std::string& line : lines) {
    std::smatch m;
    if (std::regex_match(line, m, reported)) not_definable[m[1].str()] = true;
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
