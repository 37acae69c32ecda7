// A scene whose frame runs out of memory at any one allocation is dropped, and
// GL is left as the frame found it: outside glBegin, every stack at its depth.
// The frame after it draws in full.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/values/color.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/node.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/planar/bump_map.h"
#include "engine/surfaces/planar/gloss_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "platform/debug_output.h"
#include "platform/random.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/square_mesh.h"
#include "tests/support/scene_gl_player.h"

namespace {

// Allocations of this thread still to go before one fails; -1: none fails.
thread_local long t_allocations_left = -1;
thread_local bool t_failed = false;

}  // namespace

namespace {

void* allocate(std::size_t size) {
  if (t_allocations_left == 0) {
    t_allocations_left = -1;
    t_failed = true;
    throw std::bad_alloc();
  }
  if (t_allocations_left > 0) --t_allocations_left;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Every allocation of the test program, all from malloc; the armed one
// throws. Never inlined, so that the compiler sees no mismatch of malloc with
// delete.
[[gnu::noinline]] void* operator new(std::size_t size) {
  return allocate(size);
}

[[gnu::noinline]] void* operator new[](std::size_t size) {
  return allocate(size);
}

[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

[[gnu::noinline]] void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}

namespace {

constexpr int kSide = 64;

// Fails the allocation of that number (from 0) once the scene's update starts.
class ArmingController : public SceneTestController {
 public:
  explicit ArmingController(long failing) : m_failing(failing) {}
  bool Update(float time) override {
    SceneTestController::Update(time);
    if (m_failing >= 0) t_allocations_left = m_failing;
    m_failing = -1;
    return true;
  }

 private:
  long m_failing;
};

// Drawn last: allocations after the scene's draw do not fail.
class DisarmingNode : public Node {
 public:
  void Draw(Renderer&) override { t_allocations_left = -1; }
};

// Allocates on every update, as the morph and skin controllers do, and moves its node.
class AllocatingController : public SceneTestController {
 public:
  bool Update(float time) override {
    const std::vector<float> weights(16, time);
    if (Spatial* spatial = dynamic_cast<Spatial*>(GetObject())) {
      spatial->local_translate = Vector3(0.5f * weights[3], 0.0f, 0.0f);
    }
    return SceneTestController::Update(time);
  }
};

// A mesh under a moving node, with a four-step trail at each of its corners.
RefPtr<Node> trailed(float x) {
  RefPtr<Node> node = new Node();
  node->local_translate = Vector3(x, 0.0f, 0.0f);
  node->AttachController(new AllocatingController());
  RefPtr<TriMesh> mesh = SquareMesh(0.5f, -8.0f);
  mesh->AttachController(new AllocatingController());
  RefPtr<EffectBillboardWithTrail> trail = new EffectBillboardWithTrail();
  trail->centre_mode = 1;
  trail->trail_steps = 4;
  trail->size_x = trail->size_y = 0.3f;
  mesh->AttachEffect(trail);
  node->AttachChild(mesh);
  return node;
}

// The camera 10 units in front of the origin, looking down -z.
RefPtr<CameraNode> camera() {
  RefPtr<Camera> lens = new Camera();
  lens->fov = 43.60282f;
  lens->near_distance = 1.0f;
  lens->far_distance = 100.0f;
  lens->clip_near = 1.0f;
  lens->clip_far = 100.0f;
  RefPtr<CameraNode> node = new CameraNode(1, 1, lens.Get());
  node->local_translate = Vector3(0.0f, 0.0f, 10.0f);
  return node;
}

// A floor mirror reflecting trails, a gloss map, a bump map, a projected
// texture and a planar shadow; every frame fails its allocation of that
// number (-1: none).
RefPtr<Node> build_scene(long failing) {
  // The flares take their seed from the shared generator.
  platform::random_seed(7);
  RefPtr<Node> root = new Node();
  root->AttachController(new ArmingController(failing));
  root->AttachChild(camera());
  RefPtr<Node> seen = new Node();
  seen->AttachChild(trailed(-1.5f));
  seen->AttachChild(trailed(1.5f));
  RefPtr<Node> machine = new Node();
  machine->AttachController(new AllocatingController());
  RefPtr<TriMesh> flare_owner = SquareMesh(0.5f, -7.0f);
  RefPtr<EffectStream> flares = new EffectStream();
  flares->threads = 2;
  flares->flares = 300;
  flare_owner->AttachEffect(flares);
  machine->AttachChild(flare_owner);
  seen->AttachChild(machine);
  seen->AttachChild(new GlossMap(SquareMesh(0.7f, -6.0f), new Texture(), 1));
  seen->AttachChild(new BumpMap(SquareMesh(0.6f, -6.5f), new Texture(), new DirectionalLight(), false));
  RefPtr<Camera> projector = new Camera();
  projector->SetFrustum(1.0f, 20.0f, -0.5f, 0.5f, 0.5f, -0.5f);
  projector->SetLocation(Vector3(0.0f, 0.0f, 5.0f));
  seen->AttachChild(new ProjectedTexture(SquareMesh(0.4f, -5.5f), projector, new Texture()));
  seen->AttachChild(new PlanarShadow(SquareMesh(0.3f, -5.0f), SquareMesh(1.8f, -9.5f), new DirectionalLight()));
  RefPtr<PlanarReflection> mirror = new PlanarReflection(seen, SquareMesh(3.0f, -10.0f), 0.35f);
  mirror->point_on_plane = Vector3(0.0f, 0.0f, -10.0f);
  root->AttachChild(mirror);
  root->AttachChild(new DisarmingNode());
  return root;
}

class OxaPlayerEffectUnwindGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(m_player.OpenDevice()); }

  // A frame of the scene as the play loop draws it; the pixels drawn.
  std::vector<std::uint8_t> draw_frame(Node* root) {
    m_player.Show(root, "machine.oxa", 0);
    return m_player.Draw(0.05f, ColorC(0, 0, 1, 1));
  }

  static int integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
  }

  SceneGlPlayerC m_player{kSide, kSide};
};

TEST_F(OxaPlayerEffectUnwindGlTest, AFrameLeftAtAnyAllocationLeavesGlAsFoundAndTheNextFrameDrawsInFull) {
  const std::vector<std::uint8_t> whole = draw_frame(build_scene(-1).Get());
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  int units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  long failing = 0;
  int dropped = 0;
  for (;; ++failing) {
    SCOPED_TRACE("allocation " + std::to_string(failing));
    RefPtr<Node> scene = build_scene(failing);
    platform::DebugOutputCapture debug;
    t_failed = false;
    draw_frame(scene.Get());
    t_allocations_left = -1;
    if (!t_failed) break;
    // Most failures drop the scene; some leave out only what could not be made.
    if (debug.text().find("Scene 'machine.oxa' left out") != std::string::npos) ++dropped;
    // Outside glBegin, every stack at its depth, the modelview matrix and the first unit current.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(integer(GL_MODELVIEW_STACK_DEPTH), 1);
    EXPECT_EQ(integer(GL_PROJECTION_STACK_DEPTH), 1);
    EXPECT_EQ(integer(GL_ATTRIB_STACK_DEPTH), 0);
    EXPECT_EQ(integer(GL_CLIENT_ATTRIB_STACK_DEPTH), 0);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    for (int unit = 0; unit < units && unit < 4; ++unit) {
      glActiveTexture(GL_TEXTURE0 + unit);
      EXPECT_EQ(integer(GL_TEXTURE_STACK_DEPTH), 1) << "unit " << unit;
    }
    glActiveTexture(GL_TEXTURE0);
    // The same scene afresh draws as it did before.
    const std::vector<std::uint8_t> next = draw_frame(build_scene(-1).Get());
    EXPECT_TRUE(next == whole) << "the frame after it";
    if (HasFailure()) break;
  }
  EXPECT_GT(failing, 50) << "allocations in a frame";
  EXPECT_GT(dropped, failing / 2);
}

}  // namespace
