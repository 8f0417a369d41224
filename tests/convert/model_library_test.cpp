// /b on a scenery library of the section-table form: every model whole into its own model
// file, listed with its GUID and size; /p: such a list packed into a library again; the
// round trip between the two.
#include <gtest/gtest.h>

#include "base/Timer.h"
#include "bgl/BGLStr.h"
#include "builder/Riff.h"
#include "builder/Sections.h"
#include "convert/OutputFixture.h"

namespace zarc::test {
namespace {

constexpr const char* kGuidA = "{DE1A5FD1-959B-4869-BF07-ADC7C0107380}";
constexpr const char* kGuidB = "{A89D1CE3-5286-4308-851C-69B98BF37305}";
const std::string kExtract = "/b = extract to Visual Model (MDL) files";

LibraryModel M(std::string guid, Bytes bytes, std::optional<int32_t> ofs = {},
               std::optional<int32_t> size = {}) {
  return LibraryModel{std::move(guid), std::move(bytes), ofs, size};
}

// A model of n bytes or a little more: a small MDL9 model whose code is padded with no-ops.
Bytes ModelOf(size_t n, uint16_t colour) {
  Bytes code;
  bgl_begin(code, 0x900);
  code.u16(0x2E).u16(colour);  // data the model carries, to tell the models apart
  Bytes m = SmallMdl9(code);
  while (m.size() < n) {
    code.u16(0x02);
    m = SmallMdl9(Bytes(code).append(Bytes().u16(0xBD)));
  }
  return m;
}

// The list line of a model, composed independently: the GUID's four 32-bit parts as stored,
// power 0, the size, scale and type 0, the GUID as the title in 48 characters, the file.
std::string ModelLine(const std::string& guid, size_t size, const std::string& path) {
  const auto g = guid_bytes(guid);
  char buf[200];
  std::string s;
  for (int k = 0; k < 4; ++k) {
    const uint32_t v = uint32_t(g[4 * k]) | uint32_t(g[4 * k + 1]) << 8 |
                       uint32_t(g[4 * k + 2]) << 16 | uint32_t(g[4 * k + 3]) << 24;
    std::snprintf(buf, sizeof buf, "%08X  ", v);
    s += buf;
  }
  std::snprintf(buf, sizeof buf, "%-8d  %-8d  %-10d  %-8d  %-48s", 0, int(size), 0, 0,
                guid.c_str());
  return s + buf + path;
}

uint64_t FileTimeIn(const Bytes& b) {
  return uint64_t(uint32_t(S32(b, 8))) | uint64_t(uint32_t(S32(b, 12))) << 32;
}

class ModelLibraries : public OutputFixture {
 protected:
  // The library a list packs into, after /b wrote the list: equal to the original but for
  // the time stamp, which is the time of the packing.
  void ExpectRoundTrip(const std::string& name, const Bytes& original) {
    const std::string stem = name.substr(0, name.size() - 4);
    const uint64_t before = FileTimeNow();
    const RunResult r = RunZarc({"/p", Path(stem + ".BLL")});
    const uint64_t after = FileTimeNow();
    ASSERT_EQ(r.status, 0) << r.console;
    const Bytes packed = Read(stem + ".BGK");
    ASSERT_EQ(packed.size(), original.size()) << r.console;
    for (size_t i = 0; i < packed.size(); ++i)
      if (i < 8 || i >= 16) {
        ASSERT_EQ(packed[i], original[i]) << "byte 0x" << std::hex << i;
      }
    EXPECT_GE(FileTimeIn(packed), before);
    EXPECT_LE(FileTimeIn(packed), after);
  }
};

TEST_F(ModelLibraries, SharedLibraryExtractedWholeAndPackedBack) {
  const std::string real = RealData("foreign/LEADIN_LIB_FS9.BGL");
  if (real.empty()) GTEST_SKIP() << "the shared library is not there";
  const Bytes lib = Bytes().append(ReadFileBytes(real));
  Put("LEADIN.BGL", lib);
  const RunResult r = RunZarc({"/b", Path("LEADIN.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(kExtract)) << r.console;
  EXPECT_TRUE(r.has_line(UpperCase(Path("LEADIN.BLL")) + " lists 2 models.")) << r.console;
  EXPECT_FALSE(Exists("LEADIN.LOG"));  // no code, no scan
  // The models as the library's bytes hold them: 2704 bytes each at 0x8C and 0xB1C.
  EXPECT_EQ(Read("LEADIN_001.MDL").data(), lib.slice(0x8C, 0xA90));
  EXPECT_EQ(Read("LEADIN_002.MDL").data(), lib.slice(0xB1C, 0xA90));
  EXPECT_EQ(SplitLines(ReadFileText(Path("LEADIN.BLL"))),
            (std::vector<std::string>{
                "; section-table BGL model library (0x19920201): header 00000002 00000000 "
                "00000000 00000000 00000000 00000000 00000000 00000000 section 00000005 block "
                "00000000",
                "[BGL_LIBRARY_LIST]",
                ModelLine(kGuidA, 0xA90, UpperCase(Path("LEADIN_001.MDL"))),
                ModelLine(kGuidB, 0xA90, UpperCase(Path("LEADIN_002.MDL")))}));
  // Each extracted model reads as the FS2004 model it is, its code within it.
  for (const char* name : {"LEADIN_001.MDL", "LEADIN_002.MDL"}) {
    SCOPED_TRACE(name);
    const mdl_registers regs = Identify(Path(name), false);
    EXPECT_EQ(Text(Read(name), 8, 4), "MDL9");
    EXPECT_TRUE(Is_MDL9(regs));
    EXPECT_EQ(regs.FSVer, fs_FS90);
    EXPECT_EQ(regs.DSVer, ds_gmax);
    EXPECT_EQ(regs.RIFF_start, 0);
    EXPECT_GT(regs.BGL_start, regs.BGLS_start);
    EXPECT_GT(regs.BGL_end, regs.BGL_start);
    EXPECT_LE(regs.BGL_end, 0xA90);
  }
  ExpectRoundTrip("LEADIN.BGL", lib);
  EXPECT_EQ(Read("LEADIN.BGL").data(), lib.data());
}

TEST_F(ModelLibraries, HeaderWordsFlagsAndBlockIdSurviveTheRoundTrip) {
  SectionHeader h;
  h.words = {0x00083422, 0x00083422, 3, 4, 5, 6, 7, 0xFFFFFFFF};
  const std::vector<LibraryModel> models = {M(kGuidA, ModelOf(100, 1)), M(kGuidB, ModelOf(300, 2)),
                                            M("{00000000-0000-0000-0000-000000000001}",
                                              ModelOf(40, 3))};
  SectionContent s{.type = 0x2B, .flags = 0x10001, .blocks = {{0x1234, 3, ModelBlock(models)}}};
  const Bytes lib = SectionFile({s}, h).bytes;
  Put("TREES.BGL", lib);
  const RunResult r = RunZarc({"/b", Path("TREES.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(SplitLines(ReadFileText(Path("TREES.BLL")))[0],
            "; section-table BGL model library (0x19920201): header 00083422 00083422 00000003 "
            "00000004 00000005 00000006 00000007 FFFFFFFF section 00010001 block 00001234");
  for (size_t i = 0; i < models.size(); ++i)
    EXPECT_EQ(Read("TREES_00" + std::to_string(i + 1) + ".MDL").data(), models[i].bytes.data());
  ExpectRoundTrip("TREES.BGL", lib);
}

TEST_F(ModelLibraries, EveryModelOfEveryModelDataSectionInFileOrder) {
  const Bytes m1 = ModelOf(40, 1), m2 = ModelOf(60, 2), m3 = ModelOf(80, 3), m4 = ModelOf(50, 4);
  const char* g[] = {"{00000000-0000-0000-0000-000000000001}", "{00000000-0000-0000-0000-000000000002}",
                     "{00000000-0000-0000-0000-000000000003}", "{00000000-0000-0000-0000-000000000004}"};
  SectionContent first{.type = 0x2B, .flags = 5,
                       .blocks = {{0, 1, ModelBlock({M(g[0], m1)})},
                                  {1, 2, ModelBlock({M(g[1], m2), M(g[2], m3)})}}};
  SectionContent airport{.type = 0x03, .flags = 1, .blocks = {{0x83422, 1, Bytes().u32(7)}}};
  SectionContent second{.type = 0x2B, .flags = 5, .blocks = {{0, 1, ModelBlock({M(g[3], m4)})}}};
  Put("MIX.BGL", SectionFile({first, airport, second}).bytes);
  const RunResult r = RunZarc({"/b", Path("MIX.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line("section 2: airport (0x03), 1 subsection: not converted, skipped"))
      << r.console;
  EXPECT_TRUE(r.has_line("section 1: model data (0x2B), 3 models in 2 subsections"));
  EXPECT_TRUE(r.has_line(UpperCase(Path("MIX.BLL")) + " lists 4 models.")) << r.console;
  const Bytes* models[] = {&m1, &m2, &m3, &m4};
  const auto lines = SplitLines(ReadFileText(Path("MIX.BLL")));
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 4; ++i) {
    const std::string name = "MIX_00" + std::to_string(i + 1) + ".MDL";
    EXPECT_EQ(Read(name).data(), models[i]->data()) << name;
    EXPECT_EQ(lines[i + 2], ModelLine(g[i], models[i]->size(), UpperCase(Path(name))));
  }
  // Packed again, they make one model-data section of one block, in list order.
  ASSERT_EQ(RunZarc({"/p", Path("MIX.BLL")}).status, 0);
  const Bytes packed = Read("MIX.BGK");
  Bytes expected =
      ModelLibrary({M(g[0], m1), M(g[1], m2), M(g[2], m3), M(g[3], m4)}).bytes;
  expected.put_u32(8, uint32_t(S32(packed, 8))).put_u32(12, uint32_t(S32(packed, 12)));
  EXPECT_EQ(packed.data(), expected.data());
}

TEST_F(ModelLibraries, FaultyEntriesReportedWithTheirGuidAndTheOthersWritten) {
  const Bytes good1 = ModelOf(60, 1), good2 = ModelOf(60, 2);
  const std::vector<LibraryModel> models = {
      M(kGuidA, good1),
      M("{00000000-0000-0000-0000-0000000000AA}", good1, {}, 5000),  // past its block
      M("{00000000-0000-0000-0000-0000000000BB}", Bytes().str("RIFX").zeros(60)),
      M(kGuidB, good2),
  };
  const ModelLibraryFile f = ModelLibrary(models);
  Put("LIB.BGL", f.bytes);
  const RunResult r = RunZarc({"/b", Path("LIB.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string past = "model {00000000-0000-0000-0000-0000000000AA} lies outside its "
                           "subsection (offset 0x" +
                           Hex(int32_t(f.model_at[1] - f.block_at)) + ", 5000 bytes): skipped.";
  EXPECT_TRUE(r.has_line(past)) << r.console;
  EXPECT_TRUE(r.has_line("model {00000000-0000-0000-0000-0000000000BB} is no RIFF model: skipped."))
      << r.console;
  EXPECT_EQ(Read("LIB_001.MDL").data(), good1.data());
  EXPECT_FALSE(Exists("LIB_002.MDL"));
  EXPECT_FALSE(Exists("LIB_003.MDL"));
  EXPECT_EQ(Read("LIB_004.MDL").data(), good2.data());
  const auto lines = SplitLines(ReadFileText(Path("LIB.BLL")));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[3], ModelLine(kGuidB, good2.size(), UpperCase(Path("LIB_004.MDL"))));
  EXPECT_EQ(Read("LIB.BGL").data(), f.bytes.data());

  // Packed again, the library holds the two good models.
  ASSERT_EQ(RunZarc({"/p", Path("LIB.BLL")}).status, 0);
  EXPECT_EQ(Read("LIB.BGK").data(), ModelLibrary({M(kGuidA, good1), M(kGuidB, good2)})
                                        .bytes.put_u32(8, uint32_t(FileTimeIn(Read("LIB.BGK"))))
                                        .put_u32(12, uint32_t(FileTimeIn(Read("LIB.BGK")) >> 32))
                                        .data());
}

TEST_F(ModelLibraries, NoUsableModelWritesNoList) {
  const ModelLibraryFile f = ModelLibrary({M(kGuidA, Bytes().zeros(80))});
  Put("LIB.BGL", f.bytes);
  const RunResult r = RunZarc({"/b", Path("LIB.BGL")});
  EXPECT_TRUE(r.has_line(kExtract)) << r.console;
  EXPECT_TRUE(r.has_line("model " + std::string(kGuidA) + " is no RIFF model: skipped."));
  EXPECT_TRUE(r.has_line("No model extracted: " + UpperCase(Path("LIB.BLL")) + " is not written."))
      << r.console;
  EXPECT_FALSE(Exists("LIB.BLL"));
  EXPECT_FALSE(Exists("LIB_001.MDL"));
  // A section-table file without model data refuses /b.
  SectionContent airport{.type = 3, .flags = 1, .blocks = {{0x83422, 1, Bytes().u32(1)}}};
  Put("APT.BGL", SectionFile({airport}).bytes);
  const RunResult a = RunZarc({"/b", Path("APT.BGL")});
  EXPECT_TRUE(a.has_line(std::string(bgl_section_nomodel_str))) << a.console;
  EXPECT_TRUE(a.has_line(Disabled(kExtract))) << a.console;
}

TEST_F(ModelLibraries, HandWrittenListsOfModels) {
  const Bytes a = ModelOf(50, 1), b = ModelOf(70, 2);
  Put("A.MDL", a);
  Put("B.MDL", b);
  Put("RAW.BGL", Bytes().s32(2).u16(0x22).u16(0));
  // No comment line: the first file it names is a RIFF model. The GUID of the second line is
  // its title; the words the list does not give are those of the FS2004 tools.
  const std::string list = "[BGL_LIBRARY_LIST]\n"
                           "DE1A5FD1 4869959B C7AD07BF 807310C0 0 0 0 0 first " + Path("A.MDL") + "\n"
                           "; a remark\n" +
                           "00000000 00000000 00000000 00000000 0 0 0 0 " + kGuidB + " " +
                           Path("B.MDL") + "\n"
                           "00000000 00000000 00000000 00000000 0 0 0 0 gone " + Path("NONE.MDL") + "\n"
                           "00000000 00000000 00000000 00000000 0 0 0 0 raw " + Path("RAW.BGL") + "\n";
  env.dir().write_text("HAND.BLL", list);
  const RunResult r = RunZarc({"/p", Path("HAND.BLL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line("add first...")) << r.console;
  EXPECT_TRUE(r.has_line("add " + std::string(kGuidB) + "..."));
  EXPECT_TRUE(r.has_line(Path("NONE.MDL") + " not found.")) << r.console;
  EXPECT_TRUE(r.has_line(Path("RAW.BGL") + " is no RIFF model: left out.")) << r.console;
  Bytes expected = ModelLibrary({M(kGuidA, a), M(kGuidB, b)}).bytes;
  const Bytes got = Read("HAND.BGK");
  expected.put_u32(8, uint32_t(S32(got, 8))).put_u32(12, uint32_t(S32(got, 12)));
  EXPECT_EQ(got.data(), expected.data());
  // The library reads back with the models in list order.
  const RunResult back = RunZarc({"/b", Path("HAND.BGK"), Path("BACK.BGL")});
  EXPECT_TRUE(back.has_line(kExtract)) << back.console;
  EXPECT_EQ(Read("BACK_001.MDL").data(), a.data());
  EXPECT_EQ(Read("BACK_002.MDL").data(), b.data());

  // A list that names no model writes nothing.
  env.dir().write_text("NONE.BLL", "; section-table BGL model library\n[BGL_LIBRARY_LIST]\n"
                                   "0 0 0 0 0 0 0 0 raw " + Path("RAW.BGL") + "\n");
  const RunResult none = RunZarc({"/p", Path("NONE.BLL")});
  EXPECT_TRUE(none.has_line(UpperCase(Path("NONE.BLL")) + " names no model to pack."))
      << none.console;
  EXPECT_FALSE(Exists("NONE.BGK"));
}

}  // namespace
}  // namespace zarc::test
