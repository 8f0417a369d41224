// A fixture that writes a model or scenery file, identifies or describes it, scans it and
// hands back the log, the console and the object table.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "builder/Builder.h"
#include "config/BGLINI.h"
#include "driver/Zarc.h"
#include "ident/BGLVers.h"
#include "sca/BGLAnim.h"
#include "sca/BGLLib.h"
#include "sca/BGLSca.h"
#include "scan/BGLJump.h"
#include "scan/BGLObj.h"

namespace zarc::test {

// What identification would have found, for a scan of a file described by hand.
struct Regs {
  uint16_t FSVer = 0;
  uint16_t DSVer = 0;
  int32_t BGL_start = 0;
  int32_t BGL_end = 0;
};

class ScanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Run();
    mdl_ini().ACI_Warning = 7;
    mdl_ini().ACI_Transparent = 250;
    SetConsole(&console_);
  }
  void TearDown() override {
    SetConsole(nullptr);
    CloseAllFiles();
  }

  // Writes the file under name; scenery files (".BGL", ".BGK") are scanned as such.
  std::string Write(std::string_view name, const Bytes& bytes) {
    path_ = dir_.write(name, bytes);
    ForgetFile(path_);  // the file may have been scanned under this name before
    std::string ext = FExtPart(path_);
    zarc::Run().MdlPath = path_;
    zarc::Run().BglFileExtend = ext == ".BGL" || ext == ".BGK";
    return path_;
  }

  // Scans the file with the identification found by the program.
  std::vector<std::string> ScanIdentified(std::string_view name, const Bytes& bytes) {
    Write(name, bytes);
    Get_mdl_regs(path_, mdl_regs());
    return Scan();
  }

  // Scans bare code placed at kStart of a file, as a model of the given version and tool, and
  // returns the log body.
  static constexpr int32_t kStart = 16;
  std::vector<std::string> ScanCodeAs(const Bytes& code, uint16_t fsver, uint16_t tool) {
    Bytes file;
    file.zeros(kStart).append(code);
    return Body(ScanAs("CODE.MDL", file, {fsver, tool, kStart, kStart + int32_t(code.size())}));
  }

  // Scans the file as what `regs` describe.
  std::vector<std::string> ScanAs(std::string_view name, const Bytes& bytes, const Regs& regs) {
    Write(name, bytes);
    mdl_registers& r = mdl_regs();
    r.FSVer = regs.FSVer;
    r.DSVer = regs.DSVer;
    r.BGL_start = regs.BGL_start;
    r.BGL_end = regs.BGL_end;
    return Scan();
  }

  std::vector<std::string> Scan() {
    console_.Clear();
    Get_BOF_regs(path_, BOF());
    return SplitLines(ReadFileText(FExt(path_, ".LOG", true)));
  }

  // The lines between "starting of BGL" and "ending of BGL".
  static std::vector<std::string> Body(const std::vector<std::string>& log) {
    std::vector<std::string> body;
    bool in = false;
    for (const std::string& line : log) {
      if (line.rfind("ending of BGL", 0) == 0) break;
      if (in) body.push_back(line);
      if (line.rfind("starting of BGL", 0) == 0) in = true;
    }
    return body;
  }

  // The summary lines after "ending of BGL".
  static std::vector<std::string> Summary(const std::vector<std::string>& log) {
    std::vector<std::string> tail;
    bool in = false;
    for (const std::string& line : log) {
      if (in) tail.push_back(line);
      if (line.rfind("ending of BGL", 0) == 0) in = true;
    }
    return tail;
  }

  // An opcode line as the log writes it at a depth.
  static std::string Op(int depth, std::string_view name, int32_t pos) {
    size_t indent = size_t(std::min(depth, 24) + 1) * 10;
    return std::string(indent, ' ') + "[" + std::to_string(depth) + "]  " + std::string(name) +
           " found at 0x" + Hex(pos);
  }
  static std::string PartLine(int depth, uint16_t object, uint16_t part) {
    size_t indent = size_t(std::min(depth, 24) + 1) * 10;
    return std::string(indent, ' ') + model_name(object) + "/ " + part_name(part);
  }
  static std::string Problem(int depth, std::string_view kind, std::string_view hex,
                             int32_t pos) {
    size_t indent = size_t(std::min(depth, 24) + 1) * 10;
    return std::string(indent, ' ') + std::string(100, '.') + std::string(kind) +
           " BGL Opcodes (0x" + std::string(hex) + ") found at 0x" + Hex(pos);
  }
  static std::string Unknown(int depth, std::string_view hex, int32_t pos) {
    return Problem(depth, "Unknown", hex, pos);
  }
  static std::string Invalid(int depth, std::string_view hex, int32_t pos) {
    return Problem(depth, "Invalid", hex, pos);
  }

  std::string Console() const { return console_.Text(); }

  // Compares two lists of lines and reports the first that differs.
  static ::testing::AssertionResult SameLines(const std::vector<std::string>& actual,
                                              const std::vector<std::string>& expected) {
    for (size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
      const std::string a = i < actual.size() ? actual[i] : "<none>";
      const std::string e = i < expected.size() ? expected[i] : "<none>";
      if (a != e) {
        if (std::getenv("ZARC_TEST_SHOW_LINES") != nullptr)
          for (const std::string& line : actual) std::printf("      \"%s\",\n", line.c_str());
        return ::testing::AssertionFailure()
               << "line " << i << " of " << actual.size() << " (expected " << expected.size()
               << ")\n  actual:   |" << a << "|\n  expected: |" << e << "|";
      }
    }
    return ::testing::AssertionSuccess();
  }

  TempDir dir_;
  std::string path_;
  CaptureConsole console_;
};

}  // namespace zarc::test
