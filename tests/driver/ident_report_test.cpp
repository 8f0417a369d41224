// The identification report the driver prints for every container kind, and the commands it
// allows or refuses on what identification found.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "base/Systems.h"
#include "builder/Models.h"
#include "builder/Samples.h"
#include "driver/RunHelper.h"

namespace zarc {
namespace {

using test::Bytes;
using test::Disabled;
using test::ModelFile;
using test::RiffTool;
using test::RunResult;
using test::ZarcEnv;

// The report's form of an offset: "0x" and an even number of upper-case digits.
std::string Found(std::string_view what, int32_t v) {
  // Eight hex digits are the most a 32-bit value can give, so 16 characters hold them and the
  // terminator.
  char digits[16];
  // %X takes an unsigned argument, hence the cast; a negative offset would come out as its two's
  // complement, -1 as "FFFFFFFF".
  std::snprintf(digits, sizeof digits, "%X", unsigned(v));
  std::string d = digits;
  // An odd count of digits gets one leading zero: 0x438 prints as "438" and becomes "0438", 0
  // becomes "00", and 0x60 stays "60".
  if (d.size() % 2) d = "0" + d;
  return std::string(what) + " found at 0x" + d;
}

// The same code goes into nearly every container built here, so a difference between two reports
// comes from the container around it and not from the code.
Bytes Code() { return test::StartCode(16, 4).u16(0x22).u16(0x00); }

// Only the tool varies between the RIFF models; the dictionary is the same single entry each time,
// so what the report says about the maker follows from the tool alone.
test::RiffParts Parts(RiffTool tool) {
  test::RiffParts p;
  p.tool = tool;
  p.dict = {{1, 0x98, 4, test::GuidBytes("{2A09AF32-34E5-11D3-A479-00105A24D108}")}};
  return p;
}

// Fits a scenery library into the ModelFile shape the report table works with. Only the bytes and
// the end of code are carried over; code_start and the section offsets keep the values a new
// ModelFile has, and the report test then expects that code_start in the "starting of BGL" line.
ModelFile Library() {
  test::LibraryObject a;
  a.guid = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
  a.title = "Hangar";
  a.code = Bytes{}.zeros(60).u16(0x22);
  test::LibraryFile f = test::SceneryLibrary({a});
  ModelFile m;
  m.bytes = f.bytes;
  m.code_end = f.end;
  return m;
}

// ---- The report ---------------------------------------------------------------------------------

struct ReportCase {
  // Names the file on disk and, through the name generator below, the test as well, so two cases
  // must not share it: gtest refuses duplicate test names.
  const char* file;
  // A builder instead of a finished model: the table is set up at program start, but a model is
  // built only when its own test calls this.
  std::function<ModelFile()> make;
  const char* version;
  // The TRANCER.BGL case shows the rule: "Trancer\tv2\n" is expected as "Trancer.v2", with a dot
  // for the tab and nothing left of the final newline.
  const char* tool_text;  // as shown: control characters become "."
  // When false, the two code offsets must follow the tool line directly, so section lines printed
  // for such a file make the test fail.
  bool sections;          // the five RIFF section lines
};

// Each row gives the wording expected for one container. Offsets are left out on purpose of the
// table's shape: the test takes them from the ModelFile the builder returns, so a changed builder
// moves the file and the expected offsets together.
const ReportCase kReports[] = {
    {"FS98.MDL", [] { return test::Fs98Model(Code()); },
     "Flight Simulator stock object for Flight Simulator 98", "", false},
    {"AF99.MDL", [] { return test::Fs98Model(Code(), test::Fs98Tool::AF99); },
     "Aircraft Factory 99 object for Flight Simulator 98", "Aircraft Factory 99 Version 1.0", false},
    {"AF99C.MDL", [] { return test::Fs98Model(Code(), test::Fs98Tool::AF99C); },
     "Converted Aircraft Factory 99 object for Flight Simulator 98",
     "Aircraft Factory 99 Version 1.0", false},
    {"FSDS.MDL", [] { return test::Fs98Model(Code(), test::Fs98Tool::FSDS); },
     "FS Design Studio object for Flight Simulator 98", "Portions Copyright FS Design Studio 1.5",
     false},
    {"FSDSC.MDL", [] { return test::Fs98Model(Code(), test::Fs98Tool::FSDSC); },
     "Converted FS Design Studio object for Flight Simulator 98",
     "Portions Copyright FS Design Studio 1.5", false},
    {"FSIM.MDL", [] { return test::FsimModel(Code()); },
     "Flight Simulator stock object for FS95 or FS98", "", false},
    {"CFS1.MDL", [] { return test::Cfs1Model(Code()); },
     "Flight Simulator stock object for Combat Flight Simulator 1.0", "", false},
    {"FS2000.MDL", [] { return test::Fs2000Model(Code()); },
     "Flight Simulator stock object for Flight Simulator 2000", "", false},
    {"ZERO.MDL", [] { return test::Cfs2Model(Code(), "C:\\CFS2\\ZERO.MDL"); },
     "Flight Simulator stock object for Combat Flight Simulator 2.0", "C:\\CFS2\\ZERO.MDL", false},
    {"HANGAR.MDL", [] { return test::Cfs2Model(Code(), "C:\\SCASM\\OBJ.MDL"); },
     "Scenery Assembler object for Combat Flight Simulator 2.0", "C:\\SCASM\\OBJ.MDL", false},
    {"ZF.MDL", [] { return test::Cfs2Model(Code(), "Zarcfabricant"); },
     "Zarcfabricant object for Combat Flight Simulator 2.0", "Zarcfabricant", false},
    {"CONV.MDL", [] { return test::Cfs2ConvertedModel(Code()); },
     "Converted object for Combat Flight Simulator 2.0", "", false},
    {"C2BGLC.MDL", [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::BGLC)); },
     "Flight Simulator BGL Compiler object for Combat Flight Simulator 2.0",
     "BGLC - Flight Simulator BGL Compiler", true},
    {"C2FSDS2.MDL", [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::FSDS2)); },
     "FS Design Studio 2 object for Combat Flight Simulator 2.0", "Created by FS Design Studio 2",
     true},
    {"C2GMAX.MDL", [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::Gmax)); },
     "Discreet gmax object for Combat Flight Simulator 2.0", "MakeMDL - gmax exporter for FS2002",
     true},
    {"C2ZARC.MDL", [] { return test::Cfs2RiffModel(Code(), Parts(RiffTool::Zarc)); },
     "Zarcfabricant object for Combat Flight Simulator 2.0",
     "ZARC Version Beta117 by the ZARC author", true},
    // Made by the BGL compiler, but the RIFF-at-start rules know no such tool: a stock model,
    // without section lines.
    {"BGLC.MDL", [] { return test::RiffModel(Code(), Parts(RiffTool::BGLC)); },
     "Flight Simulator stock object for Flight Simulator 2002", "", false},
    {"FSDS2.MDL", [] { return test::RiffModel(Code(), Parts(RiffTool::FSDS2)); },
     "FS Design Studio 2 object for Flight Simulator 2002", "Created by FS Design Studio 2", true},
    {"GMAX.MDL", [] { return test::RiffModel(Code(), Parts(RiffTool::Gmax)); },
     "Discreet gmax object for Flight Simulator 2002", "MakeMDL - gmax exporter for FS2002", true},
    {"ZARC.MDL", [] { return test::RiffModel(Code(), Parts(RiffTool::Zarc)); },
     "Zarcfabricant object for Flight Simulator 2002", "ZARC Version Beta117 by the ZARC author",
     true},
    {"GMAX9.MDL", [] { return test::Fs2004GmaxModel(Code()); },
     "Discreet gmax object for Flight Simulator 2004", "MakeMDL - gmax exporter FS90 (FS2004)",
     true},
    {"RAW.BGL", [] { return test::RawSceneryObject(Code()); },
     "Flight Simulator stock object for Unknown FS version", "", false},
    {"AREA.BGL", [] { return test::SceneryFile(Code()); },
     "Scenery Assembler object for Unknown FS version", "Scenery Assembler Vers. 2.96   ", false},
    {"TRANCER.BGL", [] { return test::SceneryFile(Code(), "Trancer\tv2\n"); },
     "FS Design Studio 2 object for Unknown FS version", "Trancer.v2", false},
    {"LIB.BGL", Library, "Zarcfabricant object for Unknown FS version",
     "ZARC Version Beta117 by the ZARC author", false},
    {"ODD.MDL", [] {
       ModelFile m;
       m.bytes.str("NOT A MODEL").zeros(64);
       // Nothing marks an end of code in such a file, so the report is expected to give the file's
       // size as the end.
       m.code_end = int32_t(m.bytes.size());
       return m;
     },
     "Unknown 3D design object for Unknown FS version", "", false},
};

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ReportCase.
// Without it a failing case would be shown as a dump of the struct's raw bytes.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.file; }

class Report : public ::testing::TestWithParam<ReportCase> {};

// Builds the file, runs one command on it and compares the start of the console text, line by line
// and in order, with what the table and the builder's offsets give.
TEST_P(Report, LinesAfterTheBanner) {
  const ReportCase& c = GetParam();
  ZarcEnv env;
  const ModelFile m = c.make();
  env.dir().write(c.file, m.bytes);
  // The report shows the input path in upper case, folder included, so the expected line is
  // converted as a whole.
  const std::string input = UpperCase(env.path(c.file));
  // The command matters little here: /z is refused for files such as ODD.MDL and AREA.BGL, yet the
  // report is printed and the status is 0 all the same.
  const RunResult r = env.Run({"/z", env.path(c.file)});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> want = {test::Banner(), "", c.version,
                                   "Flight Simulator scenery file: " + input, c.tool_text};
  // These lines are expected in this fixed order, between the tool line and the code offsets.
  if (c.sections) {
    want.push_back(Found("RIFF", m.riff));
    want.push_back(Found("DICT_SECTION", m.dict));
    want.push_back(Found("BBOX_SECTION", m.bbox));
    want.push_back(Found("ISFT_SECTION", m.isft));
    want.push_back(Found("BGLS_SECTION", m.bgls));
  }
  // Both code offsets are expected for every container, the unidentified one included.
  want.push_back(Found("starting of BGL", m.code_start));
  want.push_back(Found("ending of BGL", m.code_end));
  const std::vector<std::string> lines = r.lines();
  // Must be an ASSERT: with fewer lines than wanted, the range built next would run past the end
  // of the vector.
  ASSERT_GE(lines.size(), want.size()) << r.console;
  // Only the leading lines are compared, 7 without sections and 12 with them; the command lines
  // that follow are left to the Enable tests.
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(want.size())), want);
}

INSTANTIATE_TEST_SUITE_P(EveryContainer, Report, ::testing::ValuesIn(kReports),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                           // gtest accepts only letters, digits and underscores in a test name, so
                           // "FS98.MDL" becomes "FS98_MDL".
                           std::string n;
                           for (char ch : std::string(info.param.file))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

// The FS2004 form: its sections in file order, the code inside EXTE where its section list
// puts it (the fixed offsets found none of it).
TEST(ReportMdl9, NamesTheFormAndItsSections) {
  const std::vector<uint8_t> box = test::ReadFileBytes(test::RealData("models/BOX_FS9.MDL"));
  // An empty result stands for an absent data file, which skips the test instead of failing it.
  if (box.empty()) GTEST_SKIP() << "no real data";
  ZarcEnv env;
  env.dir().write("BOX.MDL", Bytes{}.append(box));
  const RunResult r = env.Run({"/z", env.path("BOX.MDL")});
  // The offsets are fixed numbers that belong to this one file, so replacing the file means
  // finding them anew. The code starts at 0x440, 8 bytes after BGLS_SECTION at 0x438, which is the
  // size of a RIFF chunk header (4 bytes of name, 4 of length). No DICT_SECTION line is expected
  // in this form.
  const std::vector<std::string> want = {
      "Discreet gmax object for Flight Simulator 2004",
      "Flight Simulator scenery file: " + UpperCase(env.path("BOX.MDL")),
      "MakeMDL - FS90 (9.00.030612.02)",
      Found("RIFF MDL9", 0), Found("ISFT_SECTION", 0x38), Found("BBOX_SECTION", 0x60),
      Found("EXTE_SECTION", 0xC8), Found("BGLS_SECTION", 0x438),
      Found("starting of BGL", 0x440), Found("ending of BGL", 0x4A6)};
  const std::vector<std::string> lines = r.lines();
  // The added 2 stands for the banner and the blank line, which are skipped in the comparison
  // below; 10 wanted lines therefore need at least 12 on the console.
  ASSERT_GE(lines.size(), want.size() + 2) << r.console;
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 2 + long(want.size())), want)
      << r.console;
}

// Looks only for the absence of the report; the status is not checked, so the test does not depend
// on whether compiling or packing these tiny inputs succeeds.
TEST(ReportSkipped, ForCompileAndPackAlone) {
  ZarcEnv env;
  env.dir().write_text("SRC.SCA", "Header( 1 N90 S90 E180 W180 )\n");
  env.dir().write_text("LIST.BLL", "[BGL_LIBRARY_LIST]\n");
  for (const char* cmd : {"/m", "/p"}) {
    // cmd[1] is the letter after the slash, so "/m" gets the source file and "/p" the list file.
    const std::string file = cmd[1] == 'm' ? "SRC.SCA" : "LIST.BLL";
    const RunResult r = env.Run({cmd, env.path(file)});
    // Searches the whole console text and not single lines, so the phrase is caught wherever it
    // stands in a line.
    EXPECT_EQ(r.console.find("Flight Simulator scenery file: "), std::string::npos) << cmd;
    EXPECT_EQ(r.console.find("starting of BGL"), std::string::npos) << cmd;
  }
}

// ---- Enabling of commands on what identification found -------------------------------------------

const std::string kF = "/f = convert to Flight Simulator 2002 (MD8) file";
const std::string kC = "/c = convert to Combat Flight Simulator 2 (MD2) file";
const std::string kT = "/t = fix Animation Table and output to (MDT) file";
const std::string kR = "/r = add Visual Model reflective texture to (MDR) file";
const std::string kS = "/s = set Visual Model shining and output to (MDS) file";
const std::string kZ = "/z = set Visual Model size radius output to (MDZ) file";
// The command /b has three wordings, and the kind of input decides which one appears, even when
// the command is refused: AREA.BGL expects the disabled form of this one, KTST_V5.BGL that of
// kBmdl, while a model such as FS98.MDL gets kBm.
const std::string kBx = "/b = extract to raw Scenery (BGL) files";
const std::string kBmdl = "/b = extract to Visual Model (MDL) files";
const std::string kBm = "/b = convert to Scenery (BGL) file";

// One command tried on one file, with the line expected in its plain or its disabled form. The
// builder returns bare bytes, since no offsets are compared here.
struct EnableCase {
  const char* file;
  std::function<Bytes()> make;
  const char* command;
  // Points at one of the constants above, which live as long as the program; a pointer to a
  // temporary string would dangle by the time the test runs.
  const std::string* line;
  bool enabled;
};

Bytes Gmax2002() { return test::Gmax2002Sample(); }
Bytes Gmax2004() { return test::Gmax2004Sample(); }
Bytes Fs98() { return test::Fs98Sample(); }
// In the file-start form this model counts as stock, which is why /t and /r are refused for it
// while the otherwise similar Fsds2() is accepted.
Bytes Bglc() { return test::RiffModel(Code(), Parts(RiffTool::BGLC)).bytes; }
Bytes Fsds2() { return test::RiffModel(Code(), Parts(RiffTool::FSDS2)).bytes; }
Bytes Cfs2Gmax() { return test::Cfs2RiffModel(Code(), Parts(RiffTool::Gmax)).bytes; }
// The embedded path takes part in identification: in the report table a path under C:\CFS2 reads
// as a stock object, one under C:\SCASM as a Scenery Assembler object.
Bytes Cfs2Stock() { return test::Cfs2Model(Code(), "C:\\CFS2\\CSTOCK.MDL").bytes; }
Bytes Fs2000() { return test::Fs2000Model(Code()).bytes; }
Bytes Odd() { return Bytes{}.str("NOT A MODEL").zeros(64); }
// Lib() and Area() form a pair for /b: both are scenery files, but only the library has something
// to extract.
Bytes Lib() { return test::LibrarySample(); }
Bytes Area() { return test::SceneryFile(Code()).bytes; }

const EnableCase kEnable[] = {
    // /f: a model for FS2004 only.
    {"G4.MDL", Gmax2004, "/f", &kF, true},
    {"G2.MDL", Gmax2002, "/f", &kF, false},
    {"C2.MDL", Cfs2Gmax, "/f", &kF, false},
    // /t and /r: models of the RIFF tools only (a BGL compiler model at the file start counts
    // as stock).
    {"G2.MDL", Gmax2002, "/t", &kT, true},
    {"G4.MDL", Gmax2004, "/r", &kR, true},
    {"FSDS2.MDL", Fsds2, "/t", &kT, true},
    {"C2.MDL", Cfs2Gmax, "/r", &kR, true},
    {"BGLC.MDL", Bglc, "/t", &kT, false},
    {"BGLC.MDL", Bglc, "/r", &kR, false},
    {"FS98.MDL", Fs98, "/t", &kT, false},
    {"CSTOCK.MDL", Cfs2Stock, "/r", &kR, false},
    // /s: CFS2, FS2002, FS2004 models and every scenery file.
    {"CSTOCK.MDL", Cfs2Stock, "/s", &kS, true},
    {"G2.MDL", Gmax2002, "/s", &kS, true},
    {"G4.MDL", Gmax2004, "/s", &kS, true},
    {"AREA.BGL", Area, "/s", &kS, true},
    {"FS98.MDL", Fs98, "/s", &kS, false},
    {"FS2000.MDL", Fs2000, "/s", &kS, false},
    // /z: any known simulator version (scenery files have none).
    {"FS98.MDL", Fs98, "/z", &kZ, true},
    {"FS2000.MDL", Fs2000, "/z", &kZ, true},
    {"ODD.MDL", Odd, "/z", &kZ, false},
    {"AREA.BGL", Area, "/z", &kZ, false},
    // /b: extraction from a scenery library only; a model always converts.
    {"LIB.BGL", Lib, "/b", &kBx, true},
    {"AREA.BGL", Area, "/b", &kBx, false},
    {"FS98.MDL", Fs98, "/b", &kBm, true},
};

void PrintTo(const EnableCase& c, std::ostream* os) { *os << c.command << " " << c.file; }

class Enable : public ::testing::TestWithParam<EnableCase> {};

// Checks both forms of the line, so a run that prints the command as enabled and as disabled fails
// as well.
TEST_P(Enable, CommandLineOrItsDisabledForm) {
  const EnableCase& c = GetParam();
  ZarcEnv env;
  env.dir().write(c.file, c.make());
  const RunResult r = env.Run({c.command, env.path(c.file)});
  // A refused command is no error: the run still ends with status 0, and only the printed line
  // tells the two outcomes apart.
  EXPECT_EQ(r.status, 0) << r.console;
  if (c.enabled) {
    EXPECT_TRUE(r.has_line(*c.line)) << r.console;
    EXPECT_FALSE(r.has_line(Disabled(*c.line))) << r.console;
  } else {
    EXPECT_TRUE(r.has_line(Disabled(*c.line))) << r.console;
    EXPECT_FALSE(r.has_line(*c.line)) << r.console;
  }
}

INSTANTIATE_TEST_SUITE_P(OnRealCodes, Enable, ::testing::ValuesIn(kEnable),
                         [](const ::testing::TestParamInfo<EnableCase>& info) {
                           // The first row, "G4.MDL" with "/f", gives "G4_MDL__f_0": dot and slash
                           // both turn into underscores.
                           std::string n = std::string(info.param.file) + "_" + info.param.command;
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           // The index keeps names distinct even if a later row repeats a file and
                           // command with another expected line.
                           return n + "_" + std::to_string(info.index);
                         });

// The same model accepts /f when it is given alone, as the first row of kEnable shows. Joined with
// /z, /f is refused while /z still runs.
TEST(EnableOnCodes, Fs2004OnlyWithOneCommand) {
  ZarcEnv env;
  env.dir().write("G4.MDL", test::Gmax2004Sample());
  const RunResult r = env.Run({"/f/z", env.path("G4.MDL")});
  EXPECT_TRUE(r.has_line(Disabled(kF))) << r.console;
  EXPECT_TRUE(r.has_line(kZ)) << r.console;
}

// Runs each convertible model twice, first without and then with its template, which shows both
// which template is chosen and that this one is enough.
TEST(EnableOnCodes, Cfs2ConversionOnlyForFs2002WithItsTemplate) {
  struct Case {
    const char* label;
    Bytes model;
    const char* op;
    const char* tmpl;  // the template the conversion needs; nullptr: disabled
  };
  // The maker picks the template, and the option "f" overrides it: the same gmax sample needs
  // gmax.MD2 without the option and CFS2.MD2 with it. A BGL compiler model, though counted as
  // stock, still goes with gmax.MD2.
  const Case cases[] = {
      {"gmax", test::Gmax2002Sample(), "", "gmax.MD2"},
      {"FS Design Studio 2", Fsds2(), "", "FSDS.MD2"},
      {"forced stock", test::Gmax2002Sample(), "f", "CFS2.MD2"},
      {"BGL compiler counts as stock", Bglc(), "", "gmax.MD2"},
      {"FS2004", test::Gmax2004Sample(), "", nullptr},
      {"CFS2", Cfs2Gmax(), "", nullptr},
      {"FS98", test::Fs98Sample(), "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new environment for each case, so a template written for an earlier one cannot satisfy the
    // check for a missing template.
    ZarcEnv env;
    env.dir().write("M.MDL", c.model);
    if (!c.tmpl) {
      // The empty third argument only holds its place, so that c.op arrives as the fourth.
      const RunResult r = env.Run({"/c", env.path("M.MDL"), "", c.op});
      EXPECT_TRUE(r.has_line(Disabled(kC))) << r.console;
      continue;
    }
    // Without its template the run stops at the template's name.
    const RunResult missing = env.Run({"/c", env.path("M.MDL"), "", c.op});
    // A search within the text, so a folder printed in front of the template's name does not
    // matter.
    EXPECT_NE(missing.console.find(std::string(c.tmpl) + " not found."), std::string::npos)
        << missing.console;
    EXPECT_FALSE(missing.has_line(kC));
    // The missing template must be noticed before the run reaches its pause, not after the user
    // was asked to go on.
    EXPECT_TRUE(missing.pauses.empty());
    // With it the command runs (the other templates are not needed).
    env.dir().write(c.tmpl, test::Cfs2Model(Bytes{}, "C:\\T.MDL").bytes);
    const RunResult r = env.Run({"/c", env.path("M.MDL"), "", c.op});
    EXPECT_TRUE(r.has_line(kC)) << r.console;
    // Compares two truth values: the option's line must appear with "f" and must be absent without
    // it.
    EXPECT_EQ(r.has_line(" f - force using CFS2 stock file format for converted (MD2) file"),
              std::string(c.op) == "f");
  }
}

TEST(EnableOnCodes, SharedRealFiles) {
  struct Case {
    const char* file;
    const char* command;
    const std::string* line;
    bool enabled;
  };
  const Case cases[] = {
      {"scenery/YYZ05.BGL", "/b", &kBx, false},  // a scenery file, not a library
      {"scenery/YYZ05.BGL", "/s", &kS, true},
      {"scenery/YYZ15L.BGL", "/z", &kZ, false},
      {"foreign/GMAXTEST.MDL", "/t", &kT, false},  // an FSX model reads as a stock FS2002 one
      {"foreign/GMAXTEST.MDL", "/f", &kF, false},
      {"foreign/KTST_V5.BGL", "/b", &kBmdl, false},  // no model data among its sections
      {"foreign/LEADIN_LIB_FS9.BGL", "/b", &kBmdl, true},
      {"foreign/LEADIN_LIB_FS9.BGL", "/s", &kS, false},
  };
  for (const Case& c : cases) {
    const std::string real = test::RealData(c.file);
    // GTEST_SKIP returns from the whole test, so the first absent file also ends the cases after
    // it.
    if (real.empty()) GTEST_SKIP() << c.file << " not found";
    ZarcEnv env;
    // Keeps what follows the first slash: "scenery/YYZ05.BGL" gives "YYZ05.BGL". A name without a
    // slash would stay whole, since npos + 1 wraps to 0.
    const std::string name = std::string(c.file).substr(std::string(c.file).find('/') + 1);
    // The run gets a copy in its own folder, so the shared data file is not the one worked on.
    env.dir().write(name, Bytes{}.append(test::ReadFileBytes(real)));
    const RunResult r = env.Run({c.command, env.path(name)});
    EXPECT_EQ(r.status, 0) << c.file << "\n" << r.console;
    EXPECT_TRUE(r.has_line(c.enabled ? *c.line : Disabled(*c.line))) << c.file << "\n" << r.console;
  }
}

}  // namespace
}  // namespace zarc
