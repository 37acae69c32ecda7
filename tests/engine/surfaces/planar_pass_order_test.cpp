#include <GL/glew.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/image.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/startup/engine_startup.h"
#include "engine/surfaces/planar/bump_map.h"
#include "engine/surfaces/planar/gloss_map.h"
#include "engine/surfaces/planar/planar_reflection.h"
#include "engine/surfaces/planar/planar_shadow.h"
#include "engine/surfaces/planar/projected_texture.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recording_gl.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

// A triangle of n triangles' worth of indices, so draws can be told apart by count.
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

// An image that binds without a host.
class BoundImage : public Image {
 public:
  int BindHostTexture(bool& uploaded, bool& mipmapped) override {
    uploaded = true;
    mipmapped = false;
    return BIND_OK;
  }
};

class PlanarPassOrderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void Scan(int stencil_bits) {
    gl.version = "1.3.0";
    gl.extensions = "GL_EXT_blend_color";
    gl.integers[GL_STENCIL_BITS] = stencil_bits;
    renderer.ScanCapabilities();
    renderer.SetCamera(camera);
    gl.calls.clear();
  }

  // Index counts of the draw calls, in order (the plane has 1 triangle, the object 2).
  std::vector<int> Draws() const {
    std::vector<int> counts;
    for (const GlCall& c : gl.Named("DrawElements")) counts.push_back(static_cast<int>(c.args[1]));
    return counts;
  }

  void Draw(Spatial* node) {
    ScopedPlayerContext scoped(&context);
    node->Draw(renderer);
  }

  // Draws one frame of the scene; the number of meshes drawn.
  int DrawFrame(Spatial* root) {
    gl.calls.clear();
    Draw(root);
    return gl.Count("DrawElements");
  }

  RecordingGl gl;
  ScopedGlApi use_gl{gl};
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  RefPtr<Camera> camera = new Camera();
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  RefPtr<TriMesh> plane = Mesh(1);
  RefPtr<TriMesh> object = Mesh(2);
};

TEST_F(PlanarPassOrderTest, WithoutStencilBitsPlaneThenObjectOnce) {
  Scan(0);
  RefPtr<DirectionalLight> light = new DirectionalLight();
  for (bool reflection : {false, true}) {
    RefPtr<Spatial> node;
    if (reflection) {
      node = new PlanarReflection(object, plane, 0.5f);
    } else {
      node = new PlanarShadow(object, plane, light);
    }
    gl.calls.clear();
    Draw(node);
    EXPECT_EQ((std::vector<int>{3, 6}), Draws());
    EXPECT_TRUE(gl.Named("StencilFunc").empty());
    EXPECT_FALSE(gl.Has("Enable", {GL_STENCIL_TEST}));
  }
}

TEST_F(PlanarPassOrderTest, ReflectionStencilReferenceAndDegenerateNormal) {
  Scan(8);
  struct Case {
    const char* what;
    Vector3 normal;
    int32_t stencil;
    int reference;  // 0: drawn plainly
  };
  const Case cases[] = {
      {"ordinary", Vector3(0, 0, 1), 3, 3},
      {"non-unit normal", Vector3(0, 0, 7), 3, 3},
      {"zero stencil would select the cleared screen", Vector3(0, 0, 1), 0, 1},
      {"beyond the stencil bits", Vector3(0, 0, 1), 0x105, 5},
      {"zero normal", Vector3(0, 0, 0), 3, 0},
  };
  for (const Case& c : cases) {
    RefPtr<PlanarReflection> mirror = new PlanarReflection(object, plane, 0.5f);
    mirror->normal = c.normal;
    mirror->stencil_value = c.stencil;
    gl.calls.clear();
    Draw(mirror);
    if (c.reference == 0) {
      EXPECT_EQ((std::vector<int>{3, 6}), Draws()) << c.what;
      EXPECT_TRUE(gl.Named("ClipPlane").empty()) << c.what;
      continue;
    }
    ASSERT_FALSE(gl.Named("StencilFunc").empty()) << c.what;
    for (const GlCall& call : gl.Named("StencilFunc")) EXPECT_EQ(c.reference, call.args[1]) << c.what;
    // Mark, far plane, mirrored object, blend, real object.
    EXPECT_EQ((std::vector<int>{3, 3, 6, 3, 6}), Draws()) << c.what;
    const std::vector<GlCall> clip = gl.Named("ClipPlane");
    ASSERT_EQ(1u, clip.size()) << c.what;
    EXPECT_DOUBLE_EQ(1.0, clip[0].args[3]) << c.what;
    EXPECT_FALSE(renderer.cull_reversed);
    EXPECT_FALSE(renderer.reflection_in_progress);
  }
}

TEST_F(PlanarPassOrderTest, GlossUnitReservedOnlyWithinRange) {
  Scan(8);
  struct Case {
    int32_t unit;
    std::vector<int> draws;
  };
  const Case cases[] = {{2, {6, 6}}, {7, {6}}, {-1, {6}}, {1 << 20, {6}}};
  for (const Case& c : cases) {
    RefPtr<GlossMap> gloss = new GlossMap(object, new Texture(), 0);
    gloss->texture_unit = c.unit;
    gl.calls.clear();
    Draw(gloss);
    EXPECT_EQ(c.draws, Draws()) << c.unit;
    EXPECT_EQ(0, renderer.texture_unit_mask) << c.unit;
    EXPECT_EQ(0, renderer.light_mode) << c.unit;
    EXPECT_FALSE(renderer.blending_lock) << c.unit;
    EXPECT_TRUE(object->force_cull) << c.unit;
  }
}

TEST_F(PlanarPassOrderTest, BumpPassSetsTheNormalMapForEveryMesh) {
  Scan(8);
  ASSERT_TRUE(renderer.bump_support);
  RefPtr<Node> pair = new Node(2, 1);
  pair->AttachChild(plane);
  pair->AttachChild(object);
  RefPtr<Texture> normal_map = new Texture();
  normal_map->SetImage(new BoundImage());
  RefPtr<BumpMap> bump = new BumpMap(pair, normal_map, new DirectionalLight(), false);
  gl.calls.clear();
  Draw(bump);
  // Bump pass (plane, object), then the multiplied pass (plane, object).
  ASSERT_EQ((std::vector<int>{3, 6, 3, 6}), Draws());
  // Each mesh of the bump pass gets the normal map's DOT3 stage again, whatever
  // the mesh before it (or its effects) left on the units; the second pass does not.
  std::vector<bool> dot3_before_draw;
  bool dot3 = false;
  for (const GlCall& c : gl.calls) {
    if (c.name == "TexEnvi" && c.args[1] == GL_COMBINE_RGB && c.args[2] == GL_DOT3_RGB) dot3 = true;
    if (c.name == "DrawElements") {
      dot3_before_draw.push_back(dot3);
      dot3 = false;
    }
  }
  EXPECT_EQ((std::vector<bool>{true, true, false, false}), dot3_before_draw);
  EXPECT_EQ(nullptr, renderer.current_bump_map);
  EXPECT_TRUE(pair->force_cull);
}

// The node of a kind that draws `inner` in its passes: g gloss map, s planar
// shadow, r planar reflection, b bump map, p projected texture; 2 a node with
// two gloss maps that both hold `inner`. Shadows and reflections bring a
// plane of their own (1 triangle).
RefPtr<Spatial> Hold(char kind, Spatial* inner) {
  switch (kind) {
    case 'g':
      return new GlossMap(inner, new Texture(), 0);
    case 's':
      return new PlanarShadow(inner, Mesh(1), new DirectionalLight());
    case 'r':
      return new PlanarReflection(inner, Mesh(1), 0.5f);
    case 'b':
      return new BumpMap(inner, new Texture(), new DirectionalLight(), false);
    case 'p': {
      RefPtr<Camera> projector = new Camera();
      projector->SetFrustum(1.0f, 10.0f, -0.5f, 0.5f, 0.5f, -0.5f);
      return new ProjectedTexture(inner, projector, new Texture());
    }
    default: {
      RefPtr<Node> pair = new Node(2, 1);
      pair->AttachChild(new GlossMap(inner, new Texture(), 0));
      pair->AttachChild(new GlossMap(inner, new Texture(), 0));
      return pair;
    }
  }
}

// A chain of `depth` such nodes, the kinds taken from the pattern in turn from
// the outside in, around the object (by default one of 2 triangles).
RefPtr<Spatial> Chain(const std::string& pattern, int depth, RefPtr<Spatial> inner = Mesh(2)) {
  for (int level = depth - 1; level >= 0; --level) inner = Hold(pattern[level % pattern.size()], inner);
  return inner;
}

TEST_F(PlanarPassOrderTest, NestedPassesDrawPolynomiallyInTheDepth) {
  Scan(8);
  ASSERT_TRUE(renderer.reflection_support && renderer.bump_support);
  // A shadow or gloss node inside a drawing of its own kind draws its subtree
  // plainly in every pass, so those chains grow as a line in the depth. A
  // mirror inside a mirror is plain only in the mirrored copy, and a bump map
  // inside a bump map only in the light-vector pass: the other pass draws it
  // in full, so chains of mirrors grow as the square of the depth. At most
  // square x depth^2 + slope x depth + offset.
  struct Case {
    std::string pattern;
    int square;
    int slope;
    int offset;
  };
  const Case cases[] = {
      {"g", 0, 0, 2},  {"s", 0, 2, 1},  {"r", 1, 4, 1},     {"b", 0, 1, 1}, {"p", 0, 0, 1},
      {"rb", 2, 0, 5}, {"gs", 0, 2, 2}, {"rsgbp", 2, 0, 8}, {"2", 0, 0, 2},
  };
  for (const Case& c : cases) {
    const std::string& pattern = c.pattern;
    for (int depth = 1; depth <= 12; ++depth) {
      SCOPED_TRACE(pattern + " x " + std::to_string(depth));
      RefPtr<Spatial> built = Chain(pattern, depth);
      const int draws = DrawFrame(built);
      EXPECT_GE(draws, 1);
      EXPECT_LE(draws, c.square * depth * depth + c.slope * depth + c.offset);
      EXPECT_TRUE(gl.Has("DrawElements", {GL_TRIANGLES, 6})) << "the object itself";
      EXPECT_EQ(0, renderer.texture_unit_mask);
      EXPECT_EQ(0, renderer.light_mode);
      EXPECT_FALSE(renderer.blending_lock || renderer.texture_lock || renderer.reflection_in_progress);

      const std::vector<uint8_t> saved = SaveObject(built);
      built = nullptr;
      const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(saved.data(), saved.size());
      ASSERT_EQ(1u, tops.size());
      Spatial* loaded = tops[0]->CastTo<Spatial>();
      ASSERT_NE(nullptr, loaded);
      EXPECT_EQ(draws, DrawFrame(loaded));
    }
  }
}

// Streams the fuzzer found: 24 gloss maps or planar shadows, each holding the
// next. Every top-level scene loads, updates and draws one frame in at most
// two draws per mesh and effect node it holds.
TEST_F(PlanarPassOrderTest, FoundChainStreamsDrawInLinearWork) {
  Scan(8);
  for (const char* name : {"gloss_chain", "shadow_chain"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    ASSERT_FALSE(tops.empty());
    int effect_nodes = 0;
    int meshes = 0;
    int draws = 0;
    for (const RefPtr<Object>& top : tops) {
      Spatial* root = top->CastTo<Spatial>();
      if (root == nullptr) continue;
      Stream objects;
      objects.AddTopLevel(root);
      objects.RegisterAll();
      for (int i = 0; i < objects.GetRegisteredCount(); ++i) {
        const Object* object = objects.GetRegistered(i);
        if (object->IsDerived(GlossMap::TYPE) || object->IsDerived(PlanarShadow::TYPE)) ++effect_nodes;
        if (object->IsDerived(TriMesh::TYPE)) ++meshes;
      }
      objects.ClearRegistration();
      root->ResolveRenderStates(nullptr);
      root->UpdateWorldState(0.5f);
      root->ComputeWorldBound();
      draws += DrawFrame(root);
    }
    EXPECT_GE(effect_nodes, 24);
    EXPECT_GT(draws, 0);
    EXPECT_LE(draws, 2 * (meshes + effect_nodes));
  }
}

// Which clip plane, if any, is on at each draw, in order: its (a, b, c) with
// (0, 0, 0) for none.
std::vector<Vector3> ClipAtDraws(const RecordingGl& gl) {
  std::vector<Vector3> at;
  Vector3 plane(0, 0, 0);
  bool on = false;
  for (const GlCall& c : gl.calls) {
    if (c.name == "ClipPlane") plane = Vector3(c.args[1], c.args[2], c.args[3]);
    if (c.name == "Enable" && c.args[0] == GL_CLIP_PLANE0) on = true;
    if (c.name == "Disable" && c.args[0] == GL_CLIP_PLANE0) on = false;
    if (c.name == "DrawElements") at.push_back(on ? plane : Vector3(0, 0, 0));
  }
  return at;
}

TEST_F(PlanarPassOrderTest, AMirrorInsideAMirrorReflectsInTheRealPassAndIsPlainInTheMirroredOne) {
  Scan(8);
  // The outer floor (1 triangle) holds a wall mirror (3 triangles, facing +y)
  // that holds the object (2 triangles).
  RefPtr<PlanarReflection> wall = new PlanarReflection(object, Mesh(3), 0.5f);
  wall->normal = Vector3(0, 1, 0);
  RefPtr<PlanarReflection> floor = new PlanarReflection(wall, plane, 0.5f);
  DrawFrame(floor);
  // Floor: mark, far plane, mirrored copy (the wall plainly: object, wall),
  // blend; then the real wall in full: mark, far plane, mirrored object,
  // blend, real object.
  EXPECT_EQ((std::vector<int>{3, 3, 6, 9, 3, 9, 9, 6, 9, 6}), Draws());
  const Vector3 none(0, 0, 0), floor_clip(0, 0, 1), wall_clip(0, 1, 0);
  EXPECT_EQ((std::vector<Vector3>{none, none, floor_clip, floor_clip, none, none, none, wall_clip, none, none}),
            ClipAtDraws(gl));
  EXPECT_EQ(2, gl.Count("ClipPlane"));
  EXPECT_FALSE(renderer.cull_reversed || renderer.reflection_in_progress);
}

TEST_F(PlanarPassOrderTest, MirrorChainsDrawTheSquareOfTheirDepthUntilTheFrameIsSpent) {
  Scan(8);
  // Each mirror marks, pushes back and blends its plane, draws its mirrored
  // copy plainly (the deeper planes and the object) and its real subtree in full.
  for (int depth = 1; depth <= 10; ++depth) {
    EXPECT_EQ(1 + 3 * depth + depth * (depth + 1) / 2, DrawFrame(Chain("r", depth))) << depth;
  }
  // 200 mirrors would draw over 20,000 meshes; the frame stops at its bound,
  // having drawn no index it did not pay for, and its walks stop with it.
  constexpr std::size_t kLimit = 20000;
  const auto budget = std::make_shared<SceneBudget>("mirrors.oxa");
  budget->SetFrameWorkLimit(kLimit);
  const ScopedSceneBudget scope(budget);
  platform::DebugOutputCapture capture;
  RefPtr<Spatial> deep = Chain("r", 200);
  for (int frame = 0; frame < 2; ++frame) {
    budget->BeginFrame();
    const int draws = DrawFrame(deep);
    EXPECT_TRUE(budget->IsFrameSpent());
    EXPECT_GT(draws, 100);
    std::size_t indices = 0;
    for (const GlCall& c : gl.Named("DrawElements")) indices += static_cast<std::size_t>(c.args[1]);
    EXPECT_LE(2 * indices, kLimit) << "each index is checked and submitted";
    EXPECT_LE(gl.calls.size(), 4 * kLimit);
    EXPECT_FALSE(renderer.cull_reversed || renderer.reflection_in_progress);
  }
  const std::string& said = capture.text();
  EXPECT_NE(std::string::npos, said.find("Scene 'mirrors.oxa'")) << said;
  EXPECT_EQ(said.find("Scene"), said.rfind("Scene")) << "one line: " << said;
}

TEST_F(PlanarPassOrderTest, ABumpMapInsideAGlossPassGivesTheGlossBlendingBack) {
  Scan(8);
  // The gloss map holds a bump map (around the 2-triangle object) and then a
  // mesh of 3 triangles.
  RefPtr<Texture> normal_map = new Texture();
  normal_map->SetImage(new BoundImage());
  RefPtr<Node> pair = new Node(2, 1);
  pair->AttachChild(new BumpMap(object, normal_map, new DirectionalLight(), false));
  RefPtr<TriMesh> after = Mesh(3);
  pair->AttachChild(after);
  RefPtr<GlossMap> gloss = new GlossMap(pair, new Texture(), 0);
  DrawFrame(gloss);
  // Both gloss passes: the bump map's two passes, then the mesh after it.
  ASSERT_EQ((std::vector<int>{6, 6, 9, 6, 6, 9}), Draws());
  // The mesh of the second gloss pass is blended as the gloss map blends.
  bool blending = false;
  std::vector<double> function;
  int draws = 0;
  for (const GlCall& c : gl.calls) {
    if ((c.name == "Enable" || c.name == "Disable") && c.args[0] == GL_BLEND) blending = c.name == "Enable";
    if (c.name == "BlendFunc") function = c.args;
    if (c.name == "DrawElements" && ++draws == 6) {
      EXPECT_TRUE(blending);
      EXPECT_EQ((std::vector<double>{GL_ONE, GL_SRC_ALPHA}), function);
    }
  }
  EXPECT_FALSE(blending) << "off after the gloss map";
  EXPECT_FALSE(renderer.blending_lock || renderer.texture_lock);
  EXPECT_EQ(nullptr, renderer.current_bump_map);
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

TEST_F(PlanarPassOrderTest, ADrawLeftByAnExceptionLeavesTheRendererAndGlAsFound) {
  Scan(8);
  for (const std::string pattern : {"r", "s", "g", "b", "p", "rr", "bb", "rsgbp", "pbgsr"}) {
    int countdown = 0;
    RefPtr<TriMesh> inner = Mesh(2);
    inner->AttachEffect(new ExhaustingEffect(countdown));
    RefPtr<Spatial> scene = Chain(pattern, static_cast<int>(pattern.size()), inner);
    DrawFrame(scene);
    const std::vector<int> whole = Draws();
    // Each draw of the object in turn runs out of memory, until the frame
    // has fewer draws than the count.
    for (int failing = 1;; ++failing) {
      SCOPED_TRACE(pattern + " failing at draw " + std::to_string(failing));
      countdown = failing;
      gl.calls.clear();
      bool thrown = false;
      try {
        Draw(scene);
      } catch (const std::bad_alloc&) {
        thrown = true;
      }
      if (!thrown) {
        EXPECT_GT(failing, 1);
        break;
      }
      EXPECT_EQ(gl.Count("PushMatrix"), gl.Count("PopMatrix"));
      EXPECT_EQ(gl.Count("PushAttrib"), gl.Count("PopAttrib"));
      EXPECT_EQ(gl.Count("PushClientAttrib"), gl.Count("PopClientAttrib"));
      EXPECT_EQ(gl.Count("Begin"), gl.Count("End"));
      const std::vector<GlCall> modes = gl.Named("MatrixMode");
      if (!modes.empty()) {
        EXPECT_EQ(GL_MODELVIEW, modes.back().args[0]);
      }
      EXPECT_FALSE(renderer.cull_reversed || renderer.reflection_in_progress);
      EXPECT_FALSE(renderer.blending_lock || renderer.texture_lock || renderer.GetStatesLocked());
      EXPECT_EQ(0, renderer.light_mode);
      EXPECT_EQ(nullptr, renderer.current_bump_map);
      EXPECT_EQ(0, renderer.texture_unit_mask);
      EXPECT_EQ(nullptr, RenderRegistry::GetCheckedMesh());
      // The next frame draws the whole scene again.
      DrawFrame(scene);
      EXPECT_EQ(whole, Draws());
    }
  }
}

}  // namespace
