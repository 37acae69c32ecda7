// The "Flight" scene played as the show plays it: loaded from its stream and
// drawn full screen through the player effect at a few scene times. With
// SF_FRAME_DIR set, each frame is also kept there as a PPM picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/values/color.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "tests/support/scene_gl_player.h"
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
  // RGB rows, the bottom one first.
  explicit Frame(std::vector<std::uint8_t> rgb) : m_rgb(std::move(rgb)) {}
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
    ASSERT_NO_FATAL_FAILURE(m_player.OpenDevice());
    ASSERT_NO_FATAL_FAILURE(m_player.Load(demo_scene_flight::build_flight().Get()));
    ASSERT_NO_FATAL_FAILURE(m_player.Play("flight.oxa", demo_scene_flight::CAMERA_MAIN));
  }

  template <class T>
  T* Find(const char* name) {
    Object* found = m_player.GetRoot()->FindByName(name);
    return found != nullptr ? found->CastTo<T>() : nullptr;
  }

  // The frame at a scene time, as the play loop draws it over black.
  Frame Draw(float seconds, const char* name) {
    Frame frame(m_player.Draw(seconds, ColorC(0, 0, 0, 1)));
    frame.Keep(name);
    return frame;
  }

  SceneGlPlayerC m_player{kWidth, kHeight};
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
