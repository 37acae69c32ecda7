// The "Flight" scene played as the show plays it: loaded from its stream and
// drawn full screen through the player effect at a few scene times. With
// SF_FRAME_DIR set, each frame is also kept there as a PPM picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/device/device_list.h"
#include "core/document/file_handle.h"
#include "core/document/time_base.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"
#include "core/values/color.h"
#include "device_opengl/opengl_device.h"
#include "device_opengl/opengl_viewport.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "plugins/scene_player/oxa_player_attributes.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_player_transform.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "tools/demo_scene_flight.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rgb {
  int r, g, b;
  bool operator<(const Rgb& o) const { return r != o.r ? r < o.r : g != o.g ? g < o.g : b < o.b; }
};

class Frame {
 public:
  Frame() : m_rgb(static_cast<std::size_t>(kWidth * kHeight * 3)) {}
  void Read() {
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, m_rgb.data());
  }
  // x from the left, y from the top.
  Rgb At(int x, int y) const {
    const std::size_t i = 3 * static_cast<std::size_t>(x + kWidth * (kHeight - 1 - y));
    return {m_rgb[i], m_rgb[i + 1], m_rgb[i + 2]};
  }
  // Share of pixels in the rectangle for which the test holds.
  template <class Test>
  double Share(int x0, int y0, int x1, int y1, Test test) const {
    int hits = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) hits += test(At(x, y)) ? 1 : 0;
    }
    return static_cast<double>(hits) / ((x1 - x0) * (y1 - y0));
  }
  int Colours() const {
    std::set<Rgb> seen;
    for (int y = 0; y < kHeight; y += 2) {
      for (int x = 0; x < kWidth; x += 2) seen.insert(At(x, y));
    }
    return static_cast<int>(seen.size());
  }
  double ShareDifferentFrom(const Frame& other) const {
    int different = 0;
    for (std::size_t i = 0; i < m_rgb.size(); i += 3) {
      const int d = std::abs(m_rgb[i] - other.m_rgb[i]) + std::abs(m_rgb[i + 1] - other.m_rgb[i + 1]) +
                    std::abs(m_rgb[i + 2] - other.m_rgb[i + 2]);
      different += d > 24 ? 1 : 0;
    }
    return static_cast<double>(different) / (kWidth * kHeight);
  }
  void Keep(const std::string& name) const {
    const char* dir = std::getenv("SF_FRAME_DIR");
    if (dir == nullptr) return;
    const std::string path = std::string(dir) + "/" + name + ".ppm";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgb c = At(x, y);
        const unsigned char bytes[3] = {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                        static_cast<unsigned char>(c.b)};
        std::fwrite(bytes, 1, 3, file);
      }
    }
    std::fclose(file);
  }

 private:
  std::vector<std::uint8_t> m_rgb;
};

class FlightSceneGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    auto* device = new OpenGLDeviceC();
    const BBox2C layout(Vector2C(0, 0), Vector2C(kWidth, kHeight));
    device->get_viewport()->set_view_rect(layout);
    device->get_viewport()->set_layout_rect(layout);
    m_devices.add_device(device);
    ASSERT_TRUE(device->init(nullptr, nullptr, 123, DeviceDriverC::MODE_WINDOWED, kWidth, kHeight, 0, nullptr));
    m_device = device;

    // The show carries the scene as a stream: play what comes back from one.
    std::vector<std::uint8_t> bytes;
    {
      Stream out;
      ASSERT_TRUE(out.AddTopLevel(demo_scene_flight::build_flight().Get()));
      ASSERT_TRUE(out.SaveToBuffer(bytes));
    }
    Stream in;
    ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(bytes.size()), bytes.data()));
    in.PostLoadAll();
    m_root = dynamic_cast<Node*>(in.GetTopLevel(0));
    ASSERT_TRUE(m_root);

    m_importer.reset(new OxaSceneImporterC());
    m_file.reset(new FileHandleC());
    m_file->set_importable(m_importer.get());
    m_importer->set_root(m_root.Get(), "flight.oxa");
    m_effect.reset(new OxaPlayerEffectC());
    m_effect->initialize(1, &m_devices, &m_time_base);
    static_cast<Vector2ParamC*>(m_effect->get_param_group(0)->get_param(OxaPlayerTransformC::POSITION))
        ->set_value(0, Vector2C(kWidth / 2, kHeight / 2));
    static_cast<Vector2ParamC*>(m_effect->get_attributes_group()->get_param(OxaPlayerAttributesC::SIZE))
        ->set_value(0, Vector2C(kWidth, kHeight));
    m_effect->accept_file(0, m_file.get());
    int camera = demo_scene_flight::CAMERA_MAIN;
    static_cast<IntParamC*>(m_effect->get_attributes_group()->get_param(OxaPlayerAttributesC::CAMERA))
        ->set_value(0, &camera);
  }

  template <class T>
  T* Find(const char* name) {
    Object* found = m_root->FindByName(name);
    return found != nullptr ? found->CastTo<T>() : nullptr;
  }

  // The frame at a scene time, as the play loop draws it over black.
  Frame Draw(float seconds, const char* name) {
    const ColorC black(0, 0, 0, 1);
    m_device->activate();
    m_device->begin_draw();
    m_device->clear(DeviceDriverC::CLEAR_ALL, &black, 1.0F, 0);
    m_device->push_state();
    m_effect->render(static_cast<std::int32_t>(seconds * 2048.0f), &m_devices, &m_time_base);
    m_device->pop_state();
    m_device->end_draw();
    Frame frame;
    frame.Read();
    frame.Keep(name);
    return frame;
  }

  DeviceListC m_devices;
  OpenGLDeviceC* m_device = nullptr;
  TimeBaseC m_time_base{120, 4, 2};
  RefPtr<Node> m_root;
  ReleasablePtr<OxaSceneImporterC> m_importer;
  ReleasablePtr<FileHandleC> m_file;
  ReleasablePtr<OxaPlayerEffectC> m_effect;
};

bool IsGrid(const Rgb& c) {
  return c.r > 140 && c.g < 130 && c.b > 90 && c.r > c.g + 60;
}
bool IsNeon(const Rgb& c) {
  return c.r < 120 && c.g > 170 && c.b > 200;
}
bool IsPlanetoid(const Rgb& c) {
  return c.b > 120 && c.b > c.r + 30 && c.b > c.g + 30;
}

// Every frame of the flight has a picture; the grid of the terrain lies under
// the sky from the first bar on, and the view changes bar by bar.
TEST_F(FlightSceneGlTest, TerrainIsFlownOver) {
  TerrainPage* grid = Find<TerrainPage>("Grid");
  TerrainPage* ground = Find<TerrainPage>("Ground");
  ASSERT_NE(grid, nullptr);
  ASSERT_NE(ground, nullptr);
  const float times[] = {0.0f, 2.0f, 4.0f, 6.0f, 7.0f, 8.0f, 10.0f, 11.0f, 12.0f, 12.5f, 13.0f, 14.0f, 15.9f};
  std::vector<Frame> frames;
  for (float t : times) {
    frames.push_back(Draw(t, ("flight_" + std::to_string(static_cast<int>(t * 10))).c_str()));
    EXPECT_GT(frames.back().Colours(), 60) << t;
    // Both pages were simplified for this frame's eye and built alike.
    EXPECT_GT(grid->GetTriangleQuantity(), 100) << t;
    EXPECT_EQ(grid->GetTriangleQuantity(), ground->GetTriangleQuantity()) << t;
  }
  for (int i : {0, 1, 11}) {
    EXPECT_GT(frames[static_cast<std::size_t>(i)].Share(0, kHeight / 2, kWidth, kHeight, IsGrid), 0.03)
        << "grid lines below the horizon at " << times[i];
  }
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GT(frames[i].ShareDifferentFrom(frames[i - 1]), 0.2) << "from " << times[i - 1] << " to " << times[i];
  }
}

// The planetoid shows few triangles from afar and its full detail as the
// flight passes it, outline and glowing edges alike.
TEST_F(FlightSceneGlTest, PlanetoidDetailFollowsTheDistance) {
  ClodMesh* body = Find<ClodMesh>("Body");
  ClodMesh* edges = Find<ClodMesh>("Edges");
  ASSERT_NE(body, nullptr);
  ASSERT_NE(edges, nullptr);
  const Frame far_away = Draw(0.0f, "planetoid_far");
  const int far_record = body->GetCurrentRecord();
  const int far_triangles = body->GetTriangleQuantity();
  EXPECT_EQ(far_record, edges->GetCurrentRecord());
  EXPECT_GT(far_away.Share(200, 120, 440, 360, IsPlanetoid), 0.005);

  const Frame close_by = Draw(6.0f, "planetoid_near");
  EXPECT_LT(body->GetCurrentRecord(), far_record);
  EXPECT_GT(body->GetTriangleQuantity(), 4 * far_triangles);
  EXPECT_EQ(body->GetCurrentRecord(), edges->GetCurrentRecord());
  EXPECT_GT(close_by.Share(200, 120, 440, 360, IsPlanetoid), 0.3) << "the planetoid fills the middle";

  Draw(15.9f, "planetoid_behind");
  EXPECT_GT(body->GetCurrentRecord(), 0) << "coarse again once passed";
}

// The gate's cells: from the approach the passage is seen through its doorway
// only, rings lit; inside it the eye is in the passage cell and the far side
// shows through the way out.
TEST_F(FlightSceneGlTest, GatePassageIsSeenThroughItsDoorways) {
  ConvexRegionManager* gate = Find<ConvexRegionManager>("Gate");
  CameraNode* eye_node = Find<CameraNode>("Main");
  ASSERT_NE(gate, nullptr);
  ASSERT_NE(eye_node, nullptr);
  Camera* eye = eye_node->GetCamera();
  struct Case {
    float time;
    const char* cell;
  };
  const Case cases[] = {{4.0f, "Approach"}, {11.0f, "Approach"}, {12.5f, "Passage"}, {14.0f, "Far side"}};
  for (const Case& c : cases) {
    const Frame frame = Draw(c.time, ("gate_" + std::to_string(static_cast<int>(c.time * 10))).c_str());
    const ConvexRegion* cell = gate->GetContainingRegion(eye->GetLocation());
    ASSERT_NE(cell, nullptr) << c.time;
    EXPECT_STREQ(c.cell, cell->GetName()) << c.time;
  }
  const Frame approach = Draw(11.0f, "gate_rings");
  EXPECT_GT(approach.Share(0, 0, kWidth, kHeight, IsNeon), 0.01) << "trim and rings";
  const Frame inside = Draw(12.2f, "gate_inside");
  // The way out in the middle shows the far side; the passage walls frame it.
  EXPECT_GT(inside.Share(200, 150, 440, 330, IsGrid), 0.01);
  EXPECT_LT(inside.Share(0, 0, 40, kHeight, IsGrid), 0.01);
}

}  // namespace
