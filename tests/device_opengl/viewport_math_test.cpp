/*
 * Checks the arithmetic between layout units and window pixels, plus the choice of a display mode
 * and the grid step count, all without a GL context. The viewport tests follow one path: a view
 * rectangle is fitted to the window, compute_scales derives scales from view and window size, and
 * the conversions, scissor and projection bounds build on those scales or on the view. Functions
 * that return bool must leave their output untouched when they refuse, which the tests prove with
 * values set beforehand.
 */
#include "device_opengl/viewport_math.h"

#include <gtest/gtest.h>

#include "device_opengl/display_mode_search.h"
#include "device_opengl/opengl_gui_draw_interface.h"

using namespace viewport_math;

namespace {

BBox2C box(float x0, float y0, float x1, float y1) {
  return BBox2C(Vector2C(x0, y0), Vector2C(x1, y1));
}

struct LetterboxCase {
  int width;
  int height;
  BBox2C expected;
};

class LetterboxTest : public ::testing::TestWithParam<LetterboxCase> {};

// The view keeps the window's proportions and grows along one axis only, by equal amounts on both
// sides. For 1024 x 600 the height stays 480 and the width becomes 480 x 1024 / 600 = 819.2; the
// extra 179.2 is split into 89.6 left and right.
TEST_P(LetterboxTest, KeepsTheLayoutWholeAndCentred) {
  const LetterboxCase& c = GetParam();
  BBox2C view;
  ASSERT_TRUE(letterbox_view_rect(box(0, 0, 640, 480), c.width, c.height, view));
  EXPECT_NEAR(view.min.x, c.expected.min.x, 1e-3);
  EXPECT_NEAR(view.min.y, c.expected.min.y, 1e-3);
  EXPECT_NEAR(view.max.x, c.expected.max.x, 1e-3);
  EXPECT_NEAR(view.max.y, c.expected.max.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxTest,
                         ::testing::Values(LetterboxCase{800, 600, box(0, 0, 640, 480)},
                                           LetterboxCase{1024, 600, box(-89.6F, 0, 729.6F, 480)},
                                           LetterboxCase{640, 600, box(0, -60, 640, 540)},
                                           LetterboxCase{1, 1000, box(0, -319760, 640, 320240)}));

TEST(Letterbox, ZeroSizesLeaveTheViewAlone) {
  // Unlike any rectangle that could be computed from the cases, so a write to the view would show.
  const BBox2C before = box(1, 2, 3, 4);
  const struct {
    BBox2C layout;
    int width;
    int height;
  } cases[] = {{box(0, 0, 640, 480), 0, 600},
               {box(0, 0, 640, 480), 800, 0},
               {box(0, 0, 0, 480), 800, 600},
               {box(0, 0, 640, 0), 800, 600},
               {box(0, 0, 640, 480), -5, 600}};
  for (const auto& c : cases) {
    BBox2C view = before;
    EXPECT_FALSE(letterbox_view_rect(c.layout, c.width, c.height, view));
    EXPECT_EQ(view, before);
  }
}

TEST(ViewportScales, ConversionsOnAMatchingView) {
  const BBox2C view = box(0, 0, 640, 480);
  const ScalesC scales = compute_scales(view, 640, 480);
  EXPECT_EQ(layout_to_window(scales, view, Vector2C(320, 240)), Vector2C(320, 240));
  EXPECT_EQ(window_delta_to_layout(scales, Vector2C(2, 2)), Vector2C(2, 2));
  // A view twice as large in layout units: every pixel covers two units, and the origin moves.
  const BBox2C wide = box(-100, -50, 1180, 910);
  const ScalesC half = compute_scales(wide, 640, 480);
  // 1280 units over 640 pixels make 2 units per pixel: -100 + 10 x 2 = -80 and -50 + 10 x 2 = -30.
  EXPECT_EQ(window_to_layout(half, wide, Vector2C(10, 10)), Vector2C(-80, -30));
  EXPECT_EQ(layout_to_window(half, wide, Vector2C(-80, -30)), Vector2C(10, 10));
  // Deltas are scaled without the view's origin: (4, 8) units at half a pixel each give (2, 4).
  EXPECT_EQ(layout_delta_to_window(half, Vector2C(4, 8)), Vector2C(2, 4));
}

TEST(ViewportScales, DegenerateSurfacesGiveZeroScales) {
  const BBox2C view = box(5, 7, 645, 487);
  // One bad axis is enough to zero both: the 1 x 480 surface has a usable height, yet its vertical
  // scale is zero too.
  for (const auto& size : {std::pair<int, int>{1, 480}, {640, 1}, {0, 0}}) {
    const ScalesC scales = compute_scales(view, size.first, size.second);
    EXPECT_EQ(scales.pixels_per_unit_x, 0.0);
    EXPECT_EQ(scales.units_per_pixel_y, 0.0);
    // With zero scales the pixel position adds nothing, so every point lands on the view's corner,
    // (5, 7), and no division by zero occurs.
    EXPECT_EQ(window_to_layout(scales, view, Vector2C(33, 44)), view.min);
    EXPECT_EQ(layout_to_window(scales, view, Vector2C(33, 44)), Vector2C(0, 0));
  }
  EXPECT_EQ(compute_scales(box(0, 0, 0, 480), 640, 480).pixels_per_unit_y, 0.0);
}

TEST(ViewportScissor, RoundsAndClipsToTheLayout) {
  const BBox2C view = box(0, 0, 640, 480);
  const BBox2C layout = box(0, 0, 640, 480);
  const ScalesC scales = compute_scales(view, 640, 480);
  const ScissorC inner = scissor_for(scales, view, layout, box(10.4F, 20.6F, 110.4F, 70.6F), 3, 4);
  // The last two arguments shift the result in pixels: 10.4 + 3 rounds to 13, and 20.6 + 4 rounds
  // to 25 where truncation would give 24.
  EXPECT_EQ(inner.x, 13);
  EXPECT_EQ(inner.y, 25);
  EXPECT_EQ(inner.width, 100);
  EXPECT_EQ(inner.height, 50);
  // A rectangle reaching outside the layout is clipped to it.
  const ScissorC outside = scissor_for(scales, view, layout, box(-100, -100, 320, 600), 0, 0);
  EXPECT_EQ(outside.x, 0);
  EXPECT_EQ(outside.y, 0);
  EXPECT_EQ(outside.width, 320);
  EXPECT_EQ(outside.height, 480);
  // With zero scales nothing can be drawn.
  const ScissorC none = scissor_for(compute_scales(view, 1, 1), view, layout, box(0, 0, 100, 100), 0, 0);
  EXPECT_EQ(none.width, 0);
  EXPECT_EQ(none.height, 0);
}

TEST(ViewportProjection, CentredPerspectiveIsSymmetric) {
  const int w = 641;
  const int h = 481;
  const BBox2C view = box(0, 0, 641, 481);
  const ScalesC scales = compute_scales(view, w, h);
  BoundsC bounds;
  // A rectangle whose centre falls on pixel ((W - 1) / 2, (H - 1) / 2).
  const BBox2C rect = box(-0.5F, -0.5F, 640.5F, 480.5F);
  ASSERT_TRUE(perspective_bounds(scales, view, rect, 90.0F, 1.0F, 1.0F, w, h, 1.0F, 100.0F, bounds));
  // The rectangle's centre is (320, 240), which is also the middle pixel of a 641 x 481 surface,
  // so the bounds must mirror around zero.
  EXPECT_NEAR(bounds.left, -bounds.right, 1e-9);
  EXPECT_NEAR(bounds.bottom, -bounds.top, 1e-9);
  // tan(45 degrees) x (W - 1) / rect pixel width.
  EXPECT_NEAR(bounds.right, 640.0 / 641.0, 1e-6);
  // The vertical bound is the horizontal one times the rectangle's height over its width, 481 /
  // 641.
  EXPECT_NEAR(bounds.top, (640.0 / 641.0) * 481.0 / 641.0, 1e-6);
  EXPECT_EQ(bounds.near_plane, 1.0);
  EXPECT_EQ(bounds.far_plane, 100.0);
}

TEST(ViewportProjection, DegenerateInputKeepsThePreviousBounds) {
  const BBox2C view = box(0, 0, 640, 480);
  BoundsC bounds;
  // A marker no call here would compute; it survives only if all four refusals leave the bounds
  // alone.
  bounds.left = 42.0;
  const ScalesC scales = compute_scales(view, 640, 480);
  EXPECT_FALSE(perspective_bounds(scales, view, box(10, 10, 10, 50), 60, 1, 1, 640, 480, 1, 10, bounds));
  EXPECT_FALSE(perspective_bounds(compute_scales(view, 1, 480), view, view, 60, 1, 1, 1, 480, 1, 10, bounds));
  EXPECT_FALSE(ortho_bounds(view, box(10, 10, 10, 50), 0, 1, 1, 0, -1, 1, bounds));
  EXPECT_FALSE(ortho_bounds(view, box(10, 10, 50, 10), 0, 1, 1, 0, -1, 1, bounds));
  EXPECT_EQ(bounds.left, 42.0);
}

TEST(ViewportProjection, ProjectionsGlCannotLoadAreRefused) {
  const BBox2C view = box(0, 0, 640, 480);
  const ScalesC scales = compute_scales(view, 640, 480);
  struct Case {
    const char* what;
    bool ortho;
    // Ortho cases pass this as -value and +value, so 0 makes left equal to right. Perspective
    // cases ignore half_height.
    float fov_or_half_width;  // field of view, or the half width of the orthographic box
    float half_height;
    float near_plane;
    float far_plane;
    bool loads;
  };
  // A perspective frustum needs both planes in front of the eye and apart from each other. An
  // orthographic box only needs distinct opposite sides, so its near plane may be 0 or negative.
  const Case cases[] = {
      {"perspective", false, 60, 0, 1, 10, true},
      {"perspective, field of view 0", false, 0, 0, 1, 10, false},
      {"perspective, near 0", false, 60, 0, 0, 10, false},
      {"perspective, near below 0", false, 60, 0, -1, 10, false},
      {"perspective, far below 0", false, 60, 0, 1, -10, false},
      {"perspective, near equal to far", false, 60, 0, 5, 5, false},
      {"orthographic", true, 2, 1.5f, -1, 1, true},
      {"orthographic, near 0", true, 2, 1.5f, 0, 1, true},
      {"orthographic, no width (field of view or target distance 0)", true, 0, 0, -1, 1, false},
      {"orthographic, no height", true, 2, 0, -1, 1, false},
      {"orthographic, near equal to far", true, 2, 1.5f, 3, 3, false},
  };
  for (const Case& c : cases) {
    BoundsC bounds;
    bounds.left = 42.0;
    const bool loads = c.ortho ? ortho_bounds(view, view, -c.fov_or_half_width, c.fov_or_half_width, c.half_height,
                                              -c.half_height, c.near_plane, c.far_plane, bounds)
                               : perspective_bounds(scales, view, view, c.fov_or_half_width, 1, 1, 640, 480,
                                                    c.near_plane, c.far_plane, bounds);
    EXPECT_EQ(c.loads, loads) << c.what;
    if (!c.loads) {
      EXPECT_EQ(bounds.left, 42.0) << c.what;
    }
  }
}

TEST(ViewportProjection, OrthoExtendsTheEdgeValuesOverTheView) {
  const BBox2C view = box(0, 0, 640, 480);
  BoundsC bounds;
  // After the two rectangles come left, right, top and bottom, in that order: the 480 given third
  // ends up in bounds.top.
  ASSERT_TRUE(ortho_bounds(view, view, 0, 640, 480, 0, -1, 1, bounds));
  EXPECT_EQ(bounds.left, 0.0);
  EXPECT_EQ(bounds.right, 640.0);
  EXPECT_EQ(bounds.bottom, 0.0);
  EXPECT_EQ(bounds.top, 480.0);
  // Top and bottom exchanged: mirrored vertically.
  ASSERT_TRUE(ortho_bounds(view, view, 0, 640, 0, 480, -1, 1, bounds));
  EXPECT_EQ(bounds.bottom, 480.0);
  EXPECT_EQ(bounds.top, 0.0);
  // A rectangle mapped onto itself inside a larger view: the projection spans the view.
  const BBox2C wide = box(-100, -50, 740, 530);
  const BBox2C rect = box(0, 0, 640, 480);
  ASSERT_TRUE(ortho_bounds(wide, rect, 0, 640, 480, 0, -1, 1, bounds));
  // The rectangle maps 640 units onto 640, a ratio of 1, so the view's own edges come back
  // unchanged.
  EXPECT_EQ(bounds.left, -100.0);
  EXPECT_EQ(bounds.right, 740.0);
  EXPECT_EQ(bounds.bottom, -50.0);
  EXPECT_EQ(bounds.top, 530.0);
}

TEST(DisplayModeSearch, TakesTheSmallestModeThatFitsAndTreats24And32Alike) {
  const std::vector<platform::DisplayModeC> modes = {
      {1024, 768, 24, 0}, {640, 480, 16, 60}, {800, 600, 32, 60}, {1600, 1200, 32, 60}};
  const struct {
    unsigned width;
    unsigned height;
    int bits;
    int expected;  // index, -1 for none
  } cases[] = {{640, 480, 32, 2},  {640, 480, 24, 2}, {640, 480, 16, 1},   {1100, 800, 32, 3},
               {1024, 768, 32, 0}, {900, 600, 24, 0}, {2000, 600, 32, -1}, {640, 480, 8, -1}};
  for (const auto& c : cases) {
    const platform::DisplayModeC* mode = find_fullscreen_mode(modes, c.width, c.height, c.bits);
    if (c.expected < 0) {
      EXPECT_EQ(mode, nullptr) << c.width << "x" << c.height << "x" << c.bits;
    } else {
      // The result points into the caller's vector, so it is valid only as long as that vector is
      // unchanged.
      EXPECT_EQ(mode, &modes[static_cast<std::size_t>(c.expected)]) << c.width << "x" << c.height << "x" << c.bits;
    }
  }
  EXPECT_EQ(find_fullscreen_mode({}, 1, 1, 32), nullptr);

  // The window system's own order: largest first, and at each size the highest refresh rate first.
  const std::vector<platform::DisplayModeC> listed = {
      {1920, 1080, 24, 60}, {1024, 768, 24, 75}, {1024, 768, 24, 60}, {800, 600, 24, 60}, {640, 480, 24, 60}};
  EXPECT_EQ(find_fullscreen_mode(listed, 640, 480, 32), &listed[4]);
  // 801 rules out the 800 wide mode. Two modes of 1024 x 768 remain, and the earlier one, at 75,
  // is kept; replacing it on equal size would pick the 60 one.
  EXPECT_EQ(find_fullscreen_mode(listed, 801, 600, 32), &listed[1]);
  EXPECT_EQ(find_fullscreen_mode(listed, 1920, 1080, 24), &listed[0]);
}

TEST(GridSteps, CountsWholeSpacingsAndRefusesBadSpacing) {
  EXPECT_EQ(OpenGLGuiDrawInterfaceC::grid_steps(100, 25), 4);
  EXPECT_EQ(OpenGLGuiDrawInterfaceC::grid_steps(40, 25), 1);
  // -60 / 25 is -2.4 and becomes -2, so the count is cut toward zero rather than rounded down.
  EXPECT_EQ(OpenGLGuiDrawInterfaceC::grid_steps(-60, 25), -2);
  EXPECT_EQ(OpenGLGuiDrawInterfaceC::grid_steps(100, 0), 0);
  EXPECT_EQ(OpenGLGuiDrawInterfaceC::grid_steps(100, -5), 0);
  // The quotient, 1e60, is beyond both float and int, and the count stops at the largest int.
  EXPECT_EQ(OpenGLGuiDrawInterfaceC::grid_steps(1e30F, 1e-30F), 2147483647);
}

}  // namespace
