// Names of variables and of the animations tables drive, and the growth and repair of
// animation tables that lack a key frame.
#include <gtest/gtest.h>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "bgl/BGLFS60.h"
#include "bgl/BGLFS80.h"
#include "builder/Builder.h"
#include "builder/Fs2000.h"
#include "builder/Models.h"
#include "config/BGLParam.h"
#include "ident/BGLVers.h"
#include "sca/BGLVarTable.h"

namespace zarc::test {
namespace {

class Names : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetRunState();
    mdl_regs() = {};
    mdl_DICT() = {};
    mdl_DICT().DICT = {
        {"l_gear", "ANGL16", std::string(kGear)},
        {"l_wingfold", "ANGL16", std::string(kWingfold)},
        {"lever_stick_fore_aft", "ANGL16", std::string(kLever)},
    };
    mdl_DICT().DICT_count = 3;
    // DICT records of the model: the gear at 152, the wing fold at 154, the lever at 156,
    // and a keyframe parameter at 158 whose name is in the remark after it.
    std::vector<DICT_SECTION>& dict = mdl_regs().DICT;
    dict = {Entry(152, kGear), Entry(154, kWingfold), Entry(156, kLever),
            Entry(158, "{0C30F248-0F3C-43AE-83FA-CD29F790AA3E}")};
    DictEntry remark = DictRemark("AILERON LEFT DEFLECTION");
    dict.push_back({remark.uType, remark.uOffset, remark.uLen, remark.guid});
    mdl_regs().DICT_length = uint16_t(28 * dict.size());
    mdl_regs().FSVer = fs_FS80;
  }
  void TearDown() override { CloseAllFiles(); }

  static DICT_SECTION Entry(int32_t offset, std::string_view guid) {
    return {1, offset, 2, GuidBytes(guid)};
  }
  // A translation table of the given frames, then an animation record for the variable.
  std::string Model(const std::vector<float>& frames, int32_t variable, bool rotation = false) {
    Bytes code;
    code.zeros(16);
    if (rotation) {
      std::vector<rotation_row> rows;
      for (float f : frames) rows.push_back({f, 0, 0, 0, 1});
      rotation_table(code, rows);
    } else {
      std::vector<translation_row> rows;
      for (float f : frames) rows.push_back({f, 0, 0, 0});
      translation_table(code, rows);
    }
    animate(code, {.vinput = variable});
    const std::string path = dir_.write("ANIM.MDL", code);
    ForgetFile(path);  // written anew for every case
    return path;
  }

  static constexpr std::string_view kGear = "{2A09AF32-34E5-11D3-A479-00105A24D108}";
  static constexpr std::string_view kWingfold = "{AE3D1B8B-1E0A-4D51-8D06-2D0F4F4E4C01}";
  static constexpr std::string_view kLever = "{BE3D1B8B-1E0A-4D51-8D06-2D0F4F4E4C02}";
  TempDir dir_;
};

TEST_F(Names, VariablesFromTheFs98TableTheParameterBlockOrTheDict) {
  EXPECT_EQ(BGL_VarName(150), param_block_str(150));
  EXPECT_EQ(BGL_VarName(0x7C), "prop_pos");
  EXPECT_EQ(BGL_VarName(-2), param_block_str(0xFFFE));
  EXPECT_EQ(BGL_VarName(152), "l_gear");
  EXPECT_EQ(BGL_VarName(151), "");  // no record there
  // A record whose GUID the list does not know is named by the remark that follows it.
  EXPECT_EQ(BGL_VarName(158).rfind("AILERON LEFT DEFLECTION", 0), 0u) << BGL_VarName(158);
  mdl_regs().FSVer = fs_FS98;  // every offset from the FS98 table, above 150 as well
  EXPECT_EQ(BGL_VarName(152), std::string(VarTable_str(152)));
  EXPECT_EQ(BGL_VarName(0x7C), std::string(VarTable_str(0x7C)));
}

TEST_F(Names, TheAnimationRecordAfterTheTableNamesIt) {
  std::string path = Model({0, 200}, 152);
  EXPECT_EQ(BGL_ANIMATE_Name(path, 16), "l_gear");
  EXPECT_TRUE(BGL_ANIMATE_gear(path, 16));
  EXPECT_FALSE(BGL_ANIMATE_wingfold(path, 16));
  path = Model({0, 200}, 156, true);
  EXPECT_TRUE(BGL_ANIMATE_lever_x(path, 16));
  path = Model({0, 200}, 158);
  EXPECT_TRUE(BGL_ANIMATE_AILERON_LEFT(path, 16));
  EXPECT_FALSE(BGL_ANIMATE_AILERON_RIGHT(path, 16));
  EXPECT_FALSE(BGL_ANIMATE_PLANE_PITCH(path, 16));
  // Case counts: a lever whose name differs in one letter is no lever.
  mdl_DICT().DICT[2].uName = "lever_stick_Fore_aft";
  path = Model({0, 200}, 156);
  EXPECT_FALSE(BGL_ANIMATE_lever_x(path, 16));
}

TEST_F(Names, TheWalkSkipsTheFirstTableWholeAndTheSecondByteByByte) {
  Bytes code;
  code.zeros(16);
  translation_table(code, {{0, 0, 0, 0}, {200, 0, 0, 0}});
  // A second table whose first frame holds the bytes of an animation record's word: the walk
  // goes through it byte by byte and stops there.
  const size_t second = code.size();
  translation_table(code, {{0, 0, 0, 0}, {200, 0, 0, 0}});
  code.put_u16(second + 72, 0x00AD);
  code.put_u32(second + 72 + 6, 154);  // that record's vinput
  animate(code, {.vinput = 152});
  std::string path = dir_.write("TWO.MDL", code);
  EXPECT_EQ(BGL_ANIMATE_Name(path, 16), "l_wingfold");
  // No animation record before the end of the file: the walk ends there, with no name.
  Bytes none;
  none.zeros(16);
  translation_table(none, {{0, 0, 0, 0}});
  none.u16(0x0001);
  path = dir_.write("NONE.MDL", none);
  EXPECT_EQ(BGL_ANIMATE_Name(path, 16), "");
}

TEST_F(Names, MissingKeyFramesAndTheBytesTheRepairAdds) {
  struct Case {
    std::vector<float> frames;
    int32_t variable;
    bool rotation;
    bool error;
    uint16_t extend;
  };
  const Case cases[] = {
      {{0, 200.9f}, 152, false, false, 0},  // 200.9 counts as 200
      {{0, 199.9f}, 152, false, true, 16},  // 199.9 does not
      {{10, 150}, 152, false, true, 16},    // a gear lacks only its frame 200
      {{10, 150}, 154, false, true, 16},    // a wing fold only its frame 0
      {{10, 150}, 156, false, false, 0},    // a lever needs neither
      {{10, 150}, 152, true, true, 20},
      {{0, 200}, 154, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.frames.back() << " var " << c.variable);
    std::string path = Model(c.frames, c.variable, c.rotation);
    if (c.rotation) {
      Rotation_Table t;
      Get_Rotation_Table(path, t, 16);
      EXPECT_EQ(Rotation_Table_Error(path, t, 16), c.error);
      EXPECT_EQ(Rotation_Table_Extend(path, t, 16), c.extend);
    } else {
      Translation_Table t;
      Get_Translation_Table(path, t, 16);
      EXPECT_EQ(Translation_Table_Error(path, t, 16), c.error);
      EXPECT_EQ(Translation_Table_Extend(path, t, 16), c.extend);
    }
    EXPECT_EQ(BGL_ANIMATE_Table_Extend(path, 16, 0), c.extend);
  }
}

TEST_F(Names, AFullTableGrowsNoMore) {
  std::vector<float> frames;
  for (int i = 1; i <= 201; ++i) frames.push_back(float(i) / 2);  // 201 rows, no frame 200
  std::string path = Model(frames, 152);
  Translation_Table t;
  Get_Translation_Table(path, t, 16);
  ASSERT_EQ(t.entry.size(), 201u);
  EXPECT_EQ(BGL_ANIMATE_Name(path, 16), "l_gear");
  EXPECT_TRUE(BGL_ANIMATE_gear(path, 16));
  // It lacks its frame 200 but has no room for it: no error to repair, no growth.
  EXPECT_FALSE(Translation_Table_Frame_200(t));
  EXPECT_FALSE(Translation_Table_Error(path, t, 16));
  EXPECT_EQ(Translation_Table_Extend(path, t, 16), 0);
  EXPECT_EQ(BGL_ANIMATE_Table_Extend(path, 16, 0), 0);
  // The repair leaves it as it is.
  const std::string out = dir_.write("OUT.MDT", Bytes());
  Fix_BGL_ANIMATE_Table(path, out, 16);
  EXPECT_EQ(FSize(out), 72 + 16 * 201);
}

TEST_F(Names, RunsOfTablesAndTheirRepair) {
  Bytes code;
  code.zeros(16);
  translation_table(code, {{10, 0, 0, 0}, {150, 1, 1, 1}});
  rotation_table(code, {{10, 0, 0, 0, 1}, {150, 0, 0, 0, 1}});
  animate(code, {.vinput = 152});
  std::string path = dir_.write("RUN.MDL", code);
  EXPECT_EQ(BGL_ANIMATE_Table_Extend(path, 16, 0), 16 + 20);
  EXPECT_EQ(BGL_ANIMATE_Table_Extend(path, 16, 1), 16);  // the first table only
  const std::string out = dir_.write("OUT.MDT", Bytes());
  Fix_BGL_ANIMATE_Table(path, out, 16);
  Translation_Table fixed;
  Get_Translation_Table(out, fixed, 0);
  ASSERT_EQ(fixed.rows, 3);
  EXPECT_EQ(fixed.entry[2].frame, 200);
  // A table that is not valid is neither counted nor read.
  Bytes bad;
  bad.zeros(16).u16(0x0001).zeros(68).u16(500);  // 500 rows: more than a table holds
  path = dir_.write("BAD.MDL", bad);
  EXPECT_EQ(BGL_ANIMATE_Table_Extend(path, 16, 0), 0);
  const std::string none = dir_.write("NONE.MDT", Bytes());
  Fix_BGL_ANIMATE_Table(path, none, 16);
  EXPECT_EQ(FSize(none), 0);
}

}  // namespace
}  // namespace zarc::test
