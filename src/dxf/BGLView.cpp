#include "dxf/BGLView.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "base/BGLCode.h"
#include "base/OS.h"
#include "dxf/BGLScene.h"
#include "ident/BGLVers.h"

namespace zarc {
namespace {

using Vec = std::array<double, 3>;

double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Scaled(const Vec& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }
Vec Unit(const Vec& a) {
  const double n = std::sqrt(Dot(a, a));
  return n > 0 && std::isfinite(n) ? Scaled(a, 1 / n) : Vec{0, 0, 0};
}

// ---- Colours ------------------------------------------------------------------------------------

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
constexpr Rgb kBackground = {233, 237, 242};
constexpr Rgb kPaneTitle = {96, 104, 116};
constexpr Rgb kRule = {190, 196, 204};
constexpr Rgb kCaptionBand = {250, 250, 250};
constexpr Rgb kCaptionText = {24, 28, 34};
constexpr Rgb kCaptionDetail = {70, 76, 86};
// How much of its colour an outlined pixel keeps.
constexpr float kOutlineKeep = 0.4f;
// The light on a face: a floor, and the rest by the angle between its normal and the light.
constexpr float kAmbient = 0.28f, kDiffuse = 0.67f;
// Lines and points are not lit.
constexpr float kUnlit = 0.85f;
// A translucent colour covers at least this much of what lies behind, so that it shows.
constexpr float kMinAlpha = 0.35f;

uint8_t Byte(float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// ---- The scene ----------------------------------------------------------------------------------

// The box around every corner of the scene, and whether it has any.
struct Bounds : SceneSink {
  void Item(const SceneItem& item) override {
    ++items;
    for (int c = 0; c < item.kind; ++c)
      for (size_t a = 0; a < 3; ++a) {
        lo[a] = std::min(lo[a], item.at[size_t(c)][a]);
        hi[a] = std::max(hi[a], item.at[size_t(c)][a]);
      }
  }
  size_t items = 0;
  Vec lo = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
            std::numeric_limits<double>::max()};
  Vec hi = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
            -std::numeric_limits<double>::max()};
};

// A view: its axes in the simulator's frame (right and up on the screen, forward into it).
struct Camera {
  Vec right, up, forward;
  const char* title;
};

Camera Camera_Looking(const Vec& forward, const Vec& world_up, const char* title) {
  Camera c;
  c.forward = Unit(forward);
  c.up = Unit(Sub(world_up, Scaled(c.forward, Dot(world_up, c.forward))));
  // The simulator's frame is left-handed: right = up x forward.
  c.right = Cross(c.up, c.forward);
  c.title = title;
  return c;
}

std::array<Camera, 4> Cameras() {
  std::array<Camera, 4> c;
  c[kViewTop] = Camera_Looking({0, -1, 0}, {0, 0, 1}, "top");  // nose up, right wing right
  c[kViewThreeQuarter] = Camera_Looking({1, -0.8, -1}, {0, 1, 0}, "three-quarter, front left");
  c[kViewSide] = Camera_Looking({-1, 0, 0}, {0, 1, 0}, "side, right");  // nose right
  c[kViewFront] = Camera_Looking({0, 0, -1}, {0, 1, 0}, "front");
  return c;
}

// ---- The picture --------------------------------------------------------------------------------

class Picture {
 public:
  Picture() : rgb_(size_t(kViewSize) * kViewSize * 3) {
    Fill(0, 0, kViewSize, kViewSize, kBackground);
  }

  void Fill(int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = std::max(y0, 0); y < std::min(y1, kViewSize); ++y)
      for (int x = std::max(x0, 0); x < std::min(x1, kViewSize); ++x) Set(x, y, c);
  }
  void Set(int x, int y, Rgb c) {
    uint8_t* p = &rgb_[(size_t(y) * kViewSize + size_t(x)) * 3];
    p[0] = c.r, p[1] = c.g, p[2] = c.b;
  }
  // Mixes colour c into the pixel with weight a.
  void Blend(int x, int y, Rgb c, float a) {
    uint8_t* p = &rgb_[(size_t(y) * kViewSize + size_t(x)) * 3];
    p[0] = uint8_t(p[0] + (c.r - p[0]) * a + 0.5f);
    p[1] = uint8_t(p[1] + (c.g - p[1]) * a + 0.5f);
    p[2] = uint8_t(p[2] + (c.b - p[2]) * a + 0.5f);
  }
  void Darken(int x, int y, float keep) {
    uint8_t* p = &rgb_[(size_t(y) * kViewSize + size_t(x)) * 3];
    for (int i = 0; i < 3; ++i) p[i] = uint8_t(p[i] * keep);
  }
  const std::vector<uint8_t>& rgb() const { return rgb_; }

 private:
  std::vector<uint8_t> rgb_;
};

// One pane's drawing area with its depth and part buffers, for a z-buffered fill.
class Pane {
 public:
  Pane(Picture& picture, int x, int y, int w, int h)
      : picture_(picture), x_(x), y_(y), w_(w), h_(h),
        depth_(size_t(w) * size_t(h), std::numeric_limits<float>::infinity()),
        part_(size_t(w) * size_t(h), 0) {}

  // A triangle of screen corners (x, y, depth), filled with colour c over the alpha a.
  void Triangle(const std::array<std::array<float, 3>, 3>& v, Rgb c, float a, uint32_t part) {
    const double area = double(v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) -
                        double(v[2][0] - v[0][0]) * (v[1][1] - v[0][1]);
    const float w = std::max({v[0][0], v[1][0], v[2][0]}) - std::min({v[0][0], v[1][0], v[2][0]});
    const float h = std::max({v[0][1], v[1][1], v[2][1]}) - std::min({v[0][1], v[1][1], v[2][1]});
    if (w < 2 && h < 2) {
      // Smaller than two pixels: a mark of three, so that a small thing far from the rest
      // still shows.
      const std::array<float, 3> mid = {(v[0][0] + v[1][0] + v[2][0]) / 3,
                                        (v[0][1] + v[1][1] + v[2][1]) / 3,
                                        std::min({v[0][2], v[1][2], v[2][2]})};
      Square(mid, 1, c, a, part);
      return;
    }
    if (!(std::fabs(area) >= 1.0) || fill_budget_ <= 0) {
      // Seen edge on, or smaller than a pixel, or past what the pane has time for: its edges
      // stand for it.
      for (int i = 0; i < 3; ++i) Line(v[size_t(i)], v[size_t((i + 1) % 3)], c, a, part);
      return;
    }
    const float fy0 = std::min({v[0][1], v[1][1], v[2][1]});
    const float fy1 = std::max({v[0][1], v[1][1], v[2][1]});
    const int y0 = std::max(0, int(std::floor(fy0))), y1 = std::min(h_ - 1, int(std::ceil(fy1)));
    // Edge functions, 1 at the opposite corner and positive inside whichever way the corners
    // turn: w = a x + b y + c.
    const double k = 1.0 / area;
    double ea[3], eb[3], ec[3];
    for (size_t i = 0; i < 3; ++i) {
      const auto& p = v[(i + 1) % 3];
      const auto& q = v[(i + 2) % 3];
      ea[i] = (double(p[1]) - q[1]) * k, eb[i] = (double(q[0]) - p[0]) * k;
      ec[i] = (double(p[0]) * q[1] - double(q[0]) * p[1]) * k;
    }
    // Depth as a plane over the screen.
    const double za = ea[0] * v[0][2] + ea[1] * v[1][2] + ea[2] * v[2][2];
    const double zb = eb[0] * v[0][2] + eb[1] * v[1][2] + eb[2] * v[2][2];
    const double zc = ec[0] * v[0][2] + ec[1] * v[1][2] + ec[2] * v[2][2];
    const bool opaque = a >= 1.0f;
    for (int y = y0; y <= y1; ++y) {
      const double py = y + 0.5;
      // The pixel centres of the row inside all three edges.
      double lo = 0.5, hi = w_ - 0.5;
      bool none = false;
      for (size_t i = 0; i < 3 && !none; ++i) {
        const double rest = eb[i] * py + ec[i];
        if (ea[i] > 0) {
          lo = std::max(lo, -rest / ea[i]);
        } else if (ea[i] < 0) {
          hi = std::min(hi, -rest / ea[i]);
        } else {
          none = rest < 0;
        }
      }
      if (none || !(lo <= hi)) continue;
      const int x0 = std::max(0, int(std::ceil(lo - 0.5))), x1 = std::min(w_ - 1, int(std::floor(hi - 0.5)));
      fill_budget_ -= std::max(0, x1 - x0 + 1);
      for (int x = x0; x <= x1; ++x)
        Plot(x, y, float(za * (x + 0.5) + zb * py + zc), c, a, part, opaque);
    }
  }

  // A line of one pixel's width between two screen corners; it wins over a face at its depth.
  void Line(const std::array<float, 3>& p, const std::array<float, 3>& q, Rgb c, float a,
            uint32_t part) {
    if (line_budget_ <= 0) return;
    const float dx = q[0] - p[0], dy = q[1] - p[1];
    const int steps = int(std::min(4096.0f, std::ceil(std::max(std::fabs(dx), std::fabs(dy)))));
    line_budget_ -= steps + 1;
    for (int i = 0; i <= steps; ++i) {
      const float t = steps == 0 ? 0.0f : float(i) / float(steps);
      const int x = int(std::floor(p[0] + dx * t)), y = int(std::floor(p[1] + dy * t));
      if (x < 0 || y < 0 || x >= w_ || y >= h_) continue;
      Plot(x, y, p[2] + (q[2] - p[2]) * t - 0.5f, c, a, part, a >= 1.0f);
    }
  }

  // A point (a light, most often): a square of five pixels, so that it shows.
  void Point(const std::array<float, 3>& p, Rgb c, float a, uint32_t part) {
    Square(p, 2, c, a, part);
  }

  bool cut() const { return fill_budget_ <= 0; }

  // Darkens each drawn pixel at the edge of its part: beside the background, or beside
  // another part to its right or below it.
  void Outline() {
    std::vector<uint8_t> edge(part_.size(), 0);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const uint32_t id = part_[At(x, y)];
        if (id == 0) continue;
        auto other = [&](int nx, int ny) {
          return nx >= 0 && ny >= 0 && nx < w_ && ny < h_ ? part_[At(nx, ny)] : 0u;
        };
        const uint32_t r = other(x + 1, y), d = other(x, y + 1);
        if (other(x - 1, y) == 0 || other(x, y - 1) == 0 || r == 0 || d == 0 || r != id ||
            d != id)
          edge[At(x, y)] = 1;
      }
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (edge[At(x, y)] != 0) picture_.Darken(x_ + x, y_ + y, kOutlineKeep);
  }

 private:
  // A square of 2 r + 1 pixels about p, at its depth.
  void Square(const std::array<float, 3>& p, int r, Rgb c, float a, uint32_t part) {
    if (line_budget_ <= 0) return;
    line_budget_ -= (2 * r + 1) * (2 * r + 1);
    const int cx = int(std::floor(p[0])), cy = int(std::floor(p[1]));
    for (int y = cy - r; y <= cy + r; ++y)
      for (int x = cx - r; x <= cx + r; ++x)
        if (x >= 0 && y >= 0 && x < w_ && y < h_) Plot(x, y, p[2] - 0.5f, c, a, part, a >= 1.0f);
  }
  size_t At(int x, int y) const { return size_t(y) * size_t(w_) + size_t(x); }
  void Plot(int x, int y, float z, Rgb c, float a, uint32_t part, bool opaque) {
    const size_t i = At(x, y);
    if (!(z < depth_[i])) return;
    if (opaque) {
      depth_[i] = z;
      part_[i] = part;
      picture_.Set(x_ + x, y_ + y, c);
    } else {
      // Behind it the colour of what is there shows; it hides nothing.
      if (part_[i] == 0) part_[i] = part;
      picture_.Blend(x_ + x, y_ + y, c, a);
    }
  }

  Picture& picture_;
  int x_, y_, w_, h_;
  // The pixels a pane fills and the pixels of its lines, at most: a scene of many large faces
  // (each filling much of the pane, in layer over layer) is drawn as far as they reach, the
  // further faces by their edges, the further lines not at all.
  int64_t fill_budget_ = int64_t(w_) * h_ * 48, line_budget_ = int64_t(w_) * h_ * 8;
  std::vector<float> depth_;
  std::vector<uint32_t> part_;
};

// ---- Caption ------------------------------------------------------------------------------------

// Text in the caption font (a TrueType file of the system's fonts, read by FreeType).
class Font {
 public:
  Font() {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Face(library_, ZARC_CAPTION_FONT, 0, &face_) != 0) face_ = nullptr;
  }
  ~Font() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool usable() const { return face_ != nullptr; }

  // Draws text with its baseline at (x, y), at most up to x_end: a text longer than that
  // ends in "...". The text's bytes are Latin-1 characters.
  void Draw(Picture& pic, int x, int y, int x_end, int pixels, const std::string& text, Rgb c) {
    if (face_ == nullptr || FT_Set_Pixel_Sizes(face_, 0, FT_UInt(pixels)) != 0) return;
    std::string shown = text;
    int width = 0;
    for (const char ch : shown) width += Advance(ch);
    if (width > x_end - x) {
      const int room = x_end - x - 3 * Advance('.');
      while (!shown.empty() && width > room) width -= Advance(shown.back()), shown.pop_back();
      shown += "...";
    }
    int pen = x;
    for (const char ch : shown) {
      if (FT_Load_Char(face_, FT_ULong(uint8_t(ch)), FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot g = face_->glyph;
      const FT_Bitmap& b = g->bitmap;
      for (unsigned row = 0; row < b.rows; ++row)
        for (unsigned col = 0; col < b.width; ++col) {
          const int px = pen + g->bitmap_left + int(col), py = y - g->bitmap_top + int(row);
          if (px < 0 || py < 0 || px >= kViewSize || py >= kViewSize) continue;
          const uint8_t cover = b.buffer[size_t(row) * size_t(std::abs(b.pitch)) + col];
          if (cover != 0) pic.Blend(px, py, c, cover / 255.0f);
        }
      pen += int(g->advance.x >> 6);
    }
  }

 private:
  int Advance(char ch) {
    if (FT_Load_Char(face_, FT_ULong(uint8_t(ch)), FT_LOAD_DEFAULT) != 0) return 0;
    return int(face_->glyph->advance.x >> 6);
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// A length in metres for the caption: two decimals, or three digits when it is huge.
std::string Metres(double v) {
  char text[64];
  std::snprintf(text, sizeof text, std::fabs(v) < 1e7 ? "%.2f m" : "%.3g m", v);
  return text;
}

std::string File_Name(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// ---- Drawing ------------------------------------------------------------------------------------

// A translucent item kept for the second layer: its corners on the screens of the views come
// later, so it keeps them in the scene's frame.
struct Kept {
  std::array<std::array<float, 3>, 3> at;
  std::array<float, 4> colour;
  uint32_t part;
  SceneItem::Kind kind;
};

size_t& Kept_Items() {
  static size_t items = (size_t(8) << 20) / sizeof(Kept);
  return items;
}

// The four views of the scene in the box: one scale for all, the largest at which each fits
// its pane, each centred. Opaque items are drawn as they come, translucent ones kept and
// drawn over them at the end.
class Views : public SceneSink {
 public:
  Views(Picture& pic, const Bounds& box) : cameras_(Cameras()) {
    mid_ = {(box.lo[0] + box.hi[0]) / 2, (box.lo[1] + box.hi[1]) / 2,
            (box.lo[2] + box.hi[2]) / 2};
    // The projected extent of the box's corners in each view, about its middle.
    std::array<std::array<double, 4>, 4> extent{};  // left, right, bottom, top
    for (size_t v = 0; v < 4; ++v) {
      auto& e = extent[v];
      e = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
           std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()};
      for (int corner = 0; corner < 8; ++corner) {
        const Vec p = Sub({corner & 1 ? box.hi[0] : box.lo[0], corner & 2 ? box.hi[1] : box.lo[1],
                           corner & 4 ? box.hi[2] : box.lo[2]},
                          mid_);
        const double sx = Dot(p, cameras_[v].right), sy = Dot(p, cameras_[v].up);
        e = {std::min(e[0], sx), std::max(e[1], sx), std::min(e[2], sy), std::max(e[3], sy)};
      }
    }
    scale_ = std::numeric_limits<double>::infinity();
    for (const auto& e : extent) {
      const double w = e[1] - e[0], h = e[3] - e[2];
      if (w > 0) scale_ = std::min(scale_, (kAreaWidth - 2 * kViewMargin) / w);
      if (h > 0) scale_ = std::min(scale_, (kAreaHeight - 2 * kViewMargin) / h);
    }
    if (!(scale_ > 0) || !std::isfinite(scale_)) scale_ = 1;
    for (size_t v = 0; v < 4; ++v) {
      const ViewPane pane = ViewPane(v);
      panes_.emplace_back(pic, ViewPaneX(pane), ViewPaneY(pane) + kViewTitle, kAreaWidth,
                          kAreaHeight);
      centre_[v] = {kAreaWidth / 2.0 - (extent[v][0] + extent[v][1]) / 2 * scale_,
                    kAreaHeight / 2.0 + (extent[v][2] + extent[v][3]) / 2 * scale_};
      // Lit from above the viewer's left shoulder.
      const Camera& c = cameras_[v];
      light_[v] = Unit(Vec{-0.35 * c.right[0] + 0.55 * c.up[0] - 0.76 * c.forward[0],
                           -0.35 * c.right[1] + 0.55 * c.up[1] - 0.76 * c.forward[1],
                           -0.35 * c.right[2] + 0.55 * c.up[2] - 0.76 * c.forward[2]});
    }
  }

  void Item(const SceneItem& item) override {
    const bool opaque = item.colour[3] >= 1.0f;
    if (translucent_walk_) {
      if (!opaque) Draw(item.kind, item.at, item.colour, item.part);
      return;
    }
    if (opaque) {
      Draw(item.kind, item.at, item.colour, item.part);
      return;
    }
    if (walk_again_) return;
    if (kept_.size() >= Kept_Items()) {
      // Too many to keep: a walk of their own draws them all, in the same order.
      walk_again_ = true;
      kept_ = {};
      return;
    }
    if (kept_.size() == kept_.capacity())  // grown by doubling, never past the limit
      kept_.reserve(std::min(Kept_Items(), std::max<size_t>(1024, 2 * kept_.capacity())));
    Kept k{{}, item.colour, item.part, item.kind};
    for (size_t c = 0; c < 3; ++c)
      for (size_t a = 0; a < 3; ++a)
        k.at[c][a] = float(std::clamp(item.at[c][a] - mid_[a], -double(FLT_MAX), double(FLT_MAX)));
    kept_.push_back(k);
  }

  // The translucent items over the rest (walk_again: walks the scene once more for them when
  // there were too many to keep), then the outlines; true when a pane could not fill every
  // face.
  bool Finish(const std::function<void(SceneSink&)>& walk_again) {
    if (walk_again_) {
      translucent_walk_ = true;
      walk_again(*this);
    }
    for (const Kept& k : kept_) {
      std::array<Vec, 3> at;
      for (size_t c = 0; c < 3; ++c)
        at[c] = {k.at[c][0] + mid_[0], k.at[c][1] + mid_[1], k.at[c][2] + mid_[2]};
      Draw(k.kind, at, k.colour, k.part);
    }
    bool cut = false;
    for (Pane& p : panes_) {
      p.Outline();
      cut = cut || p.cut();
    }
    return cut;
  }

 private:
  static constexpr int kAreaWidth = kViewPaneWidth, kAreaHeight = kViewPaneHeight - kViewTitle;

  void Draw(SceneItem::Kind kind, const std::array<Vec, 3>& at, const std::array<float, 4>& colour,
            uint32_t part) {
    const float a = std::max(colour[3], kMinAlpha);
    auto tint = [&](float k) {
      return Rgb{Byte(colour[0] * k), Byte(colour[1] * k), Byte(colour[2] * k)};
    };
    Vec n{};
    if (kind == SceneItem::kTriangle) n = Unit(Cross(Sub(at[1], at[0]), Sub(at[2], at[0])));
    for (size_t v = 0; v < 4; ++v) {
      const Camera& cam = cameras_[v];
      auto screen = [&](const Vec& p) {
        const Vec d = Sub(p, mid_);
        return std::array<float, 3>{float(centre_[v][0] + Dot(d, cam.right) * scale_),
                                    float(centre_[v][1] - Dot(d, cam.up) * scale_),
                                    float(Dot(d, cam.forward) * scale_)};
      };
      Pane& out = panes_[v];
      if (kind == SceneItem::kPoint) {
        out.Point(screen(at[0]), tint(kUnlit), a, part);
      } else if (kind == SceneItem::kLine) {
        out.Line(screen(at[0]), screen(at[1]), tint(kUnlit), a, part);
      } else {
        const float lit = kAmbient + kDiffuse * float(std::fabs(Dot(n, light_[v])));
        out.Triangle({screen(at[0]), screen(at[1]), screen(at[2])}, tint(lit), a, part);
      }
    }
  }

  std::array<Camera, 4> cameras_;
  Vec mid_{};
  double scale_ = 1;
  std::array<std::array<double, 2>, 4> centre_{};
  std::array<Vec, 4> light_{};
  std::vector<Pane> panes_;
  std::vector<Kept> kept_;
  bool walk_again_ = false, translucent_walk_ = false;
};

void Draw_Frame(Picture& pic, Font& font) {
  for (int v = 0; v < 4; ++v) {
    const ViewPane pane = ViewPane(v);
    font.Draw(pic, ViewPaneX(pane) + 8, ViewPaneY(pane) + 16, ViewPaneX(pane) + kViewPaneWidth - 8,
              13, Cameras()[size_t(v)].title, kPaneTitle);
  }
  pic.Fill(kViewPaneWidth - 1, 0, kViewPaneWidth, kViewCaptionTop, kRule);
  pic.Fill(0, kViewPaneHeight - 1, kViewSize, kViewPaneHeight, kRule);
  pic.Fill(0, kViewCaptionTop, kViewSize, kViewSize, kCaptionBand);
  pic.Fill(0, kViewCaptionTop, kViewSize, kViewCaptionTop + 1, kRule);
}

void Draw_Caption(Picture& pic, Font& font, const Bounds& scene) {
  const RunState& run = Run();
  const mdl_registers& regs = mdl_regs();
  font.Draw(pic, 14, kViewCaptionTop + 26, kViewSize - 14, 19, File_Name(run.MdlPath),
            kCaptionText);
  const std::string sizes = "span " + Metres(scene.hi[0] - scene.lo[0]) + ", length " +
                            Metres(scene.hi[2] - scene.lo[2]) + ", height " +
                            Metres(scene.hi[1] - scene.lo[1]);
  font.Draw(pic, 14, kViewCaptionTop + 51, kViewSize - 14, 14,
            mdl_version(regs.FSVer, regs.DSVer) + "   " + sizes, kCaptionDetail);
}

// ---- The file -----------------------------------------------------------------------------------

void Png_Write(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void Png_Flush(png_structp) {}
[[noreturn]] void Png_Error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Png_Warning(png_structp, png_const_charp) {}

// The picture's bytes as a PNG file; false when libpng fails. Nothing here has a destructor
// that a jump back to setjmp would skip.
bool Encode(const std::vector<png_bytep>& rows, std::vector<uint8_t>& out) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Png_Error, Png_Warning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, Png_Write, Png_Flush);
  // Flat colours and straight runs: fast filters and zlib's fastest level lose little.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB | PNG_FILTER_UP);
  png_set_IHDR(png, info, kViewSize, kViewSize, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

size_t SetPngKeptItems(size_t items) { return std::exchange(Kept_Items(), items); }

void OBJECT_PNG_Output(BOF_regs& bof) {
  RunState& run = Run();
  // The scene is walked twice: for its box, then to draw it at the scale the box gives (and a
  // third time for its translucent faces when they are too many to keep).
  Bounds scene;
  Walk_Default_Scene(run.MdlPath, bof, scene);
  if (scene.items == 0) {
    WriteLn(run.PngPath + " not written: the model has no drawable part.");
    run.exit_status = 1;
    return;
  }
  Picture pic;
  Font font;
  if (!font.usable())
    WriteLn(std::string(ZARC_CAPTION_FONT) + " not found: the picture has no caption.");
  Draw_Frame(pic, font);
  Views views(pic, scene);
  Walk_Default_Scene(run.MdlPath, bof, views);
  if (views.Finish([&](SceneSink& sink) { Walk_Default_Scene(run.MdlPath, bof, sink); }))
    WriteLn(run.PngPath + ": the faces cover the views too many times over; the last are drawn "
            "by their edges.");
  Draw_Caption(pic, font, scene);

  const std::vector<uint8_t>& rgb = pic.rgb();
  std::vector<png_bytep> rows(kViewSize);
  for (size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(rgb.data() + y * kViewSize * 3);
  std::vector<uint8_t> bytes;
  bytes.reserve(256 * 1024);
  if (!Encode(rows, bytes) || bytes.size() > size_t(INT32_MAX) ||
      !CreateEmpty(run.PngPath) ||
      !WriteAt(run.PngPath, 0, bytes.data(), int32_t(bytes.size())))
    RecordWriteFailure(run.PngPath);
}

}  // namespace zarc
