/*
 * Runs the renderer and the OpenGL camera on a 64 by 64 GL device and checks the result through GL
 * queries and pixels read back. The fixture prepares the device for each test with identity
 * matrices, a black colour buffer and the renderer's default states, so vertex positions from -1
 * to 1 span the view. Tests then set states, shaders or a camera; those that draw use a quad as
 * large as the view and read single pixels. GL errors are cleared during setup, so the glGetError
 * checks at the end of tests speak for the test body.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/alpha_state.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/dither_state.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/shade_state.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/effect_model.h"
#include "engine/render/opengl_camera.h"
#include "engine/render/pixel_shader.h"
#include "engine/render/shader_constants.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/render/vertex_shader.h"
#include "engine/startup/engine_startup.h"
#include "tests/device_opengl/gl_test_fixture.h"
#include "tests/engine/support/gl_image.h"

namespace {

// Multiplies the incoming colour by local parameter 1, so the constant meant for it has to be
// added at register 1.
const char kFragmentProgram[] =
    "!!ARBfp1.0\n"
    "MUL result.color, fragment.color, program.local[1];\n"
    "END\n";

class OpenGLRendererGlTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    // Comes first because the GL calls below need a current context.
    device = gltest::make_device(64, 64);
    ASSERT_NE(nullptr, device.get());
    renderer.ScanCapabilities();
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    renderer.ApplyDefaultStates();
    renderer.EnableVertexArray();
    // GL keeps an error until it is read, so one raised during setup would otherwise be blamed on
    // the test.
    glGetError();
  }

  // Runs before the fixture's members are destroyed, so the shaders are switched off while the
  // device still exists.
  void TearDown() override { renderer.DisableShaders(); }

  // A quad over the whole view at depth 0, facing +z, with normals and uvs.
  static RefPtr<TriMesh> Quad() {
    RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(4));
    RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(4));
    RefPtr<SmartVector2fDataContainer> uv(new SmartVector2fDataContainer(4));
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    // Each corner serves as position and, moved from the range -1 to 1 into 0 to 1, as texture
    // coordinate: corner (1, -1) gets uv (1, 0).
    for (int i = 0; i < 4; ++i) {
      (*vertices)[i] = Vector3(corners[i][0], corners[i][1], 0.0f);
      (*normals)[i] = Vector3(0.0f, 0.0f, 1.0f);
      (*uv)[i] = Vector2((corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2);
    }
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6));
    // Two triangles sharing the diagonal from corner 0 to corner 2, both counter-clockwise as seen
    // from +z, which is GL's default front side.
    const int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i) (*indices)[i] = order[i];
    RefPtr<TriMesh> mesh(new TriMesh(4, vertices, normals, nullptr, uv, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, 2, indices, nullptr));
    // The renderer draws a mesh once for each attached effect model, so one model means one pass
    // over the quad.
    mesh->AttachEffect(new EffectModel());
    return mesh;
  }

  // Goes straight to DrawTriMesh with no scene around it, so the quad is drawn with the states and
  // shaders the test has already put on the renderer. The player context is in place just for the
  // call.
  void Draw(TriMesh* mesh) {
    ScopedPlayerContext scoped(&context);
    renderer.DrawTriMesh(mesh);
  }

  gltest::DevicePtr device;
  // Declared after the device and so destroyed before it, while the reference below stays valid as
  // long as this RefPtr lives.
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
};

// Each case hands one state object to its setter and then asks GL, not the renderer, what is in
// force. The cases run in order on one device and nothing is reset between them, so a new case
// must not count on the defaults of a state that an earlier one has set.
TEST_F(OpenGLRendererGlTest, EveryStateSetterLeavesItsGlState) {
  struct Case {
    const char* what;
    std::function<void()> apply;
    std::function<bool()> check;
  };
  const auto enabled = [](GLenum cap) { return glIsEnabled(cap) == GL_TRUE; };
  const auto integer = [](GLenum name) {
    GLint v = 0;
    glGetIntegerv(name, &v);
    return v;
  };
  const auto real = [](GLenum name) {
    // Room for four values, because glGetFloatv writes as many as the queried name has; the names
    // used here have one.
    GLfloat v[4] = {};
    glGetFloatv(name, v);
    return v[0];
  };
  const std::vector<Case> cases = {
      {"alpha",
       [&] {
         RefPtr<AlphaState> s(new AlphaState());
         s->test_enabled = true;
         s->test_function = AlphaState::TEST_GEQUAL;
         s->test_reference = 0.5f;
         renderer.SetAlphaState(s);
       },
       [&] {
         return enabled(GL_ALPHA_TEST) && integer(GL_ALPHA_TEST_FUNC) == GL_GEQUAL && real(GL_ALPHA_TEST_REF) == 0.5f;
       }},
      {"blending",
       [&] {
         RefPtr<BlendingState> s(new BlendingState());
         s->enabled = true;
         s->equation = BlendingState::EQUATION_REVERSE_SUBTRACT;
         s->source_function = BlendingState::FACTOR_SRC_ALPHA;
         s->destination_function = BlendingState::FACTOR_ONE_MINUS_SRC_ALPHA;
         renderer.SetBlendingState(s);
       },
       [&] {
         return enabled(GL_BLEND) && integer(GL_BLEND_EQUATION) == GL_FUNC_REVERSE_SUBTRACT &&
                integer(GL_BLEND_SRC) == GL_SRC_ALPHA && integer(GL_BLEND_DST) == GL_ONE_MINUS_SRC_ALPHA;
       }},
      {"dither",
       [&] {
         // GL starts with dithering on, so switching it off is what shows that the setter took
         // effect.
         RefPtr<DitherState> s(new DitherState());
         s->enabled = false;
         renderer.SetDitherState(s);
       },
       [&] { return !enabled(GL_DITHER); }},
      {"cull",
       [&] {
         // Clockwise fronts and culled front faces are both the opposite of GL's initial values,
         // so a setter that skipped either one would be noticed.
         RefPtr<CullState> s(new CullState());
         s->enabled = true;
         s->front_face = CullState::FRONT_CW;
         s->cull_face = CullState::CULL_FRONT;
         renderer.SetCullState(s);
       },
       [&] {
         return enabled(GL_CULL_FACE) && integer(GL_FRONT_FACE) == GL_CW && integer(GL_CULL_FACE_MODE) == GL_FRONT;
       }},
      {"fog",
       [&] {
         // GL uses start and end for linear fog alone, yet both must arrive in the exponential
         // mode as well.
         RefPtr<FogState> s(new FogState());
         s->enabled = true;
         s->start = 2.0f;
         s->end = 9.0f;
         s->density_function = FogState::DENSITY_EXP;
         renderer.SetFogState(s);
       },
       [&] {
         return enabled(GL_FOG) && real(GL_FOG_START) == 2.0f && real(GL_FOG_END) == 9.0f &&
                integer(GL_FOG_MODE) == GL_EXP;
       }},
      {"material",
       [&] {
         RefPtr<MaterialState> s(new MaterialState());
         // The setter scales by 128, the highest exponent GL accepts for fixed-function lighting,
         // so 0.5 has to arrive as 64.
         s->shininess = 0.5f;
         renderer.SetMaterialState(s);
       },
       [&] {
         GLfloat shininess = 0;
         glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
         return shininess == 64.0f;
       }},
      {"polygon offset",
       [&] {
         // Offsets for lines and fills are separate switches in GL. Just the line one is set here,
         // and the check makes sure that the fill one stays off; scale becomes the factor and bias
         // the units.
         RefPtr<PolygonOffsetState> s(new PolygonOffsetState());
         s->line_enabled = true;
         s->scale = 2.0f;
         s->bias = 3.0f;
         renderer.SetPolygonOffsetState(s);
       },
       [&] {
         return enabled(GL_POLYGON_OFFSET_LINE) && !enabled(GL_POLYGON_OFFSET_FILL) &&
                real(GL_POLYGON_OFFSET_FACTOR) == 2.0f && real(GL_POLYGON_OFFSET_UNITS) == 3.0f;
       }},
      {"shade",
       [&] {
         RefPtr<ShadeState> s(new ShadeState());
         s->mode = ShadeState::SHADE_FLAT;
         renderer.SetShadeState(s);
       },
       [&] { return integer(GL_SHADE_MODEL) == GL_FLAT; }},
      {"vertex colour",
       [&] {
         RefPtr<VertexColorState> s(new VertexColorState());
         s->enabled = true;
         s->mode = VertexColorState::SOURCE_DIFFUSE;
         s->face = VertexColorState::FACE_FRONT_AND_BACK;
         renderer.SetVertexColorState(s);
       },
       [&] {
         return enabled(GL_COLOR_MATERIAL) && integer(GL_COLOR_MATERIAL_PARAMETER) == GL_DIFFUSE &&
                integer(GL_COLOR_MATERIAL_FACE) == GL_FRONT_AND_BACK;
       }},
      {"wireframe",
       [&] {
         RefPtr<WireframeState> s(new WireframeState());
         s->enabled = true;
         renderer.SetWireframeState(s);
       },
       [&] {
         // GL reports one polygon mode for front faces and one for back faces, so the query needs
         // two slots; the check looks at the front one.
         GLint modes[2] = {};
         glGetIntegerv(GL_POLYGON_MODE, modes);
         return modes[0] == GL_LINE;
       }},
      {"z buffer",
       [&] {
         RefPtr<ZBufferState> s(new ZBufferState());
         s->enabled = true;
         s->write = false;
         s->compare_function = ZBufferState::COMPARE_GREATER;
         renderer.SetZBufferState(s);
       },
       [&] {
         // Starts as GL_TRUE, so a query that wrote nothing would fail the check and not pass by
         // accident.
         GLboolean mask = GL_TRUE;
         glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
         return enabled(GL_DEPTH_TEST) && integer(GL_DEPTH_FUNC) == GL_GREATER && mask == GL_FALSE;
       }},
  };
  for (const Case& c : cases) {
    c.apply();
    EXPECT_TRUE(c.check()) << c.what;
  }
  // Errors stay pending until read, so this one check covers the whole table, though it cannot
  // tell which case raised the error.
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(OpenGLRendererGlTest, LitTexturedMeshShowsItsTexture) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // Four opaque red texels, so the sampled colour is red wherever in the texture the centre of the
  // quad falls.
  const unsigned char red[4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);

  RefPtr<Texture> texture(new Texture());
  texture->SetImage(new GlImage(name));
  // Modulation multiplies the lit colour by the texel: white light on a white material times red
  // gives red, so a failure in the lighting or in the texture changes the pixel.
  texture->apply = Texture::AM_MODULATE;
  RefPtr<TextureState> textures(new TextureState());
  textures->SetTexture(0, texture);
  RefPtr<LightState> lights(new LightState());
  RefPtr<DirectionalLight> light(new DirectionalLight());
  // The direction is the way the light travels: towards -z it meets the quad, whose normals point
  // to +z.
  light->direction = Vector3(0.0f, 0.0f, -1.0f);
  light->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
  lights->AttachLight(light);
  RefPtr<MaterialState> material(new MaterialState());
  material->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
  // Without ambient reflection GL's global ambient light adds nothing, so the quad can go fully
  // black once the light is turned away.
  material->ambient = ColorRGB(0.0f, 0.0f, 0.0f);
  material->alpha = 1.0f;

  renderer.SetLightState(lights);
  renderer.SetMaterialState(material);
  renderer.SetTextureState(textures);
  ASSERT_TRUE(glIsEnabled(GL_LIGHTING));
  RefPtr<TriMesh> quad = Quad();
  Draw(quad);
  const std::array<int, 4> pixel = gltest::read_pixel(32, 32);
  EXPECT_GT(pixel[0], 200);
  EXPECT_LT(pixel[1], 30);

  // With the light turned away the same quad goes black.
  light->direction = Vector3(0.0f, 0.0f, 1.0f);
  // Set again after the change, so that the new direction is sent to GL before the second draw.
  renderer.SetLightState(lights);
  glClear(GL_COLOR_BUFFER_BIT);
  Draw(quad);
  EXPECT_LT(gltest::read_pixel(32, 32)[0], 30);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
  glDeleteTextures(1, &name);
}

TEST_F(OpenGLRendererGlTest, ProgramsDrawWithTheirConstantsAndBrokenOnesStayOff) {
  // The programs below are stored under levels 9 and 10, so a device that reports other levels
  // stops the test here and not at a puzzling pixel.
  ASSERT_EQ(9, renderer.vertex_program_level);
  ASSERT_EQ(10, renderer.fragment_program_level);
  RefPtr<TriMesh> quad = Quad();
  RefPtr<VertexShader> vertex(new VertexShader());
  vertex->SetProgram(0, kMvpColourVertexProgram, 9);
  RefPtr<PixelShader> pixel(new PixelShader());
  pixel->SetProgram(0, kFragmentProgram, 10);
  RefPtr<ShaderConstants> vertex_constants(new ShaderConstants());
  const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
  vertex_constants->AddConstant("colour", 0, 1, ShaderConst::TYPE_STORED, 0, yellow);
  RefPtr<ShaderConstants> pixel_constants(new ShaderConstants());
  // Yellow (1, 1, 0) times this mask (0, 1, 1) leaves pure green. Both constants are needed for
  // that: without the mask red would stay, and with white in place of yellow blue would.
  const float green_only[4] = {0.0f, 1.0f, 1.0f, 1.0f};
  pixel_constants->AddConstant("mask", 1, 1, ShaderConst::TYPE_STORED, 0, green_only);
  quad->SetVertexShader(vertex);
  quad->SetPixelShader(pixel);
  quad->SetVertexShaderConstants(vertex_constants);
  quad->SetPixelShaderConstants(pixel_constants);

  // Draw does not select shaders itself, so the mesh's programs and constants are applied first.
  renderer.ApplyShaders(quad);
  Draw(quad);
  const std::array<int, 4> p = gltest::read_pixel(32, 32);
  EXPECT_LT(p[0], 10);
  EXPECT_GT(p[1], 245);
  EXPECT_LT(p[2], 10);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

  // A broken vertex program is not left bound: the next mesh still shows.
  RefPtr<TriMesh> broken_mesh = Quad();
  RefPtr<VertexShader> broken(new VertexShader());
  // The header is valid but the body is no instruction, so GL rejects the program when it is
  // loaded.
  broken->SetProgram(0, "!!ARBvp1.0\nNOT A PROGRAM\nEND\n", 9);
  broken_mesh->SetVertexShader(broken);
  renderer.ApplyShaders(broken_mesh);
  // Reads away the error the rejected program leaves behind, so the last check of the test covers
  // just the draw that follows.
  glGetError();
  // Two things must hold after the failure: the renderer no longer names a current vertex shader,
  // and GL's vertex program mode is off. If the mode stayed on, the plain quad below would not be
  // drawn by the fixed pipeline.
  EXPECT_EQ(nullptr, renderer.GetCurrentVertexShader());
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  glClear(GL_COLOR_BUFFER_BIT);
  RefPtr<TriMesh> plain = Quad();
  renderer.ApplyShaders(plain);
  Draw(plain);
  EXPECT_GT(gltest::read_pixel(32, 32)[0], 245);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

TEST_F(OpenGLRendererGlTest, CameraLoadsFrustumAndViewport) {
  RefPtr<OpenGLCamera> camera(new OpenGLCamera());
  // The arguments are near, far, left, right, top and bottom. The expected matrix follows: 2 * 1 /
  // 1 = 2, 2 * 1 / 0.5 = 4, -(10 + 1) / (10 - 1) = -11/9 and -2 * 10 * 1 / 9 = -20/9.
  camera->SetFrustum(1.0f, 10.0f, -0.5f, 0.5f, 0.25f, -0.25f);
  camera->SetViewport(0.25f, 0.75f, 1.0f, 0.0f);
  // Turns the fractions into pixels: left is 0.25 * 64 = 16, the width 0.5 * 64 = 32 and the
  // height 1 * 32 = 32.
  camera->ApplyResize(64, 32);
  camera->ApplyFrustum();
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(16, viewport[0]);
  EXPECT_EQ(0, viewport[1]);
  EXPECT_EQ(32, viewport[2]);
  EXPECT_EQ(32, viewport[3]);
  GLfloat projection[16] = {};
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // glFrustum: 2n / (r - l), 2n / (t - b), -(f + n) / (f - n), -2fn / (f - n).
  EXPECT_FLOAT_EQ(2.0f, projection[0]);
  EXPECT_FLOAT_EQ(4.0f, projection[5]);
  EXPECT_FLOAT_EQ(-11.0f / 9.0f, projection[10]);
  EXPECT_FLOAT_EQ(-20.0f / 9.0f, projection[14]);
  // GL stores the matrix by columns, so index 11 is the bottom row of the third column; its -1
  // copies -z into w for the perspective divide.
  EXPECT_FLOAT_EQ(-1.0f, projection[11]);
}

TEST_F(OpenGLRendererGlTest, PlayersRendererDrawsASceneMesh) {
  RefPtr<Camera> camera(new Camera());
  renderer.SetCamera(camera);
  RefPtr<TriMesh> quad = Quad();
  quad->local_translate = Vector3(0.5f, 0.0f, 0.0f);
  // The order matters: the world transform has to take in the new translation, and the render
  // states have to be resolved, before the scene is drawn.
  quad->UpdateWorldStateFromRoot(0.0f);
  quad->ResolveRenderStates(nullptr);
  ASSERT_TRUE(quad->HasResolvedStates());
  {
    ScopedPlayerContext scoped(&context);
    renderer.SetStatesLocked(false);
    renderer.ApplyDefaultStates();
    ASSERT_TRUE(renderer.BeginScene());
    renderer.DrawScene(quad);
    renderer.EndScene();
  }
  // The camera is local to this test while the renderer lives on in the fixture, so the renderer
  // is made to let go of it here.
  renderer.SetCamera(nullptr);
  // Moved right by half the view: the left quarter stays clear.
  EXPECT_EQ(0, gltest::read_pixel(4, 32)[0]);
  // The quad now reaches from x = -0.5 to 1.5 and so begins at pixel (-0.5 + 1) / 2 * 64 = 16:
  // column 4 lies outside it and column 60 inside.
  EXPECT_GT(gltest::read_pixel(60, 32)[0], 245);
  // The mesh's model matrix reached the player record.
  EXPECT_FLOAT_EQ(0.5f, context.matrices[PlayerContext::MatrixNumber(0, PlayerContext::WORLD)][3]);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
}

}  // namespace
