// Keyed text-data reader: a text file as numbered lines, a line as blank-separated fields.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zarc {

inline constexpr size_t MaxDataLineNum = 2048;  // lines kept of one file
inline constexpr size_t MaxLineDataNum = 256;   // fields of one line
inline constexpr size_t MaxDigitLen = 100;      // characters of one field
inline constexpr size_t MaxLineLen = 255;       // characters of one line

// Lines numbered from 1: lines[0] is line 1.
using DataType = std::vector<std::string>;
// Fields numbered from 1: fields[0] is field 1; fields beyond the last found are empty.
using LineDataType = std::array<std::string, MaxLineDataNum>;

// Reads the file's lines (at most 2048, each cut to 255 characters). count = lines read.
void GetTextData(DataType& lines, size_t& count, std::string_view path);
void UncondTextData(DataType& lines, size_t count);  // tabs become blanks
// The lines GetTextData reads, each with its tabs made blanks as UncondTextData makes them,
// handed one by one to fn instead of being kept (each view lasts for its call).
void ForEachDataLine(std::string_view path, const std::function<void(std::string_view)>& fn);
// The same for a text already read.
void ForEachDataLineOf(std::string_view text, const std::function<void(std::string_view)>& fn);
// The blank-separated words of line (each cut to 100 characters) in fields, from the first on;
// the other fields empty. A table the caller leaves as filled may be passed again for the
// next line.
void GetLineData(std::string_view line, LineDataType& fields);
// Field 1 of line as GetLineData gives it.
std::string_view FirstField(std::string_view line);
// First line number (1-based) from start whose first field, upper-cased, equals key; the last
// line's number when none does; 0 when there are no lines.
size_t FindLineKey(const DataType& lines, std::string_view key, size_t start);
void FreeTextData(DataType& lines, size_t& count);

}  // namespace zarc
