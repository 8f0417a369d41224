// /b on a model: the scenery file around its code, the raw object form, the ranges that are
// refused, the DICT side file; and the Scenery Assembler files of the shared real data.
#include <gtest/gtest.h>

#include "bgl/BGLStr.h"
#include "convert/BGLOutp.h"
#include "convert/OutputFixture.h"

namespace zarc::test {
namespace {

class BglOutput : public OutputFixture {};

TEST_F(BglOutput, ModelCodeWrappedInASceneryFile) {
  const ModelFile m = RiffModel(CodeOf(1000), Parts(TwoDictEntries()));
  Put("PLANE.MDL", m.bytes);
  const RunResult r = RunZarc({"/b", Path("PLANE.MDL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(option2_str));

  const Bytes out = Read("PLANE.BGL");
  ASSERT_EQ(out.size(), 1184u);
  EXPECT_EQ(U16(out, 0), 1);          // world set
  EXPECT_EQ(S32(out, 58), 160);       // object pointer
  EXPECT_EQ(S32(out, 62), 0);         // no library
  EXPECT_EQ(Text(out, 128, 32), ZarcProductLine().substr(0, 32));
  EXPECT_EQ(out[160], 0x15);          // latitude band
  EXPECT_EQ(S32(out, 165), 10);       // the area header 10 bytes behind it
  EXPECT_EQ(out[170], 0x0C);          // area header with a 32-bit byte count
  EXPECT_EQ(out[179], 0x23);
  EXPECT_EQ(S32(out, 180), 1014);
  EXPECT_EQ(out.slice(184, 1000), m.bytes.slice(size_t(m.code_start), 1000));

  // The program takes it for one of its own scenery files, with the code where it was put.
  const mdl_registers regs = Identify(Path("PLANE.BGL"), true);
  EXPECT_EQ(regs.DSVer, ds_ZARC);
  EXPECT_EQ(regs.BGL_start, 184);
  EXPECT_EQ(regs.BGL_end, 1184);
}

TEST_F(BglOutput, RawObjectCountsTheCodeItHolds) {
  // An FS98 model keeps its tool text behind the code: the code ends before the file does,
  // and the length field counts the code, not the rest of the input.
  const ModelFile m = Fs98Model(CodeOf(200), Fs98Tool::AF99);
  ASSERT_LT(m.code_end, int32_t(m.bytes.size()));
  Put("PLANE.MDL", m.bytes);
  const RunResult r = RunZarc({"/b", Path("PLANE.MDL"), "", "r"});
  ASSERT_EQ(r.status, 0) << r.console;
  const Bytes out = Read("PLANE.BGL");
  ASSERT_EQ(out.size(), 204u);
  EXPECT_EQ(S32(out, 0), 198);
  EXPECT_EQ(out.slice(4, 200), m.bytes.slice(size_t(m.code_start), 200));
  ForgetFile(Path("PLANE.BGL"));
  EXPECT_TRUE(bgl_raw_object(Path("PLANE.BGL")));
  const mdl_registers regs = Identify(Path("PLANE.BGL"), true);
  EXPECT_EQ(regs.BGL_start, 4);
  EXPECT_EQ(regs.BGL_end, 204);
  EXPECT_FALSE(Exists("PLANE.MDD"));  // an FS98 model keeps no DICT
}

TEST_F(BglOutput, UnusableRangesAreRefusedWithALineNamingTheInput) {
  Bytes reversed = Fs98Model(CodeOf(100)).bytes;
  reversed.put_s32(0x1204 - 8, -50);  // the code would end before it starts
  const struct Case {
    const char* what;
    Bytes bytes;
    std::string line;
  } cases[] = {
      {"no code found", Bytes().str("NOTHING HERE").zeros(100), "(start 0x00, end 0x70)."},
      {"end before start", reversed, "(start 0x1204, end 0x11D2)."},
  };
  for (const Case& c : cases) {
    for (const char* op : {"", "r"}) {
      SCOPED_TRACE(std::string(c.what) + " " + op);
      env.remove("X.BGL");
      Put("X.MDL", c.bytes);
      const RunResult r = RunZarc({"/b", Path("X.MDL"), "", op});
      EXPECT_EQ(r.status, 0);
      EXPECT_TRUE(r.has_line(UpperCase(Path("X.MDL")) + " holds no usable BGL code " + c.line))
          << r.console;
      EXPECT_FALSE(Exists("X.BGL"));
      EXPECT_EQ(r.lines().back(), "ZARC normally terminated.");
    }
  }
}

TEST_F(BglOutput, CodeRunningPastTheInputIsCutWhereTheInputEnds) {
  Bytes b = Fs98Model(CodeOf(100)).bytes;
  b.put_s32(0x1204 - 8, 5000);  // says more than the file holds
  Put("X.MDL", b);
  for (const char* op : {"", "r"}) {
    SCOPED_TRACE(op);
    ASSERT_EQ(RunZarc({"/b", Path("X.MDL"), "", op}).status, 0);
    const Bytes out = Read("X.BGL");
    if (*op == 'r') {
      ASSERT_EQ(out.size(), 104u);
      EXPECT_EQ(S32(out, 0), 98);
    } else {
      ASSERT_EQ(out.size(), 284u);
      EXPECT_EQ(S32(out, 180), 114);
    }
  }
}

// ---- The DICT side file ----------------------------------------------------------------------

class SideFile : public OutputFixture {
 protected:
  // Runs the side-file step alone on a model identified by the program (or as regs say).
  Bytes Mdd(const Bytes& model, const mdl_registers* regs = nullptr) {
    Put("M.MDL", model);
    env.remove("M.MDD");
    ResetRunState();
    zarc::Run().MdlPath = Path("M.MDL");
    mdl_regs() = regs ? *regs : Identify(Path("M.MDL"), false);
    OBJECT_MDD_Output();
    CloseAllFiles();
    return Exists("M.MDD") ? Read("M.MDD") : Bytes();
  }
};

TEST_F(SideFile, TheModelsDictFromWhereItsVersionKeepsIt) {
  const Bytes code = CodeOf(64);
  const auto dict = TwoDictEntries();
  const Bytes expected = DictSectionBytes(dict);
  const RiffParts gmax = Parts(dict);
  const struct Case {
    const char* what;
    Bytes model;
  } cases[] = {
      {"FS2002 gmax", RiffModel(code, gmax).bytes},
      {"FS2002 FS Design Studio 2", RiffModel(code, Parts(dict, RiffTool::FSDS2)).bytes},
      {"FS2004 gmax", RiffModel(code, Parts(dict, RiffTool::Gmax, std::string(kGmax2004Text))).bytes},
      {"CFS2 stock", Cfs2Model(code, "M.MDL", dict).bytes},
      {"CFS2 Scenery Assembler", Cfs2Model(code, "OTHER.MDL", dict).bytes},
      {"CFS2 converted", Cfs2ConvertedModel(code, dict).bytes},
      {"CFS2 around a RIFF model", Cfs2RiffModel(code, gmax).bytes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Mdd(c.model).data(), expected.data());
  }
}

TEST_F(SideFile, EmptyDictOrNoneAtAll) {
  const Bytes code = CodeOf(64);
  const Bytes empty = Bytes().str("DICT").s32(0);
  // A model of an unknown tool, or one whose tool keeps no RIFF DICT, gets an empty DICT.
  EXPECT_EQ(Mdd(RiffModel(code, Parts(TwoDictEntries(), RiffTool::Gmax, "Some other exporter")).bytes)
                .data(),
            empty.data());
  mdl_registers fsds;
  fsds.FSVer = fs_FS80;
  fsds.DSVer = ds_FSDS;
  EXPECT_EQ(Mdd(RiffModel(code).bytes, &fsds).data(), empty.data());
  // A model without a DICT section: an empty DICT, not the RIFF header read as one.
  EXPECT_EQ(Mdd(RiffModel(code, Parts({}, RiffTool::Gmax, {}, false)).bytes).data(), empty.data());
  // Models before FS2002 keep none.
  EXPECT_TRUE(Mdd(Fs98Model(code).bytes).empty());
  EXPECT_TRUE(Mdd(Fs2000Model(code).bytes).empty());
}

TEST_F(SideFile, LengthSaysExactlyTheEntriesWritten) {
  const auto dict = TwoDictEntries();
  // A length that is no multiple of 28 keeps the whole entries it counts.
  // (The model is identified before its length is spoilt: the tool would no longer be found.)
  const Bytes good = RiffModel(CodeOf(64), Parts(dict)).bytes;
  Put("M.MDL", good);
  const mdl_registers regs = Identify(Path("M.MDL"), false);
  ASSERT_EQ(regs.DICT_start, 52);
  Bytes odd = good;
  odd.put_s32(52 + 4, 60);
  EXPECT_EQ(Mdd(odd, &regs).data(), DictSectionBytes(dict).data());
  // A length past the end of the file keeps the entries the file holds.
  Bytes past = good;
  past.put_s32(52 + 4, 0x7FFFFFF0);
  const Bytes out = Mdd(past, &regs);
  ASSERT_GE(out.size(), 8u);
  EXPECT_EQ(S32(out, 4), int32_t(out.size()) - 8);
  EXPECT_EQ(S32(out, 4), int32_t((past.size() - 60) / 28 * 28));
}

TEST_F(SideFile, WrittenWithTheSourceAndWithTheBglOutput) {
  const ModelFile m = RiffModel(CodeOf(64), Parts(TwoDictEntries()));
  Put("PLANE.MDL", m.bytes);
  for (const char* command : {"/a", "/b"}) {
    SCOPED_TRACE(command);
    env.remove("PLANE.MDD");
    ASSERT_EQ(RunZarc({command, Path("PLANE.MDL")}).status, 0);
    EXPECT_EQ(Read("PLANE.MDD").data(), DictSectionBytes(TwoDictEntries()).data());
  }
}

// ---- Real scenery files ------------------------------------------------------------------------

class RealSceneryBgl : public OutputFixture {
 protected:
  // The BGL output of a scenery file, as the step writes it.
  std::string Convert(const std::string& input, bool raw) {
    ResetRunState();
    zarc::Run().MdlPath = input;
    mdl_regs() = Identify(input, true);
    zarc::Run().BglPath = Path(raw ? "RAW.BGL" : "WRAPPED.BGL");
    zarc::Run().RawSeneryFile = raw;
    OBJECT_BGL_Output();
    CloseAllFiles();
    return zarc::Run().BglPath;
  }
};

TEST_F(RealSceneryBgl, SceneryAssemblerFilesKeepEveryRecordRawAndWrapped) {
  for (const char* name : {"scenery/YYZ05.BGL", "scenery/YYZ06L.BGL"}) {
    SCOPED_TRACE(name);
    const std::string real = RealData(name);
    if (real.empty()) GTEST_SKIP() << "no real data";
    Bytes original;
    original.append(ReadFileBytes(real));
    Put("REAL.BGL", original);
    const mdl_registers in = Identify(Path("REAL.BGL"), true);
    ASSERT_GT(in.BGL_start, 0);
    const std::vector<Record> code = From(Records("REAL.BGL", original), in.BGL_start);
    ASSERT_GE(code.size(), 4u);
    // The assembler's files end with a few bytes behind their one area (header code 5 at
    // 170, 16-bit byte count): they belong to no code and are left out.
    ASSERT_EQ(original[170], 5);
    const int32_t area_end = 170 + U16(original, 180);
    ASSERT_LT(area_end, int32_t(original.size()));

    for (bool raw : {false, true}) {
      SCOPED_TRACE(raw ? "raw" : "wrapped");
      const std::string out = Convert(Path("REAL.BGL"), raw);
      const mdl_registers regs = Identify(out, true);
      ForgetFile(out);
      EXPECT_EQ(bgl_raw_object(out), raw);
      EXPECT_EQ(regs.BGL_start, raw ? 4 : 184);
      EXPECT_EQ(regs.BGL_end - regs.BGL_start, area_end - in.BGL_start);
      if (!raw) {
        EXPECT_EQ(regs.DSVer, ds_ZARC);
      }
      Bytes bytes;
      bytes.append(ReadFileBytes(out));
      const std::vector<Record> again = Records(raw ? "RAW.BGL" : "WRAPPED.BGL", bytes);
      EXPECT_EQ(From(again, regs.BGL_start), code);
      EXPECT_EQ(BGL_count().UNKNOWN_count + BGL_count().INVALID_count, 0);
    }
  }
}

TEST_F(RealSceneryBgl, HeaderOnlyFileIsRefused) {
  const std::string real = RealData("scenery/YYZ15L.BGL");
  if (real.empty()) GTEST_SKIP() << "no real data";
  Put("EMPTY.BGL", Bytes().append(ReadFileBytes(real)));
  for (bool raw : {false, true}) {
    console_.Clear();
    const std::string out = Convert(Path("EMPTY.BGL"), raw);
    EXPECT_FALSE(HostFileExists(out));
    EXPECT_EQ(Console(), Path("EMPTY.BGL") + " holds no usable BGL code (start 0x00, end 0xA1).\n");
  }
}

}  // namespace
}  // namespace zarc::test
