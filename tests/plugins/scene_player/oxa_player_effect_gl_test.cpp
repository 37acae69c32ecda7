// Scenes drawn in a layer through the player effect and the real OpenGL device.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/device/device_list.h"
#include "core/document/file_handle.h"
#include "core/document/time_base.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"
#include "core/player/frame_clock.h"
#include "core/values/color.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/render/effect_model.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "platform/debug_output.h"
#include "plugins/scene_player/oxa_player_attributes.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_player_transform.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "tests/engine/support/square_mesh.h"
#include "tests/support/count_lines.h"

namespace {

constexpr int kSide = 64;
using Rgb = std::array<int, 3>;
constexpr Rgb kBlue = {0, 0, 255};

// A square of half side 2 in the plane z = depth, facing the cameras.
RefPtr<TriMesh> square(float depth) {
  return SquareMesh(2.0f, depth);
}

// Camera 0 perspective, camera 1 orthographic, both 10 units in front of the origin
// looking down -z; each shows a half extent of 4 units at the origin.
RefPtr<CameraNode> camera(bool orthographic) {
  RefPtr<Camera> lens = new Camera();
  lens->ortographics = orthographic;
  lens->fov = orthographic ? 90.0f : 43.60282f;  // tan(fov / 2) = 1 over 4 units, or 0.4 at distance 10
  lens->target_distance = 4.0f;
  lens->near_distance = 1.0f;
  lens->far_distance = 100.0f;
  lens->clip_near = 1.0f;
  lens->clip_far = 100.0f;
  RefPtr<CameraNode> node = new CameraNode(1, 1, lens.Get());
  node->local_translate = Vector3(0.0f, 0.0f, 10.0f);
  return node;
}

// Runs out of memory when the scene updates it.
class ExhaustedController : public Controller {
 public:
  bool Update(float) override { throw std::bad_alloc(); }
};

// Runs out of memory when the renderer draws it.
class ExhaustedMesh : public TriMesh {
 public:
  void Draw(Renderer&) override { throw std::bad_alloc(); }
};

class OxaPlayerEffectGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    auto* device = new OpenGLDeviceC();
    const BBox2C layout(Vector2C(0, 0), Vector2C(kSide, kSide));
    device->get_viewport()->set_view_rect(layout);
    device->get_viewport()->set_layout_rect(layout);
    m_devices.add_device(device);
    ASSERT_TRUE(device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_WINDOWED, kSide, kSide, 0, nullptr));
    m_device = device;

    m_root = new Node();
    m_root->AttachChild(camera(false));
    m_root->AttachChild(camera(true));
    m_importer.reset(new OxaSceneImporterC());
    m_file.reset(new FileHandleC());
    m_file->set_importable(m_importer.get());

    m_effect.reset(new OxaPlayerEffectC());
    m_effect->initialize(1, &m_devices, &m_time_base);
    ParamGroupC* transform = m_effect->get_param_group(0);
    static_cast<Vector2ParamC*>(transform->get_param(OxaPlayerTransformC::POSITION))
        ->set_value(0, Vector2C(kSide / 2, kSide / 2));
    attribute<Vector2ParamC>(OxaPlayerAttributesC::SIZE)->set_value(0, Vector2C(kSide, kSide));
  }

  template <class P>
  P* attribute(int id) {
    return static_cast<P*>(m_effect->get_attributes_group()->get_param(id));
  }
  void set_int(int id, int value) { attribute<IntParamC>(id)->set_value(0, &value); }

  // The scene takes the mesh; the effect then sees it through the camera.
  void show(Spatial* mesh, int camera_index) {
    if (mesh) m_root->AttachChild(mesh);
    m_importer->set_root(m_root.Get(), "test.oxa");
    m_effect->accept_file(0, m_file.get());
    set_int(OxaPlayerAttributesC::CAMERA, camera_index);
  }

  // One frame as the play loop draws it: cleared to blue, then the effect.
  void draw_frame() {
    const ColorC blue(0, 0, 1, 1);
    m_device->activate();
    m_device->begin_draw();
    m_device->clear(DeviceDriverC::CLEAR_ALL, &blue, 1.0F, 0);
    m_device->push_state();
    m_effect->render(0, &m_devices, &m_time_base);
    m_device->pop_state();
    m_device->end_draw();
    glReadBuffer(GL_BACK);
  }

  static Rgb pixel(int x, int y) {
    std::uint8_t rgb[3] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
    return {rgb[0], rgb[1], rgb[2]};
  }

  DeviceListC m_devices;
  OpenGLDeviceC* m_device = nullptr;
  TimeBaseC m_time_base{120, 4, 2};
  RefPtr<Node> m_root;
  ReleasablePtr<OxaSceneImporterC> m_importer;
  ReleasablePtr<FileHandleC> m_file;
  ReleasablePtr<OxaPlayerEffectC> m_effect;
};

// The square 10 units behind the origin: the orthographic camera shows it at its
// full size (the middle half of the layout), the perspective one at half of that.
TEST_F(OxaPlayerEffectGlTest, CamerasProjectTheSceneOntoTheEffectRectangle) {
  struct Case {
    int camera;
    int inner_edge;  // first pixel inside from the left, and the last outside
    int outside;
  };
  const Case cases[] = {{0, 25, 22}, {1, 17, 14}};
  RefPtr<TriMesh> far_square = square(-10.0f);
  show(far_square.Get(), 0);
  for (const Case& c : cases) {
    set_int(OxaPlayerAttributesC::CAMERA, c.camera);
    draw_frame();
    EXPECT_NE(pixel(32, 32), kBlue) << "camera " << c.camera;
    EXPECT_NE(pixel(c.inner_edge, 32), kBlue) << "camera " << c.camera;
    EXPECT_NE(pixel(32, kSide - 1 - c.inner_edge), kBlue) << "camera " << c.camera;
    EXPECT_EQ(pixel(c.outside, 32), kBlue) << "camera " << c.camera;
    EXPECT_EQ(pixel(32, kSide - 1 - c.outside), kBlue) << "camera " << c.camera;
    EXPECT_EQ(pixel(2, 2), kBlue) << "camera " << c.camera;
  }
  // A camera index past the list draws nothing.
  set_int(OxaPlayerAttributesC::CAMERA, 2);
  draw_frame();
  EXPECT_EQ(pixel(32, 32), kBlue);
}

// The scene's own wireframe state leaves the square's inside empty; with Override
// State the renderer keeps the states it holds and the square is filled.
TEST_F(OxaPlayerEffectGlTest, OverrideStateKeepsTheSceneStatesOut) {
  RefPtr<TriMesh> near_square = square(0.0f);
  RefPtr<WireframeState> wireframe = new WireframeState();
  wireframe->enabled = true;
  near_square->SetRenderState(wireframe.Get());
  show(near_square.Get(), 1);
  const int inside_x = 24;  // off the edges and the diagonal
  const int inside_y = 36;
  set_int(OxaPlayerAttributesC::OVERRIDE_STATE, 0);
  draw_frame();
  EXPECT_EQ(pixel(inside_x, inside_y), kBlue) << "wireframe";
  EXPECT_TRUE(pixel(15, 32) != kBlue || pixel(16, 32) != kBlue) << "the left edge is drawn";
  set_int(OxaPlayerAttributesC::OVERRIDE_STATE, 1);
  draw_frame();
  EXPECT_NE(pixel(inside_x, inside_y), kBlue) << "filled";
  set_int(OxaPlayerAttributesC::OVERRIDE_STATE, 0);
  draw_frame();
  EXPECT_EQ(pixel(inside_x, inside_y), kBlue) << "the scene's states again";
}

// A terrain page draws only after its owner simplified it for the eye: the
// player does that each frame for the camera it draws through.
TEST_F(OxaPlayerEffectGlTest, TerrainPagesAreSimplifiedForTheCamera) {
  const int size = 9;
  RefPtr<TerrainPage> page =
      new TerrainPage(size, std::vector<uint16_t>(size * size, 0), Vector2(-2.0f, -2.0f), -10.0f, 0.0f, 0.5f);
  page->AttachEffect(new EffectModel());
  show(page.Get(), 0);
  draw_frame();
  EXPECT_GT(page->GetTriangleQuantity(), 0);
  EXPECT_NE(pixel(32, 32), kBlue);
  EXPECT_EQ(pixel(2, 2), kBlue);
}

// Layers that draw one scene in a frame of the player share the work that frame
// allows the scene; outside a frame of the player each draw is a frame of its own.
TEST_F(OxaPlayerEffectGlTest, LayersShowingOneSceneShareTheWorkOfTheFrame) {
  show(square(-10.0f).Get(), 0);
  const std::shared_ptr<SceneBudget>& budget = m_importer->get_budget();
  // Two more layers, each with a player effect of its own showing the scene.
  ReleasablePtr<OxaPlayerEffectC> others[2];
  for (auto& other : others) {
    other.reset(new OxaPlayerEffectC());
    other->initialize(1, &m_devices, &m_time_base);
    static_cast<Vector2ParamC*>(other->get_param_group(0)->get_param(OxaPlayerTransformC::POSITION))
        ->set_value(0, Vector2C(kSide / 2, kSide / 2));
    static_cast<Vector2ParamC*>(other->get_attributes_group()->get_param(OxaPlayerAttributesC::SIZE))
        ->set_value(0, Vector2C(kSide, kSide));
    other->accept_file(0, m_file.get());
  }
  const auto draw_layers = [&] {
    draw_frame();
    for (auto& other : others) other->render(0, &m_devices, &m_time_base);
  };
  // Each renderer's first draw pays once for what the driver builds.
  draw_layers();
  draw_frame();
  const std::size_t one = budget->GetFrameWork();
  ASSERT_GT(one, 0u);
  draw_layers();
  EXPECT_EQ(budget->GetFrameWork(), one) << "outside a frame of the player";

  FrameClockC& player = FrameClockC::player();
  player.begin_frame();
  draw_layers();
  player.end_frame();
  EXPECT_EQ(budget->GetFrameWork(), 3 * one);

  // A frame's work for two draws and a half: the third layer's draw is left out.
  budget->SetFrameWorkLimit(2 * one + one / 2);
  platform::DebugOutputCapture debug;
  player.begin_frame();
  draw_layers();
  player.end_frame();
  EXPECT_TRUE(budget->IsFrameSpent());
  EXPECT_LE(budget->GetFrameWork(), 2 * one + one / 2);
  EXPECT_EQ(CountLines(debug.text(), "Scene 'test.oxa'"), 1) << debug.text();
  // The next frame of the player starts anew.
  player.begin_frame();
  draw_frame();
  player.end_frame();
  EXPECT_FALSE(budget->IsFrameSpent());
  EXPECT_EQ(budget->GetFrameWork(), one);
  EXPECT_NE(pixel(32, 32), kBlue);
}

// A scene whose update or draw runs out of memory is dropped with one line;
// the effect goes on, and draws the next scene it is given.
TEST_F(OxaPlayerEffectGlTest, AScenePastTheMemoryItCanHaveIsDropped) {
  struct Case {
    const char* name;
    RefPtr<Spatial> (*exhausting)();
  };
  const Case cases[] = {
      {"update",
       [] {
         RefPtr<Node> node = new Node();
         node->AttachController(new ExhaustedController());
         return RefPtr<Spatial>(node.Get());
       }},
      {"draw", [] { return RefPtr<Spatial>(new ExhaustedMesh()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_root = new Node();
    m_root->AttachChild(camera(false));
    m_root->AttachChild(c.exhausting());
    platform::DebugOutputCapture debug;
    show(nullptr, 0);
    EXPECT_NO_THROW(draw_frame());
    EXPECT_NO_THROW(draw_frame());
    EXPECT_FALSE(m_importer->get_root());
    EXPECT_EQ(m_importer->get_camera_count(), 0);
    EXPECT_EQ(CountLines(debug.text(), "Scene 'test.oxa' left out: not enough memory to play it."), 1) << debug.text();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // The same effect draws a scene that fits.
    m_root = new Node();
    m_root->AttachChild(camera(false));
    show(square(-10.0f).Get(), 0);
    draw_frame();
    EXPECT_NE(pixel(32, 32), kBlue);
  }
}

}  // namespace
