#include "config/TextData.h"

#include <algorithm>

#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

void GetTextData(DataType& lines, size_t& count, std::string_view path) {
  lines.clear();
  count = 0;
  std::vector<std::string> raw;
  if (!ReadTextLines(path, raw)) return;
  // The table holds 2048 lines; the rest of a longer file is not read.
  const size_t n = std::min(raw.size(), MaxDataLineNum);
  lines.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::string& line = raw[i];
    if (line.size() > MaxLineLen) line.resize(MaxLineLen);
    lines.push_back(std::move(line));
  }
  count = lines.size();
}

void UncondTextData(DataType& lines, size_t count) {
  count = std::min(count, lines.size());
  for (size_t i = 0; i < count; ++i) std::replace(lines[i].begin(), lines[i].end(), '\t', ' ');
}

void GetLineData(std::string_view line, LineDataType& fields) {
  for (auto& f : fields) f.clear();
  size_t k = 0;          // current field (0-based)
  bool in_field = false;  // a character of the current field has been seen
  for (char c : line) {
    if (c == ' ') {
      if (in_field) {
        in_field = false;
        if (++k == fields.size()) return;
      }
      continue;
    }
    in_field = true;
    if (fields[k].size() < MaxDigitLen) fields[k].push_back(c);
  }
}

size_t FindLineKey(const DataType& lines, std::string_view key, size_t start) {
  if (lines.empty()) return 0;
  LineDataType fields;
  for (size_t n = std::max<size_t>(start, 1); n <= lines.size(); ++n) {
    GetLineData(lines[n - 1], fields);
    if (UpperCase(fields[0]) == key) return n;
  }
  return lines.size();
}

void FreeTextData(DataType& lines, size_t& count) {
  lines.clear();
  lines.shrink_to_fit();
  count = 0;
}

}  // namespace zarc
