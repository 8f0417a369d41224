// The picture of /v: four panes of the default scene in their colours, the caption, the
// refusal of a model with nothing to draw, degenerate models, and every shared real model.
// Every picture is read back with libpng.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>

#include "dxf/BGLScene.h"
#include "dxf/BGLView.h"
#include "dxf/DxfModels.h"
#include "dxf/PngReader.h"
#include "driver/RunHelper.h"
#include "scan/BGLObj.h"

namespace zarc::test {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRefused = " not written: the model has no drawable part.";

// A pane's drawing area, below its title band and inside its rules.
struct Area {
  int x0, y0, x1, y1;  // x1, y1 past the end
};
Area DrawingArea(ViewPane p) {
  return {ViewPaneX(p) + 1, ViewPaneY(p) + kViewTitle, ViewPaneX(p) + kViewPaneWidth - 1,
          ViewPaneY(p) + kViewPaneHeight - 1};
}

// The box of the pixels of the area that differ from its background (the colour of its
// corner, which the margin keeps free); empty when nothing is drawn.
struct Drawn {
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
  size_t pixels = 0;
  bool empty() const { return pixels == 0; }
  double ratio() const { return double(x1 - x0 + 1) / double(y1 - y0 + 1); }
};
Drawn DrawnIn(const PngImage& png, ViewPane p) {
  const Area a = DrawingArea(p);
  const uint8_t* background = png.at(a.x0 + 1, a.y0 + 1);
  Drawn d;
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x)
      if (!png.same(x, y, background)) {
        d.x0 = std::min(d.x0, x), d.x1 = std::max(d.x1, x);
        d.y0 = std::min(d.y0, y), d.y1 = std::max(d.y1, y);
        ++d.pixels;
      }
  return d;
}

// The extent of the default scene of the model the last run scanned.
struct Box : SceneSink {
  double lo[3] = {DBL_MAX, DBL_MAX, DBL_MAX}, hi[3] = {-DBL_MAX, -DBL_MAX, -DBL_MAX};
  size_t items = 0;
  void Item(const SceneItem& item) override {
    ++items;
    for (int c = 0; c < item.kind; ++c)
      for (int a = 0; a < 3; ++a)
        lo[a] = std::min(lo[a], item.at[size_t(c)][size_t(a)]),
        hi[a] = std::max(hi[a], item.at[size_t(c)][size_t(a)]);
  }
  double span() const { return hi[0] - lo[0]; }
  double length() const { return hi[2] - lo[2]; }
};
Box SceneOfLastRun() {
  Box box;
  Walk_Default_Scene(State().MdlPath, BOF(), box);
  return box;
}

// Dark pixels in the caption band: its text.
size_t CaptionInk(const PngImage& png) {
  size_t ink = 0;
  for (int y = kViewCaptionTop + 2; y < kViewSize; ++y)
    for (int x = 0; x < kViewSize; ++x) ink += png.at(x, y)[0] < 128;
  return ink;
}

// What every picture holds: 1024 x 1024 pixels, something drawn in each pane, a caption, and
// in the top pane the model's span over its length.
void ExpectPicture(const std::string& path, double span, double length) {
  const PngImage png = ReadPng(path);
  ASSERT_TRUE(png.error.empty()) << png.error;
  EXPECT_EQ(png.width, kViewSize);
  EXPECT_EQ(png.height, kViewSize);
  for (ViewPane p : {kViewTop, kViewThreeQuarter, kViewSide, kViewFront})
    EXPECT_FALSE(DrawnIn(png, p).empty()) << "pane " << p;
  EXPECT_GT(CaptionInk(png), 200u);
  const Drawn top = DrawnIn(png, kViewTop);
  if (span > 0 && length > 0 && top.x1 - top.x0 >= 20 && top.y1 - top.y0 >= 20) {
    EXPECT_NEAR(top.ratio() / (span / length), 1.0, 0.05)
        << (top.x1 - top.x0 + 1) << " x " << (top.y1 - top.y0 + 1) << " pixels for " << span
        << " x " << length;
  }
}

// A red quad of two triangles 2 wide and 3 long at height 1, a blue line and a
// half-transparent blue triangle over the same corners.
Bytes RedQuad() {
  return Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0), Opaque(0, 0, 1, 0.5f)});
    vertex_list(c, {{0, 1, 0, 0, 1, 0}, {2, 1, 0, 0, 1, 0}, {2, 1, 3, 0, 1, 0}, {0, 1, 3, 0, 1, 0},
                    {1, 2, 3, 0, 1, 0}});
    set_material(c, 0, -1);
    triangle_list(c, 0, 5, {{0, 1, 2}, {0, 2, 3}});
    set_material(c, 1, -1);
    line_list(c, 0, 5, {{0, 4}});
    triangle_list(c, 0, 5, {{1, 2, 4}});
  });
}

class View : public ::testing::Test {
 protected:
  RunResult Draw(const Bytes& model, const std::string& name = "M.MDL",
                 const std::string& command = "/v") {
    env_.dir().write(name, model);
    return env_.Run({command, env_.path(name)});
  }
  std::string Png(const std::string& name = "M.PNG") const { return env_.path(name); }
  ZarcEnv env_;
};

TEST_F(View, FourPanesOfTheModelInItsColoursWithACaption) {
  const RunResult r = Draw(RedQuad());
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_TRUE(r.has_line("/v = draw the model's views to Portable Network Graphics (PNG) file"))
      << r.console;
  EXPECT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
  const Box box = SceneOfLastRun();
  EXPECT_EQ(box.items, 4u);
  EXPECT_DOUBLE_EQ(box.span(), 2);
  EXPECT_DOUBLE_EQ(box.length(), 3);
  ExpectPicture(Png(), 2, 3);

  const PngImage png = ReadPng(Png());
  ASSERT_TRUE(png.error.empty()) << png.error;
  // Seen from above the quad is red, shaded; beneath the translucent triangle it turns
  // towards blue, and the faces are outlined darker than they are filled.
  size_t red = 0, purple = 0, dark = 0;
  double purple_x = 0, purple_y = 0;
  const Area a = DrawingArea(kViewTop);
  for (int y = a.y0; y < a.y1; ++y)
    for (int x = a.x0; x < a.x1; ++x) {
      const uint8_t* p = png.at(x, y);
      red += p[0] > 120 && p[1] < 40 && p[2] < 40;
      if (p[0] > 60 && p[2] > 60 && p[1] < 40) ++purple, purple_x += x, purple_y += y;
      dark += p[0] < 80 && p[1] < 40 && p[2] < 60;
    }
  EXPECT_GT(red, 10000u);
  ASSERT_GT(purple, 1000u);
  EXPECT_GT(dark, 300u);
  // The top view is drawn nose up: the translucent triangle lies on the quad's right (+x)
  // and towards its nose (+z), to the right of the middle and above it.
  const Drawn top = DrawnIn(png, kViewTop);
  EXPECT_GT(purple_x / double(purple), (top.x0 + top.x1) / 2.0 + 20);
  EXPECT_LT(purple_y / double(purple), (top.y0 + top.y1) / 2.0 - 20);
}

TEST_F(View, TranslucentItemsTooManyToKeepAreDrawnTheSameByAWalkOfTheirOwn) {
  // The quad's translucent line and triangle: kept as usual, or too many for 0 or 1 kept.
  ASSERT_EQ(Draw(RedQuad()).status, 0);
  const std::vector<uint8_t> kept = ReadFileBytes(Png());
  ASSERT_FALSE(kept.empty());
  for (size_t items : {0u, 1u}) {
    const size_t before = SetPngKeptItems(items);
    const RunResult r = Draw(RedQuad());
    SetPngKeptItems(before);
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(ReadFileBytes(Png()) == kept) << items << " kept";
  }
}

TEST_F(View, AModelWithNothingToDrawWritesNoFileAndEndsWithStatusOne) {
  const Bytes model = Fs2002With([](Bytes& c) {
    bgl_begin(c, 0x800);
    material_list(c, {Opaque(1, 0, 0)});
  });
  const RunResult r = Draw(model, "E.MDL");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.has_line(State().PngPath + std::string(kRefused))) << r.console;
  EXPECT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
  EXPECT_FALSE(fs::exists(Png("E.PNG")));
}

// Degenerate models give a picture with something in every pane, or the refusal: never a
// crash, an empty file or an empty pane.
TEST_F(View, DegenerateModelsGiveAPictureOrTheRefusal) {
  const float big = FLT_MAX, inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<vertex_row> corners;
  } cases[] = {
      {"one plane", {{0, 5, 0}, {4, 5, 0}, {4, 5, 9}, {0, 5, 9}}},
      {"upright plane", {{0, 0, 3}, {4, 0, 3}, {4, 6, 3}, {0, 6, 3}}},
      {"one point", {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}, {7, 7, 7}}},
      {"one line", {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {0, 0, 0}}},
      {"float limits", {{-big, -big, -big}, {big, -big, big}, {big, big, big}, {-big, big, -big}}},
      {"one corner at the limit", {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {big, big, big}}},
      {"tiny", {{0, 0, 0}, {1e-30f, 0, 0}, {1e-30f, 1e-30f, 1e-30f}, {0, 1e-30f, 0}}},
      {"no numbers", {{inf, nan, -inf}, {nan, nan, nan}, {inf, inf, inf}, {-inf, 0, nan}}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.name);
    const Bytes model = Fs2002With([&](Bytes& c) {
      bgl_begin(c, 0x800);
      material_list(c, {Opaque(0.2f, 0.6f, 0.2f)});
      vertex_list(c, t.corners);
      set_material(c, 0, -1);
      triangle_list(c, 0, 4, {{0, 1, 2}, {0, 2, 3}});
      line_list(c, 0, 4, {{1, 3}});
    });
    fs::remove(Png("D.PNG"));
    const RunResult r = Draw(model, "D.MDL");
    EXPECT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
    if (r.status == 0) {
      EXPECT_GT(fs::file_size(Png("D.PNG")), 0u);
      const Box box = SceneOfLastRun();
      ExpectPicture(Png("D.PNG"), box.span(), box.length());
    } else {
      EXPECT_EQ(r.status, 1) << r.console;
      EXPECT_TRUE(r.has_line(State().PngPath + std::string(kRefused))) << r.console;
      EXPECT_FALSE(fs::exists(Png("D.PNG")));
    }
  }
}

TEST_F(View, ClassicModelsAndJoinedCommands) {
  env_.dir().write("J.MDL", ClassicFacetLinesAndDot());
  const RunResult r = env_.Run({"/a/x/g/v", env_.path("J.MDL")});
  EXPECT_EQ(r.status, 0) << r.console;
  for (const char* out : {"J.SCA", "J.LOG", "J.DXF", "J.GLB", "J.PNG"})
    EXPECT_TRUE(fs::exists(env_.path(out))) << out;
  const Box box = SceneOfLastRun();
  ExpectPicture(env_.path("J.PNG"), box.span(), box.length());

  // A destination is taken when /v is alone; the input itself is never written over.
  const RunResult to = env_.Run({"/v", env_.path("J.MDL"), env_.path("OTHER.PNG")});
  EXPECT_EQ(to.status, 0) << to.console;
  EXPECT_TRUE(fs::exists(env_.path("OTHER.PNG")));
  const RunResult self = env_.Run({"/v", env_.path("J.MDL"), env_.path("J.MDL")});
  EXPECT_TRUE(self.has_line(Disabled("/v = draw the model's views to Portable Network Graphics "
                                     "(PNG) file")))
      << self.console;
  EXPECT_EQ(test::ReadFileBytes(env_.path("J.MDL")), ClassicFacetLinesAndDot().data());
}

// Every shared real model: a picture whose top pane keeps the model's span over its length.
TEST(ViewReal, EverySharedModelGivesAPicture) {
  const std::string readme = RealData("README.md");
  if (readme.empty()) GTEST_SKIP() << "no shared real data";
  ZarcEnv env;
  size_t pictures = 0;
  for (const auto& e : fs::directory_iterator(fs::path(readme).parent_path() / "models")) {
    const std::string name = UpperCase(e.path().filename().string());
    if (name.size() < 4 || name.substr(name.size() - 4) != ".MDL") continue;
    SCOPED_TRACE(name);
    fs::copy_file(e.path(), env.path(name), fs::copy_options::overwrite_existing);
    fs::permissions(env.path(name), fs::perms::owner_write, fs::perm_options::add);
    const RunResult r = env.Run({"/v", env.path(name)});
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_TRUE(r.has_line("ZARC normally terminated.")) << r.console;
    const std::string png = env.path(name.substr(0, name.size() - 4) + ".PNG");
    ASSERT_TRUE(fs::exists(png)) << r.console;
    const Box box = SceneOfLastRun();
    ExpectPicture(png, box.span(), box.length());
    ++pictures;
  }
  EXPECT_GE(pictures, 6u);
}

}  // namespace
}  // namespace zarc::test
