// Scenery files of the section-table form: their table as identification reports it, and the
// models of their model-data sections, each checked against its block.
#include "ident/BGLTable.h"

#include <gtest/gtest.h>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "builder/Builder.h"
#include "builder/Sections.h"
#include "ident/BGLVers.h"

namespace zarc {
namespace {

using test::Bytes;
using test::LibraryModel;

constexpr const char* kGuidA = "{DE1A5FD1-959B-4869-BF07-ADC7C0107380}";
constexpr const char* kGuidB = "{A89D1CE3-5286-4308-851C-69B98BF37305}";
constexpr const char* kGuidC = "{00112233-4455-6677-8899-AABBCCDDEEFF}";

LibraryModel M(std::string guid, Bytes bytes, std::optional<int32_t> ofs = {},
               std::optional<int32_t> size = {}) {
  return LibraryModel{std::move(guid), std::move(bytes), ofs, size};
}

class Sections : public ::testing::Test {
 protected:
  void SetUp() override {
    zarc::Run().BglFileExtend = true;
  }
  void TearDown() override { CloseAllFiles(); }
  std::string Put(const Bytes& b) {
    const std::string p = dir_.write("LIB.BGL", b);
    ForgetFile(p);
    return p;
  }
  std::vector<std::string> Lines(const std::string& path) {
    BGL_SECTION_TABLE t;
    Get_BGL_SECTION_TABLE(path, t);
    return BGL_SECTION_TABLE_lines(path, t);
  }
  std::vector<BGL_MODEL> Models(const std::string& path, std::vector<std::string>& problems,
                                size_t limit = 65535) {
    BGL_SECTION_TABLE t;
    Get_BGL_SECTION_TABLE(path, t);
    return Get_BGL_MODELS(path, t, limit, problems);
  }
  test::TempDir dir_;
};

TEST_F(Sections, RealFilesReportTheirSectionsAndNoCodeRange) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"foreign/LEADIN_LIB_FS9.BGL",
       {"section table of 1 section found at 0x38",
        "section 1: model data (0x2B), 2 models in 1 subsection"}},
      {"foreign/KTST_V5.BGL",
       {"section table of 6 sections found at 0x38",
        "section 1: airport (0x03), 1 subsection: not converted, skipped",
        "section 2: airport summary of Prepar3D (0xAA), 1 subsection: not converted, skipped",
        "section 3: ILS and VOR navaids (0x13), 1 subsection: not converted, skipped",
        "section 4: scenery objects (0x25), 1 subsection: not converted, skipped",
        "section 5: ILS and VOR index (0x28), 1 subsection: not converted, skipped",
        "section 6: name list (0x27), 1 subsection: not converted, skipped"}},
  };
  for (const Case& c : cases) {
    const std::string p = test::RealData(c.file);
    if (p.empty()) GTEST_SKIP() << c.file << " not found";
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Lines(p), c.lines);
    // As a scenery file and as a model file alike, no code range.
    for (bool scenery : {true, false}) {
      zarc::Run().BglFileExtend = scenery;
      mdl_registers r;
      r.BGL_start = r.BGL_end = 7;
      Get_mdl_regs(p, r);
      EXPECT_EQ(r.BGL_start, 0);
      EXPECT_EQ(r.BGL_end, 0);
      Get_bgx_regs(p, r);
      EXPECT_EQ(r.BGL_start, 0);
      EXPECT_EQ(r.BGL_end, 0);
    }
  }
}

TEST_F(Sections, RealLibraryHoldsTwoWholeModels) {
  const std::string p = test::RealData("foreign/LEADIN_LIB_FS9.BGL");
  if (p.empty()) GTEST_SKIP() << "the shared library is not there";
  std::vector<std::string> problems;
  const std::vector<BGL_MODEL> m = Models(p, problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(m.size(), 2u);
  // Read from its bytes: the block at 0x5C opens with two 24-byte entries.
  EXPECT_EQ(BGL_MODEL_guid(m[0].guid), kGuidA);
  EXPECT_EQ(BGL_MODEL_guid(m[1].guid), kGuidB);
  EXPECT_EQ(m[0].start, 0x5C + 0x30);
  EXPECT_EQ(m[1].start, 0x5C + 0xAC0);
  for (const BGL_MODEL& x : m) {
    EXPECT_EQ(x.size, 0xA90);
    EXPECT_TRUE(x.usable) << x.fault;
  }
}

TEST_F(Sections, UnknownTypesCountsPastTheFileAndTablesInsideTheHeader) {
  test::SectionContent odd{.type = 0x99, .flags = 1, .blocks = {{0, 1, Bytes().u32(1)}}};
  test::SectionContent models{.type = 0x2B, .flags = 5,
                           .blocks = {{0, 2, test::ModelBlock({M(kGuidA, test::SmallMdl9()),
                                                               M(kGuidB, test::SmallMdl9())})},
                                      {7, 1, test::ModelBlock({M(kGuidC, test::SmallMdl9())})}}};
  test::SectionLayout l = test::SectionFile({odd, models});
  EXPECT_EQ(Lines(Put(l.bytes)),
            (std::vector<std::string>{
                "section table of 2 sections found at 0x38",
                "section 1: type 0x99 (not known), 1 subsection: not converted, skipped",
                "section 2: model data (0x2B), 3 models in 2 subsections"}));
  // The table claims more sections than the file's bytes hold, and the file ends before the
  // subsection entries: their models are not counted.
  l.bytes.put_u32(0x14, 100000);
  l.bytes.truncate(0x38 + 20 * 2 + 10);
  EXPECT_EQ(Lines(Put(l.bytes)),
            (std::vector<std::string>{
                "section table of 100000 sections found at 0x38, 2 of them within the file",
                "section 1: type 0x99 (not known), 1 subsection: not converted, skipped",
                "section 2: model data (0x2B), 0 models in 2 subsections"}));

  // A header that gives a size smaller than its own fields has no table to read.
  Bytes small = test::SectionFile({models}).bytes;
  small.put_u32(4, 0x10);
  EXPECT_EQ(Lines(Put(small)),
            std::vector<std::string>{"section table of 1 section found at 0x10, inside the file "
                                     "header: not read"});
  // A classic scenery file is no section-table file.
  EXPECT_TRUE(Lines(Put(Bytes().u16(1).zeros(200))).empty());
}

TEST_F(Sections, EveryFaultOfAnEntryNamedWithItsGuid) {
  const Bytes good = test::SmallMdl9();
  Bytes riff_too_long = good;
  riff_too_long.put_u32(4, uint32_t(good.size()));  // claims 8 bytes more than its entry
  const int32_t n = int32_t(good.size());
  const std::vector<LibraryModel> list = {
      M(kGuidA, good),
      M("{00000000-0000-0000-0000-000000000001}", good, -4),          // before the block
      M("{00000000-0000-0000-0000-000000000002}", good, {}, 100000),  // past the block
      M("{00000000-0000-0000-0000-000000000003}", Bytes().str("NOPE").zeros(40)),  // no RIFF
      M("{00000000-0000-0000-0000-000000000004}", riff_too_long),
      M("{00000000-0000-0000-0000-000000000005}", good, {}, 0),  // empty
      M(kGuidB, good),
  };
  const test::ModelLibraryFile f = test::ModelLibrary(list);
  const std::string p = Put(f.bytes);
  std::vector<std::string> problems;
  const std::vector<BGL_MODEL> m = Models(p, problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(m.size(), list.size());
  const std::string faults[] = {"",
                                "lies outside its subsection (offset 0xFFFFFFFC, " +
                                    std::to_string(n) + " bytes)",
                                "lies outside its subsection (offset 0x" +
                                    Hex(int32_t(f.model_at[2] - f.block_at)) + ", 100000 bytes)",
                                "is no RIFF model",
                                "is no RIFF model",
                                "lies outside its subsection (offset 0x" +
                                    Hex(int32_t(f.model_at[5] - f.block_at)) + ", 0 bytes)",
                                ""};
  for (size_t i = 0; i < m.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(BGL_MODEL_guid(m[i].guid), list[i].guid);
    EXPECT_EQ(m[i].fault, faults[i]);
    EXPECT_EQ(m[i].usable, faults[i].empty());
  }
  EXPECT_EQ(m[6].start, int32_t(f.model_at[6]));
  EXPECT_EQ(m[6].size, n);
}

TEST_F(Sections, BlocksThatCountMoreThanTheyHold) {
  test::ModelLibraryFile f = test::ModelLibrary({M(kGuidA, test::SmallMdl9())});
  // The block counts 1000 entries; it holds one and the first bytes of the model.
  const size_t sub = 0x38 + 20;
  f.bytes.put_u32(sub + 4, 1000);
  std::vector<std::string> problems;
  std::vector<BGL_MODEL> m = Models(Put(f.bytes), problems);
  // The model's own bytes read as further entries, which lead outside the block.
  const size_t held = (24 + test::SmallMdl9().size()) / 24;
  EXPECT_EQ(m.size(), held);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "section 1 subsection 1 counts 1000 models, its block holds the entries of " +
                             std::to_string(held) + ": the others are not read.");
  // The limit of the list ends the walk with a line.
  problems.clear();
  m = Models(Put(f.bytes), problems, 1);
  EXPECT_EQ(m.size(), 1u);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "models past the 1th are not read.");
  // Subsection entries past the end of the file.
  f.bytes.put_u32(0x38 + 12, 0x7FFFFF00);
  problems.clear();
  m = Models(Put(f.bytes), problems);
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(problems, std::vector<std::string>{"section 1 subsection 1 lies outside the file: "
                                               "its models are not read."});
  // Many sections sharing one block entry: the walk stops once it has visited as many
  // entries as the file could hold.
  std::vector<test::SectionContent> many(40, test::SectionContent{.blocks = {{0, 0, Bytes()}}});
  test::SectionLayout l = test::SectionFile(many);
  for (size_t i = 0; i < many.size(); ++i) {
    l.bytes.put_u32(l.section_at[i] + 8, 1000000);  // a million subsections each
    l.bytes.put_u32(l.section_at[i] + 12, uint32_t(l.subsection_at[0][0]));
  }
  problems.clear();
  m = Models(Put(l.bytes), problems);
  EXPECT_TRUE(m.empty());
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.back().find("repeat entries: not read."), std::string::npos);

  // A section of many subsections, each naming the one block of one model: no more models
  // than the file could hold distinct entries for (each model then claims its own output
  // file).
  test::SectionLayout s =
      test::SectionFile({{.blocks = {{0, 1, test::ModelBlock({M(kGuidA, test::SmallMdl9())})}}}});
  const size_t repeats_at = s.bytes.size();
  for (int i = 0; i < 3000; ++i) s.bytes.append(s.bytes.slice(s.subsection_at[0][0], 16));
  s.bytes.put_u32(s.section_at[0] + 8, 3000).put_u32(s.section_at[0] + 12, uint32_t(repeats_at));
  problems.clear();
  m = Models(Put(s.bytes), problems);
  EXPECT_EQ(m.size(), s.bytes.size() / 24);
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.back().find("repeat model entries: not read."), std::string::npos);
}

}  // namespace
}  // namespace zarc
