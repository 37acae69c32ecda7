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
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/vertex_shader.h"
#include "engine/startup/engine_startup.h"
#include "platform/debug_output.h"
#include "tests/engine/support/recorded_draw.h"
#include "tests/engine/support/square_mesh.h"
#include "tests/engine/support/view_scenes.h"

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
      {"larger than the viewport, half of it in view",
       kIdentity,
       {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}},
       1,
       kViewport / 2},
      {"beside the viewport", kIdentity, {{2, -1, 0}, {3, -1, 0}, {3, 1, 0}}, 1, 0},
      {"in front of the eye", kPerspective, {{-2, -2, -2}, {2, -2, -2}, {2, 2, -2}}, 1, kViewport / 2},
      {"behind the eye", kPerspective, {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}}, 1, 0},
      {"reaching behind the eye, below the view", kPerspective, {{-1, -1, -1}, {1, -1, -1}, {0, 0, 5}}, 1, 0},
      // A floor from 10 ahead to 2 behind: in view from 2 ahead on, the lower 40 % of the viewport.
      {"reaching behind the eye, partly in view",
       kPerspective,
       {{-20, -2, -10}, {20, -2, -10}, {0, -2, 2}},
       1,
       kViewport * 0.4},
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

// Scenes a camera at the origin looks at down -z, in a 16:9 viewport: each is
// charged what it shows, within a small factor. Triangles crossing the eye
// plane (the tunnel's, the sky box's and the ground's) are cut to the view.
TEST(ScreenFill, ChargesEachSceneWithinASmallFactorOfWhatItShows) {
  using view_scenes::kPi;
  using view_scenes::Ortho;
  using view_scenes::Perspective;
  using view_scenes::Quad;
  using view_scenes::Square;
  constexpr double kAspect = 16.0 / 9.0;
  const double f60 = 1.0 / std::tan(kPi / 6.0);
  const std::vector<float> fovy60 = Perspective(60.0, kAspect, 0.1, 1000.0);
  const std::vector<float> fovy90 = Perspective(90.0, kAspect, 0.1, 1000.0);
  const std::vector<float> mirror = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const std::vector<float> ortho = Ortho(-8, 8, -4.5, 4.5, 1, 100);
  // Shares of the viewport (2 x 2 in device units) of what is in view.
  const auto tunnel = [&](int sides) {
    // The walls cover all but the far opening; the square 10 ahead covers its own.
    const double end = -view_scenes::TunnelEnd();
    const double opening = 0.5 * sides * std::sin(2.0 * kPi / sides) * (f60 / end) * (f60 / end / kAspect) / 4.0;
    const double square = (0.25 * f60 / 10.0) * (0.25 * f60 / 10.0) / kAspect;
    std::vector<Vector3> corners = view_scenes::Tunnel(sides);
    for (const Vector3& c : Square(0.25f, -10.0f)) corners.push_back(c);
    return std::make_pair(corners, 1.0 - opening + square);
  };
  // The ground 1.7 below the eye to 100 ahead: the lower half of the view up
  // to its far edge, less two slivers beside it where its sides pass.
  const double far_edge = 1.7 * f60 / 100.0;
  const double sides_leave = 1.7 * kAspect / 100.0;
  const double ground =
      (2.0 * (1.0 - sides_leave) + (sides_leave * sides_leave - far_edge * far_edge) / sides_leave) / 4.0;
  std::vector<Vector3> sky;
  const float h = 10.0f;
  for (int axis = 0; axis < 3; ++axis) {
    for (const float side : {-h, h}) {
      Vector3 c[4];
      const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
      for (int k = 0; k < 4; ++k) {
        c[k][axis] = side;
        c[k][(axis + 1) % 3] = corners[k][0];
        c[k][(axis + 2) % 3] = corners[k][1];
      }
      for (const Vector3& v : Quad(c[0], c[1], c[2], c[3])) sky.push_back(v);
    }
  }
  struct Case {
    const char* what;
    std::vector<float> projection;
    std::vector<float> modelview;
    std::vector<Vector3> corners;
    double share;
  };
  std::vector<Case> cases;
  for (const int sides : {24, 48, 64, 96}) {
    const auto [corners, share] = tunnel(sides);
    cases.push_back({"tunnel", fovy60, kIdentity, corners, share});
  }
  const std::vector<Case> more = {
      {"sky box, fovy 60", fovy60, kIdentity, sky, 1.0},
      {"sky box, fovy 90", fovy90, kIdentity, sky, 1.0},
      {"ground plane", fovy60, kIdentity,
       Quad({-100, -1.7f, 100}, {100, -1.7f, 100}, {100, -1.7f, -100}, {-100, -1.7f, -100}), ground},
      {"full-screen quad", kIdentity, kIdentity, Square(1.0f, 0.0f), 1.0},
      {"orthographic", ortho, kIdentity, Quad({1, -1, -10}, {5, -1, -10}, {5, 1, -10}, {1, 1, -10}), 1.0 / 18.0},
      {"mirrored", ortho, mirror, Quad({1, -1, -10}, {5, -1, -10}, {5, 1, -10}, {1, 1, -10}), 1.0 / 18.0},
      {"degenerate",
       fovy60,
       kIdentity,
       {{-1, -1, -5}, {0, 0, -5}, {1, 1, -5}, {2, 0, -5}, {2, 0, -5}, {2, 0, -5}},
       0.0},
      {"behind the eye", fovy60, kIdentity, Square(100.0f, 5.0f), 0.0},
      {"beyond the far plane", fovy60, kIdentity, Square(500.0f, -2000.0f), 0.0},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  RecordingGl gl;
  gl.integer_arrays[GL_VIEWPORT] = {0, 0, 1280, 720};
  constexpr double kScreen = 1280.0 * 720.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ", " << c.corners.size() / 3 << " triangles");
    gl.floats[GL_PROJECTION_MATRIX] = c.projection;
    gl.floats[GL_MODELVIEW_MATRIX] = c.modelview;
    const ScreenFill fill(gl);
    const double pixels = static_cast<double>(fill.PixelsOf(*Triangles(c.corners)));
    const double exact = c.share * kScreen;
    EXPECT_GE(pixels, 0.999 * exact - 1.0);
    EXPECT_LE(pixels, 1.5 * exact + 1.0);
  }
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
    DrawEarlierFrame(*mesh);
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

// Specks drawn under a vertex program pay the fill their stored vertices
// cover, as without one: a scene of thousands of them draws whole, and the
// frame does the same work either way.
TEST_F(ScreenFillDrawTest, SpecksUnderAVertexProgramPayTheirFillAsWithoutOne) {
  constexpr int kSpecks = 4000;
  gl.extensions = "GL_ARB_vertex_program";
  renderer.ScanCapabilities();
  RefPtr<VertexShader> program(new VertexShader());
  program->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  std::size_t work[2] = {};
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "under the program" : "as stored");
    RefPtr<Node> root(new Node());
    for (int i = 0; i < kSpecks; ++i) {
      RefPtr<TriMesh> speck = SquareMesh(1e-4f, 0.0f);
      if (placed) speck->SetVertexShader(program);
      root->AttachChild(speck);
    }
    root->ResolveRenderStates(nullptr);
    root->UpdateWorldState(0.0f);
    root->ComputeWorldBound();
    // What the driver builds for the program and states is paid once, before.
    DrawEarlierFrame(*root);
    renderer.DisableShaders();
    const auto budget = std::make_shared<SceneBudget>("specks.oxa");
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    budget->BeginFrame();
    EXPECT_EQ(Draw(*root), 6 * kSpecks);
    renderer.DisableShaders();
    EXPECT_EQ(gl.Count("BindProgram") > 0, placed);
    EXPECT_FALSE(budget->IsFrameSpent());
    EXPECT_EQ(capture.text(), "");
    work[placed ? 1 : 0] = budget->GetFrameWork();
  }
  EXPECT_EQ(work[1], work[0]);
}

}  // namespace
