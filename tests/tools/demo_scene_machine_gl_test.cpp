// The "Machine" scene as the show plays it: its stream loaded back, drawn by the
// player effect through its camera at scene times along the section. Each part
// is found on screen by drawing the frame with and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/values/color.h"
#include "engine/foundation/node.h"
#include "engine/startup/engine_startup.h"
#include "tests/support/scene_gl_player.h"
#include "tools/demo_scene_machine.h"
#include "tools/pictures/picture_encoders.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// RGB rows of a frame, bottom row first as GL reads them.
struct Frame {
  std::vector<std::uint8_t> rgb;

  int at(int x, int y, int c) const { return rgb[static_cast<std::size_t>((y * kWidth + x) * 3 + c)]; }
  std::size_t colour_count() const {
    std::set<int> colours;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return colours.size();
  }
};

// Where a part shows: the pixels that change when it is hidden.
struct Region {
  int count = 0;
  double x = 0.0;  // centroid, pixels from the left
  double y = 0.0;  // centroid, pixels from the bottom
  int top = -1;    // highest row
  int bottom = kHeight;
  double red = 0.0;  // mean red of the part's pixels
};

int change(const Frame& a, const Frame& b, int x, int y) {
  int sum = 0;
  for (int c = 0; c < 3; ++c) sum += std::abs(a.at(x, y, c) - b.at(x, y, c));
  return sum;
}

// The pixels that differ between the frames with and without the part and not
// between two frames with it (the arm's solver may still be settling).
Region difference(const Frame& with, const Frame& without, const Frame& again) {
  Region r;
  double red = 0.0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (change(with, without, x, y) < 24 || change(with, again, x, y) >= 24) continue;
      ++r.count;
      r.x += x;
      r.y += y;
      r.top = std::max(r.top, y);
      r.bottom = std::min(r.bottom, y);
      red += with.at(x, y, 0);
    }
  }
  if (r.count > 0) {
    r.x /= r.count;
    r.y /= r.count;
    r.red = red / r.count;
  }
  return r;
}

class MachineSceneGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  static void TearDownTestSuite() { StopEngine(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(m_player.OpenDevice());
    ASSERT_NO_FATAL_FAILURE(m_player.Load(demo_scene_machine::build_machine().Get()));
    // Among the objects that came back, each kind of controller the scene shows.
    for (const char* kind : {"QsgQuaternionVeldController", "QsgEulerVeldController", "QsgColorRGBVeldController",
                             "QsgMorphVeldController", "QsgKeyframeController", "QsgParticleController",
                             "QsgIKController", "QsgSkinController"}) {
      const auto found = m_player.GetSavedClasses().find(kind);
      EXPECT_TRUE(found != m_player.GetSavedClasses().end() && found->second > 0) << kind;
    }
    ASSERT_NO_FATAL_FAILURE(m_player.Play("machine.oxa", demo_scene_machine::CAMERA_MAIN));
  }

  // One frame at the scene time, cleared as the show's background is.
  Frame draw(float seconds) { return Frame{m_player.Draw(seconds, ColorC(0.03f, 0.03f, 0.07f, 1.0f))}; }

  // Frames every eighth of a beat up to the time, as the show would have drawn
  // them (the arm's solver starts from its last pose), then the frame at it.
  Frame play_to(float seconds) {
    for (; m_played + 0.0625f < seconds; m_played += 0.0625f) draw(m_played);
    m_played = seconds;
    return draw(seconds);
  }

  // The part's pixels at the time: the frame with it against the frame without.
  Region part(const char* name, float seconds) {
    Spatial* spatial = dynamic_cast<Spatial*>(m_player.GetRoot()->FindByName(name));
    EXPECT_NE(spatial, nullptr) << name;
    if (spatial == nullptr) return Region();
    const Frame with = play_to(seconds);
    spatial->visible = false;
    const Frame without = draw(seconds);
    spatial->visible = true;
    return difference(with, without, draw(seconds));
  }

  // Kept as a PNG in SF_FRAME_DIR when that is set.
  static void keep(const Frame& frame, const std::string& name) {
    const char* dir = std::getenv("SF_FRAME_DIR");
    if (dir == nullptr) return;
    pictures::PngPictureC png;
    png.width = kWidth;
    png.height = kHeight;
    for (int y = kHeight - 1; y >= 0; --y) {
      const auto row = frame.rgb.begin() + static_cast<std::ptrdiff_t>(y * kWidth * 3);
      png.samples.insert(png.samples.end(), row, row + kWidth * 3);
    }
    const std::vector<std::uint8_t> file = pictures::encode_png(png);
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }

  SceneGlPlayerC m_player{kWidth, kHeight};
  float m_played = 0.0f;
};

TEST_F(MachineSceneGlTest, FramesAlongTheSectionAreFullScenes) {
  for (float t : {0.25f, 1.5f, 4.0f, 8.25f, 12.0f, 15.75f}) {
    const Frame frame = play_to(t);
    keep(frame, "machine_" + std::to_string(static_cast<int>(t * 1000.0f)));
    EXPECT_GT(frame.colour_count(), 500u) << "at " << t;
  }
}

// Half a beat after it, the burst stands above the basin and has spread out of
// the nozzle it left on the beat.
TEST_F(MachineSceneGlTest, SparksBurstAboveTheFountainOnTheBeat) {
  const Region basin = part("Basin", 0.03f);
  ASSERT_GT(basin.count, 200);
  const Region leaving = part("Sparks", 2.03f);
  const Region flying = part("Sparks", 2.2f);
  ASSERT_GT(flying.count, 100);
  EXPECT_GT(flying.bottom, basin.top) << "every spark above the basin";
  EXPECT_GT(flying.top - flying.bottom, 2 * (leaving.top - leaving.bottom)) << "the burst spreads";
  EXPECT_GT(flying.red, 180.0) << "glowing";
}

// The claw follows the orb from one spot to the next.
TEST_F(MachineSceneGlTest, ArmReachesForTheHoppingOrb) {
  struct Spot {
    float time;
    Region claw;
    Region orb;
  };
  std::vector<Spot> spots;
  for (float t : {0.5f, 1.5f, 2.5f}) spots.push_back({t, part("Claw Gem", t), part("Orb", t)});
  for (const Spot& s : spots) {
    ASSERT_GT(s.claw.count, 20) << "at " << s.time;
    ASSERT_GT(s.orb.count, 20) << "at " << s.time;
    EXPECT_LT(std::hypot(s.claw.x - s.orb.x, s.claw.y - s.orb.y), 30.0) << "at " << s.time;
  }
  EXPECT_GT(std::hypot(spots[0].claw.x - spots[1].claw.x, spots[0].claw.y - spots[1].claw.y), 60.0);
  EXPECT_GT(std::hypot(spots[1].claw.x - spots[2].claw.x, spots[1].claw.y - spots[2].claw.y), 60.0);
}

// The creature leans one way on the beat and the other way on the next; the
// heart flares on the beat and has dimmed before the next.
TEST_F(MachineSceneGlTest, CreatureSwaysAndHeartFlaresOnTheBeat) {
  const Region lean_one = part("Creature", 4.0f);
  const Region lean_other = part("Creature", 4.5f);
  ASSERT_GT(lean_one.count, 300);
  ASSERT_GT(lean_other.count, 300);
  EXPECT_GT(std::fabs(lean_one.x - lean_other.x), 8.0);

  const Region flare = part("Heart", 5.0f);
  const Region dim = part("Heart", 5.45f);
  ASSERT_GT(flare.count, 300);
  ASSERT_GT(dim.count, 300);
  EXPECT_GT(flare.red, dim.red + 30.0);
  EXPECT_NE(flare.count, dim.count) << "the heart changes shape";
}

// The camera circles the stage: the heart, behind the fountain, shows on the
// fountain's left at the start and on its right half way through.
TEST_F(MachineSceneGlTest, CameraCirclesTheStage) {
  const Region heart_start = part("Heart", 0.0f);
  const Region column_start = part("Column", 0.0f);
  const Region heart_middle = part("Heart", 8.0f);
  const Region column_middle = part("Column", 8.0f);
  for (const Region* r : {&heart_start, &column_start, &heart_middle, &column_middle}) ASSERT_GT(r->count, 100);
  EXPECT_LT(heart_start.x - column_start.x, -10.0);
  EXPECT_GT(heart_middle.x - column_middle.x, 10.0);
}

}  // namespace
