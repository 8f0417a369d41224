// /l: an FS2002 model built around a scenery file's code, with the DICT of the side file; /m:
// the Scenery Assembler run on a source file, and every way that run can fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "bgl/BGLStr.h"
#include "builder/Riff.h"
#include "convert/OutputFixture.h"

namespace zarc::test {
namespace {

class Link : public OutputFixture {};

TEST_F(Link, WithoutSideFileTheModelHoldsHeaderAndCode) {
  const ModelFile scenery = RawSceneryObject(CodeOf(1000));
  Put("OBJ.BGL", scenery.bytes);
  const RunResult r = RunZarc({"/l", Path("OBJ.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(optionB_str));
  const Bytes out = Read("OBJ.MDK");
  ASSERT_EQ(out.size(), 1060u);
  EXPECT_EQ(Text(out, 0, 4), "RIFF");
  EXPECT_EQ(S32(out, 4), 1052);
  EXPECT_EQ(Text(out, 8, 8), "MDL8MDLH");
  EXPECT_EQ(S32(out, 16), 32);
  EXPECT_EQ(S32(out, 20 + 8), 20);   // size radius from the INI
  EXPECT_EQ(S32(out, 20 + 20), 152);  // parameter block of an empty DICT
  EXPECT_EQ(Text(out, 20 + 24, 4), "FS80");
  EXPECT_EQ(S32(out, 20 + 28), 2048);
  EXPECT_EQ(Text(out, 52, 4), "BGL ");
  EXPECT_EQ(S32(out, 56), 1000);
  EXPECT_EQ(out.slice(60, 1000), scenery.bytes.slice(4, 1000));
  const mdl_registers regs = Identify(Path("OBJ.MDK"), false);
  EXPECT_EQ(regs.FSVer, fs_FS80);
  EXPECT_EQ(regs.BGL_start, 60);
  EXPECT_EQ(regs.BGL_end, 1060);
}

TEST_F(Link, SideFileGivesDictBboxAndIsftSections) {
  Put("OBJ.BGL", RawSceneryObject(CodeOf(1000)).bytes);
  const Bytes dict = DictSectionBytes(TwoDictEntries());
  ASSERT_EQ(dict.size(), 64u);
  Put("OBJ.MDD", dict);
  ASSERT_EQ(RunZarc({"/l", Path("OBJ.BGL")}).status, 0);
  const Bytes out = Read("OBJ.MDK");
  ASSERT_EQ(out.size(), 208u + 8 + 1000);
  EXPECT_EQ(S32(out, 4), int32_t(out.size()) - 8);
  EXPECT_EQ(S32(out, 20 + 20), 156);  // the largest parameter offset of the DICT
  EXPECT_EQ(out.slice(52, 64), dict.data());
  EXPECT_EQ(Text(out, 116, 4), "BBOX");
  EXPECT_EQ(S32(out, 120), 36);
  EXPECT_EQ(out.slice(124, 36), std::vector<uint8_t>(36, 0));
  EXPECT_EQ(Text(out, 160, 4), "ISFT");
  EXPECT_EQ(S32(out, 164), 40);
  EXPECT_EQ(Text(out, 168, 40), ZarcProductLine());
  EXPECT_EQ(Text(out, 208, 4), "BGL ");
  EXPECT_EQ(S32(out, 212), 1000);
  // The program takes it for one of its own FS2002 models, sections and code where they are.
  const mdl_registers regs = Identify(Path("OBJ.MDK"), false);
  EXPECT_EQ(regs.FSVer, fs_FS80);
  EXPECT_EQ(regs.DSVer, ds_ZARC);
  EXPECT_EQ(regs.DICT_start, 52);
  EXPECT_EQ(regs.BBOX_start, 116);
  EXPECT_EQ(regs.ISFT_start, 160);
  EXPECT_EQ(regs.BGLS_start, 208);
  EXPECT_EQ(regs.BGL_start, 216);
  EXPECT_EQ(regs.BGL_end, 1216);
}

TEST_F(Link, ModelToSceneryAndBackKeepsCodeAndDict) {
  // Its code is a whole FS2002 object that the scan walks.
  Bytes code = StartCode();
  bgl_begin(code, 0x800);
  triangle_list(code, 0, 3, {{0, 1, 2}});
  bgl_end(code);
  bgl_return(code);
  const ModelFile m = RiffModel(code, Parts(TwoDictEntries()));
  Put("PLANE.MDL", m.bytes);
  ASSERT_EQ(RunZarc({"/b", Path("PLANE.MDL")}).status, 0);
  ASSERT_TRUE(Exists("PLANE.MDD"));
  const RunResult r = RunZarc({"/l", Path("PLANE.BGL")});
  ASSERT_EQ(r.status, 0) << r.console;

  const Bytes out = Read("PLANE.MDK");
  const mdl_registers regs = Identify(Path("PLANE.MDK"), false);
  ASSERT_EQ(regs.BGL_end - regs.BGL_start, m.code_end - m.code_start);
  EXPECT_EQ(out.slice(size_t(regs.BGL_start), code.size()), code.data());
  EXPECT_EQ(out.slice(size_t(regs.DICT_start), 64), m.bytes.slice(size_t(m.dict), 64));
  // The scan walks both models alike.
  EXPECT_EQ(From(Records("LINKED.MDL", out), regs.BGL_start),
            From(Records("PLANE.MDL", m.bytes), m.code_start));
}

TEST_F(Link, UnusableInputsAndSideFiles) {
  // A library has no code of its own to link.
  LibraryObject object;
  object.guid = {1, 2, 3, 4};
  object.title = "A";
  object.code = CodeOf(16);
  Put("LIB.BGL", SceneryLibrary({object}).bytes);
  RunResult r = RunZarc({"/l", Path("LIB.BGL")});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.console.find(UpperCase(Path("LIB.BGL")) + " holds no usable BGL code (start 0x00"),
            std::string::npos)
      << r.console;
  EXPECT_FALSE(Exists("LIB.MDK"));
  // A side file that holds no DICT record is named and passed over.
  Put("OBJ.BGL", RawSceneryObject(CodeOf(100)).bytes);
  Put("OBJ.MDD", Bytes().str("JUNK").s32(28).zeros(28));
  r = RunZarc({"/l", Path("OBJ.BGL")});
  EXPECT_TRUE(r.has_line(UpperCase(Path("OBJ.MDD")) + " holds no DICT record.")) << r.console;
  EXPECT_EQ(Read("OBJ.MDK").size(), 160u);
}

// (An area's code does not open as a model's does, so identification finds no code in such a
// model: the layout is checked byte by byte.)
TEST_F(Link, SceneryAssemblerFilesBecomeModelsOfTheirAreaCode) {
  for (const char* name : {"scenery/YYZ05.BGL", "scenery/YYZ06L.BGL"}) {
    SCOPED_TRACE(name);
    const std::string real = RealData(name);
    if (real.empty()) GTEST_SKIP() << "no real data";
    Bytes original;
    original.append(ReadFileBytes(real));
    Put("REAL.BGL", original);
    ASSERT_EQ(RunZarc({"/l", Path("REAL.BGL")}).status, 0);
    const Bytes out = Read("REAL.MDK");
    const int32_t area_end = 170 + U16(original, 180);  // one area, header code 5
    ASSERT_EQ(out.size(), size_t(60 + area_end - 182));
    EXPECT_EQ(Text(out, 52, 4), "BGL ");
    EXPECT_EQ(S32(out, 56), area_end - 182);
    EXPECT_EQ(out.slice(60, size_t(area_end - 182)), original.slice(182, size_t(area_end - 182)));
  }
}

// ---- The Scenery Assembler run ---------------------------------------------------------------

class Compile : public OutputFixture {
 protected:
  // An assembler that records its arguments, says something, writes `bytes` (octal escapes;
  // "empty": an empty file; "": nothing) to its second argument and exits with `status`.
  void Assembler(int status, std::string_view bytes = "\\000\\000\\000\\000\\042\\000") {
    std::string script = "#!/bin/sh\n"
                         "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/ARGS.TXT\"\n"
                         "echo 'Scenery Assembler at work'\n";
    if (bytes == "empty")
      script += ": > \"$2\"\n";
    else if (!bytes.empty())
      script += "printf '" + std::string(bytes) + "' > \"$2\"\n";
    script += "exit " + std::to_string(status) + "\n";
    env.dir().write_text("SCASM.EXE", script);
    ::chmod(Path("SCASM.EXE").c_str(), 0755);
  }
  std::vector<std::string> Args() const { return SplitLines(ReadFileText(Path("ARGS.TXT"))); }

  // Runs with the program's standard output (which the assembler inherits) kept in `out`.
  RunResult RunKeepingStdout(const std::vector<std::string>& params, std::string& out) {
    const std::string file = Path("STDOUT.TXT");
    std::fflush(stdout);
    const int saved = ::dup(1);
    std::FILE* f = std::fopen(file.c_str(), "w");
    ::dup2(::fileno(f), 1);
    RunResult r = RunZarc(params);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::fclose(f);
    out = ReadFileText(file);
    return r;
  }
};

TEST_F(Compile, AssemblerGetsTheSourceAndWritesTheSceneryFile) {
  Assembler(0);
  env.dir().write_text("PLANE.SCA", "; source\n");
  std::string out;
  const RunResult r = RunKeepingStdout({"/m", Path("PLANE")}, out);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line(optionA_str));
  EXPECT_EQ(out, "Scenery Assembler at work\n");  // its own output passes through
  EXPECT_EQ(test::State().ScaPath, UpperCase(Path("PLANE.SCA")));
  const auto args = Args();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], Path("PLANE.SCA"));
  // It writes a work file in the folder of PLANE.BGL, which then becomes PLANE.BGL.
  EXPECT_EQ(std::filesystem::path(args[1]).parent_path(),
            std::filesystem::path(Path("PLANE.BGL")).parent_path());
  // Its name ends in .BGL, so that no assembler puts an extension of its own on it.
  EXPECT_EQ(std::filesystem::path(args[1]).extension(), ".BGL");
  EXPECT_FALSE(HostFileExists(args[1]));
  EXPECT_EQ(Read("PLANE.BGL").data(), (std::vector<uint8_t>{0, 0, 0, 0, 0x22, 0}));
  ForgetFile(Path("PLANE.BGL"));
  EXPECT_TRUE(bgl_raw_object(Path("PLANE.BGL")));
  EXPECT_EQ(Identify(Path("PLANE.BGL"), true).BGL_start, 4);
}

TEST_F(Compile, DestinationAndModelInput) {
  // With several commands the source is the model's own SCA beside it, written by /a first.
  Assembler(0);
  Put("PLANE.MDL", Fs98Model(CodeOf(64)).bytes);
  const RunResult r = RunZarc({"/a/m", Path("PLANE.MDL")});
  ASSERT_EQ(r.status, 0) << r.console;
  const auto args = Args();
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0], Path("PLANE.SCA"));
  EXPECT_TRUE(Exists("PLANE.SCA"));
  EXPECT_EQ(Read("PLANE.BGL").size(), 6u);
  // One command and a destination: the scenery file takes that name.
  env.dir().write_text("X.SCA", "; source\n");
  ASSERT_EQ(RunZarc({"/m", Path("X.SCA"), Path("OUT.BGL")}).status, 0);
  EXPECT_EQ(Read("OUT.BGL").size(), 6u);
  EXPECT_FALSE(Exists("X.BGL"));
}

TEST_F(Compile, FailedRunsAreReportedAndLeaveTheEarlierFile) {
  const Bytes earlier = Bytes().str("EARLIER SCENERY");
  const struct Case {
    const char* what;
    int status;
    const char* bytes;
    std::string line;
  } cases[] = {
      {"error status", 3, "\\001\\002", " ended with exit status 3."},
      {"nothing written", 0, "", "PLANE.BGL was not written by "},
      {"empty file written", 0, "empty", "PLANE.BGL was not written by "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Assembler(c.status, c.bytes);
    env.dir().write_text("PLANE.SCA", "; source\n");
    Put("PLANE.BGL", earlier);
    std::string out;
    const RunResult r = RunKeepingStdout({"/m", Path("PLANE.SCA")}, out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.console.find(c.line), std::string::npos) << r.console;
    EXPECT_TRUE(r.has_line(UpperCase(Path("PLANE.BGL")) + " not written.")) << r.console;
    EXPECT_EQ(Read("PLANE.BGL").data(), earlier.data());
    EXPECT_EQ(out, "Scenery Assembler at work\n");
    // No work file is left behind.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(env.dir().path())) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 7u);  // INI, GUID list, assembler, ARGS, STDOUT, source, scenery file
  }
}

TEST_F(Compile, AssemblerThatCannotStart) {
  env.dir().write_text("SCASM.EXE", "not a program");  // neither executable nor MZ
  env.dir().write_text("PLANE.SCA", "; source\n");
  const RunResult r = RunZarc({"/m", Path("PLANE.SCA")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("SCASM.EXE could not be started."), std::string::npos) << r.console;
  EXPECT_FALSE(Exists("PLANE.BGL"));
  // Without SCASM.EXE the built-in assembler compiles the source.
  env.remove("SCASM.EXE");
  env.dir().write_text("PLANE.SCA", "Set( RAW 1 )\nArea( R )\nReturn\nEndA\n");
  const RunResult none = RunZarc({"/m", Path("PLANE.SCA")});
  EXPECT_EQ(none.status, 0) << none.console;
  EXPECT_TRUE(none.has_line(optionA_builtin_str)) << none.console;
  EXPECT_EQ(Read("PLANE.BGL").data(), (std::vector<uint8_t>{0x22, 0}));
}

}  // namespace
}  // namespace zarc::test
