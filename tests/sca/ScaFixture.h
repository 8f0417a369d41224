// Scans a model or scenery file with source output on and hands back the source lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/Systems.h"
#include "scan/ScanFixture.h"

namespace zarc::test {

class ScaFixture : public ScanFixture {
 protected:
  void SetUp() override {
    ScanFixture::SetUp();
    Format(8, 2);  // narrower than the shipped format, to keep the expected lines short
  }
  // The source lines of a scan of the file, identified by the program.
  std::vector<std::string> SourceIdentified(std::string_view name, const Bytes& bytes) {
    Write(name, bytes);
    Get_mdl_regs(path_, mdl_regs());
    return Source();
  }
  // The source lines of bare code placed at kStart, scanned as the given version and tool.
  std::vector<std::string> SourceOfCode(const Bytes& code, uint16_t fsver, uint16_t tool) {
    Bytes file;
    file.zeros(kStart).append(code);
    Write("CODE.MDL", file);
    mdl_registers& r = mdl_regs();
    r.FSVer = fsver;
    r.DSVer = tool;
    r.BGL_start = kStart;
    r.BGL_end = kStart + int32_t(code.size());
    return Source();
  }
  std::vector<std::string> Source() {
    zarc::Run().ScaFileOutput = true;
    zarc::Run().ScaPath = FExt(path_, ".SCA", true);
    Scan();
    return SplitLines(ReadFileText(zarc::Run().ScaPath));
  }
  // The lines from the first that equals `from` up to the one before `to` (or the end).
  static std::vector<std::string> Between(const std::vector<std::string>& lines,
                                          std::string_view from, std::string_view to = {}) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string& l : lines) {
      if (in && !to.empty() && l == to) break;
      if (l == from) in = true;
      if (in) out.push_back(l);
    }
    return out;
  }
};

}  // namespace zarc::test
