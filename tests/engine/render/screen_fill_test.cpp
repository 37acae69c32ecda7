// What a draw may fill is told from the transforms and viewport in force, and
// a few large triangles drawn many times pay their fill into the frame bound.
#include "engine/render/screen_fill.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/recorded_draw.h"

namespace {

const std::vector<float> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// w = -z: points in front of the eye have negative z.
const std::vector<float> kPerspective = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0};
constexpr double kViewport = 200.0 * 100.0;

// A mesh of the corners given, triangles in order.
RefPtr<TriMesh> Triangles(const std::vector<Vector3>& corners, int repeat = 1) {
  const int n = static_cast<int>(corners.size());
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(n));
  for (int i = 0; i < n; ++i) (*vertices)[i] = corners[static_cast<std::size_t>(i)];
  const int triangles = n / 3 * repeat;
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * triangles));
  for (int i = 0; i < 3 * triangles; ++i) (*indices)[i] = i % n;
  RefPtr<TriMesh> mesh(new TriMesh(n, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, triangles, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

void Show(RecordingGl& gl, const std::vector<float>& projection) {
  gl.floats[GL_MODELVIEW_MATRIX] = kIdentity;
  gl.floats[GL_PROJECTION_MATRIX] = projection;
  gl.integer_arrays[GL_VIEWPORT] = {0, 0, 200, 100};
}

TEST(ScreenFill, CountsEachTrianglesProjectedAreaWithinTheViewport) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<float> projection;
    std::vector<Vector3> corners;
    int repeat;
    double pixels;
  };
  const Case cases[] = {
      {"half the viewport", kIdentity, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, 1, kViewport / 2},
      {"drawn ten times", kIdentity, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}}, 10, 5 * kViewport},
      {"larger than the viewport", kIdentity, {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}}, 1, kViewport},
      {"beside the viewport", kIdentity, {{2, -1, 0}, {3, -1, 0}, {3, 1, 0}}, 1, 0},
      {"in front of the eye", kPerspective, {{-2, -2, -2}, {2, -2, -2}, {2, 2, -2}}, 1, kViewport / 2},
      {"behind the eye", kPerspective, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}}, 1, 0},
      {"reaching behind the eye", kPerspective, {{-1, -1, -1}, {1, -1, -1}, {0, 0, 5}}, 1, kViewport},
      {"a corner not a number", kIdentity, {{-1, -1, 0}, {nan, -1, 0}, {1, 1, 0}}, 1, kViewport},
  };
  RecordingGl gl;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Show(gl, c.projection);
    const RefPtr<TriMesh> mesh = Triangles(c.corners, c.repeat);
    const ScreenFill fill(gl);
    EXPECT_NEAR(static_cast<double>(fill.PixelsOf(*mesh)), c.pixels, 1.0);
    EXPECT_NEAR(static_cast<double>(fill.WorkOf(*mesh)), c.pixels / kViewport * ScreenFill::VIEWPORT_WORK, 1.0);
  }
  gl.integer_arrays[GL_VIEWPORT] = {0, 0, 0, 0};
  EXPECT_EQ(ScreenFill(gl).PixelsOf(*Triangles({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}})), 0u) << "no viewport";
}

class ScreenFillDrawTest : public ::testing::Test, protected RecordedDraw {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override {
    renderer.ScanCapabilities();
    renderer.SetCamera(camera);
    Show(gl, kIdentity);
  }
  void TearDown() override { renderer.SetCamera(nullptr); }

  RefPtr<Camera> camera = new Camera();
};

// A triangle over half the viewport, listed many times: few indices, each
// draw filling the viewport many times over.
TEST_F(ScreenFillDrawTest, RepeatedLargeTrianglesPayTheirFill) {
  const std::vector<Vector3> half = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}};
  const auto budget = std::make_shared<SceneBudget>("fill.oxa");
  const ScopedSceneBudget scope(budget);
  platform::DebugOutputCapture capture;
  for (const int repeat : {16, 4096}) {
    SCOPED_TRACE(repeat);
    RefPtr<TriMesh> mesh = Triangles(half, repeat);
    mesh->UpdateWorldState(0.0f);
    budget->BeginFrame();
    const int drawn = Draw(*mesh);
    // The check of the indices, then the draw call, its indices and their fill.
    const std::size_t work = 3 * repeat + DrawWork::DRAW_CALL + 3 * repeat +
                             repeat * static_cast<std::size_t>(ScreenFill::VIEWPORT_WORK) / 2;
    if (work <= SceneBudget::DEFAULT_FRAME_WORK_LIMIT) {
      EXPECT_EQ(drawn, 3 * repeat);
      EXPECT_EQ(budget->GetFrameWork(), work);
    } else {
      EXPECT_EQ(drawn, 0) << "2,048 viewports of fill are past the bound";
    }
  }
  EXPECT_NE(capture.text().find("Scene 'fill.oxa'"), std::string::npos) << capture.text();
}

}  // namespace
