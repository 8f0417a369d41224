// The DICT GUID list: reading, lookups by name and by GUID, and the shipped list.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include "base/OS.h"
#include "builder/Builder.h"
#include "config/BGLParam.h"

namespace zarc {
namespace {

using test::TempDir;

DICT_data ReadDict(const TempDir& dir, std::string_view text) {
  DICT_data data;
  const std::string path = dir.write_text("DICTGUID.TXT", text);
  CloseAllFiles();  // the file was rewritten behind the program's back
  Get_DICT_data(path, data);
  return data;
}

// The list is read as the file is now: the same bytes give the same entries (taken back from
// the list released before), other bytes are read anew.
TEST(DictList, EachReadSeesTheFileAsItIsNow) {
  TempDir dir;
  const std::string text = "one FLOAT32 {G1}\r\ntwo UINT16 {G2}\r\n";
  DICT_data first = ReadDict(dir, text);
  ASSERT_EQ(first.DICT_count, 2);
  Free_DICT_data(first);
  EXPECT_EQ(first.DICT_count, 0);
  EXPECT_TRUE(first.DICT.empty());
  const DICT_data same = ReadDict(dir, text);
  ASSERT_EQ(same.DICT_count, 2);
  EXPECT_EQ(same.DICT[1].uName, "two");
  EXPECT_EQ(Get_DICT_uName(same, "{g2}"), "two");
  const DICT_data changed = ReadDict(dir, "three FLOAT32 {G3}\r\n");
  ASSERT_EQ(changed.DICT_count, 1);
  EXPECT_EQ(changed.DICT[0].uName, "three");
  EXPECT_EQ(Get_DICT_guid_index(changed, "{G1}"), 0);
}

TEST(DictList, FieldsOfALine) {
  TempDir dir;
  const DICT_data data = ReadDict(
      dir, "l_gear   \t FLOAT32\t\t{2A09AF32-34E5-11D3-A479-00105A24D108}  extra\r\n"
           "   lead  UINT16 {00000000-0000-0000-0000-000000000001}\r\n"
           "\r\n"
           "short\r\n");
  ASSERT_EQ(data.DICT_count, 4);
  ASSERT_EQ(data.DICT.size(), 4u);
  EXPECT_EQ(data.DICT[0].uName, "l_gear");
  EXPECT_EQ(data.DICT[0].uTypeS, "FLOAT32");
  EXPECT_EQ(data.DICT[0].guidParamS, "{2A09AF32-34E5-11D3-A479-00105A24D108}");
  EXPECT_EQ(data.DICT[1].uName, "lead");  // leading blanks change nothing
  EXPECT_EQ(data.DICT[1].uTypeS, "UINT16");
  // An empty line is an entry of empty fields; a short line leaves its missing fields empty.
  EXPECT_EQ(data.DICT[2].uName, "");
  EXPECT_EQ(data.DICT[3].uName, "short");
  EXPECT_EQ(data.DICT[3].uTypeS, "");
  EXPECT_EQ(data.DICT[3].guidParamS, "");
}

TEST(DictList, LookupsIgnoreCase) {
  TempDir dir;
  const DICT_data data = ReadDict(dir,
                                  "l_gear FLOAT32 {2A09AF32-34E5-11D3-A479-00105A24D108}\r\n"
                                  "r_gear FLOAT32 {ba9ebed0-34e5-11d3-a479-00105a24d108}\r\n"
                                  "alias FLOAT32 {2A09AF32-34E5-11D3-A479-00105A24D108}\r\n");
  EXPECT_EQ(Get_DICT_uName_index(data, "L_GEAR"), 1);
  EXPECT_EQ(Get_DICT_uName_index(data, "r_Gear"), 2);
  EXPECT_EQ(Get_DICT_uName_index(data, "c_gear"), 0);
  EXPECT_EQ(Get_DICT_guid_index(data, "{2a09af32-34e5-11d3-a479-00105a24d108}"), 1);
  EXPECT_EQ(Get_DICT_guid_index(data, "{BA9EBED0-34E5-11D3-A479-00105A24D108}"), 2);
  EXPECT_EQ(Get_DICT_guidParamS(data, "R_GEAR"), "{ba9ebed0-34e5-11d3-a479-00105a24d108}");
  EXPECT_EQ(Get_DICT_guidParamS(data, "nothing"), "");
  // Two names with one GUID: the lookup by GUID gives the first.
  EXPECT_EQ(Get_DICT_uName(data, "{2A09AF32-34E5-11D3-A479-00105A24D108}"), "l_gear");
  EXPECT_EQ(Get_DICT_uName(data, "{00000000-0000-0000-0000-000000000000}"), "");
}

TEST(DictList, LongNamesCompareByTheirFirst100Characters) {
  TempDir dir;
  const std::string name(100, 'n');
  const DICT_data data = ReadDict(dir, std::string(130, 'n') + " FLOAT32 {G}\r\n");
  ASSERT_EQ(data.DICT[0].uName, name);  // a field holds 100 characters
  EXPECT_EQ(Get_DICT_uName_index(data, name + "whatever follows"), 1);
  EXPECT_EQ(Get_DICT_uName_index(data, name.substr(0, 99)), 0);
}

TEST(DictList, EmptyAndMissingFiles) {
  TempDir dir;
  DICT_data data = ReadDict(dir, "");
  EXPECT_EQ(data.DICT_count, 0);
  EXPECT_EQ(Get_DICT_uName_index(data, "l_gear"), 0);
  EXPECT_EQ(Get_DICT_guid_index(data, "{G}"), 0);
  EXPECT_EQ(Get_DICT_guidParamS(data, "l_gear"), "");
  EXPECT_EQ(Get_DICT_uName(data, "{G}"), "");

  Get_DICT_data(dir.file("NONE.TXT"), data);
  EXPECT_EQ(data.DICT_count, 0);
}

TEST(DictList, HoldsAtMost256Entries) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 300; ++i) text += "name" + std::to_string(i) + " UINT32 {G" + std::to_string(i) + "}\r\n";
  DICT_data data = ReadDict(dir, text);
  EXPECT_EQ(data.DICT_count, max_DICT_rec_count);
  EXPECT_EQ(data.DICT.size(), max_DICT_rec_count);
  EXPECT_EQ(Get_DICT_uName_index(data, "name256"), 256);
  EXPECT_EQ(Get_DICT_uName_index(data, "name257"), 0);

  // Reading again replaces the list; freeing empties it.
  Get_DICT_data(dir.write_text("SMALL.TXT", "one GUID {G1}\r\n"), data);
  EXPECT_EQ(data.DICT_count, 1);
  Free_DICT_data(data);
  EXPECT_EQ(data.DICT_count, 0);
  EXPECT_TRUE(data.DICT.empty());
}

// The facts the shipped list is made from: name, type, GUID (one header line).
std::vector<std::array<std::string, 3>> Facts() {
  std::vector<std::array<std::string, 3>> facts;
  std::ifstream in(test::SourceFile("../shared/reference/dictguid_facts.tsv"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::array<std::string, 3> f;
    for (auto& x : f) std::getline(fields, x, '\t');
    facts.push_back(f);
  }
  return facts;
}

TEST(DictList, ShippedListHoldsEveryFact) {
  const auto facts = Facts();
  if (facts.empty()) GTEST_SKIP() << "reference facts not found";
  DICT_data data;
  Get_DICT_data(test::SourceFile("data/DictGUID.TXT"), data);
  ASSERT_EQ(data.DICT_count, facts.size());  // every entry a fact, nothing invented

  std::map<std::string, std::string> first_by_guid;
  for (const auto& [name, type, guid] : facts) {
    const uint16_t i = Get_DICT_uName_index(data, name);
    ASSERT_NE(i, 0) << name;
    EXPECT_EQ(data.DICT[i - 1].uName, name);
    EXPECT_EQ(data.DICT[i - 1].uTypeS, type) << name;
    EXPECT_EQ(data.DICT[i - 1].guidParamS, guid) << name;
    first_by_guid.emplace(guid, name);
  }
  // Where names share a GUID, the lookup by GUID gives the one listed first in the facts.
  for (const auto& [guid, name] : first_by_guid) EXPECT_EQ(Get_DICT_uName(data, guid), name);
  EXPECT_EQ(Get_DICT_uName(data, "{9E5C1C91-D1A9-477F-B78C-68AD64D4AF56}"), "f_canopy");
  EXPECT_EQ(Get_DICT_uName(data, "{9E5C1C92-D1A9-477F-B78C-68AD64D4AF56}"), "r_canopy");
  EXPECT_EQ(Get_DICT_guidParamS(data, "Door_Cargo"), "{9E5C1C92-D1A9-477F-B78C-68AD64D4AF56}");
}

}  // namespace
}  // namespace zarc
