// The "Hall" scene drawn through the scene player at a few scene times: the
// floor mirrors and shadows what stands on it and the beam casts its picture.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/values/color.h"
#include "engine/foundation/image.h"
#include "engine/foundation/node.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/planar/gloss_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "tests/support/scene_gl_player.h"
#include "tools/demo_scene_hall.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
using Frame = std::vector<std::uint8_t>;  // RGB rows from the bottom

// Stands in for a picture of the document: RGBA texels uploaded by the test.
class TestPicture : public Image {
 public:
  TestPicture(int width, int height, const std::vector<GLubyte>& rgba) {
    glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  int BindHostTexture(bool& uploaded, bool& mipmapped) override {
    glBindTexture(GL_TEXTURE_2D, m_name);
    uploaded = true;
    mipmapped = false;
    return BIND_OK;
  }

 protected:
  ~TestPicture() override { glDeleteTextures(1, &m_name); }

 private:
  GLuint m_name = 0;
};

// A banner four times as wide as high: bright stripes inside a frame,
// transparent around it (alpha 0 everywhere when hidden).
RefPtr<Image> banner(bool shown) {
  const int w = 128;
  const int h = 32;
  std::vector<GLubyte> texels(static_cast<std::size_t>(4 * w * h), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      GLubyte* t = &texels[static_cast<std::size_t>(4 * (y * w + x))];
      const bool inside = x > 6 && x < w - 7 && y > 6 && y < h - 7;
      const bool stripe = (x / 8) % 2 == 0;
      t[0] = 255;
      t[1] = stripe ? 210 : 90;
      t[2] = stripe ? 60 : 20;
      t[3] = shown && inside ? 255 : 0;
    }
  }
  return new TestPicture(w, h, texels);
}

// Grey tiles for the gloss maps.
RefPtr<Image> tiles() {
  const int side = 16;
  std::vector<GLubyte> texels(static_cast<std::size_t>(4 * side * side));
  for (int i = 0; i < side * side; ++i) {
    const bool joint = (i % side) % 8 == 0 || (i / side) % 8 == 0;
    const GLubyte v = joint ? 120 : 235;
    texels[4 * i] = texels[4 * i + 1] = texels[4 * i + 2] = v;
    texels[4 * i + 3] = 255;
  }
  return new TestPicture(side, side, texels);
}

template <class T>
T* find_child(Node* node) {
  for (int i = 0; node != nullptr && i < node->GetQuantity(); ++i) {
    RefPtr<Spatial> child = node->GetChild(i);
    if (T* found = child ? child->CastTo<T>() : nullptr) return found;
  }
  return nullptr;
}

class DemoSceneHallGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(m_player.OpenDevice());
    ASSERT_NO_FATAL_FAILURE(m_player.Load(demo_scene_hall::build_hall().Get()));
    Node* root = m_player.GetRoot();
    m_mirror = find_child<PlanarReflection>(root);
    m_shadow = find_child<PlanarShadow>(root);
    ASSERT_NE(nullptr, m_mirror);
    ASSERT_NE(nullptr, m_shadow);
    Node* exhibits = m_mirror->GetReflected() ? m_mirror->GetReflected()->CastTo<Node>() : nullptr;
    m_beam = find_child<ProjectedTexture>(exhibits);
    ASSERT_NE(nullptr, m_beam);
    ASSERT_NE(nullptr, m_beam->GetTexture());
    m_beam->GetTexture()->SetImage(banner(true));
    for (int i = 0; exhibits != nullptr && i < exhibits->GetQuantity(); ++i) {
      RefPtr<Spatial> child = exhibits->GetChild(i);
      GlossMap* gloss = child ? child->CastTo<GlossMap>() : nullptr;
      if (gloss != nullptr && gloss->GetTextureState() != nullptr && gloss->GetTextureState()->GetTexture(1))
        gloss->GetTextureState()->GetTexture(1)->SetImage(tiles());
    }
    ASSERT_NO_FATAL_FAILURE(m_player.Play("hall.oxa", demo_scene_hall::CAMERA_MAIN));
  }

  Frame draw(float seconds) { return m_player.Draw(seconds, ColorC(0, 0, 0, 1)); }

  // Writes the frame as a binary PPM (top row first) when SF_HALL_FRAMES names a folder.
  static void keep(const Frame& frame, const std::string& name) {
    const char* folder = std::getenv("SF_HALL_FRAMES");
    if (folder == nullptr) return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
      for (int y = kHeight - 1; y >= 0; --y)
        std::fwrite(&frame[static_cast<std::size_t>(3 * kWidth * y)], 1, 3 * kWidth, f);
      std::fclose(f);
    }
  }

  static int luma(const Frame& frame, int x, int y) {
    const std::uint8_t* p = &frame[static_cast<std::size_t>(3 * (y * kWidth + x))];
    return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
  }

  // Pixels of the rows [y0, y1) that differ between two frames by more than the threshold, split by sign.
  struct Change {
    int darker = 0;
    int brighter = 0;
  };
  static Change compare(const Frame& a, const Frame& b, int y0, int y1, int threshold) {
    Change change;
    for (int y = y0; y < y1; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int d = luma(b, x, y) - luma(a, x, y);
        if (d < -threshold) ++change.darker;
        if (d > threshold) ++change.brighter;
      }
    }
    return change;
  }

  SceneGlPlayerC m_player{kWidth, kHeight};
  PlanarReflection* m_mirror = nullptr;
  PlanarShadow* m_shadow = nullptr;
  ProjectedTexture* m_beam = nullptr;
};

TEST_F(DemoSceneHallGlTest, FloorMirrorsAndShadowsAndTheBeamCastsItsPicture) {
  for (float t : {0.0f, 5.25f, 10.5f, 15.0f}) {
    SCOPED_TRACE(t);
    const Frame full = draw(t);
    keep(full, "hall_" + std::to_string(static_cast<int>(t * 100)));
    // A drawn scene, not one flat colour.
    int lit = 0;
    for (int y = 0; y < kHeight; y += 4)
      for (int x = 0; x < kWidth; x += 4) lit += luma(full, x, y) > 40 ? 1 : 0;
    EXPECT_GT(lit, kWidth * kHeight / 16 / 3);

    // Without reflectance the lower half (the floor) loses the mirrored objects.
    const float reflectance = m_mirror->reflectance;
    m_mirror->reflectance = 0.0f;
    const Frame matte = draw(t);
    m_mirror->reflectance = reflectance;
    const Change mirrored = compare(matte, full, 0, kHeight / 2, 12);
    EXPECT_GT(mirrored.darker + mirrored.brighter, 300);

    // Without the shadow pass the floor is lit everywhere: the shadow only darkens.
    m_shadow->force_cull = true;
    const Frame unshadowed = draw(t);
    m_shadow->force_cull = false;
    const Change shadowed = compare(unshadowed, full, 0, kHeight, 12);
    EXPECT_GT(shadowed.darker, 300);
    EXPECT_EQ(0, shadowed.brighter);

    // A transparent slide leaves the sail and the wall plain.
    m_beam->GetTexture()->SetImage(banner(false));
    const Frame dark = draw(t);
    m_beam->GetTexture()->SetImage(banner(true));
    const Change beamed = compare(dark, full, 0, kHeight, 20);
    EXPECT_GT(beamed.brighter, 200);
  }
}

}  // namespace
