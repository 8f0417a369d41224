// AutoCAD Color Index mapping: the table, the first-match rule and the opacity tests.
#include <gtest/gtest.h>

#include <set>

#include "config/BGLINI.h"
#include "config/RgbACI.h"

namespace zarc::test {
namespace {

class AciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mdl_ini().ACI_Warning = 0x0107;  // only the low byte counts
    mdl_ini().ACI_Transparent = 250;
  }
  void TearDown() override { mdl_ini() = {}; }
};

float Entry(int index, int channel) {
  for (const ACIEntry& e : ACITable()) {
    if (int(e.index) == index) return channel == 0 ? e.r : channel == 1 ? e.g : e.b;
  }
  return -1;
}

TEST_F(AciTest, TableHoldsEveryIndexOnceInSearchOrder) {
  std::set<int> seen;
  const auto& t = ACITable();
  for (size_t i = 0; i < t.size(); ++i) {
    seen.insert(int(t[i].index));
    if (i > 0) {
      const ACIEntry &a = t[i - 1], &b = t[i];
      EXPECT_TRUE(std::tie(a.r, a.g, a.b, a.index) < std::tie(b.r, b.g, b.b, b.index));
    }
  }
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(*seen.begin(), 1);
  EXPECT_EQ(*seen.rbegin(), 255);
}

TEST_F(AciTest, HueShadesAreRoundedToFourDecimals) {
  struct Case {
    int index;
    float r, g, b;
  };
  const Case cases[] = {{10, 1, 0, 0},         {11, 1, 0.5f, 0.5f}, {13, 0.65f, 0.325f, 0.325f},
                        {20, 1, 0.25f, 0},     {21, 1, 0.625f, 0.5f},
                        {23, 0.65f, 0.4063f, 0.325f}, {250, 0.33f, 0.33f, 0.33f},
                        {254, 0.866f, 0.866f, 0.866f}, {255, 1, 1, 1}, {8, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_FLOAT_EQ(Entry(c.index, 0), c.r);
    EXPECT_FLOAT_EQ(Entry(c.index, 1), c.g);
    EXPECT_FLOAT_EQ(Entry(c.index, 2), c.b);
  }
}

TEST_F(AciTest, FirstEntryWithinTheToleranceWins) {
  struct Case {
    float r, g, b;
    int aci;
  };
  const Case cases[] = {
      {1, 0, 0, 1},           // entry 1 comes before entry 10
      {0, 0, 0, 7},           // the first of the three blacks
      {0.5f, 0.5f, 0.5f, 251}, {0.6f, 0.6f, 0.6f, 252}, {0.9f, 0.9f, 0.9f, 254},
      {0.25f, 0.25f, 0.25f, 177},  // an earlier hue shade lies within 0.1 of it
      {0.2f, 0.9f, 0.4f, 7},       // none matches: the warning colour's low byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.r << " " << c.g << " " << c.b);
    EXPECT_EQ(ACIColor(c.r, c.g, c.b), c.aci);
  }
}

TEST_F(AciTest, ByteFractionsComeBackWhole) {
  for (int b = 0; b < 256; ++b) EXPECT_EQ(ACIValue(diffuse(uint8_t(b))), b) << b;
  EXPECT_EQ(ACIValue(-0.5f), 0);
  EXPECT_EQ(ACIValue(2.0f), 255);
}

TEST_F(AciTest, OpacityDecidesBetweenMappedAndTransparent) {
  // ARGB as the records store it: red in bits 0-7, alpha 8-15, green 16-23, blue 24-31.
  auto argb = [](int a, int r, int g, int b) { return int32_t(r | a << 8 | g << 16 | b << 24); };
  EXPECT_EQ(ACIColor_ARGB(argb(238, 255, 0, 0)), 250);
  EXPECT_EQ(ACIColor_ARGB(argb(239, 255, 0, 0)), 1);
  EXPECT_EQ(ACIColor_ARGB(argb(255, 0, 0, 255)), 5);
  EXPECT_EQ(ACIColor_Material(1, 0, 0, 1.0f), 1);
  EXPECT_EQ(ACIColor_Material(1, 0, 0, 0.999f), 250);
}

}  // namespace
}  // namespace zarc::test
