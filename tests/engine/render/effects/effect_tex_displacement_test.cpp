/*
 * Checks a grid of coloured boxes whose heights come from a picture's alpha and whose colours come
 * from its texels. Some tests go through Draw on a mesh, others call DrawGrid directly with a
 * picture or null, which needs no owner. The results are read from the recorded vertices: their
 * number gives the faces drawn and their extremes give the size and heights of the grid.
 */
#include "engine/render/effects/effect_tex_displacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

class EffectTexDisplacementTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  RefPtr<EffectTexDisplacement> Effect(int columns, int rows) {
    RefPtr<EffectTexDisplacement> effect(new EffectTexDisplacement());
    effect->columns = columns;
    effect->rows = rows;
    return effect;
  }
  // Smallest and largest coordinate a of the recorded vertices.
  std::pair<double, double> Range(int a) const {
    // Starts inverted, so the first vertex sets both ends. With no vertices recorded the range
    // stays inverted.
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const GlCall& v : gl.Named("Vertex3f")) lo = std::min(lo, v.args[a]), hi = std::max(hi, v.args[a]);
    return {lo, hi};
  }
  // Holds because the effect draws its faces as separate quads, with four Vertex3f calls each.
  int Quads() const { return gl.Count("Vertex3f") / 4; }

  RecordingGl gl;
  ScopedGlApi scoped{gl};
};

TEST_F(EffectTexDisplacementTest, WithoutAPictureEveryCellIsAGreyHalfHeightBox) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  RefPtr<TriMesh> mesh(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 0, nullptr, nullptr));
  RefPtr<EffectTexDisplacement> effect(new EffectTexDisplacement());
  mesh->AttachEffect(effect);
  EXPECT_TRUE(effect->Draw());
  // Each raised cell has five faces: its top and four sides.
  EXPECT_EQ(Quads(), 64 * 64 * 5);
  EXPECT_EQ(Range(0), std::make_pair(-32.0, 32.0));
  EXPECT_EQ(Range(1), std::make_pair(-32.0, 32.0));
  // Without a picture the alpha counts as 128, so the height is 128 / 255 * 10, about 5.02.
  EXPECT_NEAR(Range(2).second, 128 / 255.0 * 10, 1e-5);
  EXPECT_NEAR(gl.Named("Color3f")[0].args[0], 128 / 255.0, 1e-6);
  // The prefix is 35 characters long, including the space after Begin, and fixes the order of
  // state setup before the first vertex.
  EXPECT_EQ(gl.Names().substr(0, 35), "Disable Enable ColorMaterial Begin ");
  EXPECT_EQ(gl.calls.back().name, "Disable");
}

TEST_F(EffectTexDisplacementTest, PictureCellsSampleEveryOtherTexel) {
  std::vector<uint8_t> pixels(128 * 128 * 4);
  for (int y = 0; y < 128; ++y) {
    for (int x = 0; x < 128; ++x) {
      uint8_t* p = &pixels[4 * (y * 128 + x)];
      // Red stores the column and green the row, so a cell's colour tells which texel it was
      // sampled from.
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255;
    }
  }
  const EffectTexDisplacement::Picture picture{pixels.data(), 128, 128};
  RefPtr<EffectTexDisplacement> effect = Effect(64, 64);
  ASSERT_TRUE(effect->DrawGrid(&picture));
  const std::vector<GlCall> colours = gl.Named("Color3f");
  ASSERT_EQ(colours.size(), 64u * 64u);
  EXPECT_NEAR(colours[1].args[0], 2 / 255.0, 1e-6);   // row 0, column 1: pixel (2, 0)
  EXPECT_NEAR(colours[64].args[1], 2 / 255.0, 1e-6);  // row 1, column 0: pixel (0, 2)
  // Column 63 samples texel 63 * 2 = 126, so texel 127 isn't reached.
  EXPECT_NEAR(colours[64 * 64 - 1].args[0], 126 / 255.0, 1e-6);
}

TEST_F(EffectTexDisplacementTest, HeightsSidesKeysAndOddGrids) {
  // One texel per cell: a transparent one, a magenta one, an opaque grey one.
  const uint8_t pixels[] = {0, 0, 0, 0, 255, 0, 255, 255, 128, 128, 128, 255};
  const EffectTexDisplacement::Picture picture{pixels, 3, 1};
  struct Case {
    float offset;
    int side_mode;
    bool key;
    int quads;
    double lowest, highest;
  };
  // Height is alpha / 255 * 10 plus the offset. With an offset of -5 the transparent cell ends at
  // -5 and the two opaque ones at 5, so side mode 1 keeps two boxes and mode 2 keeps one. A cell
  // of height 0 needs just two faces, a raised or sunken one five.
  const std::vector<Case> cases = {
      {0, 0, false, 2 + 5 + 5, 0, 10},     // flat cell: two faces
      {-10, 0, false, 5 + 2 + 2, -10, 0},  // alpha 0 hangs below the plane, opaque ones lie flat
      {0, 0, true, 2 + 5, 0, 10},          // magenta leaves a hole
      {-5, 1, false, 5 + 5, 0, 5},         // only positive heights
      {-5, 2, false, 5, -5, 0},            // only negative heights
  };
  for (const Case& c : cases) {
    // Quads and Range read the whole log, so the previous case has to go first.
    gl.calls.clear();
    RefPtr<EffectTexDisplacement> effect = Effect(3, 1);
    effect->height_offset = c.offset;
    effect->side_mode = c.side_mode;
    effect->colour_key = c.key;
    ASSERT_TRUE(effect->DrawGrid(&picture));
    EXPECT_EQ(Quads(), c.quads) << c.offset << " " << c.side_mode;
    EXPECT_NEAR(Range(2).first, c.lowest, 1e-5);
    EXPECT_NEAR(Range(2).second, c.highest, 1e-5);
  }
  gl.calls.clear();
  RefPtr<EffectTexDisplacement> odd = Effect(5, 1);
  odd->size_x = 5;
  ASSERT_TRUE(odd->DrawGrid(nullptr));
  // Cells are one unit wide and 5 / 2 = 2 whole columns lie left of the origin, so an odd grid
  // isn't centred: it runs from -2 to 3, not from -2.5 to 2.5.
  EXPECT_EQ(Range(0), std::make_pair(-2.0, 3.0));
}

TEST_F(EffectTexDisplacementTest, EmptyOrHugeGridsTouchNoGlState) {
  // The last pair multiplies to 2^32 cells, which overflows a 32-bit int, so the size check can't
  // rely on a plain int product.
  for (const std::pair<int, int>& size : std::vector<std::pair<int, int>>{{0, 4}, {4, -1}, {1 << 16, 1 << 16}}) {
    RefPtr<EffectTexDisplacement> effect = Effect(size.first, size.second);
    EXPECT_FALSE(effect->DrawGrid(nullptr));
  }
  // The log isn't cleared between the grids, so this covers all three.
  EXPECT_TRUE(gl.calls.empty());
}

}  // namespace
