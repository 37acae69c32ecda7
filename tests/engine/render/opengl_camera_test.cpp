// The OpenGL camera's viewport in pixels: what a stream may store, and what
// reaches GL when the fractions or scales give no rectangle GL takes.

#include "engine/render/opengl_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/render/render_registry.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recording_gl.h"

namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The fractions are multiplied by the scales to give pixels: x is left * scale_x, the width (right
// - left) * scale_x and the height (top - bottom) * scale_y. With 0.25 to 0.75 across 800 pixels,
// x is 200 and the width 400.
struct Viewport {
  float left, right, top, bottom, scale_x, scale_y;
};

class OpenGLCameraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  // An OpenGL camera holding the viewport, saved and loaded back.
  RefPtr<OpenGLCamera> Reloaded(const Viewport& v) {
    RefPtr<OpenGLCamera> camera(new OpenGLCamera());
    camera->viewport_scale_x = v.scale_x;
    camera->viewport_scale_y = v.scale_y;
    camera->SetViewport(v.left, v.right, v.top, v.bottom);
    const std::vector<uint8_t> data = SaveObjects({camera.Get()});
    Stream in;
    EXPECT_TRUE(LoadObjects(in, data));
    // Null when the stream does not hold exactly one object or the object is of another type; the
    // caller asserts on that. The returned RefPtr takes its reference before the local stream is
    // destroyed.
    return in.GetTopLevelCount() == 1 ? in.GetTopLevel(0)->CastTo<OpenGLCamera>() : nullptr;
  }

  static Viewport Stored(const OpenGLCamera& camera) {
    Viewport v{};
    camera.GetViewport(v.left, v.right, v.top, v.bottom);
    v.scale_x = camera.viewport_scale_x;
    v.scale_y = camera.viewport_scale_y;
    return v;
  }

  RecordingGl m_gl;
  // Declared after m_gl, so the recorder exists before it is installed and is still there when the
  // installation ends.
  ScopedGlApi m_use{m_gl};
};

// A viewport that gives a usable rectangle must survive saving and loading unchanged, even with a
// negative origin. Otherwise the default fractions come back, and the scales fall to zero too
// unless they are usable with those fractions.
TEST_F(OpenGLCameraTest, AStoredViewportWithoutAPixelRectangleLoadsAsTheDefault) {
  const Viewport whole{0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  const Viewport inset{0.25f, 0.75f, 1.0f, 0.0f, 800.0f, 600.0f};
  const Viewport shifted{-0.5f, 0.5f, 1.0f, 0.0f, 800.0f, 600.0f};
  // The rectangles follow from the numbers: a top of 4e6 times 600 is 2.4e9, beyond the largest
  // int of 2147483647, and a right of 0.25 with a left of 0.75 gives a width of -400. The default
  // has zero scales, hence its rectangle of four zeros.
  const struct {
    const char* what;
    Viewport stored;
    Viewport loaded;
    std::vector<double> rect;
  } cases[] = {
      {"a quarter inset", inset, inset, {200, 0, 400, 600}},
      {"left of the target", shifted, shifted, {-400, 0, 800, 600}},
      {"scale x not a number", {0.0f, 1.0f, 1.0f, 0.0f, kNan, 600.0f}, whole, {0, 0, 0, 0}},
      {"scale y infinite", {0.0f, 1.0f, 1.0f, 0.0f, 800.0f, kInf}, whole, {0, 0, 0, 0}},
      {"left 1e30", {1e30f, 1.0f, 1.0f, 0.0f, 800.0f, 600.0f}, whole, {0, 0, 0, 0}},
      {"top beyond the int range", {0.0f, 1.0f, 4e6f, 0.0f, 800.0f, 600.0f}, whole, {0, 0, 0, 0}},
      {"negative width", {0.75f, 0.25f, 1.0f, 0.0f, 800.0f, 600.0f}, whole, {0, 0, 0, 0}},
      {"negative scale", {0.0f, 1.0f, 1.0f, 0.0f, 800.0f, -600.0f}, whole, {0, 0, 0, 0}},
      // Only the fractions go back to the default; the scales fit.
      {"fraction not a number",
       {0.5f, kNan, 1.0f, 0.0f, 800.0f, 600.0f},
       {0.0f, 1.0f, 1.0f, 0.0f, 800.0f, 600.0f},
       {0, 0, 800, 600}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RefPtr<OpenGLCamera> camera = Reloaded(c.stored);
    ASSERT_NE(nullptr, camera.Get());
    const Viewport& expected = c.loaded;
    const Viewport got = Stored(*camera);
    // Exact comparison is right here, as the values are stored and not computed. A NaN that
    // survived loading would fail, because it equals nothing.
    EXPECT_EQ(expected.left, got.left);
    EXPECT_EQ(expected.right, got.right);
    EXPECT_EQ(expected.top, got.top);
    EXPECT_EQ(expected.bottom, got.bottom);
    EXPECT_EQ(expected.scale_x, got.scale_x);
    EXPECT_EQ(expected.scale_y, got.scale_y);
    // Drops what loading may have recorded, so the single Viewport call expected below comes from
    // Update.
    m_gl.calls.clear();
    camera->Update(0.5f);
    const std::vector<GlCall> viewports = m_gl.Named("Viewport");
    ASSERT_EQ(1u, viewports.size());
    EXPECT_EQ(c.rect, viewports[0].args);
  }

  // A plain camera keeps its default viewport for a fraction that is not finite.
  RefPtr<Camera> plain(new Camera());
  // The other three fractions already equal the defaults, so what this shows is the top going back
  // to 1.
  plain->SetViewport(0.0f, 1.0f, -kInf, 0.0f);
  Stream in;
  ASSERT_TRUE(LoadObjects(in, SaveObjects({plain.Get()})));
  ASSERT_EQ(1, in.GetTopLevelCount());
  float l = 0, r = 0, t = 0, b = 0;
  in.GetTopLevel(0)->CastTo<Camera>()->GetViewport(l, r, t, b);
  EXPECT_EQ(0.0f, l);
  EXPECT_EQ(1.0f, r);
  EXPECT_EQ(1.0f, t);
  EXPECT_EQ(0.0f, b);
}

TEST_F(OpenGLCameraTest, AViewportSetWithoutAPixelRectangleLeavesTheGlViewportAlone) {
  RefPtr<OpenGLCamera> camera(new OpenGLCamera());
  // Sets usable scales of 800 and 600, so each refusal below is due to the fractions alone.
  camera->ApplyResize(800, 600);
  const struct {
    const char* what;
    float left, right, top, bottom;
  } cases[] = {
      {"left 1e30", 1e30f, 1.0f, 1.0f, 0.0f},
      {"right not a number", 0.0f, kNan, 1.0f, 0.0f},
      {"negative height", 0.0f, 1.0f, 0.0f, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared before SetViewport and not just before Update, because SetViewport also reaches GL
    // by itself, as the last case of this test shows.
    m_gl.calls.clear();
    camera->SetViewport(c.left, c.right, c.top, c.bottom);
    camera->Update(0.0f);
    EXPECT_EQ(0, m_gl.Count("Viewport"));
    // The sevens are a marker: when GetPixelViewport returns false it must not have written an x
    // into the caller's array.
    int rect[4] = {7, 7, 7, 7};
    EXPECT_FALSE(camera->GetPixelViewport(rect));
    EXPECT_EQ(7, rect[0]);
  }
  // Less than a pixel backwards truncates to an empty rectangle, which GL takes.
  m_gl.calls.clear();
  // The width is -0.0001 * 800 = -0.08, which truncates to 0, while x is 0.5 * 800 = 400. No
  // Update follows, so the recorded call comes from SetViewport.
  camera->SetViewport(0.5f, 0.4999f, 1.0f, 0.0f);
  EXPECT_TRUE(m_gl.Has("Viewport", {400, 0, 0, 600}));
}

// The first OpenGL camera of a camera node below the node, depth first.
OpenGLCamera* FindOpenGLCamera(const Node& node) {
  for (int i = 0; i < node.GetQuantity(); ++i) {
    const RefPtr<Spatial> child = node.GetChild(i);
    // An empty child slot is skipped, so the search goes on to the next one.
    if (!child) continue;
    if (const auto* camera_node = child->CastTo<CameraNode>()) {
      if (camera_node->GetCamera() != nullptr) {
        if (auto* camera = camera_node->GetCamera()->CastTo<OpenGLCamera>()) return camera;
      }
    }
    // Reached also when a camera node had no OpenGL camera, so a child that is both kinds of node
    // still has its own children searched.
    if (const auto* inner = child->CastTo<Node>()) {
      if (OpenGLCamera* camera = FindOpenGLCamera(*inner)) return camera;
    }
  }
  return nullptr;
}

// The show's sparks scene with its camera made an OpenGL camera whose stored
// viewport gives no rectangle: it loads and plays with the default one.
TEST_F(OpenGLCameraTest, ReproducerScenesPlayWithTheDefaultViewport) {
  for (const char* name : {"opengl_camera_viewport_nan", "opengl_camera_viewport_left_1e30"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    ASSERT_EQ(1u, tops.size());
    Node* root = tops[0]->CastTo<Node>();
    ASSERT_NE(nullptr, root);
    // A borrowed pointer: the references in tops keep the scene, and with it the camera, alive for
    // the rest of the iteration.
    OpenGLCamera* camera = FindOpenGLCamera(*root);
    ASSERT_NE(nullptr, camera);
    root->UpdateWorldState(0.5f);
    m_gl.calls.clear();
    camera->Update(0.5f);
    // The default's zero scales turn the fractions 0 to 1 into an empty rectangle, so GL gets four
    // zeros and no value derived from the stored NaN or 1e30.
    EXPECT_TRUE(m_gl.Has("Viewport", {0, 0, 0, 0}));
    const Viewport got = Stored(*camera);
    EXPECT_EQ(0.0f, got.left);
    EXPECT_EQ(1.0f, got.right);
    EXPECT_EQ(0.0f, got.scale_x);
  }
}

}  // namespace
