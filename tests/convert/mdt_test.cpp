// The animation-table repair (/t): the repaired tables, the code around them, the new tool
// signature and the check scan of the finished file.
#include <gtest/gtest.h>

#include <cmath>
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

using test::AnimPart;
using test::AnimTable;
using test::PatchModel;
using test::PatchModelSpec;
using test::RunResult;
using test::ZarcEnv;

// The bytes the repair adds to a table, by the rule the tables are built to: a wing fold must
// begin at frame 0, a gear must end at frame 200, and a full table takes no row.
int32_t Growth(const AnimTable& t, const std::string& var) {
  if (t.frames.empty() || t.frames.size() >= 201) return 0;
  const bool gear = var == "l_gear" || var == "r_gear" || var == "c_gear";
  const bool fold = var == "l_wingfold" || var == "r_wingfold";
  const int32_t row = t.rotation ? 20 : 16;
  if (fold && int(std::trunc(t.frames.front())) != 0) return row;
  if (gear && int(std::trunc(t.frames.back())) != 200) return row;
  return 0;
}

// Where the input's ISFT section stands.
int32_t IsftAt(const PatchModel& pm) {
  const std::vector<uint8_t>& b = pm.model.bytes.data();
  for (size_t i = 52; i + 4 <= b.size(); ++i)
    if (test::Text(b, i, 4) == "ISFT") return int32_t(i);
  return 0;
}

// The output's code follows a 40-byte signature where the input's own stood.
int32_t OutputCodeStart(const PatchModel& pm) { return IsftAt(pm) + 48 + 8; }

test::Relayout Layout(const PatchModel& pm) {
  test::Relayout l{pm.model.code_start, OutputCodeStart(pm), {}};
  for (size_t i = 0; i < pm.tables.size(); ++i) {
    const auto& [name, table] = pm.tables[i];
    const int32_t g = Growth(table, pm.table_vars[i]);
    if (g > 0) l.grown.push_back({pm.model[name] + test::AnimTableLength(table), g});
  }
  return l;
}

std::vector<float> Frames(std::initializer_list<float> f) { return f; }
std::vector<float> FullTable(float first, float last) {
  std::vector<float> f(201, 100.0f);
  f.front() = first;
  f.back() = last;
  return f;
}

struct Case {
  const char* name;
  std::vector<AnimPart> parts;
};

std::vector<Case> Cases() {
  const AnimTable gear_t{false, Frames({0, 100, 150})};
  const AnimTable gear_r{true, Frames({0, 120})};
  const AnimTable fold_t{false, Frames({50, 200})};
  const AnimTable fold_r{true, Frames({10.5f, 100, 200})};
  const AnimTable whole_t{false, Frames({0, 200})};
  return {
      {"gear translation, base behind", {{"l_gear", {gear_t}}}},
      {"wing fold rotation, base ahead", {{"r_wingfold", {fold_r}, true}}},
      {"two tables at one base", {{"c_gear", {gear_t, gear_r}}}},
      {"three tables: the last animation counts both before it",
       {{"l_gear", {gear_t, gear_r, gear_t}}}},
      {"tables that need nothing between repaired ones",
       {{"r_gear", {gear_t}}, {"lever_stick_fore_aft", {gear_t}}, {"l_wingfold", {fold_t, fold_r}, true},
        {"r_spoiler", {whole_t}}, {"c_gear", {whole_t, gear_r}}}},
      {"a full gear table takes no row", {{"l_gear", {{false, FullTable(0, 150)}}}, {"r_gear", {gear_r}}}},
  };
}

class MdtOutput : public ::testing::Test {
 protected:
  RunResult Patch(const PatchModel& pm, std::vector<std::string> extra = {}) {
    env_.dir().write("PLANE.MDL", pm.model.bytes);
    std::vector<std::string> params = {"/t", env_.path("PLANE.MDL")};
    params.insert(params.end(), extra.begin(), extra.end());
    return env_.Run(params);
  }
  std::vector<uint8_t> Output() const { return test::ReadFileBytes(env_.path("PLANE.MDT")); }
  ZarcEnv env_;
};

TEST_F(MdtOutput, RepairedTablesGetTheirFramesAndEveryOffsetFollows) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const PatchModel pm = test::AnimatedModel({.parts = c.parts});
    const RunResult r = Patch(pm);
    ASSERT_EQ(r.status, 0) << r.console;
    const std::vector<uint8_t>& in = pm.model.bytes.data();
    const std::vector<uint8_t> out = Output();
    const test::Relayout l = Layout(pm);
    int32_t growth = 0;
    for (const auto& [end, g] : l.grown) growth += g;
    EXPECT_EQ(int64_t(out.size()), int64_t(in.size()) - pm.model.code_start + OutputCodeStart(pm) + growth);

    // Each repaired table is announced with its end in the input.
    size_t inserts = 0;
    for (const auto& line : r.lines()) inserts += line.rfind("insert ", 0) == 0;
    EXPECT_EQ(inserts, l.grown.size()) << r.console;
    for (size_t i = 0; i < pm.tables.size(); ++i) {
      const auto& [name, table] = pm.tables[i];
      const int32_t end = pm.model[name] + test::AnimTableLength(table);
      const std::string line = std::string("insert ") +
                               (table.rotation ? "Rotation Table" : "Translation Table") +
                               " at 0x" + Hex(end);
      EXPECT_EQ(r.has_line(line), Growth(table, pm.table_vars[i]) > 0) << line;
    }

    // Every table of a model whose gear tables end at 200 and whose folds begin at 0 once
    // repaired: gear tables here all begin at 0, fold tables end at 200.
    for (size_t i = 0; i < pm.tables.size(); ++i) {
      const auto& [name, table] = pm.tables[i];
      const test::Frames f = test::TableFrames(out, l.map(pm.model[name]), table.rotation);
      const std::string& var = pm.table_vars[i];
      const int32_t g = Growth(table, var);
      EXPECT_EQ(f.rows, table.frames.size() + (g > 0)) << name;
      if (var.find("gear") != std::string::npos && table.frames.size() < 201) {
        EXPECT_EQ(int(f.first), 0) << name;
        EXPECT_EQ(int(f.last), 200) << name;
      }
      if (var.find("wingfold") != std::string::npos) {
        EXPECT_EQ(int(f.first), 0) << name;
        EXPECT_EQ(int(f.last), 200) << name;
      }
    }
    EXPECT_TRUE(test::FlowsLand(pm, in, out, l));

    // The check scan of the finished file found nothing wrong, and the file is the program's
    // own FS2002 model with its code in the new place.
    EXPECT_EQ(r.console.find("failure"), std::string::npos) << r.console;
    const std::string log = test::ReadFileText(env_.path("PLANE.LOG"));
    EXPECT_EQ(log.find("Invalid"), std::string::npos);
    EXPECT_EQ(log.find("Unknown"), std::string::npos);
    mdl_registers regs;
    Get_mdl_regs(env_.path("PLANE.MDT"), regs);
    EXPECT_EQ(regs.FSVer, fs_FS80);
    EXPECT_EQ(regs.DSVer, ds_ZARC);
    EXPECT_EQ(regs.BGL_start, OutputCodeStart(pm));
    EXPECT_EQ(regs.BGL_end, int32_t(out.size()));
  }
}

TEST_F(MdtOutput, ModelWithoutMissingFramesKeepsItsCode) {
  const PatchModel pm = test::AnimatedModel(
      {.parts = {{"l_gear", {{false, Frames({0, 200})}}}, {"l_wingfold", {{true, Frames({0, 90, 200})}}}}});
  const RunResult r = Patch(pm);
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_FALSE(test::State().MdtFileWrite);  // nothing to relocate: no second scan
  EXPECT_EQ(r.console.find("insert"), std::string::npos);
  const std::vector<uint8_t>& in = pm.model.bytes.data();
  const std::vector<uint8_t> out = Output();
  const size_t code = size_t(pm.model.code_end - pm.model.code_start);
  const size_t start = size_t(OutputCodeStart(pm));
  ASSERT_EQ(out.size(), start + code);
  EXPECT_EQ(test::Text(out, start, code), test::Text(in, size_t(pm.model.code_start), code));
  // Everything before the signature is the input's; the signature is the program's product
  // line; the lengths are those of the new file.
  const size_t isft = size_t(IsftAt(pm));
  EXPECT_EQ(test::Text(out, 0, 4), "RIFF");
  EXPECT_EQ(test::Text(out, 8, isft - 8), test::Text(in, 8, isft - 8));
  EXPECT_EQ(test::Text(out, isft, 4), "ISFT");
  EXPECT_EQ(test::LE32(out, isft + 4), 40);
  EXPECT_EQ(test::Text(out, isft + 8, 40), test::ZarcProductLine());
  EXPECT_EQ(test::Text(out, isft + 48, 4), "BGL ");
  EXPECT_EQ(test::LE32(out, isft + 52), int32_t(code));
  EXPECT_EQ(test::LE32(out, 4), int32_t(out.size()) - 8);
}

TEST_F(MdtOutput, CheckScanReportsAVariableBaseThatMissesItsTables) {
  PatchModel pm = test::AnimatedModel({.parts = {{"l_gear", {{false, Frames({0, 100})}}}}});
  // The closing part's triangle list (14 bytes) becomes a variable base 6 bytes back, at the
  // BGL_SET_MATERIAL before it, one at -1, which is not tested, and a BGL_NOOP.
  const size_t tri = size_t(pm.model["child_triangles"]);
  const std::vector<uint8_t> records = {0x89, 0x00, 0xFA, 0xFF, 0xFF, 0xFF,
                                        0x89, 0x00, 0xFF, 0xFF, 0xFF, 0xFF,
                                        0x02, 0x00};
  std::vector<uint8_t>& b = pm.model.bytes.data();
  std::copy(records.begin(), records.end(), b.begin() + std::ptrdiff_t(tri));
  const RunResult r = Patch(pm);
  ASSERT_EQ(r.status, 0) << r.console;
  const test::Relayout l = Layout(pm);
  const std::string failure = "BGL_VAR_BASE32 (0x89) address failure at 0x";
  EXPECT_TRUE(r.has_line(failure + Hex(l.map(int32_t(tri))))) << r.console;
  EXPECT_FALSE(r.has_line(failure + Hex(l.map(int32_t(tri) + 6)))) << r.console;
}

TEST_F(MdtOutput, RiffModelWithoutItsSectionsIsRefused) {
  test::RiffParts parts;
  parts.dict_section = false;  // no DICT of parameters to patch
  env_.dir().write("BARE.MDL", test::RiffModel(test::StartCode(), parts).bytes);
  for (const auto& [command, text] : {std::pair{"/t", option6_str}, std::pair{"/r", option7_str}}) {
    const RunResult r = env_.Run({command, env_.path("BARE.MDL")});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(r.has_line(test::Disabled(text))) << r.console;
  }
  EXPECT_FALSE(test::HostFileExists(env_.path("BARE.MDT")));
  EXPECT_FALSE(test::HostFileExists(env_.path("BARE.MDR")));
}

}  // namespace
}  // namespace zarc
