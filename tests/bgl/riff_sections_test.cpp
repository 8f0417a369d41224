// RIFF model sections: file header, DICT, BBOX, ISFT and BGL section head; the DICT queries
// and the parameter block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLFS80.h"
#include "builder/Builder.h"
#include "builder/Riff.h"
#include "config/BGLINI.h"
#include "config/BGLParam.h"

namespace zarc {
namespace {

using test::Bytes;
using test::dict_entry;
using test::dict_remark;
using test::TempDir;

// Builds small RIFF section images byte by byte, writes them to temporary files and checks what
// the section readers, writers and dictionary queries make of them. Round trips read a section at
// an offset, put it back over a blanked file of the same size and compare whole files, so a stray
// write shows as well as a wrong field. The dictionary queries work on a record already read,
// taking its stored length together with its entry list. Settings and the parameter list are
// shared state outside the records, so the fixture resets them around the tests.
constexpr std::string_view kGuidA = "{11111111-2222-3333-4455-66778899AABB}";
constexpr std::string_view kGuidB = "{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}";
constexpr std::string_view kGuidC = "{CAFEF00D-0001-0002-0304-050607080910}";

// Remark entries holding text, 24 characters to an entry.
std::vector<dict_entry> Remarks(std::string_view text) {
  // Text of 30 characters gives two entries, of 24 and 6; empty text gives none.
  std::vector<dict_entry> v;
  for (size_t i = 0; i < text.size(); i += 24) v.push_back(dict_remark(text.substr(i, 24)));
  return v;
}

// Keeps the order of the parts, which matters because the index and remark queries depend on an
// entry's position.
std::vector<dict_entry> Join(std::initializer_list<std::vector<dict_entry>> parts) {
  std::vector<dict_entry> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// GoogleTest makes a new fixture object for each test, so the directory and the file counter start
// afresh, while the settings behind mdl_ini() and mdl_DICT() outlive the object and need the
// resets in SetUp and TearDown.
class RiffSections : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_OS();
    ResetRunState();
    Reset_BGLINI();
    Reset_BGLParam();
  }
  void TearDown() override {
    Reset_OS();
    Reset_BGLParam();
    Reset_BGLINI();
  }
  // Each call takes a new name, so a test can hold an input file and an output file at once
  // without one overwriting the other.
  std::string Write(const Bytes& b) { return dir.write("S" + std::to_string(++files) + ".BIN", b); }
  // Passing a length stores that value in the section head whatever the number of entries, which
  // lets a test make the two disagree. Without it the head matches the entries, 28 bytes for each.
  MDL_DICT_REC ReadDict(const std::vector<dict_entry>& entries, std::optional<int32_t> length = {}) {
    Bytes b;
    test::dict_section(b, entries, length);
    MDL_DICT_REC rec;
    Get_MDL_DICT_REC(Write(b), rec, 0);
    return rec;
  }
  TempDir dir;
  int files = 0;
};

TEST_F(RiffSections, NewFileHeaderTakesIniRadiusAndDictParameterLength) {
  mdl_ini().size_radius = 1234;
  MDL_DICT_REC dict = ReadDict({{5, 0x0300, 4, std::string(kGuidA)}});
  MDL_FILE_HEADER h;
  // A leftover value that New_MDL_FILE_HEADER has to clear: the expected header is built with 0 in
  // its place.
  h.RIFF_length = 99;
  New_MDL_FILE_HEADER(h, dict);
  Bytes want;
  // The 0x300 comes from the offset of the single dictionary entry, which is above the 152
  // minimum, and the radius from the setting changed above.
  test::riff_header(want, 0, {.size_radius = 1234, .params_length = 0x300});
  const std::string out = Write(Bytes().zeros(52));
  Put_MDL_FILE_HEADER(out, h, 0);
  EXPECT_EQ(test::ReadFileBytes(out), want.data());

  Fix_MDL_FILE_HEADER_MDLH(h);
  EXPECT_TRUE(Char4Is(h.MDLH.product_code, "CFS2"));
}

TEST_F(RiffSections, DictReadsEveryEntryAndWritesBackInPlace) {
  // The remark has 30 characters and so takes two entries, which makes four in all: parameter, two
  // remarks, parameter. That is why the second GUID is looked for at entry[3].
  const auto entries = Join({{{5, 0x98, 4, std::string(kGuidA)}},
                             Remarks("A REMARK OF TWO ENTRIES, SPLIT"),
                             {{1, 0x9A, 4, std::string(kGuidB)}}});
  Bytes b;
  // Six bytes before the section and three after it are not part of it. They prove that the reader
  // uses the given offset, and that the writer leaves its neighbours alone.
  b.fill(6, 0x77);
  test::dict_section(b, entries);
  b.fill(3, 0x55);
  const std::string path = Write(b);
  ASSERT_TRUE(MDL_DICT_REC_Exist(path, 6));
  EXPECT_FALSE(MDL_DICT_REC_Exist(path, 0));
  MDL_DICT_REC rec;
  Get_MDL_DICT_REC(path, rec, 6);
  EXPECT_EQ(rec.DICT_length, 4 * 28);
  ASSERT_EQ(rec.entry.size(), 4u);
  EXPECT_EQ(rec.entry[0].uType, 5);
  EXPECT_EQ(rec.entry[0].uOffset, 0x98);
  EXPECT_EQ(guidParam_str(rec.entry[0].guidParam.data()), kGuidA);
  EXPECT_EQ(rec.entry[1].uType, 0);
  EXPECT_EQ(guidParam_str(rec.entry[3].guidParam.data()), kGuidB);
  EXPECT_EQ(MDL_DICT_REC_Length(rec), 8 + 4 * 28);

  Bytes blank = b;
  // Blanks the section but keeps the filler at both ends, so the final comparison fails if the
  // writer misses a byte or runs over either edge.
  for (size_t i = 6; i < b.size() - 3; ++i) blank.data()[i] = 0;
  const std::string out = Write(blank);
  Put_MDL_DICT_REC(out, rec, 6);
  EXPECT_EQ(test::ReadFileBytes(out), b.data());
  Free_MDL_DICT_REC(rec);
  EXPECT_TRUE(rec.entry.empty());
}

// The number of entries held is the stored length divided by 28, rounded down, at least 0 and at
// most 256. So 55 bytes give one entry and 300 * 28 gives 256. The bytes present do not lower it:
// a length of 0x7FFFFFFF over three real entries still yields 256, of which 253 are zero.
TEST_F(RiffSections, DictLengthOnFileIsBoundedNeverTrusted) {
  struct Case {
    int32_t length;       // stored DICT_length
    size_t entries_file;  // entries actually in the file
    size_t held;          // entries read
  } cases[] = {
      {0, 0, 0},           {-28, 2, 0},           {27, 1, 0},
      {28 + 27, 2, 1},     {300 * 28, 300, 256},  {0x7FFFFFFF, 3, 256},
      {10 * 28, 2, 10},  // a file cut short: the missing entries are zero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<dict_entry> entries;
    for (size_t i = 0; i < c.entries_file; ++i)
      entries.push_back({1, int32_t(152 + 2 * i), 4, std::string(kGuidA)});
    const MDL_DICT_REC rec = ReadDict(entries, c.length);
    EXPECT_EQ(rec.DICT_length, c.length);  // the section's length on file stays as stored
    EXPECT_EQ(rec.entry.size(), c.held);
    // The count that the queries work from has to agree with the entries held, even where the
    // stored length claims far more.
    EXPECT_EQ(DICT_entry_count(rec.DICT_length, rec.entry), c.held);
    for (size_t i = 0; i < rec.entry.size(); ++i) {
      const int32_t want = i < c.entries_file ? int32_t(152 + 2 * i) : 0;
      ASSERT_EQ(rec.entry[i].uOffset, want) << i;
    }
  }
}

TEST_F(RiffSections, NewAndEmptyDict) {
  MDL_DICT_REC rec = ReadDict({{1, 200, 4, std::string(kGuidA)}});
  // The record is filled first, so this shows that a reused record loses its old entries and
  // length.
  New_MDL_DICT_REC(rec);
  EXPECT_TRUE(Char4Is(rec.DICT_name, "DICT"));
  EXPECT_EQ(rec.DICT_length, 0);
  EXPECT_TRUE(rec.entry.empty());
  EXPECT_EQ(MDL_DICT_REC_Length(rec), 8);
  // With no entries the block still has its minimum length of 152, the lowest offset that
  // DICT_uOffset_Valid accepts.
  EXPECT_EQ(param_block_length(rec), 152);
}

// Both records hold at most 128 data bytes, yet keep the stored length unchanged, and their
// section length is computed from that. A stored 100000 fills 128 bytes but reports 100008, and -5
// fills none but reports 3.
TEST_F(RiffSections, BboxAndIsftReadTheirDataWithinTheRecord) {
  struct Case {
    int32_t length;
    size_t data;  // bytes present in the file after the head
    size_t held;
  } cases[] = {{36, 36, 36}, {0, 0, 0}, {128, 128, 128}, {129, 129, 128},
               {100000, 200, 128}, {-5, 10, 0}, {40, 20, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> data(c.data);
    // Values start at 1 and stay below 256, so no data byte can be mistaken for zero fill.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
    Bytes bb, ib;
    test::bbox(bb, data, c.length);
    test::isft(ib, std::string(data.begin(), data.end()), c.length);
    MDL_BBOX_REC box;
    // Old contents that must be gone after the read: bytes beyond the data are expected to be
    // zero, not 0xCC here or 'X' in the text record. For length 40 with 20 bytes on file, bytes 20
    // to 39 are zero too.
    box.BBOX.fill(0xCC);
    Get_MDL_BBOX_REC(Write(bb), box, 0);
    MDL_ISFT_REC sft;
    sft.ISFT.fill('X');
    Get_MDL_ISFT_REC(Write(ib), sft, 0);
    EXPECT_EQ(box.BBOX_length, c.length);
    EXPECT_EQ(MDL_BBOX_REC_Length(box), 8 + c.length);
    EXPECT_EQ(MDL_ISFT_REC_Length(sft), 8 + c.length);
    for (size_t i = 0; i < MaxBBOXCount; ++i) {
      const uint8_t want = i < c.held && i < c.data ? uint8_t(i + 1) : 0;
      ASSERT_EQ(box.BBOX[i], want) << i;
      ASSERT_EQ(uint8_t(sft.ISFT[i]), want) << i;
    }
  }
}

TEST_F(RiffSections, BboxIsftAndBglsWriteBackInPlace) {
  Bytes b;
  test::bbox(b, std::vector<uint8_t>(36, 0x42));
  test::isft(b, "MakeMDL - gmax exporter for FS2002");
  test::bgls(b, Bytes{0xBC, 0, 0, 8, 0, 0});
  const std::string path = Write(b);
  MDL_BBOX_REC box;
  MDL_ISFT_REC sft;
  MDL_BGLS_REC bgl;
  Get_MDL_BBOX_REC(path, box, 0);
  // The box section takes 8 + 36 = 44 bytes, so the text section starts at 44. Its 34 characters
  // and 8-byte head then put the BGL head at 86.
  Get_MDL_ISFT_REC(path, sft, 44);
  Get_MDL_BGLS_REC(path, bgl, 44 + 8 + 34);
  EXPECT_EQ(bgl.BGLS_length, 6);
  const std::string out = Write(Bytes().zeros(b.size()));
  Put_MDL_BBOX_REC(out, box, 0);
  Put_MDL_ISFT_REC(out, sft, 44);
  Put_MDL_BGLS_REC(out, bgl, 44 + 8 + 34);
  Bytes want = b;
  // Only the 8-byte head is written for the last section, so its six code bytes stay zero in the
  // output.
  want.truncate(b.size() - 6).zeros(6);  // the code is not part of the section head
  EXPECT_EQ(test::ReadFileBytes(out), want.data());

  // The call is given the start of the section; the length lies after the four-character name,
  // hence the read at 44 + 4 = 48.
  Put_MDL_X_REC_length(out, 44, 0x01020304);
  EXPECT_EQ(Get_VAR32(out, 48), 0x01020304);
}

TEST_F(RiffSections, NewSectionsCarryTheirDefaults) {
  MDL_BBOX_REC box;
  // Old data that the defaults must replace with 36 zero bytes.
  box.BBOX.fill(9);
  New_MDL_BBOX_REC(box);
  Bytes bb;
  test::bbox(bb, std::vector<uint8_t>(36, 0));
  const std::string out = Write(Bytes().zeros(bb.size()));
  Put_MDL_BBOX_REC(out, box, 0);
  EXPECT_EQ(test::ReadFileBytes(out), bb.data());

  MDL_ISFT_REC sft;
  New_MDL_ISFT_REC(sft);
  EXPECT_TRUE(Char4Is(sft.ISFT_name, "ISFT"));
  EXPECT_EQ(sft.ISFT_length, 40);
  // The zarc:: prefix is needed because a plain Run inside a test body would find GoogleTest's own
  // Test::Run member first.
  const std::string& product = zarc::Run().product_name;
  // The default length is 40, so a product name of another size would no longer match it; the next
  // byte must be the terminator.
  ASSERT_EQ(product.size(), 40u);
  EXPECT_EQ(std::string(sft.ISFT.data(), 40), product);
  EXPECT_EQ(sft.ISFT[40], '\0');

  MDL_BGLS_REC bgl;
  New_MDL_BGLS_REC(bgl, 4096);
  EXPECT_TRUE(Char4Is(bgl.BGLS_name, "BGL "));
  EXPECT_EQ(bgl.BGLS_length, 4096);
}

// Valid offsets run from 152 to 65535, both ends included. The upper end is the largest value that
// fits the 16-bit block length.
TEST_F(RiffSections, OffsetValidity) {
  const std::pair<int32_t, bool> cases[] = {{151, false}, {152, true},    {65535, true},
                                            {65536, false}, {0, false},   {-152, false}};
  for (const auto& [offset, valid] : cases) EXPECT_EQ(DICT_uOffset_Valid(offset), valid) << offset;
}

// The result is the largest valid offset among the parameter entries, or 152 if there is none. An
// offset of 70000 is passed over; cut to 16 bits it would have become 4464.
TEST_F(RiffSections, ParameterBlockLengthTakesParameterEntriesOnly) {
  struct Case {
    const char* what;
    std::vector<dict_entry> entries;
    uint16_t length;
  } cases[] = {
      {"small offsets", {{1, 100, 4, std::string(kGuidA)}}, 152},
      {"largest wins", {{1, 0x0200, 4, std::string(kGuidA)}, {1, 0x0180, 4, std::string(kGuidB)}}, 0x0200},
      {"no entries", {}, 152},
      // A remark's text lies where a parameter keeps its offset: "ZZZZ" would read 0x5A5A5A5A.
      {"remark text is no offset", Join({{{1, 0x0200, 4, std::string(kGuidA)}}, Remarks("ZZZZ")}), 0x0200},
      {"remark with offset-like text", {{0, 0x7000, 0, ""}}, 152},
      {"offset past 65535", {{1, 70000, 4, std::string(kGuidA)}}, 152},
      {"offset 65535", {{1, 65535, 4, std::string(kGuidA)}}, 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(param_block_length(ReadDict(c.entries)), c.length);
  }
}

TEST_F(RiffSections, GenerateDictListsEveryKnownParameter) {
  mdl_DICT().DICT = {{"lever_flap", "FLOAT32", std::string(kGuidA)},
                     {"c_tire_still", "UINT16", std::string(kGuidB)},
                     {"name_of_it", "CHAR[40]", std::string(kGuidC)}};
  // The count is a field apart from the list, so both have to be set together.
  mdl_DICT().DICT_count = 3;
  MDL_DICT_REC rec;
  Gen_MDL_DICT_REC(rec);
  EXPECT_TRUE(Char4Is(rec.DICT_name, "DICT"));
  EXPECT_EQ(rec.DICT_length, 84);
  ASSERT_EQ(rec.entry.size(), 3u);
  // Offsets go up by 2 from 152 whatever the parameter's size: the 4-byte first entry is followed
  // at 154. The block length below is therefore the last offset, 156, not 156 + 40.
  const int32_t types[] = {1, 4, 8}, lens[] = {4, 2, 40}, offsets[] = {152, 154, 156};
  const std::string_view guids[] = {kGuidA, kGuidB, kGuidC};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.entry[i].uType, types[i]);
    EXPECT_EQ(rec.entry[i].uLen, lens[i]);
    EXPECT_EQ(rec.entry[i].uOffset, offsets[i]);
    EXPECT_EQ(guidParam_str(rec.entry[i].guidParam.data()), guids[i]);
  }
  EXPECT_EQ(param_block_length(rec), 156);
}

// Indexes count from 1, and 0 means not found. An offset 2 past a known parameter has no index but
// still gets a name derived from that parameter; 4 past it gets none, nor does 2 past an unknown
// GUID.
TEST_F(RiffSections, NamesByOffset) {
  mdl_DICT().DICT = {{"engine_rpm_pct", "FLOAT32", std::string(kGuidA)},
                     {"l_tire_rotation", "FLOAT32", std::string(kGuidB)}};
  mdl_DICT().DICT_count = 2;
  const MDL_DICT_REC rec = ReadDict({{1, 0x100, 4, std::string(kGuidA)},
                                     {1, 0x200, 4, std::string(kGuidB)},
                                     {1, 0x300, 4, std::string(kGuidC)}});
  struct Case {
    int32_t offset;
    u16 index;
    const char* name;
  } cases[] = {
      {0x100, 1, "engine_rpm_pct"},
      {0x102, 0, "prop_slow/ still/ burred"},   // the value after an engine parameter
      {0x202, 0, "l_tire_slow/ still/ burred"},
      {0x200, 2, "l_tire_rotation"},
      {0x300, 3, ""},                           // a GUID the list does not know
      {0x302, 0, ""},
      {0x104, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(DICT_uName_Index(rec.DICT_length, rec.entry, c.offset), c.index);
    EXPECT_EQ(DICT_uName(rec.DICT_length, rec.entry, c.offset), c.name);
  }
  // Only entries that the length counts are searched.
  EXPECT_EQ(DICT_uName_Index(28, rec.entry, 0x200), 0);
}

TEST_F(RiffSections, RemarkTextUpToTenEntriesAtATime) {
  // Thirteen entries: a parameter at index 1, remarks at 2 to 12 and a parameter at 13. Each
  // remark repeats its own letter, A to K, to show which entries a call took.
  std::vector<dict_entry> entries = {{1, 200, 4, std::string(kGuidB)}};
  for (int i = 0; i < 11; ++i) entries.push_back(dict_remark(std::string(24, char('A' + i))));
  entries.push_back({1, 202, 4, std::string(kGuidA)});
  const MDL_DICT_REC rec = ReadDict(entries);

  // The index is both input and output: each call starts there and leaves it at the first entry
  // not taken, so a long remark is read by calling again while more is true.
  u16 index = 2;
  bool more = false;
  std::string text = DICT_Remark(rec.DICT_length, rec.entry, index, more);
  EXPECT_EQ(text.size(), 240u);
  // Character 216 is where the tenth entry starts (9 * 24), and its letter is J.
  EXPECT_EQ(text.substr(216), std::string(24, 'J'));
  EXPECT_TRUE(more);
  EXPECT_EQ(index, 12);  // the eleventh remark entry, not taken
  text = DICT_Remark(rec.DICT_length, rec.entry, index, more);
  EXPECT_EQ(text, std::string(24, 'K'));
  EXPECT_FALSE(more);
  EXPECT_EQ(index, 13);  // stops at the next parameter entry
  // Starting on a parameter entry gives empty text and leaves the index where it was, so a caller
  // must step past that entry itself.
  text = DICT_Remark(rec.DICT_length, rec.entry, index, more);
  EXPECT_EQ(text, "");
  EXPECT_EQ(index, 13);

  // Zero bytes and tabs become blanks; the end of the counted entries ends the text.
  const MDL_DICT_REC short_rec = ReadDict({dict_remark("AB\tC")});
  index = 1;
  EXPECT_EQ(DICT_Remark(short_rec.DICT_length, short_rec.entry, index, more),
            "AB C" + std::string(20, ' '));
  // One past the single counted entry.
  EXPECT_EQ(index, 2);
  index = 1;
  // With a length of 0 no entry is counted, so the remark still held in the list is not read.
  EXPECT_EQ(DICT_Remark(0, short_rec.entry, index, more), "");
}

// A name is returned for the exact start of a field. Offset 2 lies between two starts and gives an
// empty string, as do negative offsets and those from 150, the size of the block, onwards.
TEST_F(RiffSections, ParameterBlockFieldNames) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "params_length"}, {4, "llapbh"},          {28, "pbh"},
      {40, "visual_lla"},   {66, "color_table"},    {98, "texture"},
      {100, "texture_dir"}, {104, "gen_model"},     {122, "engine_rpm"},
      {142, "bomb_rocket_visible"}, {144, "parts_visible"}, {146, "scale"},
      {2, ""},              {150, ""},              {152, ""},  {-4, ""},
  };
  for (const auto& [offset, name] : cases) EXPECT_EQ(param_block_str(offset), name) << offset;
  EXPECT_EQ(kSize<param_block>, 150u);
}

}  // namespace
}  // namespace zarc
