// Identification of every container kind, its edge cases, and files whose offsets lead
// nowhere.
#include "ident/BGLVers.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "builder/Builder.h"
#include "builder/Large.h"
#include "builder/Models.h"

namespace zarc {
namespace {

using test::Bytes;
using test::DictEntry;
using test::ModelFile;
using test::RiffTool;

// A short model code: BGL_VPOSITION failing to the BGL_RETURN, BGL_VFILE_MARKER, BGL_EOF.
Bytes Code() { return test::StartCode(16, 4).u16(0x22).u16(0x00); }

std::vector<DictEntry> TwoEntries() {
  DictEntry a{3, 0x98, 4, test::GuidBytes("{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}")};
  DictEntry b{5, 0x9C, 4, test::GuidBytes("{CFCBF645-206F-456C-A86C-0C0FAEC544C9}")};
  return {a, b};
}

test::RiffParts Parts(RiffTool tool) {
  test::RiffParts p;
  p.tool = tool;
  p.dict = TwoEntries();
  return p;
}

class Ident : public ::testing::Test {
 protected:
  void SetUp() override { ResetRunState(); }
  void TearDown() override { CloseAllFiles(); }

  // Writes the file, makes it the run's input and identifies it.
  mdl_registers Identify(std::string_view name, const Bytes& bytes, bool scenery = false) {
    path_ = dir_.write(name, bytes);
    ForgetFile(path_);  // the file may have been read before under this name
    zarc::Run().MdlPath = path_;
    zarc::Run().BglFileExtend = scenery;
    mdl_registers regs;
    regs.DSVerS = "left over";
    regs.BGL_end = -1;
    Get_mdl_regs(path_, regs);
    return regs;
  }
  const std::string& path() const { return path_; }

  test::TempDir dir_;
  std::string path_;
};

// ---- One row per container kind -------------------------------------------------------------

struct KindCase {
  const char* label;
  const char* file;  // the file name (CFS2 stock models name themselves in their stored path)
  std::function<ModelFile()> make;
  bool scenery;
  uint16_t FSVer, DSVer;
  std::string DSVerS;
  size_t dict_entries;
  const char* version;
};

std::string ProductLine39() { return test::ZarcProductLine().substr(0, 39); }

ModelFile Library() {
  test::LibraryObject a, b;
  a.guid = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  a.title = "Hangar";
  a.code = Bytes{}.u16(0x22);
  b.guid = {0x01010101, 0x02020202, 0x03030303, 0x04040404};
  b.title = "Tower";
  b.code = Bytes{}.u16(0x22).u16(0x22);
  test::LibraryFile f = test::SceneryLibrary({a, b});
  ModelFile m;
  m.bytes = f.bytes;
  m.code_start = 0;  // a library has no object pointer: its range starts at the file start
  m.code_end = f.end;
  return m;
}

const KindCase kKinds[] = {
    {"FS98 stock", "FS98.MDL", [] { return test::Fs98Model(Code()); }, false, 1, 0, "", 0,
     "Flight Simulator stock object for Flight Simulator 98"},
    {"Aircraft Factory 99", "AF99.MDL",
     [] { return test::Fs98Model(Code(), test::Fs98Tool::AF99); }, false, 1, 1,
     std::string(test::kAf99Text), 0, "Aircraft Factory 99 object for Flight Simulator 98"},
    {"converted AF99", "AF99C.MDL",
     [] { return test::Fs98Model(Code(), test::Fs98Tool::AF99C); }, false, 1, 2,
     std::string(test::kAf99Text), 0,
     "Converted Aircraft Factory 99 object for Flight Simulator 98"},
    {"FS Design Studio", "FSDS.MDL",
     [] { return test::Fs98Model(Code(), test::Fs98Tool::FSDS); }, false, 1, 3,
     std::string(test::kFsdsText), 0, "FS Design Studio object for Flight Simulator 98"},
    {"converted FSDS", "FSDSC.MDL",
     [] { return test::Fs98Model(Code(), test::Fs98Tool::FSDSC); }, false, 1, 4,
     std::string(test::kFsdsText), 0, "Converted FS Design Studio object for Flight Simulator 98"},
    {"FSIM", "FSIM.MDL", [] { return test::FsimModel(Code()); }, false, 2, 0, "", 0,
     "Flight Simulator stock object for FS95 or FS98"},
    {"CFS1", "CFS1.MDL", [] { return test::Cfs1Model(Code()); }, false, 3, 0, "", 0,
     "Flight Simulator stock object for Combat Flight Simulator 1.0"},
    {"FS2000", "FS2000.MDL", [] { return test::Fs2000Model(Code(), TwoEntries()); }, false, 4,
     0, "", 2, "Flight Simulator stock object for Flight Simulator 2000"},
    {"CFS2 stock", "ZERO.MDL",
     [] { return test::Cfs2Model(Code(), "C:\\CFS2\\AIRCRAFT\\zero.mdl", TwoEntries()); },
     false, 5, 0, "C:\\CFS2\\AIRCRAFT\\zero.mdl", 2,
     "Flight Simulator stock object for Combat Flight Simulator 2.0"},
    {"CFS2 stock MDL1", "ZERO.MDL",
     [] { return test::Cfs2Model(Code(), "C:\\CFS2\\ZERO.MDL", TwoEntries(), "MDL1"); }, false,
     5, 0, "C:\\CFS2\\ZERO.MDL", 2, "Flight Simulator stock object for Combat Flight Simulator 2.0"},
    {"CFS2 by Scenery Assembler", "HANGAR.MDL",
     [] { return test::Cfs2Model(Code(), "C:\\SCASM\\OBJECT.MDL", TwoEntries()); }, false, 5, 5,
     "C:\\SCASM\\OBJECT.MDL", 2, "Scenery Assembler object for Combat Flight Simulator 2.0"},
    {"CFS2 converted", "CONV.MDL", [] { return test::Cfs2ConvertedModel(Code(), TwoEntries()); },
     false, 5, 9, "", 2, "Converted object for Combat Flight Simulator 2.0"},
    {"CFS2 + RIFF by the BGL compiler", "C2BGLC.MDL",
     [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::BGLC)); }, false, 5, 6,
     std::string(test::kBglcText), 2,
     "Flight Simulator BGL Compiler object for Combat Flight Simulator 2.0"},
    {"CFS2 + RIFF by FS Design Studio 2", "C2FSDS2.MDL",
     [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::FSDS2)); }, false, 5, 7,
     std::string(test::kFsds2Text), 2, "FS Design Studio 2 object for Combat Flight Simulator 2.0"},
    {"CFS2 + RIFF by gmax", "C2GMAX.MDL",
     [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::Gmax)); }, false, 5, 8,
     std::string(test::kGmaxText), 2, "Discreet gmax object for Combat Flight Simulator 2.0"},
    {"CFS2 + RIFF by ZARC", "C2ZARC.MDL",
     [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::Zarc)); }, false, 5, 10,
     ProductLine39(), 2, "Zarcfabricant object for Combat Flight Simulator 2.0"},
    // The RIFF-at-start sum has no BGL compiler term: such a model counts as stock.
    {"FS2002 by the BGL compiler", "BGLC.MDL",
     [] { return test::RiffModel(Code(), Parts(RiffTool::BGLC)); }, false, 6, 0, "", 2,
     "Flight Simulator stock object for Flight Simulator 2002"},
    {"FS2002 by FS Design Studio 2", "FSDS2.MDL",
     [] { return test::RiffModel(Code(), Parts(RiffTool::FSDS2)); }, false, 6, 7,
     std::string(test::kFsds2Text), 2, "FS Design Studio 2 object for Flight Simulator 2002"},
    {"FS2002 by gmax", "GMAX.MDL", [] { return test::RiffModel(Code(), Parts(RiffTool::Gmax)); },
     false, 6, 8, std::string(test::kGmaxText), 2,
     "Discreet gmax object for Flight Simulator 2002"},
    {"FS2002 by ZARC", "ZARC.MDL", [] { return test::RiffModel(Code(), Parts(RiffTool::Zarc)); },
     false, 6, 10, ProductLine39(), 2, "Zarcfabricant object for Flight Simulator 2002"},
    {"FS2004 by gmax", "GMAX9.MDL",
     [] {
       test::RiffParts p = Parts(RiffTool::Gmax);
       p.tool_text = std::string(test::kGmax2004Text);
       return test::RiffModel(Code(), p);
     },
     false, 7, 8, std::string(test::kGmax2004Text), 2,
     "Discreet gmax object for Flight Simulator 2004"},
    {"raw scenery object", "RAW.BGL", [] { return test::RawSceneryObject(Code()); }, true, 0, 0,
     "", 0, "Flight Simulator stock object for Unknown FS version"},
    {"scenery file by Scenery Assembler", "AREA.BGL", [] { return test::SceneryFile(Code()); },
     true, 0, 5, "Scenery Assembler Vers. 2.96   ", 0,
     "Scenery Assembler object for Unknown FS version"},
    {"scenery file, 16-bit area header", "AREA5.BGL",
     [] { return test::SceneryFile(Code(), "Trancer 1.0\n", 5); }, true, 0, 7, "Trancer 1.0", 0,
     "FS Design Studio 2 object for Unknown FS version"},
    {"scenery library", "LIB.BGL", Library, true, 0, 10, ProductLine39(), 0,
     "Zarcfabricant object for Unknown FS version"},
    {"unknown model", "ODD.MDL", [] {
       ModelFile m;
       m.bytes.zeros(40).append(test::PerspectiveStartCode(8).u16(0x22)).zeros(10);
       m.code_start = 40;
       m.code_end = int32_t(m.bytes.size());
       return m;
     },
     false, 0, 11, "", 0, "Unknown 3D design object for Unknown FS version"},
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.label; }

class IdentKind : public Ident, public ::testing::WithParamInterface<KindCase> {};

TEST_P(IdentKind, FindsVersionToolSectionsAndRange) {
  const KindCase& c = GetParam();
  const ModelFile m = c.make();
  const mdl_registers r = Identify(c.file, m.bytes, c.scenery);
  EXPECT_EQ(r.FSVer, c.FSVer);
  EXPECT_EQ(r.DSVer, c.DSVer);
  EXPECT_EQ(r.DSVerS, c.DSVerS);
  EXPECT_EQ(r.RIFF_start, m.riff);
  EXPECT_EQ(r.DICT_start, m.dict);
  EXPECT_EQ(r.BBOX_start, m.bbox);
  EXPECT_EQ(r.ISFT_start, m.isft);
  EXPECT_EQ(r.BGLS_start, m.bgls);
  EXPECT_EQ(r.BGL_start, m.code_start);
  EXPECT_EQ(r.BGL_end, m.code_end);
  EXPECT_EQ(r.DICT.size(), c.dict_entries);
  EXPECT_EQ(r.DICT_length, 28 * c.dict_entries);
  if (c.dict_entries) {
    EXPECT_EQ(r.DICT[1].uOffset, 0x9C);
  }
  EXPECT_EQ(mdl_version(r.FSVer, r.DSVer), c.version);
}

INSTANTIATE_TEST_SUITE_P(EveryContainer, IdentKind, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase>& info) {
                           std::string n;
                           for (char ch : std::string(info.param.label))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// The builder's layout of an FS2002 gmax model, checked against numbers worked out by hand,
// so that the table above does not rest on the builder alone.
TEST_F(Ident, Fs2002GmaxOffsetsByHand) {
  const mdl_registers r = Identify("GMAX.MDL", test::RiffModel(Code(), Parts(RiffTool::Gmax)).bytes);
  EXPECT_EQ(r.DICT_start, 52);
  EXPECT_EQ(r.BBOX_start, 52 + 8 + 56);
  EXPECT_EQ(r.ISFT_start, 116 + 8 + 36);
  EXPECT_EQ(r.BGLS_start, 160 + 8 + 36);  // 35 characters of text and a zero, padded to 36
  EXPECT_EQ(r.BGL_start, 212);
  EXPECT_EQ(r.BGL_end, 232);
  EXPECT_EQ(Get_DICT_end_FS80(path(), 0), 116);
}

// The models another generator lays out "as a design tool would" are found where it meant.
TEST_F(Ident, GeneratedModelsOfTheBenchmarks) {
  struct Case {
    const char* label;
    test::LargeModel model;
    uint16_t FSVer;
  };
  const Case cases[] = {
      {"FS98", test::MakeSmallClassicFS98(), 1},
      {"FS2002", test::MakeSmallRiffFS2002(), 6},
      {"FS2004", test::MakeSmallRiffFS2004(), 7},
  };
  for (const Case& c : cases) {
    const mdl_registers r = Identify("GEN.MDL", c.model.file);
    EXPECT_EQ(r.FSVer, c.FSVer) << c.label;
    EXPECT_EQ(r.BGL_start, c.model.bgl_start) << c.label;
    EXPECT_EQ(r.BGL_end, c.model.bgl_end) << c.label;
  }
}

// ---- Edge cases ----------------------------------------------------------------------------------

TEST_F(Ident, Fs90AnywhereInTheGmaxTextMeansFs2004) {
  for (const char* text : {"MakeMDL FS90", "MakeBGL version 2 for FS90 scenery", "MakeMDL FS9"}) {
    test::RiffParts p = Parts(RiffTool::Gmax);
    p.tool_text = text;
    const mdl_registers r = Identify("G.MDL", test::RiffModel(Code(), p).bytes);
    const bool fs90 = std::string_view(text).find("FS90") != std::string_view::npos;
    EXPECT_EQ(r.FSVer, fs90 ? 7 : 6) << text;
    EXPECT_EQ(r.DSVer, 8) << text;
    EXPECT_EQ(r.DSVerS, text);
  }
  // FS90 in an FS Design Studio 2 text changes nothing.
  test::RiffParts p = Parts(RiffTool::FSDS2);
  p.tool_text = "Created for FS90";
  EXPECT_EQ(Identify("F.MDL", test::RiffModel(Code(), p).bytes).FSVer, 6);
}

TEST_F(Ident, Cfs2ZarcfabricantNamesTheToolButKeepsTheCode) {
  const mdl_registers a =
      Identify("HANGAR.MDL", test::Cfs2Model(Code(), "Zarcfabricant", TwoEntries()).bytes);
  EXPECT_EQ(a.FSVer, 5);
  EXPECT_EQ(a.DSVer, 5);
  EXPECT_EQ(a.DSVerS, "Zarcfabricant");
  EXPECT_EQ(mdl_version(a.FSVer, a.DSVer), "Zarcfabricant object for Combat Flight Simulator 2.0");
  // Any tool code is replaced for CFS2, never for another simulator.
  EXPECT_EQ(mdl_version(5, 0), "Zarcfabricant object for Combat Flight Simulator 2.0");
  EXPECT_EQ(mdl_version(6, 8), "Discreet gmax object for Flight Simulator 2002");

  const mdl_registers b = Identify(
      "C2.MDL", test::Cfs2RiffModel(Code(), Parts(RiffTool::Gmax), "Zarcfabricant").bytes);
  EXPECT_EQ(b.DSVer, 8);
  EXPECT_EQ(mdl_version(b.FSVer, b.DSVer), "Zarcfabricant object for Combat Flight Simulator 2.0");

  // A longer text is not the name.
  Identify("C3.MDL", test::Cfs2Model(Code(), "Zarcfabricant2", TwoEntries()).bytes);
  EXPECT_EQ(mdl_version(5, 5), "Scenery Assembler object for Combat Flight Simulator 2.0");
}

TEST_F(Ident, Mdl2AndRiffTogetherAreUnknown) {
  // A CFS2 header at 0x3030 and a RIFF model at 0x5000: 5 + 5 is no version.
  ModelFile riff = test::Cfs2RiffModel(test::PerspectiveStartCode(8), Parts(RiffTool::Gmax));
  Bytes b = riff.bytes;
  const Bytes cfs2 = test::Cfs2Model(Bytes{}, "C:\\X.MDL").bytes;
  for (size_t i = 0x3030; i < cfs2.size(); ++i) b.data()[i] = cfs2[i];
  const mdl_registers r = Identify("BOTH.MDL", b);
  EXPECT_EQ(r.FSVer, 0);
  EXPECT_EQ(r.DSVer, 11);
  EXPECT_EQ(r.DSVerS, "");
  EXPECT_TRUE(r.DICT.empty());
  EXPECT_EQ(r.BGL_start, riff.code_start);  // the first start pattern of the file
  EXPECT_EQ(r.BGL_end, int32_t(b.size()));
  EXPECT_EQ(mdl_version(r.FSVer, r.DSVer), "Unknown 3D design object for Unknown FS version");
}

TEST_F(Ident, SceneryProductTextNeedsALineFeed) {
  struct Case {
    const char* product;
    uint16_t DSVer;
    const char* DSVerS;
  };
  const Case cases[] = {
      {"Scenery Assembler\n", 5, "Scenery Assembler"},
      {"Scenery Assembler", 5, ""},  // no line feed: no text
      {"ZARC Version Beta117\n", 10, "ZARC Version Beta117"},
      {"Trancer\nmore", 7, "Trancer"},
      {"Other tool\n", 0, ""},
  };
  for (const Case& c : cases) {
    const mdl_registers r = Identify("S.BGL", test::SceneryFile(Code(), c.product).bytes, true);
    EXPECT_EQ(r.FSVer, 0) << c.product;
    EXPECT_EQ(r.DSVer, c.DSVer) << c.product;
    EXPECT_EQ(r.DSVerS, c.DSVerS) << c.product;
  }
}

TEST_F(Ident, ScenerySmallerThanTheProductOffsetReadsItsOwnEnd) {
  // A raw object of 100 bytes whose code holds "Scenery\n" at 0x40: the text is read at the
  // end of the file, where there is none.
  Bytes code = Bytes{}.zeros(60).str("Scenery\n").zeros(28);
  const ModelFile m = test::RawSceneryObject(code);
  ASSERT_LT(m.bytes.size(), 128u);
  const mdl_registers r = Identify("SMALL.BGL", m.bytes, true);
  EXPECT_EQ(r.DSVer, 0);
  EXPECT_EQ(r.DSVerS, "");
  EXPECT_EQ(r.BGL_start, 4);
  EXPECT_EQ(r.BGL_end, int32_t(m.bytes.size()));
}

TEST_F(Ident, Fs98StartTestsAtTwoOffsetsAddUp) {
  // Start patterns at 0x1064 (converted FSDS) and at 0x10AC (FSDS): 4 + 3 = 7.
  Bytes code = test::PerspectiveStartCode(0x50);
  code.at(0x10AC - 0x1064).append(test::PerspectiveStartCode(8)).u16(0x22).u16(0);
  ModelFile m = test::Fs98Model(code, test::Fs98Tool::FSDSC);
  const mdl_registers r = Identify("TWO.MDL", m.bytes);
  EXPECT_EQ(r.FSVer, 1);
  EXPECT_EQ(r.DSVer, 7);
  EXPECT_EQ(r.DSVerS, "");  // no tool text is read for a sum
  // No one layout applies: the range is that of a model of unknown layout.
  EXPECT_EQ(r.BGL_start, 0x1064);
  EXPECT_EQ(r.BGL_end, int32_t(m.bytes.size()));
  EXPECT_EQ(mdl_version(r.FSVer, r.DSVer), "FS Design Studio 2 object for Flight Simulator 98");
}

TEST_F(Ident, Fs98SumTakesTheFirstStartPatternOfTheFile) {
  // Converted AF99 (2) and FSDS (3) add up to 5; the code is searched from the file start.
  Bytes code = test::PerspectiveStartCode(8).u16(0x22);
  code.at(0x10AC - 0xE64).append(test::PerspectiveStartCode(8));
  const mdl_registers r = Identify("SUM.MDL", test::Fs98Model(code, test::Fs98Tool::AF99C).bytes);
  EXPECT_EQ(r.DSVer, 5);
  EXPECT_EQ(r.BGL_start, 0xE64);
}

TEST_F(Ident, ModelWithoutStartPatternTakesTheWholeFile) {
  const Bytes b = Bytes{}.fill(300, 0x11).u16(0x76).u16(0x3B).u16(0x3A).u16(0x8F);
  const mdl_registers r = Identify("NONE.MDL", b);
  EXPECT_EQ(r.FSVer, 0);
  EXPECT_EQ(r.DSVer, 11);
  EXPECT_EQ(r.BGL_start, 0);
  EXPECT_EQ(r.BGL_end, int32_t(b.size()));

  // The search looks at every byte and needs both words inside the file.
  const Bytes odd = Bytes{}.u8(1).u16(0x3A).u16(0x8E);
  EXPECT_EQ(Identify("ODD.MDL", odd).BGL_start, 1);
  const Bytes cut = Bytes{}.u8(1).u16(0x76).u8(0x3A);
  EXPECT_EQ(Identify("CUT.MDL", cut).BGL_start, 0);
  EXPECT_EQ(Identify("EMPTY.MDL", Bytes{}).BGL_end, 0);
}

TEST_F(Ident, RiffCodeIsTheBglSectionWithoutAStartPattern) {
  // Code without a start pattern is still the BGL section's data: the section list finds it
  // where a search for the pattern would give up at 0x2000 and read a length there.
  test::RiffParts p = Parts(RiffTool::Gmax);
  Bytes code = Bytes{}.fill(0x2100, 0x22);
  const ModelFile m = test::RiffModel(code, p);
  const mdl_registers r = Identify("NOPAT.MDL", m.bytes);
  EXPECT_EQ(r.BGL_start, m.code_start);
  EXPECT_EQ(r.BGL_end, m.code_end);
  EXPECT_EQ(r.BGLS_start, m.bgls);
}

TEST_F(Ident, RiffWithBrokenSectionListFallsBackOnTheFixedLayout) {
  // A BGL section whose length runs past the file ends the section walk before it: the code
  // is then searched for behind the DICT as in the fixed layout.
  test::RiffParts p = Parts(RiffTool::Gmax);
  const ModelFile m = test::RiffModel(Code(), p);
  Bytes b = m.bytes;
  b.put_u32(size_t(m.bgls) + 4, 0x7FFFFFF0);
  const mdl_registers r = Identify("BROKEN.MDL", b);
  EXPECT_EQ(r.DSVer, 8);
  EXPECT_EQ(r.BGL_start, m.code_start);
  EXPECT_EQ(r.BGLS_start, m.bgls);
  EXPECT_EQ(r.BGL_end, int32_t(uint32_t(m.code_start) + 0x7FFFFFF0u));
}

TEST_F(Ident, EmptyDictSectionStillHasItsHead) {
  // An FS2002 model whose DICT holds no entry (as built from an empty side file).
  test::RiffParts p;
  p.tool = RiffTool::Gmax;
  const ModelFile m = test::RiffModel(Code(), p);
  const mdl_registers r = Identify("NODICT.MDL", m.bytes);
  EXPECT_EQ(r.DSVer, 8);
  EXPECT_EQ(r.DICT_start, 52);
  EXPECT_EQ(r.BBOX_start, 60);
  EXPECT_EQ(r.ISFT_start, m.isft);
  EXPECT_EQ(r.BGLS_start, m.bgls);
  EXPECT_EQ(r.BGL_start, m.code_start);
  EXPECT_EQ(r.DICT_length, 0);
  EXPECT_TRUE(r.DICT.empty());
  EXPECT_EQ(Get_DICT_end_FS80(path(), 0), 60);
}

TEST_F(Ident, RiffWithoutDictSection) {
  test::RiffParts p = Parts(RiffTool::Gmax);
  p.dict_section = false;
  const ModelFile m = test::RiffModel(Code(), p);
  const mdl_registers r = Identify("NOD.MDL", m.bytes);
  EXPECT_EQ(r.FSVer, 6);
  EXPECT_EQ(r.DSVer, 8);
  // The section list finds the sections behind the file header, wherever they stand.
  EXPECT_EQ(r.DICT_start, 0);
  EXPECT_EQ(r.BBOX_start, 52);
  EXPECT_EQ(r.ISFT_start, m.isft);
  EXPECT_EQ(r.BGLS_start, m.bgls);
  EXPECT_EQ(r.BGL_start, m.code_start);
  EXPECT_EQ(r.BGL_end, m.code_end);
  EXPECT_EQ(Get_DICT_end_FS80(path(), 0), 52);

  // The program's own text is found in its ISFT section without a DICT before it.
  p.tool = RiffTool::Zarc;
  EXPECT_EQ(Identify("NOZ.MDL", test::RiffModel(Code(), p).bytes).DSVer, 10);
}

TEST_F(Ident, Cfs2RiffWithoutDictSectionHasNoDictSection) {
  // No DICT at 0x5034: nothing is read as a DICT there and none is reported.
  test::RiffParts p = Parts(RiffTool::Gmax);
  p.dict_section = false;
  const ModelFile m = test::Cfs2RiffModel(Code(), p);
  const mdl_registers r = Identify("C2ND.MDL", m.bytes);
  EXPECT_EQ(r.FSVer, 5);
  EXPECT_EQ(r.DSVer, 8);
  EXPECT_EQ(r.RIFF_start, 0x5000);
  EXPECT_EQ(r.DICT_start, 0);
  EXPECT_EQ(r.BBOX_start, 0x5034);  // the section list finds it behind the file header
  EXPECT_EQ(r.BGLS_start, m.bgls);
  EXPECT_TRUE(r.DICT.empty());
  EXPECT_EQ(r.DICT_length, 0);
  EXPECT_EQ(r.BGL_start, m.code_start);
  EXPECT_EQ(r.BGL_end, m.code_end);
}

TEST_F(Ident, Cfs2RiffWithTwoToolTextsHasNoSectionsOrRange) {
  // A gmax text 52 bytes and an FS Design Studio 2 text 40 bytes behind the DICT: 8 + 7 is
  // no design tool, so no layout applies and every offset stays 0.
  const ModelFile m = test::Cfs2RiffModel(Code(), Parts(RiffTool::Gmax));
  Bytes b = m.bytes;
  b.put_str(size_t(m.bbox) + 40, std::string("Created", 8));
  const mdl_registers r = Identify("C2TWO.MDL", b);
  EXPECT_EQ(r.FSVer, 5);
  EXPECT_EQ(r.DSVer, 15);
  EXPECT_EQ(r.DSVerS, "");
  EXPECT_TRUE(r.DICT.empty());
  for (int32_t v : {r.RIFF_start, r.DICT_start, r.BBOX_start, r.ISFT_start, r.BGLS_start,
                    r.BGL_start, r.BGL_end})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(mdl_version(r.FSVer, r.DSVer), "Unknown 3D design object for Combat Flight Simulator 2.0");
}

TEST_F(Ident, DictEntriesAreBoundedToTheCapacity) {
  std::vector<DictEntry> many(300, DictEntry{3, 0x98, 4, {}});
  test::RiffParts p = Parts(RiffTool::Gmax);
  p.dict = many;
  const mdl_registers r = Identify("MANY.MDL", test::RiffModel(Code(), p).bytes);
  EXPECT_EQ(r.DSVer, 8);
  EXPECT_EQ(r.DICT_length, 300 * 28);  // as stored
  EXPECT_EQ(r.DICT.size(), 256u);     // as held
}

TEST_F(Ident, Cfs2HeaderWithoutDictDataHasNoDict) {
  // "MDL2" whose product code is not "CFS2": the header's DICT data is not read, and the
  // DICT length does not go below zero.
  Bytes b = test::Cfs2Model(Code(), "C:\\SCASM\\OTHER.MDL", TwoEntries()).bytes;
  b.put_str(0x3030 + 32, "FS80");
  const mdl_registers r = Identify("HDR.MDL", b);
  EXPECT_EQ(r.FSVer, 5);
  EXPECT_EQ(r.DSVer, 5);
  EXPECT_EQ(r.DICT_length, 0);
  EXPECT_TRUE(r.DICT.empty());
  EXPECT_EQ(r.BGL_start, 0x3030 + 48 + 60);  // the range still follows the stored fields
}

TEST_F(Ident, AnotherRunStartsFromZero) {
  mdl_registers r = Identify("GMAX.MDL", test::RiffModel(Code(), Parts(RiffTool::Gmax)).bytes);
  EXPECT_EQ(r.DSVer, 8);
  Get_mdl_regs(dir_.write("ODD.MDL", Bytes{}.zeros(10)), r);
  EXPECT_EQ(r.FSVer, 0);
  EXPECT_EQ(r.DSVer, 11);
  EXPECT_EQ(r.DSVerS, "");
  EXPECT_TRUE(r.DICT.empty());
  EXPECT_EQ(r.DICT_start, 0);
  EXPECT_EQ(r.BGLS_start, 0);
  EXPECT_EQ(r.BGL_end, 10);
}

TEST_F(Ident, MissingFileIsUnknown) {
  zarc::Run().BglFileExtend = false;
  mdl_registers r;
  Get_mdl_regs(dir_.file("GONE.MDL"), r);
  EXPECT_EQ(r.FSVer, 0);
  EXPECT_EQ(r.DSVer, 11);
  EXPECT_EQ(r.BGL_start, 0);
  EXPECT_EQ(r.BGL_end, 0);
  EXPECT_FALSE(bgl_raw_object(dir_.file("GONE.MDL")));
}

// ---- Offsets that lead out of the file -------------------------------------------------------------

// Files whose stored offsets and lengths point before, beyond or around the file: each must
// be identified without a read outside the file (the sanitizers watch) and without a hang.
TEST_F(Ident, WildOffsetsStayInsideTheFile) {
  std::vector<std::pair<const char*, Bytes>> files;
  for (int32_t len : {INT32_MAX, INT32_MIN, -8, -9, 0x7FFFFFF0}) {
    Bytes b = test::RiffModel(Code(), Parts(RiffTool::Gmax)).bytes;
    b.put_s32(56, len);  // the DICT length
    files.emplace_back("RIFFD.MDL", b);
    Bytes c = test::RiffModel(Code(), Parts(RiffTool::Gmax)).bytes;
    c.put_s32(116 + 4, len);  // the BBOX length
    c.put_s32(160 + 4, len);  // the ISFT length
    c.put_s32(208, len);      // the BGL length
    files.emplace_back("RIFFB.MDL", c);
    Bytes d = test::Cfs2Model(Code(), "C:\\A.MDL", TwoEntries()).bytes;
    d.put_s32(0x3030 + 48, len);  // the DICT offset
    d.put_s32(0x3030 + 12, len);  // the code length
    files.emplace_back("CFS2.MDL", d);
    Bytes e = test::Cfs2ConvertedModel(Code()).bytes;
    e.put_s32(0x5000 + 40, len);
    files.emplace_back("CONV.MDL", e);
    Bytes f = test::Fs98Model(Code()).bytes;
    f.put_s32(0x1204 - 8, len);
    files.emplace_back("FS98.MDL", f);
    Bytes g = test::Fs2000Model(Code()).bytes;
    g.put_s32(0x3070, len);
    files.emplace_back("FS2J.MDL", g);
  }
  for (const auto& [name, bytes] : files) {
    const mdl_registers r = Identify(name, bytes);
    EXPECT_LE(r.DICT.size(), 256u) << name;
    EXPECT_LE(r.DSVer, 31) << name;
  }
}

TEST_F(Ident, WildSceneryPointersStayInsideTheFile) {
  for (int32_t v : {INT32_MAX, INT32_MIN, -170, 1 << 30, 3}) {
    Bytes area = test::SceneryFile(Code()).bytes;
    area.put_s32(58, v);  // the object pointer
    Identify("A.BGL", area, true);
    Bytes band = test::SceneryFile(Code()).bytes;
    band.put_s32(165, v);  // the band offset
    Identify("B.BGL", band, true);

    Bytes lib = Library().bytes;
    lib.put_s32(168, v);  // the first library offset: the entry count
    const mdl_registers r1 = Identify("L1.BGL", lib, true);
    EXPECT_EQ(r1.BGL_start, 0);
    Bytes lib2 = Library().bytes;
    lib2.put_s32(62, v);  // the library pointer
    Identify("L2.BGL", lib2, true);
    Bytes lib3 = Library().bytes;
    lib3.put_s32(168 + 20, v);  // the last library offset
    Identify("L3.BGL", lib3, true);
  }
}

// ---- Other entry points ----------------------------------------------------------------------------------

TEST_F(Ident, ChkMdlRegsTreatsZarcModelsInTheFs98LayoutAsFs98) {
  const Bytes perspective = test::PerspectiveStartCode(8).u16(0x22);
  for (bool scenery : {false, true}) {
    mdl_registers r = Identify("Z.MDL", test::RiffModel(perspective, Parts(RiffTool::Zarc)).bytes);
    ASSERT_EQ(r.FSVer, 6);
    ASSERT_EQ(r.DSVer, 10);
    zarc::Run().BglFileExtend = scenery;
    Chk_mdl_regs(path(), r);
    EXPECT_EQ(r.FSVer, scenery ? 6 : 1);
  }
  // Other tools, and a ZARC model beginning with BGL_VPOSITION, keep their version.
  mdl_registers g = Identify("G.MDL", test::RiffModel(perspective, Parts(RiffTool::Gmax)).bytes);
  Chk_mdl_regs(path(), g);
  EXPECT_EQ(g.FSVer, 6);
  mdl_registers z = Identify("Z2.MDL", test::RiffModel(Code(), Parts(RiffTool::Zarc)).bytes);
  Chk_mdl_regs(path(), z);
  EXPECT_EQ(z.FSVer, 6);
}

TEST_F(Ident, RawObjectIsItsLengthPlusSix) {
  EXPECT_TRUE(bgl_raw_object(dir_.write("R.BGL", test::RawSceneryObject(Code()).bytes)));
  EXPECT_FALSE(bgl_raw_object(dir_.write("S.BGL", test::SceneryFile(Code()).bytes)));
  EXPECT_FALSE(bgl_raw_object(dir_.write("R1.BGL", Bytes{}.s32(1).zeros(4))));
  EXPECT_TRUE(bgl_raw_object(dir_.write("R0.BGL", Bytes{}.s32(0).zeros(2))));
  EXPECT_FALSE(bgl_raw_object(dir_.write("RM.BGL", Bytes{}.s32(-6))));
}

TEST(MdlVersion, CodesOutsideTheTablesReadAsUnknown) {
  ResetRunState();
  EXPECT_EQ(mdl_version(8, 18), "Unknown 3D design object for Unknown FS version");
  EXPECT_EQ(mdl_version(7, 15), "Unknown 3D design object for Flight Simulator 2004");
  EXPECT_EQ(mdl_version(0, 0), "Flight Simulator stock object for Unknown FS version");
}

TEST(MdlRegs, ResetClearsTheRunsIdentification) {
  mdl_regs().FSVer = 6;
  mdl_regs().DSVerS = "x";
  mdl_regs().DICT.resize(3);
  Reset_BGLVers();
  EXPECT_EQ(mdl_regs().FSVer, 0);
  EXPECT_EQ(mdl_regs().DSVerS, "");
  EXPECT_TRUE(mdl_regs().DICT.empty());
}

// ---- Scenery files packed into a library ---------------------------------------------------------------

class BgxRegs : public Ident {
 protected:
  mdl_registers Refine(const Bytes& bytes) {
    path_ = dir_.write("OBJ.BGL", bytes);
    ForgetFile(path_);
    zarc::Run().BglFileExtend = true;
    mdl_registers r;
    Get_bgx_regs(path_, r);
    return r;
  }
};

TEST_F(BgxRegs, CodeStartsAtTheFirstWordThatCounts) {
  struct Case {
    const char* label;
    Bytes code;
    int32_t skip;  // bytes before the first word that counts
  };
  const Case cases[] = {
      {"return", Bytes{}.u16(0x76).u16(0x02).u16(0x22).u16(0x00), 4},
      {"reslist", Bytes{}.u16(0x1A).u16(0x22), 0},
      {"jump32", Bytes{}.u16(0x3A).u16(0x88).u16(0), 2},
      {"odd byte is not a step", Bytes{}.u8(0x30).u16(0x22).u8(0).u16(0x23).u16(0), 4},
      {"FS2002 begin", Bytes{}.u16(0x3A).u16(0xBC).s32(0x800).u16(0xBD), 2},
      {"CFS2 begin", Bytes{}.u16(0xBC).s32(0x732).u16(0xBD), 0},
      {"other begin", Bytes{}.u16(0xBC).s32(0x123).u16(0x29).u16(0), 6},
  };
  for (const Case& c : cases) {
    const ModelFile m = test::SceneryFile(c.code);
    const mdl_registers r = Refine(m.bytes);
    EXPECT_EQ(r.BGL_start, m.code_start + c.skip) << c.label;
    const bool zero_end = m.bytes[m.bytes.size() - 1] == 0 && m.bytes[m.bytes.size() - 2] == 0;
    EXPECT_EQ(r.BGL_end, m.code_end - (zero_end ? 2 : 0)) << c.label;
  }
}

TEST_F(BgxRegs, NoCountingWordKeepsTheStart) {
  const ModelFile m = test::SceneryFile(Bytes{}.u16(0x76).u16(0x02).u16(0x3A).u8(0x22));
  const mdl_registers r = Refine(m.bytes);
  EXPECT_EQ(r.BGL_start, m.code_start);
  EXPECT_EQ(r.BGL_end, m.code_end);  // the last word of the file is not zero
}

TEST_F(BgxRegs, RawObjectsAreNotRefined) {
  const ModelFile m = test::RawSceneryObject(Bytes{}.u16(0x76).u16(0x22).u16(0));
  const mdl_registers r = Refine(m.bytes);
  EXPECT_EQ(r.BGL_start, 4);
  EXPECT_EQ(r.BGL_end, m.code_end);
}

TEST_F(BgxRegs, StartBeforeTheFileSearchesFromTheFileStart) {
  Bytes b = test::SceneryFile(Code()).bytes;
  b.put_s32(58, 160);
  b.put_s32(165, -1000);  // the area header far before the file start
  const mdl_registers r = Refine(b);
  // The first counting word of the file: 0x22 at an even offset or earlier.
  EXPECT_GE(r.BGL_start, 0);
  EXPECT_LT(r.BGL_start, int32_t(b.size()));
}


// ---- Real files ------------------------------------------------------------------------------------------

struct RealCase {
  const char* file;
  bool scenery;
  uint16_t FSVer, DSVer;
  const char* DSVerS;
  int32_t BGL_start, BGL_end;  // identification
  int32_t bgx_start, bgx_end;  // refined for packing
};

const RealCase kReal[] = {
    // Scenery Assembler files: area header at 170 with a 16-bit count, code at 182.
    {"scenery/YYZ05.BGL", true, 0, 5, "Scenery Assembler Vers. 2.96   ", 182, 294, 188, 294},
    {"scenery/YYZ06L.BGL", true, 0, 5, "Scenery Assembler Vers. 2.96   ", 182, 286, 188, 286},
    // Header only: no object pointer, the range is the whole file.
    {"scenery/YYZ15L.BGL", true, 0, 5, "Scenery Assembler Vers. 2.96   ", 0, 161, 0, 161},
    // An FSX model is a RIFF file too: it reads as a stock FS2002 model without a DICT, and
    // the start scan gives up at 0x2000, beyond its end (the range is empty).
    {"foreign/GMAXTEST.MDL", false, 6, 0, "", 0x2000, 0x2000, 0x2000, 0x2000},
    // Files of the section-table form hold no code range (as model files too): their
    // sections are read on their own.
    {"foreign/KTST_V5.BGL", true, 0, 0, "", 0, 0, 0, 0},
    {"foreign/LEADIN_LIB_FS9.BGL", true, 0, 0, "", 0, 0, 0, 0},
};

void PrintTo(const RealCase& c, std::ostream* os) { *os << c.file; }

class RealFiles : public ::testing::TestWithParam<RealCase> {
 protected:
  void SetUp() override { ResetRunState(); }
  void TearDown() override { CloseAllFiles(); }
};

TEST_P(RealFiles, IdentifiedByTheRules) {
  const RealCase& c = GetParam();
  const std::string p = test::RealData(c.file);
  if (p.empty()) GTEST_SKIP() << c.file << " not found";
  zarc::Run().MdlPath = p;
  zarc::Run().BglFileExtend = c.scenery;
  mdl_registers r;
  Get_mdl_regs(p, r);
  EXPECT_EQ(r.FSVer, c.FSVer);
  EXPECT_EQ(r.DSVer, c.DSVer);
  EXPECT_EQ(r.DSVerS, c.DSVerS);
  EXPECT_EQ(r.BGL_start, c.BGL_start);
  EXPECT_EQ(r.BGL_end, c.BGL_end);
  EXPECT_TRUE(r.DICT.empty());
  EXPECT_EQ(r.DICT_start, 0);
  EXPECT_EQ(r.BBOX_start, 0);
  EXPECT_FALSE(bgl_raw_object(p));
  mdl_registers x;
  Get_bgx_regs(p, x);
  EXPECT_EQ(x.BGL_start, c.bgx_start);
  EXPECT_EQ(x.BGL_end, c.bgx_end);
  // The other reading of each file (a model read as scenery and the reverse) only has to
  // end without a fault.
  zarc::Run().BglFileExtend = !c.scenery;
  Get_mdl_regs(p, r);
  Get_bgx_regs(p, x);
  Chk_mdl_regs(p, r);
  EXPECT_LE(r.DSVer, 11);
}

INSTANTIATE_TEST_SUITE_P(SharedRealData, RealFiles, ::testing::ValuesIn(kReal),
                         [](const ::testing::TestParamInfo<RealCase>& info) {
                           std::string n;
                           for (char ch : std::string(info.param.file))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });


// The real models: the section list finds every section where its lengths put it. In the
// MDL9 form the model header is 36 bytes long and the code lies in the BGL section inside
// EXTE; the fixed offsets find neither the product text nor the code there.
struct RealIdent {
  const char* file;
  uint16_t FSVer, DSVer;
  int32_t DICT, BBOX, ISFT, EXTE, BGLS, start, end;
};

TEST_F(Ident, RealModelsByTheirSectionLists) {
  const RealIdent cases[] = {
      {"models/BOX_FS9.MDL", 7, 8, 0, 0x60, 0x38, 0xC8, 0x438, 0x440, 0x4A6},
      {"models/LEADINFLASH_FS9.MDL", 7, 8, 0, 0x60, 0x38, 0xC8, 0x760, 0x768, 0x95A},
      {"models/DC10_30ER.MDL", 7, 8, 0x34, 0x790, 0x7BC, 0, 0x7E4, 0x7EC, 0x115952},
      {"models/TRIDENT3.MDL", 6, 7, 0x34, 0xC44, 0xC64, 0, 0xC98, 0xCA0, 0xF3FEE},
  };
  for (const RealIdent& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> data = test::ReadFileBytes(test::RealData(c.file));
    if (data.empty()) GTEST_SKIP() << "no real data";
    const mdl_registers r = Identify("REAL.MDL", Bytes{}.append(data));
    EXPECT_EQ(r.FSVer, c.FSVer);
    EXPECT_EQ(r.DSVer, c.DSVer);
    EXPECT_EQ(r.DICT_start, c.DICT);
    EXPECT_EQ(r.BBOX_start, c.BBOX);
    EXPECT_EQ(r.ISFT_start, c.ISFT);
    EXPECT_EQ(r.EXTE_start, c.EXTE);
    EXPECT_EQ(r.BGLS_start, c.BGLS);
    EXPECT_EQ(r.BGL_start, c.start);
    EXPECT_EQ(r.BGL_end, c.end);
    EXPECT_EQ(Is_MDL9(r), c.EXTE != 0);
    EXPECT_TRUE(r.sections.whole);
    EXPECT_TRUE(r.DSVerS.starts_with(c.DSVer == 8 ? "MakeMDL - FS90" : "Created by FS Design"));
  }
}

TEST_F(Ident, SectionWalkDescendsIntoExteAndStopsAtAnOverrun) {
  // RIFF, MDL9, MDLH of 36, EXTE holding VERT and "BGL ", then TRAN of 4 bytes.
  Bytes b;
  b.str("RIFF").u32(0).str("MDL9").str("MDLH").u32(36).zeros(36);
  const size_t exte = b.size();
  b.str("EXTE").u32(8 + 2 + 8 + 4).str("VERT").u32(2).u16(0x22).str("BGL ").u32(4).u16(0xBD).u16(0x22);
  b.str("TRAN").u32(4).u32(7);
  b.put_u32(4, uint32_t(b.size() - 8));
  Identify("WALK.MDL", b);
  const RIFF_sections s = Get_RIFF_sections(path(), 0);
  ASSERT_TRUE(s.whole);
  EXPECT_TRUE(Char4Is(s.form, "MDL9"));
  ASSERT_EQ(s.list.size(), 5u);
  const char* tags[] = {"MDLH", "EXTE", "VERT", "BGL ", "TRAN"};
  const int depths[] = {1, 1, 2, 2, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(Char4Is(s.list[i].tag, tags[i])) << i;
    EXPECT_EQ(s.list[i].depth, depths[i]) << i;
  }
  EXPECT_EQ(s.list[1].start, int32_t(exte));
  EXPECT_EQ(s.list[3].parent, 1);
  EXPECT_EQ(s.find("BGL ")->data(), int32_t(exte) + 8 + 10 + 8);
  const mdl_registers r = Identify("WALK.MDL", b);
  EXPECT_EQ(r.FSVer, 7);  // the MDL9 form is FS2004's
  EXPECT_EQ(r.BGL_start, int32_t(exte) + 26);
  EXPECT_EQ(r.BGL_end, int32_t(exte) + 30);

  // A VERT section longer than its EXTE: the walk ends there, not whole.
  b.put_u32(exte + 12, 100);
  Identify("OVER.MDL", b);
  const RIFF_sections over = Get_RIFF_sections(path(), 0);
  EXPECT_FALSE(over.whole);
  EXPECT_EQ(over.find("BGL "), nullptr);
  // No RIFF at the base: no sections at all.
  EXPECT_TRUE(Get_RIFF_sections(path(), 4).list.empty());
}

}  // namespace
}  // namespace zarc
