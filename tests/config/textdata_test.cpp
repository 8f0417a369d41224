// The keyed text-data reader: line ends, limits, fields and the key search.
#include <gtest/gtest.h>

#include "base/OS.h"
#include "builder/Builder.h"
#include "config/TextData.h"

namespace zarc {
namespace {

using test::TempDir;

DataType ReadText(const TempDir& dir, std::string_view text, size_t& count) {
  const std::string path = dir.write_text("T.TXT", text);
  CloseAllFiles();  // the file was rewritten behind the program's back
  DataType lines;
  GetTextData(lines, count, path);
  return lines;
}

struct LinesCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

TEST(TextData, LineEndsAndEndOfFile) {
  const LinesCase cases[] = {
      {"cr lf", "a\r\nb\r\n", {"a", "b"}},
      {"cr alone", "a\rb", {"a", "b"}},
      {"lf alone", "a\nb\n", {"a", "b"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"empty lines are lines", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
      {"ctrl-z ends the file", std::string("a\r\nb\x1A") + "c\r\nd\r\n", {"a", "b"}},
      {"empty file", "", {}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    size_t count = 99;
    const DataType lines = ReadText(dir, c.text, count);
    EXPECT_EQ(lines, c.lines) << c.name;
    EXPECT_EQ(count, c.lines.size()) << c.name;
  }
}

TEST(TextData, LimitsOfTheTable) {
  TempDir dir;
  size_t count = 0;
  // Characters past the 255th of a line are dropped.
  DataType lines = ReadText(dir, std::string(300, 'x') + "\r\nshort\r\n", count);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "short");

  // The table holds 2048 lines; the rest of the file is not read.
  std::string text;
  for (int i = 1; i <= 2100; ++i) text += "L" + std::to_string(i) + "\r\n";
  lines = ReadText(dir, text, count);
  EXPECT_EQ(count, MaxDataLineNum);
  EXPECT_EQ(lines.size(), MaxDataLineNum);
  EXPECT_EQ(lines.back(), "L2048");

  FreeTextData(lines, count);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(count, 0u);
}

TEST(TextData, MissingFileGivesNoLines) {
  TempDir dir;
  DataType lines = {"old"};
  size_t count = 7;
  GetTextData(lines, count, dir.file("NONE.TXT"));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(count, 0u);
}

TEST(TextData, TabsBecomeBlanks) {
  DataType lines = {"a\tb\t\tc", "\t"};
  UncondTextData(lines, lines.size());
  EXPECT_EQ(lines[0], "a b  c");
  EXPECT_EQ(lines[1], " ");
}

struct FieldsCase {
  std::string line;
  std::vector<std::string> fields;  // the fields expected; every later one is empty
};

TEST(TextData, LineFields) {
  const FieldsCase cases[] = {
      {"name FLOAT32 {GUID}", {"name", "FLOAT32", "{GUID}"}},
      {"   lead   blanks  ", {"lead", "blanks"}},
      {"", {}},
      {"     ", {}},
      {"a\tb", {"a\tb"}},  // only blanks separate; tabs are turned into blanks beforehand
      {std::string(120, 'f') + " g", {std::string(100, 'f'), "g"}},
  };
  for (const auto& c : cases) {
    LineDataType fields;
    fields.fill("stale");
    GetLineData(c.line, fields);
    for (size_t i = 0; i < fields.size(); ++i) {
      const std::string want = i < c.fields.size() ? c.fields[i] : std::string();
      ASSERT_EQ(fields[i], want) << "line \"" << c.line << "\" field " << i + 1;
    }
  }
}

TEST(TextData, MoreFieldsThanTheTableHolds) {
  std::string line;
  for (int i = 0; i < 400; ++i) line += "x" + std::to_string(i) + " ";
  LineDataType fields;
  GetLineData(line, fields);
  EXPECT_EQ(fields[0], "x0");
  EXPECT_EQ(fields[MaxLineDataNum - 1], "x255");
}

TEST(TextData, FindLineKey) {
  const DataType lines = {"; comment", "[bgl_library_list]", "one", "[BGL_LIBRARY_LIST] x", "two"};
  struct Case {
    const char* key;
    size_t start;
    size_t want;
  } cases[] = {
      {"[BGL_LIBRARY_LIST]", 1, 2},  // the first field is compared in upper case
      {"[BGL_LIBRARY_LIST]", 3, 4},
      {"ONE", 0, 3},
      {"MISSING", 1, 5},  // none: the last line's number
      {"ONE", 9, 5},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindLineKey(lines, c.key, c.start), c.want) << c.key << " from " << c.start;
  // No lines at all: 0, which callers take as "no line".
  EXPECT_EQ(FindLineKey({}, "ONE", 1), 0u);
}

}  // namespace
}  // namespace zarc
