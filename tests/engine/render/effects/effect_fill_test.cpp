// Every draw an effect makes pays for the pixels it may cover before it is
// made: effects drawn over and over, each covering the viewport, stop at the
// frame bound, while the same effects drawn tiny are drawn whole.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_metaballs.h"
#include "engine/render/effects/effect_spikes.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/effects/effect_tcb_curves.h"
#include "engine/render/effects/effect_tex_displacement.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// Used as the projection, this leaves eye coordinates unchanged, so the view spans -1 to 1 on x
// and y: the 2 x 2 area that the sizes below are measured against.
const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// One vertex at the origin facing the eye, no triangles.
RefPtr<TriMesh> PointMesh() {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(1));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(1));
  (*vertices)[0] = Vector3(0.0f, 0.0f, 0.0f);
  (*normals)[0] = Vector3(0.0f, 0.0f, 1.0f);
  return RefPtr<TriMesh>(new TriMesh(1, vertices, normals, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, 0, nullptr, nullptr));
}

// A size that covers the whole 2 x 2 view, or a speck of it.
float Across(bool large) {
  // 4 is twice the view's width. 2e-4 is a ten-thousandth of it, about 0.03 of a pixel on a
  // viewport 320 pixels wide.
  return large ? 4.0f : 2e-4f;
}

// One kind of primitive an effect can draw. make returns a new effect at every call, and the
// caller must put it in a RefPtr to own it.
struct FillCase {
  const char* what;
  // The effect, with its draws large (covering the viewport) or tiny.
  std::function<EffectState*(bool large)> make;
  // The point size in force for large draws.
  float point_size;
};

// Within a row only one size differs between large and tiny, so a change in the number of draws
// issued comes from the pixels covered.
std::vector<FillCase> FillCases() {
  return {
      {"billboards",
       [](bool large) -> EffectState* {
         auto* e = new EffectBillboard();
         e->size_x = e->size_y = Across(large);
         return e;
       },
       1.0f},
      {"flares",
       [](bool large) -> EffectState* {
         auto* e = new EffectStream();
         // A single flare with no radius or wobble leaves size_x and size_y as the only things
         // that vary.
         e->threads = 1;
         e->flares = 1;
         e->radius = 0.0f;
         e->wobble_scale = 0.0f;
         e->length = 0.5f;
         e->size_x = e->size_y = Across(large);
         return e;
       },
       1.0f},
      {"displacement quads",
       [](bool large) -> EffectState* {
         auto* e = new EffectTexDisplacement();
         e->columns = e->rows = 2;
         e->size_x = e->size_y = Across(large);
         e->height_scale = 0.0f;
         return e;
       },
       1.0f},
      {"spikes",
       [](bool large) -> EffectState* {
         auto* e = new EffectSpikes();
         e->a.size_x = e->a.size_y = Across(large);
         // b and c stay tiny in both runs, so a alone covers the viewport.
         e->b.size_x = e->b.size_y = e->c.size_x = e->c.size_y = 2e-4f;
         return e;
       },
       1.0f},
      {"wide curve lines",
       [](bool large) -> EffectState* {
         auto* e = new EffectTCBCurveField();
         e->size_x = e->size_y = e->size_z = 0.5f;
         // GL line widths are in pixels: 1000 is more than the viewport's 320 x 180 in either
         // direction.
         e->line_width = large ? 1000.0f : 1.0f;
         return e;
       },
       1.0f},
      {"wide trail lines",
       [](bool large) -> EffectState* {
         auto* e = new EffectBillboardWithTrail();
         // The billboard stays tiny even in the large run, which leaves the trail's lines to use
         // up the frame.
         e->size_x = e->size_y = 2e-4f;
         e->emitter_radius = 0.0f;
         e->line_width = large ? 1000.0f : 1.0f;
         return e;
       },
       1.0f},
      {"large grid points",
       [](bool) -> EffectState* {
         // The flag is ignored here because the size of a point is GL state: the test sets it from
         // point_size before drawing.
         auto* e = new EffectMetaballs();
         e->grid_size_x = e->grid_size_y = e->grid_size_z = 0.5f;
         e->resolution_x = e->resolution_y = e->resolution_z = 1;
         e->active_x = e->active_y = e->active_z = 1;
         e->show_grid_points = 1;
         return e;
       },
       1000.0f},
  };
}

class EffectFillTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override {
    gl.floats[GL_PROJECTION_MATRIX] = kIdentity;
    gl.integer_arrays[GL_VIEWPORT] = {0, 0, 320, 180};
  }

  // Declared before scoped, which refers to it, and so destroyed after it.
  RecordingGl gl;
  ScopedGlApi scoped{gl};
};

TEST_F(EffectFillTest, DrawsCoveringTheViewportStopAtTheBoundAndTinyOnesDrawWhole) {
  // One viewport a draw is 8,192 units: 200 of them pass the bound.
  constexpr int kDraws = 200;
  for (const FillCase& c : FillCases()) {
    SCOPED_TRACE(c.what);
    int whole = 0;
    // Tiny must run first: it sets whole, the count that the large run has to stay below.
    for (const bool large : {false, true}) {
      SCOPED_TRACE(large ? "large" : "tiny");
      // A new budget for each run keeps work spent by one from counting against the next.
      auto budget = std::make_shared<SceneBudget>("fill.oxa");
      const ScopedSceneBudget scope(budget);
      platform::DebugOutputCapture capture;
      RefPtr<TriMesh> owner = PointMesh();
      RefPtr<EffectState> effect(c.make(large));
      owner->AttachEffect(effect);
      gl.floats[GL_POINT_SIZE] = {large ? c.point_size : 1.0f};
      // One frame spans all the draws, so their costs add up against a single bound.
      budget->BeginFrame();
      effect->Update(0.5f);
      // Drops what setup and Update recorded, so that only calls made by Draw are counted.
      gl.calls.clear();
      for (int i = 0; i < kDraws; ++i) effect->Draw();
      // Effects may issue quads, lines or points through either call, and more than one per Draw,
      // hence at least kDraws below rather than exactly.
      const int issued = gl.Count("Begin") + gl.Count("DrawArrays");
      if (!large) {
        whole = issued;
        EXPECT_GE(whole, kDraws);
        EXPECT_FALSE(budget->IsFrameSpent());
        EXPECT_EQ(capture.text(), "");
      } else {
        EXPECT_LT(issued, whole) << "past the bound the rest is left out";
        // The frame is spent yet its work is within the limit: a draw that doesn't fit is left out
        // without being added to the total.
        EXPECT_LE(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
        EXPECT_TRUE(budget->IsFrameSpent());
        EXPECT_NE(capture.text().find("Scene 'fill.oxa'"), std::string::npos) << capture.text();
      }
      owner->DetachEffect(effect);
    }
  }
}

}  // namespace
