#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/image.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/planar/bump_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "platform/debug_output.h"
#include "tests/device_opengl/gl_test_fixture.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

struct Quad {
  Vector3 corners[4];
  ColorRGB color;
};

// One mesh of coloured quads, drawn through an EffectModel.
RefPtr<TriMesh> MakeMesh(const std::vector<Quad>& quads) {
  const int n = static_cast<int>(quads.size());
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(4 * n));
  RefPtr<SmartColorRGBDataContainer> colors(new SmartColorRGBDataContainer(4 * n));
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6 * n));
  for (int q = 0; q < n; ++q) {
    for (int i = 0; i < 4; ++i) {
      (*vertices)[4 * q + i] = quads[q].corners[i];
      (*colors)[4 * q + i] = quads[q].color;
    }
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) (*indices)[6 * q + i] = 4 * q + order[i];
  }
  RefPtr<TriMesh> mesh(new TriMesh(4 * n, vertices, nullptr, colors, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, 2 * n, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  // Back faces culled: the mirrored copy only shows when culling is reversed for it.
  RefPtr<CullState> cull(new CullState());
  cull->enabled = true;
  cull->front_face = CullState::FRONT_CCW;
  cull->cull_face = CullState::CULL_BACK;
  mesh->SetRenderState(cull);
  mesh->ResolveRenderStates(nullptr);
  return mesh;
}

class PlanarPassesGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    device = gltest::make_device(64, 64);
    ASSERT_NE(nullptr, device.get());
    renderer.ScanCapabilities();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    renderer.ApplyDefaultStates();
    renderer.EnableVertexArray();
    renderer.SetCamera(camera);
  }

  // Red or green or blue channel of a pixel, as 0-255.
  static int Channel(int x, int y, int channel) { return gltest::read_pixel(x, y)[channel]; }

  gltest::DevicePtr device;
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  RefPtr<Camera> camera = new Camera();
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
};

TEST_F(PlanarPassesGlTest, ReflectionAppearsMirroredInsideTheMirrorOnly) {
  ASSERT_TRUE(renderer.reflection_support) << "needs stencil bits and blend colour";
  // A mirror tilted 45 degrees (normal (0, 1, 1)) over the lower half of the view.
  RefPtr<TriMesh> mirror =
      MakeMesh({{{Vector3(-1, 0, 0), Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(1, 0, 0)}, ColorRGB(0, 0, 1)}});
  // In front of it, a quad green above and red below, facing (0, -1, 1).
  RefPtr<TriMesh> object = MakeMesh({
      {{Vector3(-0.2f, 0.5f, 0.5f), Vector3(0.2f, 0.5f, 0.5f), Vector3(0.2f, 0.7f, 0.7f), Vector3(-0.2f, 0.7f, 0.7f)},
       ColorRGB(0, 1, 0)},
      {{Vector3(-0.2f, 0.3f, 0.3f), Vector3(0.2f, 0.3f, 0.3f), Vector3(0.2f, 0.5f, 0.5f), Vector3(-0.2f, 0.5f, 0.5f)},
       ColorRGB(1, 0, 0)},
  });
  RefPtr<PlanarReflection> node = new PlanarReflection(object, mirror, 0.25f);
  {
    ScopedPlayerContext scoped(&context);
    node->Draw(renderer);
  }
  // The object itself: green above red.
  EXPECT_GT(Channel(32, 51, 1), 200);
  EXPECT_GT(Channel(32, 45, 0), 200);
  // Its image, a quarter strong over the mirror's blue: red above green.
  EXPECT_NEAR(64, Channel(32, 19, 0), 8);
  EXPECT_NEAR(191, Channel(32, 19, 2), 8);
  EXPECT_NEAR(64, Channel(32, 13, 1), 8);
  // The mirror elsewhere is plain blue; above it nothing but the object.
  EXPECT_NEAR(255, Channel(6, 16, 2), 4);
  EXPECT_EQ(0, Channel(6, 16, 0));
  EXPECT_EQ(0, Channel(6, 48, 0) + Channel(6, 48, 1) + Channel(6, 48, 2));
  EXPECT_FALSE(renderer.reflection_in_progress);
  EXPECT_FALSE(renderer.cull_reversed);
}

TEST_F(PlanarPassesGlTest, ShadowDarkensOnlyTheReceiver) {
  ASSERT_TRUE(renderer.stencil_present);
  // A grey floor over the lower half of the view: the plane y + z = 0.
  RefPtr<TriMesh> floor = MakeMesh(
      {{{Vector3(-1, 0, 0), Vector3(-1, -1, 1), Vector3(1, -1, 1), Vector3(1, 0, 0)}, ColorRGB(0.8f, 0.8f, 0.8f)}});
  // A small caster in front of the floor, lit from straight above.
  RefPtr<TriMesh> caster = MakeMesh(
      {{{Vector3(-0.1f, 0.4f, 0.4f), Vector3(0.1f, 0.4f, 0.4f), Vector3(0.1f, 0.6f, 0.6f), Vector3(-0.1f, 0.6f, 0.6f)},
        ColorRGB(1, 0, 0)}});
  RefPtr<DirectionalLight> light = new DirectionalLight();
  light->direction = Vector3(0, -1, 0);
  RefPtr<PlanarShadow> node = new PlanarShadow(caster, floor, light);
  {
    ScopedPlayerContext scoped(&context);
    node->Draw(renderer);
  }
  const int lit = Channel(6, 16, 0);
  EXPECT_NEAR(204, lit, 4);
  // Straight down, the caster's shadow covers x in [-0.1, 0.1], y in [-0.6, -0.4].
  const int shadowed = Channel(32, 16, 0);
  EXPECT_NEAR(lit / 2, shadowed, 6);
  // Above the floor nothing is darkened or drawn but the caster.
  EXPECT_GT(Channel(32, 48, 0), 200);
  EXPECT_EQ(0, Channel(6, 48, 0));
}

// A one-texel picture uploaded by the test.
class TexelImage : public Image {
 public:
  TexelImage(GLubyte r, GLubyte g, GLubyte b) {
    const GLubyte texel[3] = {r, g, b};
    glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, texel);
  }
  int BindHostTexture(bool& uploaded, bool& mipmapped) override {
    glBindTexture(GL_TEXTURE_2D, m_name);
    uploaded = true;
    mipmapped = false;
    return BIND_OK;
  }

 protected:
  ~TexelImage() override { glDeleteTextures(1, &m_name); }

 private:
  GLuint m_name = 0;
};

TEST_F(PlanarPassesGlTest, BumpPassShadesByTheLightDirection) {
  ASSERT_TRUE(renderer.bump_support);
  // A lit quad over the view with uvs in set 0 and in the bump pass's set.
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(4));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(4));
  RefPtr<SmartColorRGBDataContainer> colors(new SmartColorRGBDataContainer(4));
  RefPtr<SmartVector2fDataContainer> uv(new SmartVector2fDataContainer(4));
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    (*vertices)[i] = Vector3(corners[i][0], corners[i][1], 0.0f);
    (*normals)[i] = Vector3(0, 0, 1);
    (*uv)[i] = Vector2((corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2);
  }
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6));
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) (*indices)[i] = order[i];
  RefPtr<TriMesh> mesh(new TriMesh(4, vertices, normals, colors, uv, nullptr, nullptr, nullptr, uv, nullptr, nullptr, 2,
                                   indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  mesh->ResolveRenderStates(nullptr);

  // A flat normal map: every texel is the normal (0, 0, 1).
  RefPtr<Texture> normal_map(new Texture());
  normal_map->SetImage(new TexelImage(128, 128, 255));
  RefPtr<DirectionalLight> light = new DirectionalLight();
  RefPtr<BumpMap> node = new BumpMap(mesh, normal_map, light, false);

  const auto shade = [&](const Vector3& direction) {
    light->direction = direction;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    ScopedPlayerContext scoped(&context);
    node->Draw(renderer);
    const auto pixel = gltest::read_pixel(32, 32);
    return pixel[0] + pixel[1] + pixel[2];
  };
  const int head_on = shade(Vector3(0, 0, -1));
  const int grazing = shade(Vector3(-1, 0, 0));
  // Facing the light the surface is lit (light vector times the colours
  // of the second pass); with the light in its plane it is dark.
  EXPECT_GT(head_on, 400) << "grazing " << grazing;
  EXPECT_LT(grazing, 60) << "head on " << head_on;
  EXPECT_EQ(nullptr, renderer.current_bump_map);
  EXPECT_FALSE(renderer.texture_lock);
  EXPECT_FALSE(renderer.blending_lock);
}

// A picture of RGB texels uploaded by the test.
class PictureImage : public Image {
 public:
  PictureImage(int width, int height, const std::vector<GLubyte>& rgb) {
    glGenTextures(1, &m_name);
    glBindTexture(GL_TEXTURE_2D, m_name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  }
  int BindHostTexture(bool& uploaded, bool& mipmapped) override {
    glBindTexture(GL_TEXTURE_2D, m_name);
    uploaded = true;
    mipmapped = false;
    return BIND_OK;
  }

 protected:
  ~PictureImage() override { glDeleteTextures(1, &m_name); }

 private:
  GLuint m_name = 0;
};

TEST_F(PlanarPassesGlTest, ProjectedPictureLandsInsideTheProjectorsFrustumOnly) {
  ASSERT_GE(renderer.texture_unit_count, 2);
  // A dark floor filling the view.
  RefPtr<TriMesh> floor = MakeMesh(
      {{{Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(1, 1, 0), Vector3(-1, 1, 0)}, ColorRGB(0.2f, 0.2f, 0.2f)}});
  // A picture red on the left, green on the right, added to what it falls on.
  RefPtr<Texture> slide(new Texture());
  slide->SetImage(new PictureImage(2, 1, {255, 0, 0, 0, 255, 0}));
  slide->apply = Texture::AM_ADD;
  slide->uv_mode = Texture::CLAMP_BORDER_S_CLAMP_BORDER_T;
  // Three units in front of the floor, off to the right, looking straight at
  // it: its frustum covers x in [0.1, 0.7], y in [-0.3, 0.3].
  RefPtr<Camera> projector = new Camera();
  projector->SetFrustum(1.0f, 10.0f, -0.1f, 0.1f, 0.1f, -0.1f);
  projector->SetFrame(Vector3(0.4f, 0, 3), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
  RefPtr<ProjectedTexture> node = new ProjectedTexture(floor, projector, slide);
  {
    ScopedPlayerContext scoped(&context);
    node->Draw(renderer);
  }
  // Pixel x = 32 (1 + world x): the left half of the picture at world x 0.25,
  // the right half at 0.55.
  EXPECT_GT(Channel(40, 32, 0), 200);
  EXPECT_NEAR(51, Channel(40, 32, 1), 6);
  EXPECT_GT(Channel(50, 32, 1), 200);
  EXPECT_NEAR(51, Channel(50, 32, 0), 6);
  // Outside the frustum (left of it, above it, beside it) the floor is plain.
  for (const auto& at : {std::pair<int, int>{20, 32}, {45, 56}, {45, 8}, {60, 32}}) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(51, Channel(at.first, at.second, c), 6) << at.first << "," << at.second;
  }
  EXPECT_EQ(0, renderer.texture_unit_mask);

  // Drawn again without the projection, the picture is gone from the floor.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  {
    ScopedPlayerContext scoped(&context);
    floor->force_cull = false;
    floor->Draw(renderer);
  }
  EXPECT_NEAR(51, Channel(40, 32, 0), 6);
}

// Runs out of memory on its n-th draw (from 1) of all those sharing the count.
class ExhaustingEffect : public CountingEffect {
 public:
  explicit ExhaustingEffect(int& countdown) : m_countdown(countdown) {}
  bool Draw() override {
    if (m_countdown > 0 && --m_countdown == 0) throw std::bad_alloc();
    return true;
  }

 private:
  int& m_countdown;
};

// The stencil values of the whole view.
std::vector<GLubyte> ReadStencil() {
  std::vector<GLubyte> values(64 * 64);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 64, 64, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, values.data());
  return values;
}

std::vector<GLubyte> ReadColours() {
  std::vector<GLubyte> values(64 * 64 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, values.data());
  return values;
}

int CountMarked(const std::vector<GLubyte>& stencil) {
  int marked = 0;
  for (GLubyte value : stencil) marked += value != 0 ? 1 : 0;
  return marked;
}

TEST_F(PlanarPassesGlTest, ADrawingCutShortLeavesNoStencilMarkForTheNextMirror) {
  ASSERT_TRUE(renderer.reflection_support) << "needs stencil bits and blend colour";
  int countdown = 0;
  // A mirror tilted as above over the lower left of the view, an object in
  // front of it, and the drawing-ending effect on both meshes after their model.
  const auto mirror_at = [&](float left, float right, const ColorRGB& color) {
    RefPtr<TriMesh> mesh =
        MakeMesh({{{Vector3(left, 0, 0), Vector3(left, -1, 1), Vector3(right, -1, 1), Vector3(right, 0, 0)}, color}});
    mesh->AttachEffect(new ExhaustingEffect(countdown));
    return mesh;
  };
  const auto object_at = [&](float left, float right) {
    RefPtr<TriMesh> mesh = MakeMesh({{{Vector3(left, 0.3f, 0.3f), Vector3(right, 0.3f, 0.3f),
                                       Vector3(right, 0.7f, 0.7f), Vector3(left, 0.7f, 0.7f)},
                                      ColorRGB(0, 1, 0)}});
    mesh->AttachEffect(new ExhaustingEffect(countdown));
    return mesh;
  };
  RefPtr<PlanarReflection> first =
      new PlanarReflection(object_at(-0.8f, -0.4f), mirror_at(-1, -0.2f, {0, 0, 1}), 0.25f);
  RefPtr<DirectionalLight> light = new DirectionalLight();
  light->direction = Vector3(0, -1, 0);
  RefPtr<PlanarShadow> shadow = new PlanarShadow(object_at(-0.8f, -0.4f), mirror_at(-1, -0.2f, {1, 1, 1}), light);
  // The mirror drawn later in the frame (by another scene), on the right,
  // with the same stencil value; its object spans the view, so its mirrored
  // copy shows wherever the stencil holds that value.
  RefPtr<PlanarReflection> second = new PlanarReflection(object_at(-0.9f, 0.9f), mirror_at(0.2f, 1, {1, 0, 0}), 0.25f);
  first->stencil_value = 1;
  shadow->stencil_value = 1;
  second->stencil_value = 1;

  ScopedPlayerContext scoped(&context);
  platform::DebugOutputCapture quiet;
  // Draws a drawing in a frame of its own scene with the given work limit,
  // its GL attributes kept as the player keeps them; answers the work the
  // frame did.
  const auto draw = [&](Spatial& node, std::size_t limit) {
    const auto budget = std::make_shared<SceneBudget>("mirror.oxa");
    budget->SetFrameWorkLimit(limit);
    const ScopedSceneBudget scope(budget);
    budget->BeginFrame();
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    try {
      node.Draw(renderer);
    } catch (const std::bad_alloc&) {
    }
    glPopAttrib();
    return budget->GetFrameWork();
  };
  const auto clear = [] { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT); };
  // The first drawing cut short as `cut` sets, then the second mirror; when
  // `cleared`, the stencil buffer is cleared between them. Answers the stencil
  // marks left by the first and the picture at the end.
  struct Result {
    int marked = 0;
    std::vector<GLubyte> picture;
  };
  const auto frame = [&](Spatial& cut_node, std::size_t limit, int failing, bool cleared) {
    clear();
    countdown = failing;
    draw(cut_node, limit);
    countdown = 0;
    Result result;
    result.marked = CountMarked(ReadStencil());
    if (cleared) glClear(GL_STENCIL_BUFFER_BIT);
    draw(*second, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
    result.picture = ReadColours();
    return result;
  };
  const auto check = [&](Spatial& cut_node, std::size_t limit, int failing) {
    const Result found = frame(cut_node, limit, failing, false);
    EXPECT_EQ(0, found.marked) << "limit " << limit << ", failing at draw " << failing;
    EXPECT_TRUE(found.picture == frame(cut_node, limit, failing, true).picture) << "the second mirror is changed";
  };

  // Every drawing once beforehand, so that the driver's code for their states
  // is built and what a drawing pays does not hang on the drawings before it.
  for (Spatial* node :
       {static_cast<Spatial*>(first.Get()), static_cast<Spatial*>(shadow.Get()), static_cast<Spatial*>(second.Get())}) {
    clear();
    draw(*node, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
  }
  for (Spatial* node : {static_cast<Spatial*>(first.Get()), static_cast<Spatial*>(shadow.Get())}) {
    const bool reflection = node == first.Get();
    SCOPED_TRACE(reflection ? "reflection" : "shadow");
    clear();
    const std::size_t whole = draw(*node, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
    // The uncut drawing still marks as before (a reflection's blend inverts its marks).
    EXPECT_GT(CountMarked(ReadStencil()), 0);
    ASSERT_LT(whole, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
    // Each amount of work the drawing pays in turn is refused: the work done
    // before the cut steps up through every payment.
    int cuts = 0;
    std::size_t paid = 0;
    while (paid < whole) {
      SCOPED_TRACE("cut after " + std::to_string(paid) + " units");
      check(*node, paid, 0);
      ++cuts;
      // The least limit that pays for more than `paid`.
      std::size_t low = paid + 1;
      std::size_t high = whole;
      while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        clear();
        if (draw(*node, mid) > paid) {
          high = mid;
        } else {
          low = mid + 1;
        }
      }
      clear();
      paid = draw(*node, low);
    }
    EXPECT_GE(cuts, reflection ? 6 : 4);
    // Each draw in turn runs out of memory, until the drawing has fewer draws.
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE("failing at draw " + std::to_string(failing));
      clear();
      countdown = failing;
      draw(*node, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
      const bool thrown = countdown == 0;
      countdown = 0;
      if (!thrown) {
        EXPECT_GE(failing, reflection ? 6 : 4);
        break;
      }
      check(*node, SceneBudget::DEFAULT_FRAME_WORK_LIMIT, failing);
    }
  }
  EXPECT_FALSE(renderer.reflection_in_progress);
  EXPECT_FALSE(renderer.cull_reversed);
}

}  // namespace
