/*
 * Draws ProjectedTexture nodes through the OpenGL renderer into a recording GL and checks the
 * calls left behind. One test folds the recorded texture matrix calls into a matrix and sends
 * world points through it, one runs a table of unusable units, parts and cameras, and one saves,
 * reloads and corrupts a stream. The fixture's tests share one recorder per run, so its calls are
 * cleared before each draw that is checked.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "tests/engine/support/recording_gl.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

using Vec4 = std::array<double, 4>;
using Mat4 = std::array<double, 16>;  // column-major, as GL takes it

Mat4 Identity() {
  Mat4 m{};
  for (int i = 0; i < 4; ++i) m[5 * i] = 1.0;
  return m;
}

// Gives a * b, which acts on a point with b first and a second.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
  Mat4 out{};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) out[4 * col + row] += a[4 * k + row] * b[4 * col + k];
  return out;
}

Vec4 Apply(const Mat4& m, const Vec4& v) {
  Vec4 out{};
  for (int row = 0; row < 4; ++row)
    for (int k = 0; k < 4; ++k) out[row] += m[4 * k + row] * v[k];
  return out;
}

// The GL_TEXTURE matrix the recorded calls build between its push and the
// return to the modelview matrix.
Mat4 TextureMatrix(const RecordingGl& gl) {
  // Each call multiplies on the right, as GL does, so the last one recorded is the first to act on
  // a point. Calls made in another matrix mode are skipped, which keeps the mesh's own modelview
  // pop from ending the walk early.
  Mat4 m = Identity();
  bool texture = false;
  for (const GlCall& c : gl.calls) {
    if (c.name == "MatrixMode") texture = c.args[0] == GL_TEXTURE;
    if (!texture) continue;
    Mat4 step = Identity();
    if (c.name == "Translatef") {
      for (int i = 0; i < 3; ++i) step[12 + i] = c.args[i];
    } else if (c.name == "Scalef") {
      for (int i = 0; i < 3; ++i) step[5 * i] = c.args[i];
    } else if (c.name == "Frustum") {
      const double l = c.args[0], r = c.args[1], b = c.args[2], t = c.args[3], n = c.args[4], f = c.args[5];
      // The glFrustum matrix, one column per four entries. The -1 puts the negated eye z into w,
      // so w becomes the depth in front of the projector.
      step = Mat4{2 * n / (r - l),
                  0,
                  0,
                  0,
                  0,
                  2 * n / (t - b),
                  0,
                  0,
                  (r + l) / (r - l),
                  (t + b) / (t - b),
                  -(f + n) / (f - n),
                  -1,
                  0,
                  0,
                  -2 * f * n / (f - n),
                  0};
    } else if (c.name == "MultMatrixf") {
      for (int i = 0; i < 16; ++i) step[i] = c.args[i];
    } else if (c.name == "LoadIdentity") {
      m = Identity();
      continue;
    } else if (c.name == "PopMatrix") {
      break;
    } else {
      continue;
    }
    m = Multiply(m, step);
  }
  return m;
}

// The triangles repeat the same three vertices: two of them give the indices 0, 1, 2, 0, 1, 2, so
// one full draw shows up as a DrawElements count of 6.
RefPtr<TriMesh> Mesh(int triangles) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  (*vertices)[0] = Vector3(0, 0, 0);
  (*vertices)[1] = Vector3(1, 0, 0);
  (*vertices)[2] = Vector3(0, 1, 0);
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * triangles));
  for (int i = 0; i < 3 * triangles; ++i) (*indices)[i] = i % 3;
  RefPtr<TriMesh> mesh(new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, triangles, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}

// Five units above the origin looking straight down, +x to the right of its picture.
RefPtr<Camera> Projector() {
  RefPtr<Camera> camera = new Camera();
  // The arguments run near, far, left, right, top, bottom. A half width of 0.5 at depth 1 grows to
  // 2.5 at depth 5, where the origin lies.
  camera->SetFrustum(1.0f, 10.0f, -0.5f, 0.5f, 0.5f, -0.5f);
  // Location, left, up and direction. Up is world -z, so a point at negative z lands in the upper
  // half of the picture.
  camera->SetFrame(Vector3(0, 5, 0), Vector3(-1, 0, 0), Vector3(0, 0, -1), Vector3(0, -1, 0));
  return camera;
}

// Member order matters here: use_gl is built from gl, and renderer is a reference bound through
// renderer_ref, so each must be declared after what it uses.
class ProjectedTextureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    // The version is set before the scan that follows it. The calls made by the setup are dropped
    // last, so that indices and counts cover only the draw under test.
    gl.version = "1.3.0";
    renderer.ScanCapabilities();
    renderer.SetCamera(camera);
    gl.calls.clear();
  }

  std::vector<int> Draws() const {
    std::vector<int> counts;
    for (const GlCall& c : gl.Named("DrawElements")) counts.push_back(static_cast<int>(c.args[1]));
    return counts;
  }

  // Index of the first call of that name with those leading arguments, or -1.
  int IndexOf(const std::string& name, std::vector<double> args = {}) const {
    for (std::size_t i = 0; i < gl.calls.size(); ++i) {
      const GlCall& c = gl.calls[i];
      // An empty argument list matches on the name alone. The size check keeps std::equal from
      // reading past the end of a call with fewer arguments.
      if (c.name == name && c.args.size() >= args.size() && std::equal(args.begin(), args.end(), c.args.begin()))
        return static_cast<int>(i);
    }
    return -1;
  }

  void Draw(Spatial* node) {
    ScopedPlayerContext scoped(&context);
    node->Draw(renderer);
  }

  RecordingGl gl;
  ScopedGlApi use_gl{gl};
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  RefPtr<Camera> camera = new Camera();
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  RefPtr<TriMesh> subject = Mesh(2);
};

TEST_F(ProjectedTextureTest, HighestFreeUnitCarriesTheProjectorsMatrixWhileTheSubjectDraws) {
  ASSERT_EQ(4, renderer.texture_unit_count);
  // With 3 and 2 reserved out of units 0 to 3, unit 1 is the highest one left.
  renderer.AllocateTextureUnit(3);
  renderer.AllocateTextureUnit(2);
  RefPtr<ProjectedTexture> node = new ProjectedTexture(subject, Projector(), new Texture());
  Draw(node);

  EXPECT_EQ(std::vector<int>{6}, Draws());
  const int select = IndexOf("ActiveTexture", {GL_TEXTURE1});
  const int gen = IndexOf("TexGeni", {GL_S, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR});
  const int load = IndexOf("Frustum");
  const int draw = IndexOf("DrawElements");
  const int pop = IndexOf("PopMatrix");
  const int off = IndexOf("Disable", {GL_TEXTURE_GEN_S});
  // IndexOf gives -1 for a call that was not made, which would slip through the first less-than
  // check. Once select is known to be found, each later step of the chain must have been found
  // too.
  ASSERT_GE(select, 0);
  EXPECT_LT(select, gen);
  EXPECT_LT(gen, load);
  EXPECT_LT(load, draw);
  // The mesh draw pops its own modelview matrix; the texture matrix goes after it.
  const std::vector<GlCall> pops = gl.Named("PopMatrix");
  ASSERT_GE(pops.size(), 2u);
  EXPECT_LT(draw, off);
  EXPECT_LT(pop, off);
  // Identity eye planes for s, t, r, q.
  const std::vector<GlCall> planes = gl.Named("TexGenfv");
  ASSERT_EQ(4u, planes.size());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(GL_EYE_PLANE, planes[i].args[1]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(i == k ? 1.0 : 0.0, planes[i].args[2 + k]) << i << " " << k;
  }
  EXPECT_TRUE(gl.Has("Frustum", {-0.5, 0.5, -0.5, 0.5, 1.0, 10.0}));

  // World points through the texture matrix: below the projector the middle
  // of the picture, 2.5 to the side (the frustum's edge at depth 5) its border.
  const Mat4 m = TextureMatrix(gl);
  struct Case {
    Vec4 world;
    double s, t;
  };
  // Worked for the last row: x = -1.25 at depth 5 gives -1.25 * 2 / 5 = -0.5, and mapping -1..1
  // onto 0..1 makes s = 0.25. World z = 1.25 lies below the middle of the picture, so t is 0.25 as
  // well.
  const Case cases[] = {{{0, 0, 0, 1}, 0.5, 0.5},
                        {{2.5, 0, 0, 1}, 1.0, 0.5},
                        {{0, 0, -2.5, 1}, 0.5, 1.0},
                        {{-1.25, 0, 1.25, 1}, 0.25, 0.25}};
  for (const Case& c : cases) {
    const Vec4 st = Apply(m, c.world);
    ASSERT_GT(st[3], 0.0);
    EXPECT_NEAR(c.s, st[0] / st[3], 1e-5) << c.world[0] << " " << c.world[2];
    EXPECT_NEAR(c.t, st[1] / st[3], 1e-5) << c.world[0] << " " << c.world[2];
  }

  // Unit 1 is free again, the others stay reserved; unit 0 is selected.
  EXPECT_EQ((1 << 3) | (1 << 2), renderer.texture_unit_mask);
  EXPECT_EQ(GL_TEXTURE0, gl.Named("ActiveTexture").back().args[0]);
  EXPECT_TRUE(subject->force_cull);
}

// Each row must draw the subject once and leave the unit mask as it found it, whether or not the
// projection is added.
TEST_F(ProjectedTextureTest, BadUnitsAndMissingPartsDrawTheSubjectPlainly) {
  struct Case {
    const char* what;
    int32_t unit;
    bool projector;
    bool texture;
    int reserved;   // mask reserved before the draw
    int projected;  // unit used, or -1 for a plain draw
    std::function<void(Camera&)> bend = nullptr;
  };
  // The renderer has four units, so 4 is the first past the end and a mask of 15 reserves 0 to 3.
  // The last three rows bend the camera out of shape: a near distance of 0, left equal to right,
  // and up parallel to the direction.
  const Case cases[] = {
      {"requested unit", 2, true, true, 0, 2},
      {"requested unit 0", 0, true, true, 0, 0},
      {"unit past the renderer's units", 4, true, true, 0, -1},
      {"negative unit", -2, true, true, 0, -1},
      {"huge unit", 1 << 20, true, true, 0, -1},
      {"requested unit reserved", 1, true, true, 1 << 1, -1},
      {"no free unit", -1, true, true, 15, -1},
      {"no projector", -1, false, true, 0, -1},
      {"no texture", -1, true, false, 0, -1},
      {"near plane at the eye", -1, true, true, 0, -1,
       [](Camera& c) { c.SetFrustum(0.0f, 10.0f, -0.5f, 0.5f, 0.5f, -0.5f); }},
      {"flat frustum", -1, true, true, 0, -1, [](Camera& c) { c.SetFrustum(1.0f, 10.0f, 0.5f, 0.5f, 0.5f, -0.5f); }},
      {"up along the view", -1, true, true, 0, -1,
       [](Camera& c) { c.SetFrame(Vector3(0, 5, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0)); }},
  };
  for (const Case& c : cases) {
    RefPtr<Camera> projector = Projector();
    if (c.bend) c.bend(*projector);
    RefPtr<ProjectedTexture> node = new ProjectedTexture(subject, c.projector ? projector.Get() : nullptr,
                                                         c.texture ? new Texture() : nullptr, c.unit);
    // Written directly, so a row starts with exactly its own reservations.
    renderer.texture_unit_mask = c.reserved;
    gl.calls.clear();
    Draw(node);
    EXPECT_EQ(std::vector<int>{6}, Draws()) << c.what;
    EXPECT_EQ(c.reserved, renderer.texture_unit_mask) << c.what;
    if (c.projected < 0) {
      EXPECT_TRUE(gl.Named("TexGenfv").empty()) << c.what;
      EXPECT_TRUE(gl.Named("Frustum").empty()) << c.what;
    } else {
      EXPECT_EQ(4u, gl.Named("TexGenfv").size()) << c.what;
      // Texture generation state belongs to the active unit, so the unit has to be selected before
      // the planes are set.
      EXPECT_LT(IndexOf("ActiveTexture", {double(GL_TEXTURE0 + c.projected)}), IndexOf("TexGenfv")) << c.what;
    }
    EXPECT_TRUE(subject->force_cull) << c.what;
  }
  renderer.texture_unit_mask = 0;

  // Without a subject nothing is drawn.
  RefPtr<ProjectedTexture> empty = new ProjectedTexture(nullptr, Projector(), new Texture());
  gl.calls.clear();
  Draw(empty);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(ProjectedTextureTest, StreamRoundTripAndWrongClassLinks) {
  EXPECT_NE(nullptr, StreamFactoryMap::Find("QsgProjectedTexture"));
  // Cleared before the node is made, so that after loading the flag forced on the subject can be
  // told apart from the subject's own value, which must still be false.
  subject->force_cull = false;
  RefPtr<Node> root = new Node(2, 1);
  root->AttachChild(subject);
  RefPtr<Camera> projector = Projector();
  projector->SetName("Lamp");
  root->AttachChild(new ProjectedTexture(subject, projector, new Texture(), 3));

  RefPtr<Object> loaded = LoadObject(SaveObject(root));
  ASSERT_TRUE(loaded);
  Node* loaded_root = loaded->CastTo<Node>();
  ASSERT_NE(nullptr, loaded_root);
  RefPtr<Spatial> child = loaded_root->GetChild(1);
  ProjectedTexture* node = child ? child->CastTo<ProjectedTexture>() : nullptr;
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(3, node->texture_unit);
  EXPECT_EQ(loaded_root->GetChild(0).Get(), node->GetSubject());
  EXPECT_TRUE(node->GetSubject()->force_cull);
  EXPECT_FALSE(node->GetSubjectOwnForceCull());
  ASSERT_NE(nullptr, node->GetProjector());
  ASSERT_NE(nullptr, node->GetTexture());
  EXPECT_EQ(node->GetProjector(), node->FindByName("Lamp"));
  float n = 0, f = 0, l = 0, r = 0, t = 0, b = 0;
  node->GetProjector()->GetFrustum(n, f, l, r, t, b);
  EXPECT_FLOAT_EQ(10.0f, f);
  EXPECT_FLOAT_EQ(-0.5f, l);

  // The projector's and the texture's links swapped: neither resolves to its
  // class and the stream is refused.
  RefPtr<ProjectedTexture> lone = new ProjectedTexture(subject, projector, new Texture(), 1);
  std::vector<uint8_t> bytes = SaveObject(lone);
  // The last 12 bytes of the record are three 4-byte links. The swap exchanges those at offsets 4
  // and 8 and leaves the first alone.
  const int links = kFirstRecordOffset + lone->GetStreamSize() - 12;
  std::vector<uint8_t> swapped = bytes;
  std::copy(bytes.begin() + links + 4, bytes.begin() + links + 8, swapped.begin() + links + 8);
  std::copy(bytes.begin() + links + 8, bytes.begin() + links + 12, swapped.begin() + links + 4);
  // If the two links were equal the swap would change nothing, and the refusal below would prove
  // nothing.
  ASSERT_NE(bytes, swapped);
  EXPECT_FALSE(LoadObject(swapped));
}

}  // namespace
