#include "config/TextData.h"

#include <algorithm>

#include "base/OS.h"
#include "base/Systems.h"

namespace zarc {

// The table holds 2048 lines; the rest of a longer file is not read.
void GetTextData(DataType& lines, size_t& count, std::string_view path) {
  lines.clear();
  ForEachTextLine(path, [&](std::string_view line) {
    if (lines.size() < MaxDataLineNum) lines.emplace_back(line.substr(0, MaxLineLen));
  });
  count = lines.size();
}

void ForEachDataLineOf(std::string_view text, const std::function<void(std::string_view)>& fn) {
  size_t n = 0;
  std::string line;
  ForEachLineOf(text, [&](std::string_view text) {
    if (n++ >= MaxDataLineNum) return;
    text = text.substr(0, MaxLineLen);
    size_t t = text.find('\t');
    if (t == std::string_view::npos) return fn(text);  // the usual line: no copy
    line.assign(text);
    for (; t != std::string::npos; t = line.find('\t', t + 1)) line[t] = ' ';
    fn(line);
  });
}

void ForEachDataLine(std::string_view path, const std::function<void(std::string_view)>& fn) {
  std::string text;
  if (ReadWholeFile(path, text)) ForEachDataLineOf(text, fn);
}

void UncondTextData(DataType& lines, size_t count) {
  count = std::min(count, lines.size());
  for (size_t i = 0; i < count; ++i) {
    std::string& line = lines[i];
    for (size_t t = line.find('\t'); t != std::string::npos; t = line.find('\t', t + 1))
      line[t] = ' ';
  }
}

void GetLineData(std::string_view line, LineDataType& fields) {
  size_t k = 0;  // current field (0-based)
  for (size_t i = line.find_first_not_of(' '); i != std::string_view::npos && k < fields.size();
       i = line.find_first_not_of(' ', i)) {
    const size_t end = std::min(line.find(' ', i), line.size());
    fields[k++].assign(line.substr(i, std::min(end - i, MaxDigitLen)));
    i = end;
  }
  // The words of a line fill the fields from the first on, so the words of the line read
  // before into the same table end at its first empty field.
  for (; k < fields.size() && !fields[k].empty(); ++k) fields[k].clear();
}

std::string_view FirstField(std::string_view line) {
  const size_t i = line.find_first_not_of(' ');
  if (i == std::string_view::npos) return {};
  return line.substr(i, std::min(line.find(' ', i), line.size()) - i).substr(0, MaxDigitLen);
}

size_t FindLineKey(const DataType& lines, std::string_view key, size_t start) {
  if (lines.empty()) return 0;
  for (size_t n = std::max<size_t>(start, 1); n <= lines.size(); ++n)
    if (UpperCase(FirstField(lines[n - 1])) == key) return n;
  return lines.size();
}

void FreeTextData(DataType& lines, size_t& count) {
  lines.clear();
  lines.shrink_to_fit();
  count = 0;
}

}  // namespace zarc
