// The round trip: the source that /a writes of every input, assembled again by the built-in
// /m, gives back the input's code byte for byte: the BGL code of a model, the code of every
// area of a scenery file and of every object of a library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asm/BGLAsm.h"
#include "bgl/BGLStr.h"
#include "builder/Builder.h"
#include "builder/Large.h"
#include "builder/Models.h"
#include "builder/Samples.h"
#include "builder/ScanModels.h"
#include "driver/RunHelper.h"
#include "base/BGLCode.h"
#include "base/Systems.h"
#include "ident/BGLVers.h"

namespace zarc::test {
namespace {

struct Input {
  std::string name;  // the file name the run gets, with its extension
  std::vector<uint8_t> bytes;
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return at + 2 > b.size() ? 0 : uint16_t(b[at] | b[at + 1] << 8);
}
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, int64_t from, int64_t to) {
  from = std::clamp<int64_t>(from, 0, int64_t(b.size()));
  to = std::clamp<int64_t>(to, from, int64_t(b.size()));
  return {b.begin() + from, b.begin() + to};
}

// The code of a scenery file: the code of each area (behind its 12-byte header, up to its
// byte count) and of each library object (behind its header, its code length long).
std::vector<std::vector<uint8_t>> SceneryCode(const std::vector<uint8_t>& f) {
  std::vector<std::vector<uint8_t>> code;
  const int64_t objects = int32_t(U32(f, 58)), library = int32_t(U32(f, 62));
  if (objects > 0 && objects + 9 <= int64_t(f.size())) {
    int64_t p = objects + int32_t(U32(f, size_t(objects) + 5));
    while (p >= 0 && p + 12 <= int64_t(f.size()) && f[size_t(p)] == 5) {
      const uint16_t n = U16(f, size_t(p) + 10);
      if (n < 12) break;
      code.push_back(Slice(f, p + 12, p + n));
      p += n;
    }
  }
  if (library > 0 && library + 4 <= int64_t(f.size())) {
    int64_t p = library + int32_t(U32(f, size_t(library)));
    while (p >= 0 && p + 25 <= int64_t(f.size())) {
      const int64_t head = int32_t(U32(f, size_t(p) + 17)), length = int32_t(U32(f, size_t(p) + 21));
      if (head < 41 || length < 0) break;
      code.push_back(Slice(f, p + head, p + head + length));
      p += head + length;
    }
  }
  return code;
}

std::string Hex(const std::vector<uint8_t>& b, size_t at) {
  std::string s;
  for (size_t i = at; i < std::min(b.size(), at + 16); ++i) {
    char t[4];
    std::snprintf(t, sizeof t, "%02X ", b[i]);
    s += t;
  }
  return s;
}

// The first difference of two codes, or empty.
std::string Difference(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
  if (want == got) return {};
  size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size()) +
         ", first difference at code byte " + std::to_string(i) + ": " + Hex(want, i) + "/ " +
         Hex(got, i);
}

// Runs /a on the input and the built-in /m on its source; compares the codes.
void RoundTrip(const Input& in) {
  SCOPED_TRACE(in.name);
  ZarcEnv env;
  Bytes file;
  file.append(in.bytes);
  env.dir().write(in.name, file);
  const std::string stem = in.name.substr(0, in.name.find('.'));
  const bool scenery = in.name.ends_with(".BGL") || in.name.ends_with(".BGK");
  const RunResult a = env.Run({"/a", env.path(in.name)});
  ASSERT_TRUE(a.has_line("ZARC normally terminated.")) << a.console;
  // A file that holds no BGL code the program converts (a section-table scenery file) gets
  // no source, and has no code to give back.
  if (a.has_line(Disabled(option1_str))) {
    EXPECT_FALSE(HostFileExists(env.path(stem + ".SCA")));
    return;
  }
  const int32_t start = mdl_regs().BGL_start, end = mdl_regs().BGL_end;
  // An MDL9 model's source holds the code of its material and vertex sections first.
  std::vector<uint8_t> lists;
  if (Is_MDL9(mdl_regs()))
    for (const char* tag : {"MATE", "VERT"}) {
      const RIFF_section* r = mdl_regs().sections.find(tag);
      if (r == nullptr || r->length < 2) continue;
      const std::vector<uint8_t> part = Slice(in.bytes, r->data(), r->end());
      lists.insert(lists.end(), part.begin(), part.end());
    }
  const RunResult m = env.Run({"/m", env.path(stem + ".SCA"), env.path("OUT.BGL")});
  ASSERT_EQ(m.status, 0) << m.console;
  ASSERT_TRUE(m.has_line(optionA_builtin_str)) << m.console;
  const std::vector<uint8_t> out = ReadFileBytes(env.path("OUT.BGL"));
  // The list statements read straight from the text give what they give read as tokens.
  const std::string source = ReadFileText(env.path(stem + ".SCA"));
  const AsmResult quick = Assemble_SCA(source), plain = Assemble_SCA_Plain(source);
  EXPECT_TRUE(quick.ok && plain.ok) << quick.error << " / " << plain.error;
  EXPECT_EQ(Difference(plain.bytes, quick.bytes), "") << "the two ways of reading the lists";
  if (!scenery || bgl_raw_object(env.path(in.name))) {
    std::vector<uint8_t> want = lists;
    const std::vector<uint8_t> code = Slice(in.bytes, start, end);
    want.insert(want.end(), code.begin(), code.end());
    EXPECT_EQ(Difference(want, out), "");
    return;
  }
  const auto want = SceneryCode(in.bytes), got = SceneryCode(out);
  ASSERT_EQ(want.size(), got.size()) << "areas and library objects";
  for (size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(Difference(want[i], got[i]), "") << "area or object " << i;
}

std::vector<uint8_t> Of(const Bytes& b) { return b.data(); }

TEST(RoundTrip, EveryExample) {
  for (const char* name : {"FS98.MDL", "GMAX2002.MDL", "GMAX2004.MDL", "LIBRARY.BGL"})
    RoundTrip({name, ReadFileBytes(SourceFile(std::string("examples/") + name))});
}

TEST(RoundTrip, BuilderModelsOfEveryGeneration) {
  for (const Sample& s : AllSamples()) RoundTrip({s.name, Of(s.bytes)});
  RoundTrip({"FS98.MDL", Of(Fs98PartModel().bytes)});
  RoundTrip({"CFS1.MDL", Of(Cfs1InterpolationModel().bytes)});
  RoundTrip({"FS2000.MDL", Of(Fs2000AnimationModel().bytes)});
  RoundTrip({"FS2002.MDL", Of(Fs2002GmaxModel().bytes)});
  RoundTrip({"FS2004.MDL", Of(Fs2004RecordsModel().bytes)});
  RoundTrip({"MARKERS.BGL", Of(SceneryMarkerModel().bytes)});
  RoundTrip({"LIBRARY.BGL", Of(SceneryLibraryModel().bytes)});
  // Generated models of the classic and the RIFF generations, their code in every layout.
  const LargeModel classic = MakeSmallClassicFS98(), fs2002 = MakeSmallRiffFS2002(),
                   fs2004 = MakeSmallRiffFS2004();
  RoundTrip({"CLASSIC.MDL", Of(classic.file)});
  RoundTrip({"RIFF2002.MDL", Of(fs2002.file)});
  RoundTrip({"RIFF2004.MDL", Of(fs2004.file)});
  Bytes old_code, new_code;
  old_code.append(Slice(Of(classic.file), classic.bgl_start, classic.bgl_end));
  new_code.append(Slice(Of(fs2002.file), fs2002.bgl_start, fs2002.bgl_end));
  RoundTrip({"AF99.MDL", Of(Fs98Model(old_code, Fs98Tool::AF99).bytes)});
  RoundTrip({"FSDS.MDL", Of(Fs98Model(old_code, Fs98Tool::FSDS).bytes)});
  RoundTrip({"FSIM.MDL", Of(FsimModel(old_code).bytes)});
  RoundTrip({"CBFS.MDL", Of(Cfs1Model(old_code).bytes)});
  RoundTrip({"FS2J.MDL", Of(Fs2000Model(old_code).bytes)});
  RoundTrip({"CFS2.MDL", Of(Cfs2Model(old_code, "C:\\CFS2\\OTHER.MDL").bytes)});
  RoundTrip({"CFS2C.MDL", Of(Cfs2ConvertedModel(new_code).bytes)});
  RoundTrip({"CFS2R.MDL", Of(Cfs2RiffModel(new_code).bytes)});
  RoundTrip({"BGLC.MDL", Of(Fs2002Model(new_code, RiffTool::BGLC).bytes)});
  RoundTrip({"FSDS2.MDL", Of(Fs2002Model(new_code, RiffTool::FSDS2).bytes)});
  RoundTrip({"ZARC.MDL", Of(Fs2002Model(new_code, RiffTool::Zarc).bytes)});
  RoundTrip({"RAW.BGL", Of(RawSceneryObject(old_code).bytes)});
}

// A record whose statement does not name every field (BGL_VPOSITION's index) keeps its bytes
// as data words after a comment naming it, when that field holds a value; the label of its
// target still stands.
TEST(RoundTrip, RecordsWhoseStatementWouldLoseBytesAreKeptAsData) {
  Bytes code;
  code.u16(0x76).u16(0x3A).s16(12).u16(0).u16(50).u16(7).s16(0).u16(0x22);
  const ModelFile model = Fs98Model(code);
  RoundTrip({"INDEX.MDL", Of(model.bytes)});
  ZarcEnv env;
  env.dir().write("INDEX.MDL", model.bytes);
  ASSERT_EQ(env.Run({"/a", env.path("INDEX.MDL")}).status, 0);
  const std::vector<std::string> sca = SplitLines(ReadFileText(env.path("INDEX.SCA")));
  const std::string at = "0x" + zarc::Hex(model.code_start + 2);
  const auto it = std::find(sca.begin(), sca.end(),
                            ";BGL_VPOSITION (0x3A) at " + at +
                                ": its statement would not give these bytes, kept as data");
  ASSERT_NE(it, sca.end());
  ASSERT_NE(it + 1, sca.end());
  EXPECT_EQ(*(it + 1), "Dwx( 0x3A 0x0C 0x00 0x32 0x07 0x00 )");
  EXPECT_NE(std::find(sca.begin(), sca.end(), bgl_Label(model.code_start + 14)), sca.end());
}

TEST(RoundTrip, RealModelsAndSceneryFiles) {
  for (const char* file : {"models/SOPWITH.MDL", "models/C182S.MDL", "models/TRIDENT3.MDL",
                           "models/DC10_30ER.MDL", "models/BOX_FS9.MDL",
                           "models/LEADINFLASH_FS9.MDL", "scenery/YYZ05.BGL",
                           "scenery/YYZ06L.BGL", "scenery/YYZ15L.BGL", "foreign/GMAXTEST.MDL",
                           "foreign/KTST_V5.BGL"}) {
    const std::string path = RealData(file);
    const std::string name = std::string(file).substr(std::string(file).find('/') + 1);
    RoundTrip({name, ReadFileBytes(path)});
  }
}

}  // namespace
}  // namespace zarc::test
