// The super-scale shift of a scale and the part colour of a 24-bit colour record.
#include <gtest/gtest.h>

#include "builder/Builder.h"
#include "config/BGLINI.h"
#include "scan/BGLPartLists.h"

namespace zarc::test {
namespace {

TEST(SuperScale, ShiftIs32LessTheWholeBinaryLogarithm) {
  struct Case {
    int32_t scale;
    uint16_t shift;
  };
  for (Case c : {Case{1, 32}, Case{65536, 16}, Case{65537, 16}, Case{131072, 15},
                 Case{0, 32}, Case{-5, 32}, Case{0x7FFFFFFF, 2}}) {
    EXPECT_EQ(BGL_SCALE_SUPER_SCALE(c.scale), c.shift) << c.scale;
  }
}

TEST(PartColour, TwentyFourBitColourRecordColoursThePart) {
  mdl_ini().ACI_Transparent = 250;
  TempDir dir;
  Bytes b;
  b.u16(0x2D).u8(0x00).u8(0xFF).u8(0xFF).u8(0x00);  // red 0, alpha 255, green 255, blue 0
  b.u16(0x2D).u8(0xFF).u8(0x10).u8(0x00).u8(0x00);  // red, alpha 16
  std::string path = dir.write("COLOR.BIN", b);
  BOF_regs bof;
  bof.BOF.resize(1);
  bof.BOF[0].PART.resize(1);
  Get_BGL_OBJECT_CFPos(bof, path, 0, 1, 1);
  EXPECT_EQ(bof.BOF[0].PART[0].Color, 3);
  Get_BGL_OBJECT_CFPos(bof, path, 6, 1, 1);
  EXPECT_EQ(bof.BOF[0].PART[0].Color, 250);
  Get_BGL_OBJECT_CFPos(bof, path, 0, 1, 2);  // no such part: nothing happens
  Get_BGL_OBJECT_CFPos(bof, path, 0, 0, 1);
  EXPECT_EQ(bof.BOF[0].PART[0].Color, 250);
  mdl_ini() = {};
}

}  // namespace
}  // namespace zarc::test
