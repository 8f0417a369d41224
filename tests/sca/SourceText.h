// Writes source text into a file of a temp directory and reads its lines back.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "base/Systems.h"
#include "builder/Builder.h"
#include "ident/BGLVers.h"
#include "sca/BGLAnim.h"
#include "sca/BGLLib.h"
#include "sca/BGLSca.h"

namespace zarc::test {

class SourceText : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    mdl_regs() = {};
    Reset_BGLAnim();
    Reset_BGLLib();
    Format(8, 2);
  }
  void TearDown() override { CloseAllFiles(); }

  std::vector<std::string> Lines(const std::function<void(TextFile&)>& write) {
    const std::string path = dir_.file("OUT.SCA");
    {
      TextFile f;
      f.Create(path);
      write(f);
      f.Close();
    }
    return SplitLines(ReadFileText(path));
  }
  // The one line a writer writes (the first of several).
  std::string Line(const std::function<void(TextFile&)>& write) {
    std::vector<std::string> lines = Lines(write);
    return lines.empty() ? "<none>" : lines[0];
  }
  template <class Rec>
  std::string Statement(uint16_t opcode, const Rec& rec, int32_t pos = 0x1000) {
    return Line([&](TextFile& f) { Put_SCA_Record(f, opcode, rec, pos); });
  }

  TempDir dir_;
};

}  // namespace zarc::test
