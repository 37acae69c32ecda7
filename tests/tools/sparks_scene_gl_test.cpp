// The "Sparks" scene drawn as the show draws it: kept as a stream, played through the scene player's effect on the
// OpenGL device, seen by its main camera at 640 x 480.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/document/file_handle.h"
#include "core/params/file_param.h"
#include "core/values/color.h"
#include "engine/foundation/image.h"
#include "engine/foundation/node.h"
#include "engine/startup/engine_startup.h"
#include "plugins/image/jpg_importer.h"
#include "plugins/image/png_importer.h"
#include "plugins/scene_player/oxa_param_registry.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "tests/support/scene_gl_player.h"
#include "tools/demo_scene_sparks.h"
#include "tools/pictures/demo_pictures.h"

namespace {

// Points the player's exported picture parameter of the scene's image of that name at the file, as the
// document's author does when it places the player. False when the scene, the image or its parameter is missing.
bool show_picture(OxaPlayerEffectC* player, const char* image_name, FileHandleC* file) {
  OxaSceneImporterC* scene = player != nullptr ? player->get_scene() : nullptr;
  OxaParamRegistryC* registry = player != nullptr ? player->get_registry() : nullptr;
  if (scene == nullptr || registry == nullptr || !scene->get_root()) return false;
  Object* image = scene->get_root()->FindByName(image_name);
  if (image == nullptr || !image->IsExactly(Image::TYPE)) return false;
  auto* parameter = dynamic_cast<FileParamC*>(registry->find_parameter(image->GetId(), 0));
  if (parameter == nullptr) return false;
  parameter->set_value(0, file);
  return true;
}

constexpr int kWidth = 640;
constexpr int kHeight = 480;
using Rgb = std::array<int, 3>;

class SparksSceneGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(m_player.OpenDevice());
    ASSERT_NO_FATAL_FAILURE(m_player.Load(demo_scene_sparks::build_sparks().Get()));
    ASSERT_NO_FATAL_FAILURE(m_player.Play("sparks.oxa", demo_scene_sparks::CAMERA_MAIN));
  }

  // The document's pictures the scene names, given to the player.
  void show_pictures() {
    m_floor_picture.reset(new PngImporterC());
    const std::vector<uint8_t> star = pictures::demo_sparkle_png(128);
    ASSERT_TRUE(m_floor_picture->import_memory("sparkle.png", star.data(), star.size()));
    m_backdrop_picture.reset(new JpgImporterC());
    const std::vector<uint8_t> plasma = pictures::demo_plasma_jpeg(256, 256, 0.0f);
    ASSERT_TRUE(m_backdrop_picture->import_memory("plasma.jpg", plasma.data(), plasma.size()));
    m_floor_file.reset(new FileHandleC());
    m_floor_file->set_importable(m_floor_picture.get());
    m_backdrop_file.reset(new FileHandleC());
    m_backdrop_file->set_importable(m_backdrop_picture.get());
    EXPECT_TRUE(show_picture(m_player.GetEffect(), demo_scene_sparks::FLOOR_PICTURE, m_floor_file.get()));
    EXPECT_TRUE(show_picture(m_player.GetEffect(), demo_scene_sparks::BACKDROP_PICTURE, m_backdrop_file.get()));
  }

  // The frame at a scene time, cleared to the show's background first.
  void draw_frame(float seconds) {
    const ColorC background(4 / 255.0f, 10 / 255.0f, 20 / 255.0f, 1);
    m_pixels = m_player.Draw(seconds, background);
    // For a look at the frame: SF_SPARKS_FRAMES=<directory> writes each as a PPM file.
    if (const char* directory = std::getenv("SF_SPARKS_FRAMES")) {
      const std::string path =
          std::string(directory) + "/sparks_" + std::to_string(static_cast<int>(seconds * 10)) + m_frame_tag + ".ppm";
      if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
        for (int y = kHeight - 1; y >= 0; --y)
          std::fwrite(&m_pixels[static_cast<size_t>(y) * kWidth * 3], 1, kWidth * 3, f);
        std::fclose(f);
      }
    }
  }

  // Pixel of the last frame, y from the top.
  Rgb pixel(int x, int y) const {
    const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3;
    return {m_pixels[at], m_pixels[at + 1], m_pixels[at + 2]};
  }

  // Pixels of a region (x, y from the top) that pass the test.
  template <class Test>
  int count(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += test(pixel(x, y)) ? 1 : 0;
    return n;
  }

  SceneGlPlayerC m_player{kWidth, kHeight};
  ReleasablePtr<PngImporterC> m_floor_picture;
  ReleasablePtr<JpgImporterC> m_backdrop_picture;
  ReleasablePtr<FileHandleC> m_floor_file;
  ReleasablePtr<FileHandleC> m_backdrop_file;
  std::vector<uint8_t> m_pixels;
  std::string m_frame_tag;
};

bool orange(const Rgb& p) {
  return p[0] > 150 && p[1] < p[0] * 3 / 4 && p[2] < 90;
}
bool cyan(const Rgb& p) {
  return p[2] > 180 && p[1] > 140 && p[0] < p[2] - 40;
}
bool blue(const Rgb& p) {
  return p[2] > p[0] + 25 && p[2] > p[1];
}
bool dark(const Rgb& p) {
  return p[0] + p[1] + p[2] < 160;
}

TEST_F(SparksSceneGlTest, DrawsItsCompositionThroughTheSection) {
  struct Frame {
    float seconds;
    int cyan;
  };
  std::vector<Frame> frames;
  for (float seconds : {0.0f, 2.25f, 5.0f, 9.0f, 13.0f, 15.5f}) {
    SCOPED_TRACE(seconds);
    draw_frame(seconds);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::set<int> colours;
    for (int y = 0; y < kHeight; y += 4)
      for (int x = 0; x < kWidth; x += 4) {
        const Rgb p = pixel(x, y);
        colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
      }
    EXPECT_GT(colours.size(), 200u);
    // The molten heart in the middle, the floor of blocks below it, the night above.
    EXPECT_GT(count(200, 60, 440, 340, orange), 4000);
    EXPECT_GT(count(0, 430, kWidth, kHeight, blue), kWidth * 50 * 4 / 10);
    EXPECT_GT(count(0, 0, 100, 40, dark), 100 * 40 / 2);
    frames.push_back({seconds, count(0, 0, kWidth, kHeight, cyan)});
  }
  // Shards grow out of the heart from bar 3 and the curves draw themselves out each bar.
  EXPECT_GT(frames[4].cyan, 3 * frames[0].cyan + 500);
  // The beat moves things between two frames a quarter beat apart.
  draw_frame(8.0f);
  const std::vector<uint8_t> on_beat = m_pixels;
  draw_frame(8.125f);
  size_t changed = 0;
  for (size_t i = 0; i < m_pixels.size(); ++i) changed += m_pixels[i] != on_beat[i] ? 1 : 0;
  EXPECT_GT(changed, m_pixels.size() / 20);
}

TEST_F(SparksSceneGlTest, PicturesShapeTheFloorAndScrollBehind) {
  draw_frame(5.0f);
  const std::vector<uint8_t> plain = m_pixels;
  show_pictures();
  m_frame_tag = "_pictures";
  draw_frame(5.0f);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // The floor's blocks take the star's heights and colours; the backdrop shows the plasma.
  const auto differing = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3;
        n += std::abs(m_pixels[at] - plain[at]) + std::abs(m_pixels[at + 1] - plain[at + 1]) +
                         std::abs(m_pixels[at + 2] - plain[at + 2]) >
                     30
                 ? 1
                 : 0;
      }
    return n;
  };
  EXPECT_GT(differing(0, 380, kWidth, kHeight), kWidth * 100 / 4);
  EXPECT_GT(differing(0, 0, 120, 60), 120 * 60 / 4);
  // The plasma drifts with the scene time.
  const std::vector<uint8_t> before = m_pixels;
  draw_frame(9.0f);
  int drifted = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const size_t at = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 3;
      drifted += m_pixels[at] != before[at] ? 1 : 0;
    }
  EXPECT_GT(drifted, 120 * 60 / 4);
}

}  // namespace
