// Variable names, the animation that drives a table, and the repair of tables that lack their
// first or last key frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLFS70.h"
#include "builder/Fs2000.h"
#include "builder/Models.h"
#include "builder/PatchModels.h"
#include "config/BGLParam.h"
#include "convert/ConvertCheck.h"
#include "driver/Zarc.h"
#include "ident/BGLVers.h"
#include "sca/BGLVarTable.h"

namespace zarc {
namespace {

using test::AnimTable;
using test::Bytes;

class TableRepair : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset_Run();
    Get_DICT_data(test::SourceFile("data/DictGUID.TXT"), mdl_DICT());
    mdl_registers& regs = mdl_regs();
    regs.FSVer = fs_FS80;
    for (const test::AnimVar& v : test::AnimVars()) Add_Dict(v.name, v.offset);
  }
  void TearDown() override {
    CloseAllFiles();
    Reset_Run();
  }

  static void Add_Dict(const std::string& name, int32_t offset) {
    mdl_registers& regs = mdl_regs();
    DICT_SECTION e;
    e.uType = 1;
    e.uOffset = offset;
    e.uLen = 4;
    Get_guidParam(Get_DICT_guidParamS(mdl_DICT(), name), e.guidParam.data());
    regs.DICT.push_back(e);
    regs.DICT_length = uint16_t(regs.DICT.size() * 28);
  }

  // Tables followed by an animation of var; the file starts with 16 zero bytes.
  std::string Write(const std::vector<AnimTable>& tables, const std::string& var) {
    Bytes b;
    b.zeros(16);
    for (const AnimTable& t : tables) test::anim_table(b, t);
    if (!var.empty()) test::animate(b, {.vinput = test::AnimVarOffset(var)});
    path_ = dir_.write("TABLES.MDL", b);
    ForgetFile(path_);
    return path_;
  }

  Translation_Table Translation(int32_t pos) const {
    Translation_Table t;
    Get_Translation_Table(path_, t, pos);
    return t;
  }
  Rotation_Table Rotation(int32_t pos) const {
    Rotation_Table t;
    Get_Rotation_Table(path_, t, pos);
    return t;
  }

  test::TempDir dir_;
  std::string path_;
};

std::vector<float> Full(float first, float last) {
  std::vector<float> f(201, 100.0f);
  f.front() = first;
  f.back() = last;
  return f;
}

TEST_F(TableRepair, VariableNamesBySource) {
  Add_Dict("l_gear", 150);
  Add_Dict("r_gear", 151);
  EXPECT_EQ(BGL_VarName(146), "scale");    // the parameter block up to 150
  EXPECT_EQ(BGL_VarName(150), "");         // ... even where the DICT names an entry
  EXPECT_EQ(BGL_VarName(151), "r_gear");   // the DICT above it
  EXPECT_EQ(BGL_VarName(test::AnimVarOffset("l_wingfold")), "l_wingfold");
  EXPECT_EQ(BGL_VarName(0x4000), "");
  mdl_regs().FSVer = fs_FS98;  // every offset from the FS98 table
  EXPECT_EQ(BGL_VarName(0x006E), "Gear Up/ Down");
  EXPECT_EQ(BGL_VarName(151), std::string(VarTable_str(151)));
}

TEST_F(TableRepair, AnimationNameWalk) {
  const AnimTable t{false, {0, 100}};
  const AnimTable r{true, {0, 100}};
  // A translation and a rotation table are each skipped whole.
  Write({t, r}, "l_gear");
  EXPECT_EQ(BGL_ANIMATE_Name(path_, 16), "l_gear");
  EXPECT_EQ(BGL_ANIMATE_Name(path_, 16 + test::AnimTableLength(t)), "l_gear");
  // A second table of the same kind is stepped through byte by byte, and a word 0xAD inside
  // it is taken for the animation record.
  Bytes b;
  b.zeros(16);
  test::anim_table(b, t);
  const size_t second = b.size();
  test::anim_table(b, t);
  b.put_u16(second + 2, 0x00AD);  // inside the second table's header
  b.put_u32(second + 8, uint32_t(test::AnimVarOffset("r_gear")));  // its vinput
  test::animate(b, {.vinput = test::AnimVarOffset("c_gear")});
  path_ = dir_.write("TWO.MDL", b);
  EXPECT_EQ(BGL_ANIMATE_Name(path_, 16), "r_gear");
  // No animation before the end of the file: no name, and the walk ends there.
  Write({t}, "");
  EXPECT_EQ(BGL_ANIMATE_Name(path_, 16), "");
  EXPECT_EQ(BGL_ANIMATE_Name(path_, 1 << 30), "");
}

TEST_F(TableRepair, Classification) {
  struct Case {
    std::string var;
    bool gear, wingfold, lever;
  } cases[] = {
      {"l_gear", true, false, false},      {"c_gear", true, false, false},
      {"r_wingfold", false, true, false},  {"lever_stick_fore_aft", false, false, true},
      {"r_spoiler", false, false, false},
  };
  for (const Case& c : cases) {
    Write({{false, {0, 200}}}, c.var);
    EXPECT_EQ(BGL_ANIMATE_gear(path_, 16), c.gear) << c.var;
    EXPECT_EQ(BGL_ANIMATE_wingfold(path_, 16), c.wingfold) << c.var;
    EXPECT_EQ(BGL_ANIMATE_lever_x(path_, 16), c.lever) << c.var;
  }
  // A variable the GUID list does not know is named by the remark entries after it; the
  // aileron and pitch tests look for their words in it, with the case as written.
  struct Remark {
    const char* text;
    bool left, right, pitch;
  } remarks[] = {
      {"AILERON LEFT DEFLECTION", true, false, false},
      {"AILERON RIGHT DEFLECTION", false, true, false},
      {"PLANE PITCH", false, false, true},
      {"aileron left deflection", false, false, false},
  };
  for (const Remark& m : remarks) {
    SCOPED_TRACE(m.text);
    SetUp();
    DICT_SECTION unknown;
    unknown.uType = 1;
    unknown.uOffset = 0x300;
    const test::DictEntry e = test::DictRemark(m.text);
    DICT_SECTION remark;
    remark.uType = e.uType;
    remark.uOffset = e.uOffset;
    remark.uLen = e.uLen;
    remark.guidParam = e.guid;
    mdl_regs().DICT.push_back(unknown);
    mdl_regs().DICT.push_back(remark);
    mdl_regs().DICT_length = uint16_t(mdl_regs().DICT.size() * 28);
    Bytes b;
    b.zeros(16);
    test::anim_table(b, {true, {0, 200}});
    test::animate(b, {.vinput = 0x300});
    path_ = dir_.write("REMARK.MDL", b);
    ForgetFile(path_);
    EXPECT_EQ(BGL_ANIMATE_AILERON_LEFT(path_, 16), m.left);
    EXPECT_EQ(BGL_ANIMATE_AILERON_RIGHT(path_, 16), m.right);
    EXPECT_EQ(BGL_ANIMATE_PLANE_PITCH(path_, 16), m.pitch);
  }
}

TEST_F(TableRepair, MissingFramesAndTheirGrowth) {
  struct Case {
    const char* name;
    AnimTable table;
    std::string var;
    int growth;  // bytes
  } cases[] = {
      {"gear ending at 200.9", {false, {0, 200.9f}}, "l_gear", 0},
      {"gear ending at 199.9", {false, {0, 199.9f}}, "l_gear", 16},
      {"gear with neither frame: only the last counts", {false, {10, 100}}, "r_gear", 16},
      {"wing fold with neither frame", {false, {10, 100}}, "l_wingfold", 16},
      {"wing fold at 0.5 begins at 0", {true, {0.5f, 200}}, "r_wingfold", 0},
      {"wing fold rotation without frame 0", {true, {1.5f, 200}}, "r_wingfold", 20},
      {"gear rotation", {true, {0, 150}}, "c_gear", 20},
      {"other variable", {false, {10, 100}}, "r_spoiler", 0},
      {"full gear table", {false, Full(0, 150)}, "l_gear", 0},
      {"full wing-fold rotation", {true, Full(5, 200)}, "l_wingfold", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write({c.table}, c.var);
    if (c.table.rotation) {
      const Rotation_Table t = Rotation(16);
      EXPECT_EQ(Rotation_Table_Extend(path_, t, 16), c.growth);
      EXPECT_EQ(Rotation_Table_Error(path_, t, 16), c.growth > 0);
    } else {
      const Translation_Table t = Translation(16);
      EXPECT_EQ(Translation_Table_Extend(path_, t, 16), c.growth);
      EXPECT_EQ(Translation_Table_Error(path_, t, 16), c.growth > 0);
    }
    EXPECT_EQ(BGL_ANIMATE_Table_Extend(path_, 16, 0), c.growth);

    // The repair appends the table with its new row at the end of another file.
    const std::string out = dir_.write("OUT.BIN", Bytes().fill(10, 0xEE));
    Fix_BGL_ANIMATE_Table(path_, out, 16);
    const std::vector<uint8_t> b = test::ReadFileBytes(out);
    ASSERT_EQ(int(b.size()), 10 + test::AnimTableLength(c.table) + c.growth);
    const test::Frames f = test::TableFrames(b, 10, c.table.rotation);
    EXPECT_EQ(f.rows, c.table.frames.size() + (c.growth > 0));
    if (c.growth > 0) {
      EXPECT_EQ(c.var.find("gear") != std::string::npos ? f.last : f.first,
                c.var.find("gear") != std::string::npos ? 200.0f : 0.0f);
    }
    ForgetFile(out);
  }
}

TEST_F(TableRepair, RunOfTablesAtAVariableBase) {
  const AnimTable gear_t{false, {0, 150}};  // 16
  const AnimTable gear_r{true, {0, 150}};   // 20
  Write({gear_t, gear_r, {false, {0, 200}}, gear_r}, "l_gear");
  EXPECT_EQ(BGL_ANIMATE_Table_Extend(path_, 16, 0), 16 + 20 + 0 + 20);
  EXPECT_EQ(BGL_ANIMATE_Table_Extend(path_, 16, 88), 16);  // a limit: the first table only
  // The walk ends at the first word that begins no valid table.
  Bytes b;
  b.zeros(16);
  test::anim_table(b, gear_t);
  test::translation_table(b, {{150, 0, 0, 0}}, {.frame_previous = 0});  // not a valid header
  test::animate(b, {.vinput = test::AnimVarOffset("l_gear")});
  path_ = dir_.write("BROKEN.MDL", b);
  EXPECT_EQ(BGL_ANIMATE_Table_Extend(path_, 16, 0), 16);
}

}  // namespace
}  // namespace zarc
