// The picture of the model (/v): a PNG file of 1024 x 1024 pixels with four views of the
// glTF file's default scene (top, three-quarter from front left above, side, front) and a
// caption with the file's name, the model's kind and its span, length and height.
//
// Every view is a parallel projection at one scale, the largest at which the model fits each
// pane, centred in its pane. Faces are filled with their part's colour, lit from above
// the viewer's left shoulder by their own normal from both sides, and translucent colours
// are blended over what lies behind; lines and points keep their colour. Every part is
// outlined where it meets the background or another part.
//
//   ┌────────────┬────────────┐   pane       x     y, from the top
//   │ top        │ three-qtr  │   top        0     0
//   ├────────────┼────────────┤   3/4      512     0
//   │ side       │ front      │   side       0   480
//   ├────────────┴────────────┤   front    512   480
//   │ caption                 │   caption    0   960
//   └─────────────────────────┘
#pragma once
#include "scan/BGLObj.h"

namespace zarc {

// The layout, in pixels. Each pane has a title band above its drawing area.
inline constexpr int kViewSize = 1024;
inline constexpr int kViewPaneWidth = 512, kViewPaneHeight = 480;
inline constexpr int kViewTitle = 22;      // the pane's title band
inline constexpr int kViewMargin = 10;     // around the model inside the drawing area
inline constexpr int kViewCaptionTop = 2 * kViewPaneHeight;
enum ViewPane { kViewTop, kViewThreeQuarter, kViewSide, kViewFront };
// The pane's upper left corner.
inline constexpr int ViewPaneX(ViewPane p) { return (p % 2) * kViewPaneWidth; }
inline constexpr int ViewPaneY(ViewPane p) { return (p / 2) * kViewPaneHeight; }

// Writes the picture of the scanned model to the run's PngPath. A model with no drawable part
// writes nothing, says so and sets exit status 1.
void OBJECT_PNG_Output(BOF_regs& bof);

// The translucent items a picture keeps to draw over the rest (8 MB of them). A model with
// more has them drawn by a third walk of the scene, in the same order; 0 draws every picture
// so (for the tests). Returns the number it replaces.
size_t SetPngKeptItems(size_t items);

}  // namespace zarc
