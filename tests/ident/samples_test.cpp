// The sample models in examples/: what the builder makes, byte for byte, and what they are.
#include <gtest/gtest.h>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "builder/Builder.h"
#include "builder/Samples.h"
#include "ident/BGLVers.h"

namespace zarc {
namespace {

TEST(Samples, CommittedFilesAreWhatTheBuilderMakes) {
  for (const test::Sample& s : test::AllSamples()) {
    const std::string path = test::SourceFile("examples/" + s.name);
    ASSERT_TRUE(test::HostFileExists(path)) << path << " missing: run zarc_make_examples";
    EXPECT_EQ(test::ReadFileBytes(path), s.bytes.data())
        << s.name << " differs from the builder's: run zarc_make_examples and commit";
  }
}

TEST(Samples, EachIsIdentifiedAsWhatItShows) {
  struct Expect {
    const char* name;
    bool scenery;
    const char* version;
    int32_t BGL_start;
    size_t dict;
  };
  // The RIFF code starts behind the 52-byte header, the DICT of 3 entries (8 + 84), the BBOX
  // (8 + 36), the ISFT text (8 + 36 or 38) and the BGL section head (8).
  const Expect expect[] = {
      {"GMAX2002.MDL", false, "Discreet gmax object for Flight Simulator 2002", 240, 3},
      {"GMAX2004.MDL", false, "Discreet gmax object for Flight Simulator 2004", 242, 3},
      {"FS98.MDL", false, "Flight Simulator stock object for Flight Simulator 98", 0x1204, 0},
      {"LIBRARY.BGL", true, "Zarcfabricant object for Unknown FS version", 0, 0},
  };
  for (const Expect& e : expect) {
    ResetRunState();
    const std::string path = test::SourceFile("examples/" + std::string(e.name));
    zarc::Run().MdlPath = path;
    zarc::Run().BglFileExtend = e.scenery;
    mdl_registers r;
    Get_mdl_regs(path, r);
    EXPECT_EQ(mdl_version(r.FSVer, r.DSVer), e.version) << e.name;
    EXPECT_EQ(r.BGL_start, e.BGL_start) << e.name;
    EXPECT_EQ(r.BGL_end, FileSizeOf(path)) << e.name;
    EXPECT_EQ(r.DICT.size(), e.dict) << e.name;
  }
  CloseAllFiles();
}

}  // namespace
}  // namespace zarc
