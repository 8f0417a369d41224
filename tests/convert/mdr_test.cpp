// The reflective textures (/r): the grown texture lists, the renumbered material selections,
// the code around them, and the operator d that switches the companions of transparent
// materials off again in the check scan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bgl/BGLStr.h"
#include "builder/Models.h"
#include "builder/PatchModels.h"
#include "convert/ConvertCheck.h"
#include "driver/RunHelper.h"
#include "ident/BGLVers.h"

namespace zarc {
namespace {

using test::PatchModel;
using test::RunResult;
using test::texture_row;
using test::ZarcEnv;

// A companion is a whole extra record of this size, so a list grows in steps of 80 bytes.
constexpr int32_t kTexture = 80;  // one texture_rec on file

// Scans byte by byte for the first ISFT tag from offset 52 and returns the position of the tag
// itself, not of its data. Without one the result is 0, which would put every address derived from
// it in the wrong place.
int32_t IsftAt(const std::vector<uint8_t>& b) {
  for (size_t i = 52; i + 4 <= b.size(); ++i)
    if (test::Text(b, i, 4) == "ISFT") return int32_t(i);
  return 0;
}

// Companions are added after every texture of category 1.
int32_t Growth(const std::vector<texture_row>& list) {
  int32_t n = 0;
  // Only category 1 exactly counts: 0, 2 and the companion category 0x200 add nothing.
  for (const texture_row& t : list) n += t.cat == 1;
  return n * kTexture;
}

// Describes how addresses in the input correspond to those in the output. The output's code starts
// behind the ISFT header and its 40-byte signature (48 bytes) and the 8-byte BGL section header.
// Each growth is entered at its list's end in the input, so a list's own start moves only by what
// was inserted before it.
test::Relayout Layout(const PatchModel& pm, const test::PatchModelSpec& plan) {
  const std::vector<uint8_t>& in = pm.model.bytes.data();
  test::Relayout l{pm.model.code_start, IsftAt(in) + 48 + 8, {}};
  auto list_end = [&](const char* mark, const std::vector<texture_row>& t) {
    return pm.model[mark] + 8 + int32_t(t.size()) * kTexture;
  };
  if (Growth(plan.textures) > 0) l.grown.push_back({list_end("textures", plan.textures), Growth(plan.textures)});
  if (!plan.second_textures.empty() && Growth(plan.second_textures) > 0)
    l.grown.push_back({list_end("textures2", plan.second_textures), Growth(plan.second_textures)});
  return l;
}

struct Texture {
  int32_t cat = 0;
  std::string name;
};
// Reads the texture list record at pos: the count is the word at +2 and the entries start at +8.
// In an entry the category stands at +0 and a 64-byte name field at +16, which together fill the
// 80 bytes.
std::vector<Texture> ListAt(const std::vector<uint8_t>& b, int32_t pos) {
  std::vector<Texture> list;
  const uint16_t count = test::LE16(b, size_t(pos) + 2);
  for (uint16_t i = 0; i < count; ++i) {
    const size_t e = size_t(pos) + 8 + size_t(i) * kTexture;
    std::string name = test::Text(b, e + 16, 64);
    // Cuts the name at its first zero so that padding does not spoil comparisons; a name that
    // fills the field is kept whole.
    name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
    list.push_back({test::LE32(b, e), name});
  }
  return list;
}

// The index is read as signed, so that a stored 0xFFFF comes back as -1, no texture.
int16_t SelectedTexture(const std::vector<uint8_t>& b, int32_t pos) {
  return int16_t(test::LE16(b, size_t(pos) + 4));
}

// The category 2 entry in the middle gets no companion, so a selection's shift depends on which
// entries precede it: C.BMP goes from 2 to 3, not to 4 as it would if every entry were doubled.
const std::vector<texture_row> kThree = {{.cat = 1, .texture_size = 1, .name = "A.BMP"},
                                         {.cat = 2, .texture_size = 1, .name = "B.BMP"},
                                         {.cat = 1, .texture_size = 1, .name = "C.BMP"}};

class MdrOutput : public ::testing::Test {
 protected:
  // Writes the model afresh before each run, so a test may call this repeatedly with different
  // plans. The extra parameters go behind the input path. Output() reads the result of the latest
  // run.
  RunResult Patch(const PatchModel& pm, std::vector<std::string> extra = {}) {
    env_.dir().write("PLANE.MDL", pm.model.bytes);
    std::vector<std::string> params = {"/r", env_.path("PLANE.MDL")};
    params.insert(params.end(), extra.begin(), extra.end());
    return env_.Run(params);
  }
  std::vector<uint8_t> Output() const { return test::ReadFileBytes(env_.path("PLANE.MDR")); }
  ZarcEnv env_;
};

TEST_F(MdrOutput, ThreeTexturesGrowByTwoCompanionsAndSelectionsFollow) {
  test::PatchModelSpec plan;
  plan.textures = kThree;
  plan.parts = {{"r_spoiler", {{false, {0, 200}}}, false, 2}};  // selects C.BMP
  const PatchModel pm = test::AnimatedModel(plan);
  const RunResult r = Patch(pm);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<uint8_t>& in = pm.model.bytes.data();
  const std::vector<uint8_t> out = Output();
  const test::Relayout l = Layout(pm, plan);
  EXPECT_EQ(Growth(kThree), 160);
  // All bytes from the code start on are kept, behind the new front part, and two companion
  // records of 80 bytes are added.
  EXPECT_EQ(int64_t(out.size()), int64_t(in.size()) - pm.model.code_start + l.out_start + 160);
  // The insertion is reported with the list's address in the input, hence no mapping here.
  EXPECT_TRUE(r.has_line("insert BGL_TEXTURE_LIST (0xB7) at 0x" + Hex(pm.model["textures"])))
      << r.console;

  const std::vector<Texture> list = ListAt(out, l.map(pm.model["textures"]));
  const std::vector<std::pair<int32_t, std::string>> want = {
      {1, "A.BMP"}, {0x200, "A.BMP"}, {2, "B.BMP"}, {1, "C.BMP"}, {0x200, "C.BMP"}};
  ASSERT_EQ(list.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(list[i].cat, want[i].first) << i;
    EXPECT_EQ(list[i].name, want[i].second) << i;
  }
  EXPECT_EQ(SelectedTexture(in, pm.model["p0_draw"]), 2);
  // Only A.BMP's companion lies before C.BMP; its own companion follows it and does not count.
  EXPECT_EQ(SelectedTexture(out, l.map(pm.model["p0_draw"])), 3);
  EXPECT_TRUE(test::FlowsLand(pm, in, out, l));

  mdl_registers regs;
  // The finished file is identified anew, which shows that its signature and section header agree
  // with the moved code.
  Get_mdl_regs(env_.path("PLANE.MDR"), regs);
  EXPECT_EQ(regs.FSVer, fs_FS80);
  EXPECT_EQ(regs.DSVer, ds_ZARC);
  EXPECT_EQ(regs.BGL_start, l.out_start);
  EXPECT_EQ(regs.BGL_end, int32_t(out.size()));
}

TEST_F(MdrOutput, SelectionsAddressTheListMetLast) {
  test::PatchModelSpec plan;
  plan.textures = kThree;
  plan.parts = {{"r_spoiler", {{false, {0, 200}}}, false, 1},   // B.BMP: 1 -> 2
                {"l_gear", {{true, {0, 200}}}, true, -1}};       // no texture
  // D.BMP has category 0 and gets no companion, so this list grows from three entries to five.
  plan.second_textures = {{.cat = 0, .texture_size = 1, .name = "D.BMP"},
                          {.cat = 1, .texture_size = 1, .name = "E.BMP"},
                          {.cat = 1, .texture_size = 1, .name = "F.BMP"}};
  plan.child_texture = 2;  // F.BMP of the second list: 2 -> 3
  const PatchModel pm = test::AnimatedModel(plan);
  const RunResult r = Patch(pm);
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<uint8_t>& in = pm.model.bytes.data();
  const std::vector<uint8_t> out = Output();
  const test::Relayout l = Layout(pm, plan);
  // A.BMP's companion moves this selection. Counted against the second list it would stay 1, since
  // D.BMP adds nothing before index 1.
  EXPECT_EQ(SelectedTexture(out, l.map(pm.model["p0_draw"])), 2);
  // No texture must stay no texture; -1 is not an index to be shifted.
  EXPECT_EQ(SelectedTexture(out, l.map(pm.model["p1_draw"])), -1);
  EXPECT_EQ(SelectedTexture(out, l.map(pm.model["child"])), 3);
  // The closing part's call goes back across the second grown list.
  EXPECT_TRUE(test::FlowsLand(pm, in, out, l));
  EXPECT_EQ(ListAt(out, l.map(pm.model["textures2"])).size(), 5u);
}

TEST_F(MdrOutput, OperatorDSwitchesTransparentCompanionsOff) {
  test::PatchModelSpec plan;
  plan.textures = kThree;
  // The second material's alpha of 0.5 is what makes it transparent.
  plan.materials = {{.diffuse = {1, 1, 1, 1}, .power = 1}, {.diffuse = {1, 1, 1, 0.5f}}};
  plan.parts = {{"r_spoiler", {{false, {0, 200}}}, false, 0}};  // opaque: keeps its companion
  // The closing part: transparent, on the second list's first texture. Its own companion
  // follows it; a texture that is a companion already in the input is switched off itself.
  plan.second_textures = {{.cat = 1, .texture_size = 1, .name = "G.BMP"},
                          {.cat = 0x200, .texture_size = 1, .name = "H.BMP"}};
  plan.child_material = 1;
  // The run without d is the control: the same input must then keep every companion at 0x200.
  for (const bool disable : {false, true}) {
    SCOPED_TRACE(disable ? "with d" : "without d");
    const PatchModel pm = test::AnimatedModel(plan);
    const RunResult r = Patch(pm, disable ? std::vector<std::string>{"", "d"}
                                          : std::vector<std::string>{});
    ASSERT_EQ(r.status, 0) << r.console;
    const std::vector<uint8_t> out = Output();
    const test::Relayout l = Layout(pm, plan);
    // The second list's start is already shifted by the 160 bytes the first list gained.
    const int32_t second = l.map(pm.model["textures2"]);
    const std::vector<Texture> list = ListAt(out, second);
    // G.BMP, its new companion and H.BMP; H.BMP has category 0x200 itself and gets none.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].cat, 1);
    EXPECT_EQ(list[1].cat, disable ? 0 : 0x200);  // G.BMP's companion
    // Nothing selects H.BMP in this plan, so d leaves it on.
    EXPECT_EQ(list[2].cat, 0x200);
    EXPECT_EQ(ListAt(out, l.map(pm.model["textures"]))[1].cat, 0x200);  // opaque material
    // The modification is reported at the list's address in the output, unlike an insertion,
    // because the check scan reads the finished file.
    EXPECT_EQ(r.has_line("modify BGL_TEXTURE_LIST (0xB7) at 0x" + Hex(second)), disable)
        << r.console;
  }
  // A transparent selection of an entry that is a companion itself switches that one off.
  plan.child_texture = 1;
  const PatchModel pm = test::AnimatedModel(plan);
  const RunResult r = Patch(pm, {"", "d"});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::vector<uint8_t> out = Output();
  const test::Relayout l = Layout(pm, plan);
  const std::vector<Texture> list = ListAt(out, l.map(pm.model["textures2"]));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(SelectedTexture(out, l.map(pm.model["child"])), 2);  // H.BMP moved behind G's twin
  // G.BMP is no longer selected by the transparent part, so its companion stays on although d is
  // given.
  EXPECT_EQ(list[1].cat, 0x200);
  EXPECT_EQ(list[2].cat, 0);
}

}  // namespace
}  // namespace zarc
