/*
 * Runs the engine's OpenGL renderer against a recording GL and compares the calls it issues, by
 * name, order and arguments, with what a given state, light, texture, mesh or shader should
 * produce. The fixture installs the recorder as the GL in use, and a test shapes the pretended
 * driver through its version, extension string, integer limits and error values. Limits and
 * extensions must be set before ScanCapabilities, because the renderer works from what that scan
 * stored. Calls are cleared just before the step being checked, so that setup calls do not mix
 * with the expected ones.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/alpha_state.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/effect_model.h"
#include "engine/render/effects/effect_billboard.h"
#include "engine/render/pixel_shader.h"
#include "engine/render/render_registry.h"
#include "engine/render/shader_constants.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/render/vertex_shader.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// An image that "binds" without a host, reporting the mipmap flag it is given.
class BoundImage : public Image {
 public:
  explicit BoundImage(bool mipmapped) : m_mipmapped(mipmapped) {}
  int BindHostTexture(bool& uploaded, bool& mipmapped) override {
    // Both outputs are set without any GL call, so texture tests record only what the renderer
    // itself issues around the bind.
    uploaded = true;
    mipmapped = m_mipmapped;
    return BIND_OK;
  }

 private:
  bool m_mipmapped;
};

// A CgFX state whose effect runs a fixed number of passes.
class PassEffect : public CgFXEffect {
 public:
  explicit PassEffect(int passes) : m_passes(passes) {}
  // A count of zero agrees with GetParameterDescription, which returns -1 for every index, so the
  // effect offers no parameters to fill in.
  int GetDescription(int& count) override {
    count = 0;
    return 0;
  }
  int GetParameterDescription(int, CgFXParameterDescription&) override { return -1; }
  void SetParameterValue(int, const void*) override {}
  void GetParameterValue(int, void*, int) override {}
  // The return value is the number of passes, which is how a test decides how often the geometry
  // is drawn.
  int BeginTechnique() override { return m_passes; }
  void BeginPass(int) override {}
  void EndTechnique() override {}

 private:
  int m_passes;
};

class PassState : public CgFXState {
 public:
  explicit PassState(int passes) : m_effect(passes) {}
  // The method is const but must hand out a mutable pointer, hence the cast. The effect is a
  // member, so the pointer is valid only as long as this state lives.
  CgFXEffect* GetEffect() const override { return const_cast<PassEffect*>(&m_effect); }

 private:
  PassEffect m_effect;
};

class OpenGLRendererTest : public ::testing::Test {
 protected:
  // The engine is started once for the whole suite, before any fixture member such as the renderer
  // is constructed.
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    // The default driver has version 2.1.0 and both program extensions, so shader tests can run
    // without further setup. A test that needs other values overrides them and scans again.
    gl.version = "2.1.0";
    gl.extensions = "GL_ARB_vertex_program GL_ARB_fragment_program";
    renderer.ScanCapabilities();
    gl.calls.clear();
  }

  // A mesh of count triangles over vertex_count vertices, with an EffectModel.
  static RefPtr<TriMesh> Mesh(int triangles, int vertex_count, int primitive = TriMesh::PT_TRIANGLES) {
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(vertex_count));
    // A triangle list needs three indices per triangle, a strip only two more than its triangles:
    // 12 triangles give 36 or 14 indices.
    const int index_count = primitive == TriMesh::PT_TRIANGLES ? 3 * triangles : triangles + 2;
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(index_count));
    // Wrapping by the vertex count keeps every index in range, for example 0 1 2 0 1 2 for two
    // triangles over three vertices. The count must therefore not be zero.
    for (int i = 0; i < index_count; ++i) (*indices)[i] = i % vertex_count;
    RefPtr<TriMesh> mesh(new TriMesh(vertex_count, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, triangles, indices, nullptr));
    mesh->SetPrimitiveType(primitive);
    mesh->AttachEffect(new EffectModel());
    return mesh;
  }

  void Draw(TriMesh* mesh) {
    // The player record is in force only for the duration of this call. Calling DrawTriMesh
    // directly, without it, is how a test checks that nothing is drawn.
    ScopedPlayerContext scoped(&context);
    renderer.DrawTriMesh(mesh);
  }

  // The order of these members matters. The recorder and its installation come first, so they are
  // constructed before the renderer and destroyed after the fixture has let go of it; GL calls
  // made while the renderer is torn down still reach a live recorder.
  RecordingGl gl;
  ScopedGlApi use_gl{gl};
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
};

TEST_F(OpenGLRendererTest, CapabilitiesFollowVersionAndExtensions) {
  struct Case {
    const char* version;
    const char* extensions;
    // This is what GL reports, not what the renderer should use. The first row reports 8 and
    // expects 4, and the rows without multitexture report 4 but expect a single unit.
    int max_units;
    int stencil_bits;
    int units;
    // The flags depend on combinations and not on single names: the third row lists the dot3
    // extension without the combine one and still expects dot3 to be off.
    bool multitexture, border, add, combine, dot3, bump, specular, reflection;
    // The program levels come from the extension string and not from the version, so 1.2.1 with
    // both program extensions gives 9 and 10, while 1.3.0 without them gives 0 and 0.
    int vertex_level, fragment_level;
  };
  const Case cases[] = {
      // GL 1.3 without any extension string still has every 1.3 feature.
      {"1.3.0", "", 8, 8, 4, true, true, true, true, true, true, true, false, 0, 0},
      {"1.1", "GL_ARB_multitexture GL_ARB_texture_env_combine GL_EXT_blend_color", 2, 8, 2, true, false, false, true,
       false, false, false, true, 0, 0},
      {"1.1", "GL_ARB_texture_env_dot3 GL_EXT_blend_color", 4, 0, 1, false, false, false, false, false, false, false,
       false, 0, 0},
      {"1.2.1", "GL_ARB_vertex_program GL_ARB_fragment_program", 4, 8, 1, false, false, false, false, false, false,
       true, false, 9, 10},
      // No context: null strings mean nothing is supported.
      {nullptr, nullptr, 4, 0, 1, false, false, false, false, false, false, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    // A new renderer for each row keeps capabilities found in an earlier row from leaking into the
    // next one.
    RefPtr<OpenGLRenderer> r_ref = new OpenGLRenderer(64, 64);
    OpenGLRenderer& r = *r_ref;
    gl.version = c.version;
    gl.extensions = c.extensions;
    gl.integers[GL_MAX_TEXTURE_UNITS] = c.max_units;
    gl.integers[GL_STENCIL_BITS] = c.stencil_bits;
    r.ScanCapabilities();
    // Null strings are replaced by a word here because building a std::string from a null pointer
    // is undefined behaviour.
    const std::string where =
        std::string(c.version ? c.version : "null") + " / " + (c.extensions ? c.extensions : "null");
    EXPECT_EQ(c.units, r.texture_unit_count) << where;
    EXPECT_EQ(c.multitexture, r.multitexture) << where;
    EXPECT_EQ(c.border, r.border_clamp) << where;
    EXPECT_EQ(c.add, r.env_add) << where;
    EXPECT_EQ(c.combine, r.env_combine) << where;
    EXPECT_EQ(c.dot3, r.env_dot3) << where;
    EXPECT_EQ(c.bump, r.bump_support) << where;
    EXPECT_EQ(c.specular, r.separate_specular) << where;
    EXPECT_EQ(c.reflection, r.reflection_support) << where;
    EXPECT_EQ(c.vertex_level, r.vertex_program_level) << where;
    EXPECT_EQ(c.fragment_level, r.fragment_program_level) << where;
  }
}

TEST_F(OpenGLRendererTest, ExtensionAndVersionTests) {
  struct Ext {
    const char* extensions;
    const char* name;
    bool expected;
  };
  const Ext ext[] = {
      {"GL_A GL_B", "GL_B", true},
      {"GL_A GL_B", "GL_A", true},
      // Only the first occurrence counts: a longer name listed first hides the exact one.
      {"GL_Bx GL_B", "GL_B", false},
      {"GL_A", "", false},
      {"GL_A", nullptr, false},
      {nullptr, "GL_A", false},
  };
  for (const Ext& e : ext) {
    EXPECT_EQ(e.expected, IsExtensionInString(e.extensions, e.name)) << (e.extensions ? e.extensions : "null");
  }
  // A higher major number wins whatever the minor is, so 2.0 passes for 1.3. A missing release
  // counts as zero, and text after the numbers is ignored, so "1.3.0 Mesa" is still below 1.3.1.
  struct Version {
    const char* version;
    int major, minor, release;
    bool expected;
  };
  const Version versions[] = {{"1.3", 1, 3, 0, true},         {"1.2.1", 1, 3, 0, false}, {"2.0", 1, 3, 0, true},
                              {"1.3.0 Mesa", 1, 3, 1, false}, {"1.3.2", 1, 3, 1, true},  {nullptr, 1, 0, 0, false}};
  for (const Version& v : versions) {
    // There is no new scan after this assignment, so the version test has to read the string at
    // the time of the call.
    gl.version = v.version;
    EXPECT_EQ(v.expected, renderer.IsVersionAtLeast(v.major, v.minor, v.release)) << (v.version ? v.version : "null");
  }
}

TEST_F(OpenGLRendererTest, StateTablesReachGl) {
  // The engine numbers its eight comparison functions from 0 to 7, and alpha and depth tests share
  // that numbering, so one table of expected GL values serves both.
  for (int f = 0; f < 8; ++f) {
    gl.calls.clear();
    RefPtr<AlphaState> alpha(new AlphaState());
    alpha->test_enabled = true;
    alpha->test_function = f;
    // One half is exact in binary, so it survives the trip from float to the recorder's double and
    // can be compared for equality.
    alpha->test_reference = 0.5f;
    renderer.SetAlphaState(alpha);
    const unsigned expected[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    EXPECT_TRUE(gl.Has("AlphaFunc", {double(expected[f]), 0.5})) << f;
    RefPtr<ZBufferState> z(new ZBufferState());
    z->enabled = true;
    z->compare_function = f;
    renderer.SetZBufferState(z);
    EXPECT_TRUE(gl.Has("DepthFunc", {double(expected[f])})) << f;
  }

  gl.calls.clear();
  // A disabled depth state still sends a function and a write mask, so neither is left over from
  // the state applied before it.
  RefPtr<ZBufferState> off(new ZBufferState());
  off->enabled = false;
  off->write = false;
  renderer.SetZBufferState(off);
  EXPECT_EQ("Disable DepthFunc DepthMask", gl.Names());
  EXPECT_TRUE(gl.Has("DepthFunc", {GL_ALWAYS}));
  EXPECT_TRUE(gl.Has("DepthMask", {0}));

  RefPtr<BlendingState> blend(new BlendingState());
  blend->enabled = true;
  blend->equation = BlendingState::EQUATION_REVERSE_SUBTRACT;
  blend->source_function = BlendingState::FACTOR_SRC_ALPHA_SATURATE;
  blend->destination_function = BlendingState::FACTOR_ONE_MINUS_CONSTANT_ALPHA;
  // The constant colour is expected as black with this alpha, so only the alpha part carries
  // information.
  blend->constant_alpha = 0.25f;
  gl.calls.clear();
  renderer.SetBlendingState(blend);
  EXPECT_TRUE(gl.Has("BlendEquation", {GL_FUNC_REVERSE_SUBTRACT}));
  EXPECT_TRUE(gl.Has("BlendFunc", {GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_CONSTANT_ALPHA}));
  EXPECT_TRUE(gl.Has("BlendColor", {0, 0, 0, 0.25}));
  // Without the entry points the equation and colour are skipped.
  gl.blend_equation = gl.blend_color = false;
  gl.calls.clear();
  renderer.SetBlendingState(blend);
  EXPECT_EQ("Enable BlendFunc", gl.Names());

  RefPtr<CullState> cull(new CullState());
  cull->enabled = true;
  cull->cull_face = CullState::CULL_BACK;
  cull->front_face = CullState::FRONT_CW;
  gl.calls.clear();
  renderer.SetCullState(cull);
  // The same state is applied twice, and the flag alone must turn the culled face from back to
  // front. It is reset afterwards so that later calls in this test see the normal orientation.
  renderer.cull_reversed = true;
  renderer.SetCullState(cull);
  renderer.cull_reversed = false;
  const std::vector<GlCall> faces = gl.Named("CullFace");
  ASSERT_EQ(2u, faces.size());
  EXPECT_EQ(GL_BACK, faces[0].args[0]);
  EXPECT_EQ(GL_FRONT, faces[1].args[0]);
  EXPECT_TRUE(gl.Has("FrontFace", {GL_CW}));

  RefPtr<FogState> fog(new FogState());
  fog->enabled = true;
  fog->density_function = FogState::DENSITY_EXPSQR;
  // Per-pixel fog has no switch of its own in fixed-function GL, so it shows up as the nicest fog
  // hint.
  fog->apply_function = FogState::APPLY_PIXEL;
  gl.calls.clear();
  renderer.SetFogState(fog);
  EXPECT_TRUE(gl.Has("Fogi", {GL_FOG_MODE, GL_EXP2}));
  EXPECT_TRUE(gl.Has("Hint", {GL_FOG_HINT, GL_NICEST}));
}

TEST_F(OpenGLRendererTest, LightsFollowTheirTypesAndTheLightMode) {
  RefPtr<LightState> lights(new LightState());
  RefPtr<DirectionalLight> sun(new DirectionalLight());
  // GL wants the vector towards a directional light, so this direction arrives negated as (0, 0,
  // -1), with a fourth component of 0 that marks the light as infinitely far away.
  sun->direction = Vector3(0.0f, 0.0f, 1.0f);
  sun->diffuse = ColorRGB(1.0f, 0.5f, 0.25f);
  // Intensity scales the diffuse colour, so (1, 0.5, 0.25) becomes (2, 1, 0.5). Specular is not
  // scaled: the mode check below still expects 0.5.
  sun->intensity = 2.0f;
  sun->specular = ColorRGB(0.5f, 0.5f, 0.5f);
  lights->AttachLight(sun);

  // A single light that is off disables lighting altogether.
  sun->on = false;
  renderer.SetLightState(lights);
  EXPECT_EQ("Disable", gl.Names());
  EXPECT_TRUE(gl.Has("Disable", {GL_LIGHTING}));

  sun->on = true;
  gl.calls.clear();
  renderer.SetLightState(lights);
  EXPECT_TRUE(gl.Has("Enable", {GL_LIGHTING}));
  EXPECT_TRUE(gl.Has("Lightfv", {GL_LIGHT0, GL_POSITION, 0, 0, -1, 0}));
  EXPECT_TRUE(gl.Has("Lightfv", {GL_LIGHT0, GL_DIFFUSE, 2, 1, 0.5, 1}));
  // A cutoff of 180 is GL's value for a light without a cone. It has to be sent because the same
  // GL light may have been a spot light before.
  EXPECT_TRUE(gl.Has("Lightf", {GL_LIGHT0, GL_SPOT_CUTOFF, 180}));
  EXPECT_TRUE(gl.Has("LightModeli", {GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR}));
  // With one light attached, the other seven must be switched off explicitly, or lights from an
  // earlier state would go on shining.
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(gl.Has("Disable", {double(GL_LIGHT0 + i)})) << i;

  // Mode 2 blackens the diffuse part and keeps the specular one, mode 3 does the reverse. Mode 1,
  // tested after the loop, turns lighting off, and mode 0 sends both parts.
  struct Mode {
    int mode;
    std::vector<double> diffuse;
    std::vector<double> specular;
  };
  const Mode modes[] = {{2, {GL_LIGHT0, GL_DIFFUSE, 0, 0, 0, 1}, {GL_LIGHT0, GL_SPECULAR, 0.5, 0.5, 0.5, 1}},
                        {3, {GL_LIGHT0, GL_DIFFUSE, 2, 1, 0.5, 1}, {GL_LIGHT0, GL_SPECULAR, 0, 0, 0, 1}}};
  for (const Mode& m : modes) {
    gl.calls.clear();
    renderer.light_mode = m.mode;
    renderer.SetLightState(lights);
    EXPECT_TRUE(gl.Has("Lightfv", m.diffuse)) << m.mode;
    EXPECT_TRUE(gl.Has("Lightfv", m.specular)) << m.mode;
  }
  renderer.light_mode = 1;
  gl.calls.clear();
  renderer.SetLightState(lights);
  EXPECT_EQ("Disable", gl.Names());
  renderer.light_mode = 0;

  // As the second light attached, the spot becomes GL_LIGHT1. Its position has a fourth component
  // of 1, since it is a real place and not a direction.
  RefPtr<SpotLight> spot(new SpotLight());
  spot->location = Vector3(1.0f, 2.0f, 3.0f);
  spot->angle = 30.0f;
  // The engine's exponent is a fraction of GL's maximum of 128, so 0.5 is sent as 64. The angle is
  // passed on in degrees unchanged.
  spot->exponent = 0.5f;
  lights->AttachLight(spot);
  gl.calls.clear();
  renderer.SetLightState(lights);
  EXPECT_TRUE(gl.Has("Lightfv", {GL_LIGHT1, GL_POSITION, 1, 2, 3, 1}));
  EXPECT_TRUE(gl.Has("Lightf", {GL_LIGHT1, GL_SPOT_CUTOFF, 30}));
  EXPECT_TRUE(gl.Has("Lightf", {GL_LIGHT1, GL_SPOT_EXPONENT, 64}));
}

TEST_F(OpenGLRendererTest, TextureUnitsAndCombineSettings) {
  // Version 1.3 is enough to give multitexture, combine and border clamp without extension names,
  // and the two units reported by the driver are below the renderer's own limit of four.
  gl.version = "1.3.0";
  gl.integers[GL_MAX_TEXTURE_UNITS] = 2;
  renderer.ScanCapabilities();
  ASSERT_EQ(2, renderer.texture_unit_count);

  RefPtr<Texture> texture(new Texture());
  // The image has to report mipmaps here, as the expected minification filter is one that reads
  // them.
  texture->SetImage(new BoundImage(true));
  texture->apply = Texture::AM_COMBINE;
  texture->combine_function_rgb = Texture::CF_MODULATE;
  texture->combine_scale_rgb = Texture::CSC_TWO;
  texture->mipmap = Texture::MM_LINEAR_LINEAR;
  texture->uv_mode = Texture::CLAMP_BORDER_S_CLAMP_BORDER_T;
  RefPtr<TextureState> state(new TextureState());
  state->SetTexture(0, texture);
  state->SetTexture(2, texture);  // beyond the two units: never used
  gl.calls.clear();
  renderer.SetTextureState(state);

  EXPECT_TRUE(gl.Has("TexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE}));
  EXPECT_TRUE(gl.Has("TexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE}));
  EXPECT_TRUE(gl.Has("TexEnvf", {GL_TEXTURE_ENV, GL_RGB_SCALE, 2.0}));
  EXPECT_TRUE(gl.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}));
  EXPECT_TRUE(gl.Has("TexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER}));
  // Unit 1 has no texture and is turned off; unit 0 is selected at the end.
  const std::vector<GlCall> units = gl.Named("ActiveTexture");
  ASSERT_EQ(3u, units.size());
  EXPECT_EQ(GL_TEXTURE1, units[1].args[0]);
  EXPECT_EQ(GL_TEXTURE0, units[2].args[0]);
  // The environment colour is sent once because only unit 0 has a texture.
  EXPECT_EQ(1u, gl.Named("TexEnvfv").size());

  // A DOT3 alpha function cannot be combined: texturing goes off on that unit.
  texture->combine_function_alpha = Texture::CF_DOT3_RGBA;
  gl.calls.clear();
  renderer.SetTextureState(state);
  EXPECT_FALSE(gl.Has("TexEnvi", {GL_TEXTURE_ENV, GL_COMBINE_RGB}));
  EXPECT_GE(gl.Named("Disable").size(), 1u);
  EXPECT_TRUE(gl.Has("TexEnvfv", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR}));

  // A reserved unit keeps its texturing when the state has nothing for it.
  RefPtr<TextureState> empty(new TextureState());
  // Reserving hands back the number of the unit, which marks it as taken by someone outside the
  // texture state.
  EXPECT_EQ(1, renderer.AllocateTextureUnit(1));
  gl.calls.clear();
  renderer.SetTextureState(empty);
  int texture_2d_off = 0;
  // Disable is also used for other capabilities, so only those naming GL_TEXTURE_2D are counted.
  // Of the two units, unit 1 is reserved, which leaves one.
  for (const GlCall& c : gl.Named("Disable")) texture_2d_off += c.args[0] == GL_TEXTURE_2D ? 1 : 0;
  EXPECT_EQ(1, texture_2d_off);
  renderer.FreeTextureUnit(1);
}

TEST_F(OpenGLRendererTest, MeshArraysAreSetUpBeforeTheIndexedDraw) {
  RefPtr<TriMesh> mesh = Mesh(12, 36);
  Draw(mesh);
  // The whole sequence is fixed, not just its members. After the vertex pointer, the absent normal
  // and colour arrays are turned off, then the coordinate array of each of four units. A fifth
  // unit selection precedes the draw, and the matrix is popped last, so client state left by
  // another mesh cannot take part.
  EXPECT_EQ(
      "MatrixMode PushMatrix MultMatrixf EnableClientState VertexPointer DisableClientState DisableClientState "
      "Color4f ClientActiveTexture DisableClientState ClientActiveTexture DisableClientState ClientActiveTexture "
      "DisableClientState ClientActiveTexture DisableClientState ClientActiveTexture DrawElements MatrixMode PopMatrix",
      gl.Names());
  EXPECT_TRUE(gl.Has("DrawElements", {GL_TRIANGLES, 36, GL_UNSIGNED_INT}));
  EXPECT_TRUE(gl.Has("DisableClientState", {GL_NORMAL_ARRAY}));
  // Without a colour array GL would use whatever current colour was left behind, so white is set
  // explicitly.
  EXPECT_TRUE(gl.Has("Color4f", {1, 1, 1, 1}));
  // GL receives the container's own memory, so the vertices must stay alive and in place until the
  // draw has been issued.
  EXPECT_EQ(mesh->GetVertices()->GetData(), gl.Named("VertexPointer")[0].pointer);

  gl.calls.clear();
  Draw(Mesh(12, 14, TriMesh::PT_TRIANGLE_STRIP));
  EXPECT_TRUE(gl.Has("DrawElements", {GL_TRIANGLE_STRIP, 14, GL_UNSIGNED_INT}));

  // Without a player record nothing is drawn.
  gl.calls.clear();
  renderer.DrawTriMesh(mesh);
  EXPECT_TRUE(gl.calls.empty());

  // A CgFX effect of three passes draws the chain three times.
  PassState three(3);
  renderer.SetCgFXState(&three);
  gl.calls.clear();
  Draw(mesh);
  EXPECT_EQ(3u, gl.Named("DrawElements").size());
  // The state lives on this test's stack while the renderer belongs to the fixture and outlives
  // it, so the renderer must drop its pointer here.
  renderer.SetCgFXState(nullptr);
}

TEST_F(OpenGLRendererTest, EffectsOfTheChainCallGlThroughTheRenderersFacade) {
  RefPtr<TriMesh> mesh = Mesh(2, 3);
  mesh->AttachEffect(new EffectBillboard());
  Draw(mesh);
  // One list: the mesh's arrays, its triangles, the billboards, then the matrix pop.
  const std::string names = gl.Names();
  // Each search starts where the previous one matched, so finding all three also proves their
  // order. A failed search yields npos, which makes the following ones fail as well.
  const size_t triangles = names.find("DrawElements");
  const size_t billboards = names.find("InterleavedArrays", triangles);
  const size_t quads = names.find("DrawArrays", billboards);
  ASSERT_NE(std::string::npos, triangles) << names;
  ASSERT_NE(std::string::npos, billboards) << names;
  ASSERT_NE(std::string::npos, quads) << names;
  // The end of the match equals the length of the list only if the matrix pop is the very last
  // thing recorded.
  EXPECT_EQ(names.size(), names.find("MatrixMode PopMatrix", quads) + std::strlen("MatrixMode PopMatrix")) << names;
  EXPECT_TRUE(gl.Has("DrawArrays", {GL_QUADS, 0, 4}));
}

TEST_F(OpenGLRendererTest, IndicesOutsideAnyEnabledArrayDrawNothing) {
  struct Case {
    const char* what;
    int vertices;
    // Zero stands for no colour array at all, in which case the vertices alone limit the indices.
    int colors;
    // -1 means that no index is spoiled, which is why the negative case uses -5 instead.
    int bad_index;
    int index_count;
    bool draws;
  };
  const Case cases[] = {
      {"fits", 6, 6, -1, 6, true},
      {"index past the colours", 6, 4, 5, 6, false},
      {"index past the vertices", 6, 0, 6, 6, false},
      {"negative index", 6, 0, -5, 6, false},
      {"index list too short", 6, 0, -1, 5, false},
      {"no vertices", 0, 0, -1, 6, false},
  };
  for (const Case& c : cases) {
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(c.vertices));
    RefPtr<SmartColorRGBDataContainer> colors(c.colors > 0 ? new SmartColorRGBDataContainer(c.colors) : nullptr);
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(c.index_count));
    // The regular indices stay between 0 and 3, so they fit six vertices as well as four colours,
    // and only the spoiled entry can fall outside.
    for (int i = 0; i < c.index_count; ++i) (*indices)[i] = i % 4;
    if (c.bad_index != -1) (*indices)[1] = c.bad_index;
    RefPtr<TriMesh> mesh(new TriMesh(6, vertices, nullptr, colors, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, 2, nullptr, nullptr));
    // Set after construction, as a controller could leave them.
    mesh->SetData(6, vertices, nullptr, colors, nullptr, nullptr, nullptr, nullptr, nullptr, 2, indices, nullptr);
    mesh->AttachEffect(new EffectModel());
    gl.calls.clear();
    Draw(mesh);
    EXPECT_EQ(c.draws, !gl.Named("DrawElements").empty()) << c.what;
    // The limit is the shortest enabled array. With 6 vertices and 4 colours it is 4, so index 5
    // is refused although a vertex exists for it.
    EXPECT_EQ(c.draws, EffectModel::IndicesFit(*mesh, c.colors > 0 ? std::min(c.vertices, c.colors) : c.vertices))
        << c.what;
  }
}

TEST_F(OpenGLRendererTest, VertexProgramHintsChooseTextureSets) {
  gl.integers[GL_MAX_TEXTURE_UNITS] = 4;
  gl.version = "1.3";
  renderer.ScanCapabilities();
  RefPtr<TriMesh> mesh = Mesh(1, 3);
  RefPtr<SmartVector2fDataContainer> uv(new SmartVector2fDataContainer(3));
  // Both coordinate sets share one container, so the number of pointer calls, and not their
  // addresses, tells how many sets were enabled.
  mesh->SetData(3, mesh->GetVertices(), nullptr, nullptr, uv, uv, nullptr, nullptr, nullptr, 1, mesh->GetIndices(),
                nullptr);
  // The position is the texture unit and the value the coordinate set it reads, with -1 for none:
  // unit 0 reads set 0 and the rest read nothing.
  const int hints[8] = {0, -1, -1, -1, -1, -1, -1, -1};
  RefPtr<VertexShader> program(new VertexShader(nullptr, 0, -1, -1, hints));
  program->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  ASSERT_TRUE(renderer.SetVertexShader(program));
  gl.calls.clear();
  mesh->SetVertexShader(program);
  Draw(mesh);
  // Set 0 is enabled on unit 0; set 1 is present but the program does not read it.
  EXPECT_EQ(1u, gl.Named("TexCoordPointer").size());
  // The mesh still holds the program, so the second draw shows that the choice follows the shader
  // current in the renderer. Without one, both sets are sent.
  renderer.DisableShaders();
  gl.calls.clear();
  Draw(mesh);
  EXPECT_EQ(2u, gl.Named("TexCoordPointer").size());
}

// Replays the client-array calls: at each indexed draw, the pointer of each
// unit's texture-coordinate array, or null when that array is off.
std::vector<std::array<const void*, 4>> CoordinateArraysAtDraws(const RecordingGl& gl) {
  std::vector<std::array<const void*, 4>> draws;
  // The pointer and the enabled flag are tracked apart, as GL does: turning an array off keeps its
  // pointer, and turning it on again without a new one would bring the old data back.
  std::array<const void*, 4> pointer{};
  std::array<bool, 4> enabled{};
  int unit = 0;
  for (const GlCall& c : gl.calls) {
    if (c.name == "ClientActiveTexture") {
      // The four-entry arrays are indexed without a check, so callers must limit the renderer to
      // four units.
      unit = static_cast<int>(c.args[0]) - GL_TEXTURE0;
    } else if (c.name == "TexCoordPointer") {
      pointer[unit] = c.pointer;
    } else if ((c.name == "EnableClientState" || c.name == "DisableClientState") &&
               c.args[0] == GL_TEXTURE_COORD_ARRAY) {
      enabled[unit] = c.name == "EnableClientState";
    } else if (c.name == "DrawElements") {
      std::array<const void*, 4> on{};
      for (int u = 0; u < 4; ++u) on[u] = enabled[u] ? pointer[u] : nullptr;
      draws.push_back(on);
    }
  }
  return draws;
}

TEST_F(OpenGLRendererTest, ReservedUnitsNeverKeepAnEarlierMeshsCoordinates) {
  gl.integers[GL_MAX_TEXTURE_UNITS] = 4;
  gl.version = "1.3";
  renderer.ScanCapabilities();
  // Every unit takes a turn as the reserved one, because a unit skipped when arrays are switched
  // off would only show up at its own position.
  for (int reserved = 0; reserved < 4; ++reserved) {
    ASSERT_EQ(reserved, renderer.AllocateTextureUnit(reserved));
    // A of 3 vertices carries coordinates on the reserved unit; B of 300 has none.
    RefPtr<TriMesh> a = Mesh(1, 3);
    RefPtr<SmartVector2fDataContainer> uv(new SmartVector2fDataContainer(3));
    SmartVector2fDataContainer* sets[4] = {nullptr, nullptr, nullptr, nullptr};
    sets[reserved] = uv;
    a->SetData(3, a->GetVertices(), nullptr, nullptr, sets[0], sets[1], sets[2], sets[3], nullptr, 1, a->GetIndices(),
               nullptr);
    // The second mesh uses indices up to 299 while the first one's coordinates hold 3 entries, so
    // an array left enabled would make GL read far beyond its end.
    RefPtr<TriMesh> b = Mesh(100, 300);
    gl.calls.clear();
    Draw(a);
    Draw(b);
    const std::vector<std::array<const void*, 4>> draws = CoordinateArraysAtDraws(gl);
    ASSERT_EQ(2u, draws.size()) << reserved;
    EXPECT_EQ(uv->GetData(), draws[0][reserved]) << reserved;
    EXPECT_EQ(nullptr, draws[1][reserved]) << reserved;
    // The unit is given back so that the next round has exactly one reserved unit.
    renderer.FreeTextureUnit(reserved);
  }
}

TEST_F(OpenGLRendererTest, ProgramsThatCannotRunAreNeverLeftBound) {
  RefPtr<VertexShader> good(new VertexShader());
  good->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  ASSERT_TRUE(renderer.SetVertexShader(good));
  // The name is copied now because the shader itself is gone by the time its deletion is checked.
  const unsigned good_name = good->renderer_data[0];
  EXPECT_NE(0u, good_name);
  EXPECT_TRUE(gl.Has("BindProgram", {GL_VERTEX_PROGRAM_ARB, double(good_name)}));

  struct Case {
    const char* what;
    const char* text;
    int version;
    // Position 11 is where BROKEN starts: the header takes ten characters and its line break one
    // more. -1 means GL reports no position, and then only the error flag reveals the failure.
    int error_position;
    unsigned error;  // the GL error flag the program's text leaves
  };
  const Case cases[] = {
      {"rejected by GL", "!!ARBvp1.0\nBROKEN\nEND\n", 9, 11, GL_INVALID_OPERATION},
      {"refused without an error position", "!!ARBvp1.0\nEND\n", 9, -1, GL_INVALID_OPERATION},
      {"out of the driver's memory", "!!ARBvp1.0\nEND\n", 9, -1, GL_OUT_OF_MEMORY},
      {"no text", nullptr, 9, -1, GL_NO_ERROR},
      {"version above the level", "!!ARBvp1.0\nEND\n", 11, -1, GL_NO_ERROR},
  };
  for (const Case& c : cases) {
    // Each case starts with a working program bound, since the point is that a refused one must
    // also remove its predecessor.
    ASSERT_TRUE(renderer.SetVertexShader(good)) << c.what;
    RefPtr<VertexShader> bad(new VertexShader());
    bad->SetProgram(0, c.text, c.version);
    gl.integers[GL_PROGRAM_ERROR_POSITION_ARB] = c.error_position;
    gl.program_string_error = c.error;
    // An error an earlier call left is not the program's.
    gl.errors = {GL_INVALID_ENUM};
    gl.calls.clear();
    EXPECT_FALSE(renderer.SetVertexShader(bad)) << c.what;
    // The driver is made healthy again before the second attempt below, so that refusal can only
    // come from the remembered failure and not from a new error.
    gl.integers[GL_PROGRAM_ERROR_POSITION_ARB] = -1;
    gl.program_string_error = GL_NO_ERROR;
    EXPECT_EQ(0u, bad->renderer_charge.GetBytes()) << c.what << ": the driver's memory is given back";
    // The previous mesh's program is not inherited.
    EXPECT_EQ(nullptr, renderer.GetCurrentVertexShader()) << c.what;
    EXPECT_TRUE(gl.Has("Disable", {GL_VERTEX_PROGRAM_ARB})) << c.what;
    EXPECT_EQ(0u, bad->renderer_data[0]) << c.what;
    // A rejected program is compiled once only.
    gl.calls.clear();
    EXPECT_FALSE(renderer.SetVertexShader(bad)) << c.what;
    EXPECT_TRUE(gl.Named("ProgramString").empty()) << c.what;
  }

  // A good program is not refused for an error an earlier call left.
  RefPtr<VertexShader> other(new VertexShader());
  other->SetProgram(0, "!!ARBvp1.0\nEND\n", 9);
  // Two errors are queued because GL hands them out one at a time; draining just one would leave
  // the second to be blamed on the new program.
  gl.errors = {GL_INVALID_ENUM, GL_INVALID_VALUE};
  EXPECT_TRUE(renderer.SetVertexShader(other));
  EXPECT_NE(0u, other->renderer_charge.GetBytes());

  // Releasing a compiled shader deletes its program and forgets it.
  ASSERT_TRUE(renderer.SetVertexShader(good));
  gl.calls.clear();
  // This releases the last reference, so the renderer must not own its current shader. It has to
  // be told of the deletion, or it would keep a dangling pointer.
  good = nullptr;
  EXPECT_TRUE(gl.Has("DeletePrograms", {double(good_name)}));
  EXPECT_EQ(nullptr, renderer.GetCurrentVertexShader());
}

TEST_F(OpenGLRendererTest, ConstantsAreComputedOrUploadedByType) {
  RefPtr<TriMesh> mesh = Mesh(1, 3);
  // The matrix scales by 2 and moves by (1, 2, 3), with the translation in the last column. Its
  // inverse scales by 0.5 and moves by (-0.5, -1, -1.5).
  mesh->world_matrix_with_offset = Matrix4(2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 3, 0, 0, 0, 1);
  RefPtr<PixelShader> program(new PixelShader());
  program->SetProgram(0, "!!ARBfp1.0\nEND\n", 10);
  RefPtr<ShaderConstants> constants(new ShaderConstants());
  const float stored[4] = {1, 2, 3, 4};
  // A constant of this type is never uploaded and its data stays as given, which is checked
  // through its first value at the end.
  constants->AddConstant("left", 0, 1, ShaderConst::TYPE_LEFT_ALONE, 0, stored);
  constants->AddConstant("stored", 1, 1, ShaderConst::TYPE_STORED, 0, stored);
  constants->AddConstant("inverse world", 2, 4, 6, 3);
  constants->AddConstant("spot of a point light", 6, 1, 20, 0);
  constants->AddConstant("direction of a point light", 7, 1, 16, 0);
  constants->AddConstant("location of a point light", 8, 1, 15, 0);
  // The last argument picks the light by its place in the light state: 0 is the point light
  // attached first, 1 the spot light.
  constants->AddConstant("spot of a spot light", 9, 1, 20, 1);
  mesh->SetPixelShader(program);
  mesh->SetPixelShaderConstants(constants);
  RefPtr<LightState> lights(new LightState());
  RefPtr<PointLight> point(new PointLight());
  point->location = Vector3(1, 2, 3);
  lights->AttachLight(point);
  RefPtr<SpotLight> spot(new SpotLight());
  spot->angle = 60.0f;
  spot->exponent = 0.5f;
  lights->AttachLight(spot);
  mesh->SetRenderState(lights);
  // The light constants are read from the mesh's resolved states, so setting the light state on
  // the mesh is not enough without this step.
  mesh->ResolveRenderStates(nullptr);
  ASSERT_NE(nullptr, mesh->GetState(RS_LIGHT));
  ASSERT_TRUE(renderer.SetPixelShader(program));
  gl.calls.clear();
  Draw(mesh);

  std::vector<GlCall> uploads = gl.Named("ProgramLocalParameter4fv");
  // Nine vectors are expected: one for the stored constant, four for the matrix and one for each
  // of the four light constants.
  ASSERT_EQ(9u, uploads.size());
  EXPECT_EQ((std::vector<double>{GL_FRAGMENT_PROGRAM_ARB, 1, 1, 2, 3, 4}), uploads[0].args);
  // Inverse of the world matrix, row by row in GL order.
  EXPECT_EQ((std::vector<double>{GL_FRAGMENT_PROGRAM_ARB, 2, 0.5, 0, 0, 0}), uploads[1].args);
  // The matrix occupies registers 2 to 5, and its translation lands in the fourth vector because
  // the upload is transposed against the engine's row layout.
  EXPECT_EQ((std::vector<double>{GL_FRAGMENT_PROGRAM_ARB, 5, -0.5, -1, -1.5, 1}), uploads[4].args);
  // Light 0 is the point light (its location shows it is the one read): no spot, no direction.
  EXPECT_EQ((std::vector<double>{GL_FRAGMENT_PROGRAM_ARB, 6, 0, 1, 0, 1}), uploads[5].args);
  EXPECT_EQ((std::vector<double>{GL_FRAGMENT_PROGRAM_ARB, 7, 1, 0, 0, 0}), uploads[6].args);
  EXPECT_EQ((std::vector<double>{GL_FRAGMENT_PROGRAM_ARB, 8, 1, 2, 3, 1}), uploads[7].args);
  // The spot vector holds the angle, its cosine, its sine and the exponent: 60 degrees gives 0.5
  // and half the root of 3. The exponent stays 0.5 here, without the scaling used for
  // fixed-function lights.
  ASSERT_EQ(6u, uploads[8].args.size());
  EXPECT_FLOAT_EQ(60.0f, static_cast<float>(uploads[8].args[2]));
  EXPECT_NEAR(0.5, uploads[8].args[3], 1e-6);
  EXPECT_NEAR(std::sqrt(3.0) / 2, uploads[8].args[4], 1e-6);
  EXPECT_FLOAT_EQ(0.5f, static_cast<float>(uploads[8].args[5]));
  EXPECT_EQ(1.0f, constants->GetConstant(0)->GetData()[0]);

  // The nines are a marker: with a null second argument the call must leave the output as it was
  // instead of filling in a default.
  float value[4] = {9, 9, 9, 9};
  renderer.GetShaderConstantValue(value, nullptr, 3, 0);
  EXPECT_EQ(9.0f, value[0]);
}

TEST_F(OpenGLRendererTest, DefaultStatesAndClearsIssueTheirGlCalls) {
  renderer.SetStatesLocked(true);
  renderer.ApplyDefaultStates();
  EXPECT_EQ("LightModelfv Disable Enable", gl.Names());
  renderer.SetStatesLocked(false);
  gl.calls.clear();
  renderer.ClearBuffers();
  // The order matters because GL applies the scissor box and the depth and stencil write masks to
  // clears too. They have to be set before Clear, or parts of the buffers would keep their old
  // contents.
  EXPECT_EQ("Disable Enable Scissor Enable DepthMask StencilMask Clear Disable Enable", gl.Names());
  EXPECT_TRUE(gl.Has("Scissor", {0, 0, 320, 200}));
  EXPECT_TRUE(gl.Has("Clear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}));
  // The type check has to succeed for the direct base class and also further up the chain.
  EXPECT_TRUE(renderer.IsDerived(OpenGLRenderer::TYPE));
  EXPECT_TRUE(renderer.IsDerived(Renderer::TYPE));
}

}  // namespace
