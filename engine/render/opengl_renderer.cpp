/*
 * Turns the engine's render states, lights, textures, shader programs and meshes into
 * fixed-function OpenGL calls and ARB assembly programs. The state setters send their settings to
 * GL, and several also record in m_key the part that selects driver code, such as modes and
 * enabled units. DrawMeshArrays then loads the world matrix, points the vertex arrays, checks the
 * indices against them, pays for the key as a state combination, uploads shader constants and runs
 * the mesh's effects once per pass. Compiling, constants and draws take work from a frame budget,
 * and a refused payment skips the step. ScanCapabilities fills the feature flags that the setters
 * consult.
 */
#include "engine/render/opengl_renderer.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/foundation/alpha_state.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/cgfx_effect.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/dither_state.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/screen_polygon.h"
#include "engine/foundation/shade_state.h"
#include "engine/foundation/spot_light.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"
#include "engine/render/driver_cost.h"
#include "engine/render/effect_model.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen_fill.h"
#include "engine/render/shader_constants.h"
#include "engine/render/vertex_shader.h"

const TypeRecord OpenGLRenderer::TYPE("QsgOpenGLRenderer", &Renderer::TYPE);

namespace {

// The mesh whose indices were checked against its arrays, while its effects
// draw; cleared also when a draw throws.
class CheckedMeshScope {
 public:
  CheckedMeshScope(const TriMesh* mesh, std::size_t draw_work) { RenderRegistry::SetCheckedMesh(mesh, draw_work); }
  ~CheckedMeshScope() { RenderRegistry::SetCheckedMesh(nullptr); }
  // Not copyable, because the destructor of a copy would clear the registered mesh while the first
  // scope still relies on it.
  CheckedMeshScope(const CheckedMeshScope&) = delete;
  CheckedMeshScope& operator=(const CheckedMeshScope&) = delete;
};

// Ends the effect's technique when the mesh's passes are left.
class TechniqueScope {
 public:
  // A null effect is accepted and makes the scope do nothing, so a mesh without an effect goes
  // through the same code path as one with it.
  explicit TechniqueScope(CgFXEffect* effect) : m_effect(effect) {}
  ~TechniqueScope() {
    if (m_effect != nullptr) m_effect->EndTechnique();
  }
  // A copy would end the same technique twice.
  TechniqueScope(const TechniqueScope&) = delete;
  TechniqueScope& operator=(const TechniqueScope&) = delete;

 private:
  CgFXEffect* const m_effect;
};

// This table and those below are indexed by the engine's state settings, so the order of the
// entries is the contract: moving one changes what stored states mean. SetZBufferState also relies
// on GL_ALWAYS being entry 7 here.
const unsigned kCompare[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const unsigned kBlendEquation[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
// Entries 0 to 13 serve as source or destination factors. The last one, 14, is for the source,
// which is why SetBlendingState limits the destination to 13.
const unsigned kBlendFactor[] = {GL_ZERO,
                                 GL_ONE,
                                 GL_SRC_COLOR,
                                 GL_ONE_MINUS_SRC_COLOR,
                                 GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR,
                                 GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA,
                                 GL_CONSTANT_COLOR,
                                 GL_ONE_MINUS_CONSTANT_COLOR,
                                 GL_CONSTANT_ALPHA,
                                 GL_ONE_MINUS_CONSTANT_ALPHA,
                                 GL_SRC_ALPHA_SATURATE};
const unsigned kFrontFace[] = {GL_CCW, GL_CW};
const unsigned kCullFace[] = {GL_FRONT, GL_BACK};
const unsigned kFogMode[] = {GL_LINEAR, GL_EXP, GL_EXP2};
const unsigned kQualityHint[] = {GL_FASTEST, GL_NICEST};
const unsigned kShadeModel[] = {GL_FLAT, GL_SMOOTH};
const unsigned kColorMaterialMode[] = {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
const unsigned kColorMaterialFace[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
const unsigned kTextureEnv[] = {GL_REPLACE, GL_DECAL, GL_MODULATE, GL_BLEND, GL_ADD, GL_COMBINE};
const unsigned kCombine[] = {GL_REPLACE,  GL_MODULATE,    GL_ADD,      GL_ADD_SIGNED,
                             GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
// GL_CONSTANT refers to the texture environment colour, which SetTextureState loads from the
// texture's blend_color.
const unsigned kCombineSource[] = {GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT, GL_PREVIOUS};
const unsigned kCombineOperand[] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
// 1, 2 and 4 are the scales GL accepts for a combiner's result.
const float kCombineScale[] = {1.0f, 2.0f, 4.0f};
const unsigned kMagFilter[] = {GL_NEAREST, GL_LINEAR};
// Settings 0 and 1 both sample the base level with GL_NEAREST. The table is consulted for a
// texture that has mipmaps; without them SetTextureState uses GL_LINEAR.
const unsigned kMinFilter[] = {GL_NEAREST,
                               GL_NEAREST,
                               GL_LINEAR,
                               GL_NEAREST_MIPMAP_NEAREST,
                               GL_NEAREST_MIPMAP_LINEAR,
                               GL_LINEAR_MIPMAP_NEAREST,
                               GL_LINEAR_MIPMAP_LINEAR};

// A setting outside its table is clamped into it.
template <class T, std::size_t N>
T Lookup(const T (&table)[N], int index) {
  // The sign is tested before the cast, since a negative int would become a huge size_t and land
  // on the last entry. With the eight entries of kCompare, -3 gives entry 0 (GL_NEVER) and 12
  // gives entry 7 (GL_ALWAYS).
  return table[std::min<std::size_t>(index < 0 ? 0 : static_cast<std::size_t>(index), N - 1)];
}

// The index Lookup takes, for the driver's state key.
template <class T, std::size_t N>
std::uint8_t IndexIn(const T (&)[N], int index) {
  // The clamping must stay the same as in Lookup: two out-of-range settings that reach GL as one
  // value must also give one key. The tables are far shorter than 256 entries, so the index fits a
  // byte.
  return static_cast<std::uint8_t>(std::min<std::size_t>(index < 0 ? 0 : static_cast<std::size_t>(index), N - 1));
}

// The float's bit pattern lets the key be compared exactly as integers. 0.0 and -0.0 therefore
// count as different values. The copy through memcpy avoids reading a float through an integer
// pointer.
std::uint32_t BitsOf(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// These four tables name the GL parameter for combiner argument n, while kCombineSource and
// kCombineOperand hold the values assigned to it.
const unsigned kCombineSourceRgb[] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
const unsigned kCombineSourceAlpha[] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
const unsigned kCombineOperandRgb[] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
const unsigned kCombineOperandAlpha[] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};

// Row-major engine matrix to GL order and back (a transpose either way).
void Transpose(const float in[16], float out[16]) {
  // The element at row 0, column 3 moves from in[3] to out[12]. The two arrays must not overlap,
  // because elements still to be read would already be overwritten; ApplyMatrixOption makes a copy
  // first for that reason.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out[4 * c + r] = in[4 * r + c];
  }
}

void Copy4(float* out, float a, float b, float c, float d) {
  out[0] = a;
  out[1] = b;
  out[2] = c;
  out[3] = d;
}

bool IsDot3(int function) {
  return function == Texture::CF_DOT3_RGB || function == Texture::CF_DOT3_RGBA;
}

// Null in gives null out, and callers treat a null result as "no usable shader", so an object of
// another type takes the same path as no object.
Shader* AsShader(Object* object) {
  return object != nullptr ? object->CastTo<Shader>() : nullptr;
}

GlApi& Gl() {
  return RenderRegistry::Gl();
}

}  // namespace

bool IsExtensionInString(const char* extensions, const char* name) {
  // The empty name has to be refused here, since strstr finds it at the start of any string.
  if (extensions == nullptr || name == nullptr || name[0] == '\0') return false;
  const char* found = std::strstr(extensions, name);
  if (found == nullptr) return false;
  const char after = found[std::strlen(name)];
  return after == ' ' || after == '\0';
}

bool IsExtensionSupported(const char* name) {
  return IsExtensionInString(RenderRegistry::Gl().GetString(GL_EXTENSIONS), name);
}

OpenGLRenderer::OpenGLRenderer(int width, int height) : Renderer(width, height) {}

// ------------------------------------------------------------ capabilities

bool OpenGLRenderer::IsExtensionSupported(const char* name) const {
  return IsExtensionInString(GetExtensionsString(), name);
}

// The parts are compared from major to release, and the first that differs decides. With a version
// string starting "2.1 ", the release stays 0: asking for 1.3.0 succeeds because 2 is above 1,
// while 2.1.1 fails because 0 is below 1. A string without leading numbers counts as 0.0.0.
bool OpenGLRenderer::IsVersionAtLeast(int major, int minor, int release) const {
  const char* version = GetVersionString();
  if (version == nullptr) return false;
  int have[3] = {0, 0, 0};
  std::sscanf(version, "%d.%d.%d", &have[0], &have[1], &have[2]);
  if (have[0] != major) return have[0] > major;
  if (have[1] != minor) return have[1] > minor;
  return have[2] >= release;
}

const char* OpenGLRenderer::GetExtensionsString() const {
  return Gl().GetString(GL_EXTENSIONS);
}

const char* OpenGLRenderer::GetVersionString() const {
  return Gl().GetString(GL_VERSION);
}

const char* OpenGLRenderer::GetRendererString() const {
  return Gl().GetString(GL_RENDERER);
}

const char* OpenGLRenderer::GetVendorString() const {
  return Gl().GetString(GL_VENDOR);
}

// Needs a current GL context, as it reads strings and limits from the driver. Most features are
// accepted either from the GL version that made them core or from their extension, so a driver
// that lists just one of the two still qualifies.
void OpenGLRenderer::ScanCapabilities() {
  const bool v12 = IsVersionAtLeast(1, 2, 0);
  const bool v13 = IsVersionAtLeast(1, 3, 0);
  separate_specular = v12 || IsExtensionSupported("GL_EXT_separate_specular_color");
  if (v13 || IsExtensionSupported("GL_ARB_multitexture")) {
    int units = 0;
    Gl().GetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    // The count is kept between 1 and 4: a driver that reports 8 units gives 4, and a failed query
    // that leaves 0 gives 1. SetUpArrays walks texture coordinates under the same limit of 4.
    texture_unit_count = std::max(1, std::min(units, 4));
    multitexture = true;
    border_clamp = v13 || IsExtensionSupported("GL_ARB_texture_border_clamp");
  } else {
    texture_unit_count = 1;
    multitexture = false;
    border_clamp = IsExtensionSupported("GL_ARB_texture_border_clamp");
  }
  env_add = v13 || IsExtensionSupported("GL_ARB_texture_env_add");
  env_combine = v13 || IsExtensionSupported("GL_ARB_texture_env_combine");
  // DOT3 is a combiner function, so it is looked for only when combiners exist. Otherwise env_dot3
  // keeps its value, and bump_support is still false because it tests env_combine as well.
  if (env_combine) env_dot3 = v13 || IsExtensionSupported("GL_ARB_texture_env_dot3");
  bump_support = env_combine && env_dot3 && texture_unit_count > 1;
  int stencil_bits = 0;
  Gl().GetIntegerv(GL_STENCIL_BITS, &stencil_bits);
  stencil_present = stencil_bits > 0;
  m_stencil_bits = stencil_bits;
  reflection_support = stencil_present && IsExtensionSupported("GL_EXT_blend_color");
  // These levels are compared with a shader's version in SupportsPixelShader and
  // SupportsVertexShader. Level 0, given when the extension is missing, turns down any shader
  // whose version is above 0.
  fragment_program_level = IsExtensionSupported("GL_ARB_fragment_program") ? 10 : 0;
  vertex_program_level = IsExtensionSupported("GL_ARB_vertex_program") ? 9 : 0;
  m_vertex_buffers = IsExtensionSupported("GL_ARB_vertex_buffer_object");
}

// ------------------------------------------------------------ frame level

bool OpenGLRenderer::BeginScene() {
  // Dropping m_paid together with starting the combinations' new frame sends the first mesh of the
  // frame through Pay again, even when its key equals the last one paid.
  m_combinations.BeginFrame();
  m_paid = false;
  return true;
}

void OpenGLRenderer::ApplyDefaultStates() {
  Renderer::ApplyDefaultStates();
  // GL starts with a dim grey global ambient of 0.2. Setting it to black means ambient light comes
  // from the scene's lights, of which SetLightState routes the ambient kind into this same
  // setting.
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  Gl().LightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
  Gl().Disable(GL_LINE_STIPPLE);
  // The world matrix multiplied in for each mesh may scale, and it scales the normals too. GL must
  // bring them back to unit length or lighting changes brightness with the size of the mesh.
  Gl().Enable(GL_NORMALIZE);
}

void OpenGLRenderer::SetBackgroundColor(const ColorRGB& color) {
  Renderer::SetBackgroundColor(color);
  Gl().ClearColor(color.r, color.g, color.b, 1.0f);
}

// All the clear functions end here, and the flags choose the buffers. glClear ignores the viewport
// but obeys the scissor box and the write masks, so the box limits the area and the masks have to
// be opened first. A depth clear, for example, passes false, true, false and sends
// GL_DEPTH_BUFFER_BIT alone.
void OpenGLRenderer::ClearRect(int x, int y, int width, int height, bool color, bool depth, bool stencil) {
  GlApi& gl = Gl();
  gl.Disable(GL_DITHER);
  gl.Enable(GL_SCISSOR_TEST);
  gl.Scissor(x, y, width, height);
  if (depth) {
    gl.Enable(GL_DEPTH_TEST);
    // With depth writes masked off, as a ZBufferState with write false leaves them, the clear
    // would leave the depth buffer unchanged.
    gl.DepthMask(true);
  }
  // The mask covers all stencil bits; a partial mask would clear just the bits it lets through.
  if (stencil) gl.StencilMask(~0u);
  gl.Clear((color ? GL_COLOR_BUFFER_BIT : 0u) | (depth ? GL_DEPTH_BUFFER_BIT : 0u) |
           (stencil ? GL_STENCIL_BUFFER_BIT : 0u));
  gl.Disable(GL_SCISSOR_TEST);
  gl.Enable(GL_DITHER);
}

void OpenGLRenderer::ClearColorBufferRect(int x, int y, int width, int height) {
  ClearRect(x, y, width, height, true, false, false);
}
void OpenGLRenderer::ClearColorBuffer() {
  ClearColorBufferRect(0, 0, GetWidth(), GetHeight());
}
void OpenGLRenderer::ClearDepthBufferRect(int x, int y, int width, int height) {
  ClearRect(x, y, width, height, false, true, false);
}
void OpenGLRenderer::ClearDepthBuffer() {
  ClearDepthBufferRect(0, 0, GetWidth(), GetHeight());
}
void OpenGLRenderer::ClearStencilBufferRect(int x, int y, int width, int height) {
  ClearRect(x, y, width, height, false, false, true);
}
void OpenGLRenderer::ClearStencilBuffer() {
  ClearStencilBufferRect(0, 0, GetWidth(), GetHeight());
}
void OpenGLRenderer::ClearBuffersRect(int x, int y, int width, int height) {
  ClearRect(x, y, width, height, true, true, true);
}
void OpenGLRenderer::ClearBuffers() {
  ClearBuffersRect(0, 0, GetWidth(), GetHeight());
}

// ------------------------------------------------------------ render states

void OpenGLRenderer::SetAlphaState(AlphaState* state) {
  // Null means "leave it alone" in these setters: neither GL nor the key changes, so the previous
  // state stays in force.
  if (state == nullptr) return;
  if (state->test_enabled) {
    Gl().Enable(GL_ALPHA_TEST);
    Gl().AlphaFunc(Lookup(kCompare, state->test_function), state->test_reference);
    // The reference value is left out of the key. It can change from mesh to mesh without counting
    // as a new combination, whereas the test and its function cannot.
    m_key.alpha = {1, IndexIn(kCompare, state->test_function)};
  } else {
    Gl().Disable(GL_ALPHA_TEST);
    m_key.alpha = {};
  }
}

void OpenGLRenderer::SetBlendingState(BlendingState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  if (!state->enabled) {
    gl.Disable(GL_BLEND);
    // The disabled state has a single key, all zeros, so factors stored in a state that is off do
    // not create further combinations.
    m_key.blending = {};
    return;
  }
  gl.Enable(GL_BLEND);
  // The equation is sent only where the driver has the call. The key then records 0 on drivers
  // without it, so states that differ in an equation GL never received still share a key.
  if (gl.HasBlendEquation()) gl.BlendEquation(Lookup(kBlendEquation, state->equation));
  // The destination table has no SRC_ALPHA_SATURATE.
  const int destination = std::min(state->destination_function, 13);
  // A destination setting of 14 becomes 13, GL_ONE_MINUS_CONSTANT_ALPHA, before the lookup.
  gl.BlendFunc(Lookup(kBlendFactor, state->source_function), Lookup(kBlendFactor, destination));
  m_key.blending = {1, gl.HasBlendEquation() ? IndexIn(kBlendEquation, state->equation) : std::uint8_t{0},
                    IndexIn(kBlendFactor, state->source_function), IndexIn(kBlendFactor, destination)};
  if (gl.HasBlendColor()) {
    const ColorRGB& c = state->constant_color;
    // The constant feeds the four GL_CONSTANT factors. It is a value rather than a mode and is not
    // part of the key.
    gl.BlendColor(c.r, c.g, c.b, state->constant_alpha);
  }
}

void OpenGLRenderer::SetCullState(CullState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  if (state->enabled) {
    gl.Enable(GL_CULL_FACE);
  } else {
    gl.Disable(GL_CULL_FACE);
  }
  // The winding is sent even when culling is off, because GL also uses it to tell front from back
  // for things such as two-sided lighting.
  gl.FrontFace(Lookup(kFrontFace, state->front_face));
  unsigned face = Lookup(kCullFace, state->cull_face);
  // The swap comes after the lookup, so it acts on the clamped face: with cull_reversed set, a
  // state that asks for GL_BACK culls GL_FRONT. The winding itself stays as the state gives it.
  if (cull_reversed) face = face == GL_BACK ? GL_FRONT : GL_BACK;
  gl.CullFace(face);
}

void OpenGLRenderer::SetDitherState(DitherState* state) {
  if (state == nullptr) return;
  if (state->enabled) {
    Gl().Enable(GL_DITHER);
  } else {
    Gl().Disable(GL_DITHER);
  }
}

void OpenGLRenderer::SetFogState(FogState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  if (!state->enabled) {
    gl.Disable(GL_FOG);
    m_key.fog = {};
    return;
  }
  gl.Enable(GL_FOG);
  // Only the switch and the falloff mode go into the key; start, end, density and colour are plain
  // values. All of them are sent whatever the mode, and GL ignores those the mode does not use.
  m_key.fog = {1, IndexIn(kFogMode, state->density_function)};
  gl.Fogf(GL_FOG_START, state->start);
  gl.Fogf(GL_FOG_END, state->end);
  const float color[4] = {state->color.r, state->color.g, state->color.b, 1.0f};
  gl.Fogfv(GL_FOG_COLOR, color);
  gl.Fogf(GL_FOG_DENSITY, state->density);
  gl.Fogi(GL_FOG_MODE, static_cast<int>(Lookup(kFogMode, state->density_function)));
  gl.Hint(GL_FOG_HINT, Lookup(kQualityHint, state->apply_function));
}

// Maps light slot i to GL_LIGHT0 + i and rebuilds the lighting part of the key from nothing. GL
// transforms light positions and spot directions by the modelview matrix current at the call, so
// this has to run with the matrix the lights are meant for.
void OpenGLRenderer::SetLightState(LightState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  int count = 0;
  for (int i = 0; i < LightState::MAX_LIGHTS; ++i) count += state->GetLight(i) != nullptr ? 1 : 0;
  bool any_on = false;
  // The loops visit slots 0 to count - 1, so lights are expected to be packed from slot 0. Slots
  // from count upward are switched off at the end.
  for (int i = 0; i < count; ++i) {
    const Light* light = state->GetLight(i);
    any_on = any_on || (light != nullptr && light->on);
  }
  m_key.lighting = {};
  m_key.lights = {};
  // Mode 1 turns lighting off altogether, as does having no light that is on. The key was cleared
  // just above, so it already describes an unlit draw.
  if (light_mode == 1 || count == 0 || !any_on) {
    gl.Disable(GL_LIGHTING);
    return;
  }
  gl.Enable(GL_LIGHTING);
  m_key.lighting[0] = 1;
  const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  bool separate = false;
  for (int i = 0; i < count; ++i) {
    const unsigned id = GL_LIGHT0 + static_cast<unsigned>(i);
    const Light* light = state->GetLight(i);
    if (light == nullptr || !light->on) {
      gl.Disable(id);
      continue;
    }
    const int type = light->GetLightType();
    if (type == Light::LT_AMBIENT) {
      const float ambient[4] = {light->ambient.r, light->ambient.g, light->ambient.b, 1.0f};
      // An ambient light has no position, so it becomes GL's global ambient colour and its own GL
      // light stays off. With several of them the last one wins. Its entry in the key remains 0.
      gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
      gl.Disable(id);
      continue;
    }
    gl.Enable(id);
    // One byte per slot holds the kind of light plus a flag for attenuation. Colours and positions
    // stay out, so moving or recolouring a light does not make a new combination.
    m_key.lights[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>((type == Light::LT_DIRECTIONAL ? FixedFunctionKey::LIGHT_DIRECTIONAL
                                   : type == Light::LT_SPOT      ? FixedFunctionKey::LIGHT_SPOT
                                                                 : FixedFunctionKey::LIGHT_POINT) +
                                  (light->attenuate ? FixedFunctionKey::ATTENUATED : 0));
    const float ambient[4] = {light->ambient.r, light->ambient.g, light->ambient.b, 1.0f};
    const float k = light->intensity;
    // Intensity scales the diffuse colour alone; ambient and specular are passed on unscaled.
    const float diffuse[4] = {light->diffuse.r * k, light->diffuse.g * k, light->diffuse.b * k, 1.0f};
    const float specular[4] = {light->specular.r, light->specular.g, light->specular.b, 1.0f};
    // Mode 2 blacks out ambient and diffuse, which leaves the specular part, and mode 3 blacks out
    // specular. Other modes that reach this point send all three.
    gl.Lightfv(id, GL_AMBIENT, light_mode == 2 ? black : ambient);
    gl.Lightfv(id, GL_DIFFUSE, light_mode == 2 ? black : diffuse);
    gl.Lightfv(id, GL_SPECULAR, light_mode == 3 ? black : specular);
    // GL divides the light by constant + linear * d + quadratic * d * d. With attenuation off, the
    // values 1, 0 and 0 make that 1 at any distance and also overwrite what an earlier light left
    // in this slot.
    gl.Lightf(id, GL_CONSTANT_ATTENUATION, light->attenuate ? light->constant_attenuation : 1.0f);
    gl.Lightf(id, GL_LINEAR_ATTENUATION, light->attenuate ? light->linear_attenuation : 0.0f);
    gl.Lightf(id, GL_QUADRATIC_ATTENUATION, light->attenuate ? light->quadratic_attenuation : 0.0f);
    if (type == Light::LT_DIRECTIONAL) {
      const Vector3& d = static_cast<const DirectionalLight*>(light)->direction;
      // A w of 0 marks the light as directional, and GL then expects the vector towards the light.
      // The stored direction is the way the light travels, hence the signs: light shining down,
      // (0, -1, 0), is sent as (0, 1, 0, 0).
      const float position[4] = {-d.x, -d.y, -d.z, 0.0f};
      gl.Lightfv(id, GL_POSITION, position);
    } else {
      // Spot lights come through here as well, so this cast relies on SpotLight being a PointLight
      // that shares its location.
      const Vector3& p = static_cast<const PointLight*>(light)->location;
      const float position[4] = {p.x, p.y, p.z, 1.0f};
      gl.Lightfv(id, GL_POSITION, position);
    }
    if (type == Light::LT_SPOT) {
      const SpotLight* spot = static_cast<const SpotLight*>(light);
      const float direction[3] = {spot->direction.x, spot->direction.y, spot->direction.z};
      gl.Lightf(id, GL_SPOT_CUTOFF, spot->angle);
      gl.Lightfv(id, GL_SPOT_DIRECTION, direction);
      // GL's exponent runs from 0 to 128 and the engine's is a fraction of it: 0.5 is sent as 64.
      // The cutoff is an angle in degrees, measured from the axis to the edge of the cone.
      gl.Lightf(id, GL_SPOT_EXPONENT, spot->exponent * 128.0f);
    } else {
      const float direction[3] = {0.0f, 0.0f, -1.0f};
      // A cutoff of 180 means no cone. It has to be sent explicitly, because GL keeps the cone of
      // a spot light that used this slot before.
      gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
      gl.Lightfv(id, GL_SPOT_DIRECTION, direction);
      gl.Lightf(id, GL_SPOT_EXPONENT, 0.0f);
    }
    separate = separate || light->specular_after_texture;
  }
  if (separate_specular) {
    // The setting is global in GL, so one lit light that asks for specular after texturing
    // switches it for all of them. The highlights are then added after the texture instead of
    // being multiplied by it.
    gl.LightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, separate ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
    m_key.lighting[1] = separate ? 1 : 0;
  }
  // Turns off the GL lights that an earlier state with more lights may have left on.
  for (int i = count; i < LightState::MAX_LIGHTS; ++i) gl.Disable(GL_LIGHT0 + static_cast<unsigned>(i));
}

// Sends values only, so nothing goes into the key. With lighting on, GL takes the vertex alpha
// from the diffuse colour. Shininess is a fraction of GL's maximum of 128, so 0.25 becomes 32.
void OpenGLRenderer::SetMaterialState(MaterialState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  const float a = state->alpha;
  const float emissive[4] = {state->emissive.r, state->emissive.g, state->emissive.b, 1.0f};
  const float ambient[4] = {state->ambient.r, state->ambient.g, state->ambient.b, a};
  const float diffuse[4] = {state->diffuse.r, state->diffuse.g, state->diffuse.b, a};
  const float specular[4] = {state->specular.r, state->specular.g, state->specular.b, a};
  gl.Materialfv(GL_FRONT, GL_EMISSION, emissive);
  gl.Materialfv(GL_FRONT, GL_AMBIENT, ambient);
  gl.Materialfv(GL_FRONT, GL_DIFFUSE, diffuse);
  gl.Materialfv(GL_FRONT, GL_SPECULAR, specular);
  gl.Materialf(GL_FRONT, GL_SHININESS, state->shininess * 128.0f);
}

void OpenGLRenderer::SetPolygonOffsetState(PolygonOffsetState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  const struct {
    unsigned cap;
    bool on;
  } modes[] = {{GL_POLYGON_OFFSET_FILL, state->fill_enabled},
               {GL_POLYGON_OFFSET_LINE, state->line_enabled},
               {GL_POLYGON_OFFSET_POINT, state->point_enabled}};
  for (const auto& mode : modes) {
    if (mode.on) {
      gl.Enable(mode.cap);
    } else {
      gl.Disable(mode.cap);
    }
  }
  // The key is cleared first, so with all three offsets off it does not depend on the unused scale
  // and bias. When one is on, the switches pack into bits, fill and point together giving 5, and
  // here the two values count as part of the combination, by their exact bits.
  m_key.offset = {};
  if (state->fill_enabled || state->line_enabled || state->point_enabled) {
    gl.PolygonOffset(state->scale, state->bias);
    m_key.offset = {
        (state->fill_enabled ? 1u : 0u) | (state->line_enabled ? 2u : 0u) | (state->point_enabled ? 4u : 0u),
        BitsOf(state->scale), BitsOf(state->bias)};
  }
}

void OpenGLRenderer::SetShadeState(ShadeState* state) {
  if (state == nullptr) return;
  Gl().ShadeModel(Lookup(kShadeModel, state->mode));
  // Entry 0 holds the shade mode; entry 1 of the same array belongs to SetUpArrays, which records
  // the vertex arrays there.
  m_key.shade_and_arrays[0] = IndexIn(kShadeModel, state->mode);
}

void OpenGLRenderer::SelectTextureUnit(int unit) {
  // With a single unit there is nothing to select, and the entry point may not exist without
  // multitexture support.
  if (texture_unit_count > 1) Gl().ActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
}

void OpenGLRenderer::SelectClientUnit(int unit) {
  // GL keeps the unit for coordinate arrays apart from the active unit for textures and
  // environments, so choosing one does not choose the other.
  if (texture_unit_count > 1) Gl().ClientActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(unit));
}

// Acts on the unit currently selected in GL, so SelectTextureUnit(unit) has to come first; the
// argument serves the reservation test and the key. A unit in use elsewhere keeps its 2D texture
// enabled, and its key reads 2 instead of 0 to tell that case from an unused unit.
void OpenGLRenderer::DisableTextureUnit(int unit) {
  Gl().Disable(GL_TEXTURE_3D);
  Gl().Disable(GL_TEXTURE_CUBE_MAP);
  if (!IsTextureUnitInUse(unit)) Gl().Disable(GL_TEXTURE_2D);
  if (unit >= 0 && unit < FixedFunctionKey::UNITS) {
    auto& key = m_key.units[static_cast<std::size_t>(unit)];
    key = {};
    key[FixedFunctionKey::UNIT_ON] = IsTextureUnitInUse(unit) ? 2 : 0;
  }
}

// Records what SetTextureState has just sent for one unit. The two must change together: a mode
// sent to GL but missing here would let two different combinations pass as the same.
void OpenGLRenderer::KeepTextureUnitKey(int unit, const Texture* texture, bool mipmapped, int wrap_s, int wrap_t) {
  if (unit < 0 || unit >= FixedFunctionKey::UNITS) return;
  auto& key = m_key.units[static_cast<std::size_t>(unit)];
  const auto wrap = [](int mode) -> std::uint8_t {
    // Packs the GL wrap constants into small codes. The -1 that stands for "not sent" falls
    // through to 0.
    return mode == GL_CLAMP ? 1 : mode == GL_REPEAT ? 2 : mode == GL_CLAMP_TO_BORDER ? 3 : 0;
  };
  // Read before the key is cleared, because a texture whose envmap is neither EM_NONE nor
  // EM_SPHERE leaves coordinate generation running as the previous texture set it.
  const std::uint8_t sphere = key[FixedFunctionKey::UNIT_SPHERE_MAP];
  key = {};
  key[FixedFunctionKey::UNIT_ON] = 1;
  key[FixedFunctionKey::UNIT_APPLY] = IndexIn(kTextureEnv, texture->apply);
  // The combiner fields are filled for AM_COMBINE alone. In other modes GL ignores them, so
  // leftovers in the texture would otherwise split one combination into several.
  if (texture->apply == Texture::AM_COMBINE) {
    key[FixedFunctionKey::UNIT_COMBINE_RGB] = IndexIn(kCombine, texture->combine_function_rgb);
    key[FixedFunctionKey::UNIT_COMBINE_ALPHA] = IndexIn(kCombine, texture->combine_function_alpha);
    for (int n = 0; n < 3; ++n) {
      // The three arguments take consecutive places in the key from each base index, so those
      // ranges must stay at least three wide.
      key[FixedFunctionKey::UNIT_SOURCE_RGB + n] = IndexIn(kCombineSource, texture->combine_source_rgb[n]);
      key[FixedFunctionKey::UNIT_SOURCE_ALPHA + n] = IndexIn(kCombineSource, texture->combine_source_alpha[n]);
      key[FixedFunctionKey::UNIT_OPERAND_RGB + n] = IndexIn(kCombineOperand, texture->combine_operand_rgb[n]);
      key[FixedFunctionKey::UNIT_OPERAND_ALPHA + n] = IndexIn(kCombineOperand, texture->combine_operand_alpha[n]);
    }
    key[FixedFunctionKey::UNIT_SCALE_RGB] = IndexIn(kCombineScale, texture->combine_scale_rgb);
    key[FixedFunctionKey::UNIT_SCALE_ALPHA] = IndexIn(kCombineScale, texture->combine_scale_alpha);
  }
  // Coordinate generation is left as it was unless the texture names it.
  key[FixedFunctionKey::UNIT_SPHERE_MAP] = texture->envmap == Texture::EM_NONE     ? 0
                                           : texture->envmap == Texture::EM_SPHERE ? 1
                                                                                   : sphere;
  key[FixedFunctionKey::UNIT_MAG_FILTER] = IndexIn(kMagFilter, texture->filter);
  // 0 stands for a texture without mipmaps, which is drawn with GL_LINEAR. Mipmapped filters are
  // shifted up by one to keep clear of it, so filter 2 is stored as 3.
  key[FixedFunctionKey::UNIT_MIN_FILTER] =
      mipmapped ? static_cast<std::uint8_t>(1 + IndexIn(kMinFilter, texture->mipmap)) : std::uint8_t{0};
  key[FixedFunctionKey::UNIT_WRAP_S] = wrap(wrap_s);
  key[FixedFunctionKey::UNIT_WRAP_T] = wrap(wrap_t);
}

// Sets up the texture units one by one: bind the image, send wrapping and filters, record the key,
// then choose the environment and coordinate generation. A unit without a texture, without an
// image or whose image fails to bind is disabled. Unit 0 is selected again at the end, so later
// texture calls act on it.
void OpenGLRenderer::SetTextureState(TextureState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  bool any = false;
  for (int u = 0; u < TextureState::MAX_TEXTURES; ++u) any = any || state->GetTexture(u) != nullptr;
  if (!any) {
    for (int u = 0; u < std::max(texture_unit_count, 1); ++u) {
      SelectTextureUnit(u);
      DisableTextureUnit(u);
    }
    SelectTextureUnit(0);
    return;
  }
  for (int u = 0; u < texture_unit_count; ++u) {
    SelectTextureUnit(u);
    Texture* texture = u < TextureState::MAX_TEXTURES ? state->GetTexture(u) : nullptr;
    Image* image = texture != nullptr ? texture->GetImage() : nullptr;
    if (image == nullptr) {
      DisableTextureUnit(u);
      continue;
    }
    gl.Enable(GL_TEXTURE_2D);
    gl.Disable(GL_TEXTURE_3D);
    gl.Disable(GL_TEXTURE_CUBE_MAP);
    bool uploaded = false;
    bool mipmapped = false;
    // The bind comes before the parameter calls because GL stores wrapping and filters in the
    // bound texture object. It also reports whether mipmaps exist, which the choice of the
    // minifying filter needs.
    if (image->BindHostTexture(uploaded, mipmapped) != Image::BIND_OK) {
      DisableTextureUnit(u);
      continue;
    }
    // An unknown uv_mode keeps -1, so no wrap mode is sent and the texture object keeps the one it
    // has.
    int wrap_s = -1;
    int wrap_t = -1;
    switch (texture->uv_mode) {
      case Texture::CLAMP_S_CLAMP_T:
        wrap_s = wrap_t = GL_CLAMP;
        break;
      case Texture::CLAMP_S_WRAP_T:
        wrap_s = GL_CLAMP;
        wrap_t = GL_REPEAT;
        break;
      case Texture::WRAP_S_CLAMP_T:
        wrap_s = GL_REPEAT;
        wrap_t = GL_CLAMP;
        break;
      case Texture::WRAP_S_WRAP_T:
        wrap_s = wrap_t = GL_REPEAT;
        break;
      case Texture::CLAMP_BORDER_S_CLAMP_BORDER_T:
        // Without border clamping the older GL_CLAMP is used. The key receives the mode really
        // sent, not the one the texture asked for.
        wrap_s = wrap_t = border_clamp ? GL_CLAMP_TO_BORDER : GL_CLAMP;
        break;
      default:
        break;
    }
    if (wrap_s >= 0) {
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
    }
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<int>(Lookup(kMagFilter, texture->filter)));
    // A mipmap filter on a texture without its mipmap levels makes the texture incomplete, and GL
    // then draws as though texturing were off.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                     static_cast<int>(mipmapped ? Lookup(kMinFilter, texture->mipmap) : GL_LINEAR));
    const float border[4] = {texture->border_color.r, texture->border_color.g, texture->border_color.b, 0.0f};
    gl.TexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    gl.Hint(GL_PERSPECTIVE_CORRECTION_HINT, Lookup(kQualityHint, texture->correction));
    // Must come before the environment is chosen: that step may still call disable, which resets
    // UNIT_ON in the key written here.
    KeepTextureUnitKey(u, texture, mipmapped, wrap_s, wrap_t);
    // Used when the driver lacks the environment the texture asks for. The unit is switched off,
    // and the mesh draws without this texture rather than with the environment mode of an earlier
    // one.
    const auto disable = [&gl, this, u] {
      gl.Disable(GL_TEXTURE_2D);
      if (u < FixedFunctionKey::UNITS) m_key.units[static_cast<std::size_t>(u)][FixedFunctionKey::UNIT_ON] = 0;
    };
    if (texture->apply == Texture::AM_ADD) {
      if (env_add) {
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
      } else {
        disable();
      }
    } else if (texture->apply == Texture::AM_COMBINE) {
      if (!env_combine) {
        disable();
      } else {
        gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        // GL has no DOT3 function for the alpha combiner, so a texture that asks for one cannot be
        // honoured. For colour it depends on env_dot3.
        if (IsDot3(texture->combine_function_alpha) || (IsDot3(texture->combine_function_rgb) && !env_dot3)) {
          disable();
        } else {
          gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<int>(Lookup(kCombine, texture->combine_function_rgb)));
          gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA,
                     static_cast<int>(Lookup(kCombine, texture->combine_function_alpha)));
          for (int n = 0; n < 3; ++n) {
            gl.TexEnvi(GL_TEXTURE_ENV, kCombineSourceRgb[n],
                       static_cast<int>(Lookup(kCombineSource, texture->combine_source_rgb[n])));
            gl.TexEnvi(GL_TEXTURE_ENV, kCombineSourceAlpha[n],
                       static_cast<int>(Lookup(kCombineSource, texture->combine_source_alpha[n])));
            gl.TexEnvi(GL_TEXTURE_ENV, kCombineOperandRgb[n],
                       static_cast<int>(Lookup(kCombineOperand, texture->combine_operand_rgb[n])));
            gl.TexEnvi(GL_TEXTURE_ENV, kCombineOperandAlpha[n],
                       static_cast<int>(Lookup(kCombineOperand, texture->combine_operand_alpha[n])));
          }
          gl.TexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, Lookup(kCombineScale, texture->combine_scale_rgb));
          gl.TexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, Lookup(kCombineScale, texture->combine_scale_alpha));
        }
      }
    } else {
      gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<int>(Lookup(kTextureEnv, texture->apply)));
    }
    const float blend[4] = {texture->blend_color.r, texture->blend_color.g, texture->blend_color.b, 0.0f};
    // This colour is what GL_BLEND mixes towards, and it is also the value that GL_CONSTANT reads
    // in a combiner.
    gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, blend);
    if (texture->envmap == Texture::EM_NONE) {
      // EM_NONE has to switch generation off explicitly, or an earlier sphere map on this unit
      // would replace the mesh's own coordinates.
      gl.Disable(GL_TEXTURE_GEN_Q);
      gl.Disable(GL_TEXTURE_GEN_R);
      gl.Disable(GL_TEXTURE_GEN_S);
      gl.Disable(GL_TEXTURE_GEN_T);
    } else if (texture->envmap == Texture::EM_SPHERE) {
      gl.TexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      gl.TexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
      gl.Enable(GL_TEXTURE_GEN_S);
      gl.Enable(GL_TEXTURE_GEN_T);
    }
  }
  SelectTextureUnit(0);
}

void OpenGLRenderer::SetVertexColorState(VertexColorState* state) {
  if (state == nullptr) return;
  if (state->enabled) {
    // The face and mode are set before the switch is turned on. From the moment it is enabled, the
    // current colour overwrites the tracked material property, so enabling first would write into
    // whichever property was tracked before.
    Gl().ColorMaterial(Lookup(kColorMaterialFace, state->face), Lookup(kColorMaterialMode, state->mode));
    Gl().Enable(GL_COLOR_MATERIAL);
    m_key.vertex_color = {1, IndexIn(kColorMaterialFace, state->face), IndexIn(kColorMaterialMode, state->mode)};
  } else {
    Gl().Disable(GL_COLOR_MATERIAL);
    m_key.vertex_color = {};
  }
}

void OpenGLRenderer::SetWireframeState(WireframeState* state) {
  if (state != nullptr) Gl().PolygonMode(GL_FRONT_AND_BACK, state->enabled ? GL_LINE : GL_FILL);
}

void OpenGLRenderer::SetZBufferState(ZBufferState* state) {
  if (state == nullptr) return;
  GlApi& gl = Gl();
  if (state->enabled) {
    gl.Enable(GL_DEPTH_TEST);
    gl.DepthFunc(Lookup(kCompare, state->compare_function));
  } else {
    gl.Disable(GL_DEPTH_TEST);
    // With the test off GL neither compares nor writes depth, whatever the mask says.
    gl.DepthFunc(GL_ALWAYS);
  }
  gl.DepthMask(state->write);
  m_key.depth = {static_cast<std::uint8_t>(state->enabled ? 1 : 0),
                 state->enabled ? IndexIn(kCompare, state->compare_function) : std::uint8_t{7},
                 static_cast<std::uint8_t>(state->write ? 1 : 0)};
}

void OpenGLRenderer::SetCgFXState(CgFXState* state) {
  // A state without an effect is stored as none, so DrawMeshArrays does not update or upload
  // parameters for it.
  current_cgfx_state = state != nullptr && state->GetEffect() != nullptr ? state : nullptr;
}

// ------------------------------------------------------------ programs

bool OpenGLRenderer::SupportsPixelShader(Object* object) {
  Shader* shader = AsShader(object);
  return shader != nullptr && fragment_program_level >= shader->GetVersion(0);
}

bool OpenGLRenderer::SupportsVertexShader(Object* object) {
  Shader* shader = AsShader(object);
  return shader != nullptr && vertex_program_level >= shader->GetVersion(0);
}

// Disabling the target brings back the fixed-function stage. Clearing the pointer matters as much:
// BindProgram skips the bind for a shader it believes is current.
void OpenGLRenderer::UnbindProgram(unsigned target, Object*& current) {
  if (current != nullptr) {
    Gl().Disable(target);
    current = nullptr;
  }
}

// Compiles on first use and binds only when the shader changes. renderer_data[0] holds the GL
// program name, with 0 for not built, and bit 0 of renderer_data[1] marks a program that failed
// for good.
bool OpenGLRenderer::BindProgram(Shader* shader, unsigned target, Object*& current) {
  // A program that cannot run is never left bound: a bound broken program
  // hides every later mesh.
  constexpr uint32_t kBroken = 1;
  if (shader->renderer_data[0] == 0) {
    // A broken program is not compiled again. A compile put off because the frame's work was spent
    // also fails here but sets no flag, so the next call tries once more.
    if ((shader->renderer_data[1] & kBroken) != 0 || !CompileProgram(shader)) {
      UnbindProgram(target, current);
      return false;
    }
  }
  // Enabled even when the shader is already current, since the target's switch is separate from
  // the program bound to it.
  Gl().Enable(target);
  if (current == shader) return true;
  Gl().BindProgram(target, shader->renderer_data[0]);
  current = shader;
  return true;
}

// Returns whether the shader will run. When it is missing, needs a higher level than the driver
// offers or cannot be built, the fixed-function vertex stage takes over.
bool OpenGLRenderer::SetVertexShader(Object* object) {
  Shader* shader = AsShader(object);
  if (shader == nullptr || !SupportsVertexShader(shader)) {
    UnbindProgram(GL_VERTEX_PROGRAM_ARB, m_vertex_shader);
    return false;
  }
  return BindProgram(shader, GL_VERTEX_PROGRAM_ARB, m_vertex_shader);
}

bool OpenGLRenderer::SetPixelShader(Object* object) {
  Shader* shader = AsShader(object);
  if (shader == nullptr || !SupportsPixelShader(shader)) {
    UnbindProgram(GL_FRAGMENT_PROGRAM_ARB, m_pixel_shader);
    return false;
  }
  return BindProgram(shader, GL_FRAGMENT_PROGRAM_ARB, m_pixel_shader);
}

// Builds the shader's text and stores the GL name in renderer_data[0]. It does not set the
// current-shader pointer on success; BindProgram does that and binds the program itself.
bool OpenGLRenderer::CompileProgram(Shader* shader) {
  constexpr uint32_t kBroken = 1;
  if (shader == nullptr) return false;
  const char* text = shader->GetProgram(0);
  // The driver's memory for the program is the scene's, taken before it is
  // built: a program that does not fit is never compiled.
  if (text == nullptr || text[0] == '\0' || !shader->renderer_charge.Hold(DriverCost::PROGRAM_BYTES)) {
    // No text or no room marks the program as broken, so later frames do not ask again.
    shader->renderer_data[1] |= kBroken;
    return false;
  }
  // Compiling is paid in the frame before it happens; a spent frame leaves it to a later one.
  if (!DrawWork::Take(DriverCost::PROGRAM_WORK)) {
    // The memory is given back because nothing was built; the later attempt takes it anew. The
    // broken flag stays clear, which is what allows that attempt.
    shader->renderer_charge.Release();
    return false;
  }
  const unsigned target = shader->GetKind() == Shader::KIND_PIXEL ? GL_FRAGMENT_PROGRAM_ARB : GL_VERTEX_PROGRAM_ARB;
  GlApi& gl = Gl();
  // Errors left by earlier calls are not this program's.
  for (int i = 0; i < 16; ++i) {
    // GL may hold more than one error flag and returns one per call. The limit of 16 ends the loop
    // even if the driver keeps reporting an error, as it can without a usable context.
    if (gl.GetError() == GL_NO_ERROR) break;
  }
  unsigned name = 0;
  gl.GenPrograms(1, &name);
  // ProgramString loads its text into whichever program is bound to the target, so the new name
  // has to be bound first.
  gl.BindProgram(target, name);
  gl.ProgramString(target, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<int>(std::strlen(text)), text);
  int error_position = -1;
  // GL reports -1 when the text parsed completely, and otherwise the position of the first error.
  gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &error_position);
  // GL_INVALID_OPERATION for a program it rejects, GL_OUT_OF_MEMORY for one it could not build.
  const unsigned error = gl.GetError();
  if (name == 0 || error_position != -1 || error != GL_NO_ERROR) {
    gl.BindProgram(target, 0);
    if (name != 0) gl.DeletePrograms(1, &name);
    shader->renderer_data[0] = 0;
    shader->renderer_data[1] |= kBroken;
    shader->renderer_charge.Release();
    // The program bound before is no longer bound either.
    gl.Disable(target);
    if (target == GL_VERTEX_PROGRAM_ARB) {
      // Only this target's pointer is cleared. Were it kept, BindProgram would take the earlier
      // shader for current and skip the bind, with program 0 bound in GL.
      m_vertex_shader = nullptr;
    } else {
      m_pixel_shader = nullptr;
    }
    return false;
  }
  shader->renderer_data[0] = name;
  return true;
}

void OpenGLRenderer::ReleaseShader(Object* object) {
  Shader* shader = AsShader(object);
  if (shader == nullptr) return;
  if (shader->renderer_data[0] != 0) {
    const unsigned name = shader->renderer_data[0];
    Gl().DeletePrograms(1, &name);
    shader->renderer_data[0] = 0;
  }
  // The driver frees the program's code with it.
  shader->renderer_charge.Release();
  // Keys identify a program by its shader's address, which a later shader may receive. Forgetting
  // it, and dropping m_paid, keeps the new shader from passing as already paid.
  m_combinations.ForgetProgram(reinterpret_cast<std::uintptr_t>(shader));
  m_paid = false;
  // The pointer must not outlive the shader, since SetUpArrays reads through m_vertex_shader.
  if (m_vertex_shader == object) m_vertex_shader = nullptr;
  if (m_pixel_shader == object) m_pixel_shader = nullptr;
}

// A register is four floats: first register 3 with count 2 fills register 3 from data[0..3] and
// register 4 from data[4..7]. Local parameters belong to the bound program, so the shader has to
// be bound before its constants are sent.
void OpenGLRenderer::SetFragmentProgramParameters(int first_register, const float* data, int count) {
  for (int i = 0; i < count; ++i) {
    Gl().ProgramLocalParameter4fv(GL_FRAGMENT_PROGRAM_ARB, static_cast<unsigned>(first_register + i), data + 4 * i);
  }
}

void OpenGLRenderer::SetVertexProgramParameters(int first_register, const float* data, int count) {
  for (int i = 0; i < count; ++i) {
    Gl().ProgramLocalParameter4fv(GL_VERTEX_PROGRAM_ARB, static_cast<unsigned>(first_register + i), data + 4 * i);
  }
}

// Walks the list in order, computing values where the type asks for it and sending them to the
// vertex or the fragment program. It stops when the frame's work runs out, with the rest not
// uploaded; DrawMeshArrays tests the budget afterwards and drops the mesh, so it does not draw
// with half its constants.
void OpenGLRenderer::UploadConstants(ShaderConstants* constants, Geometry* geometry, bool vertex) {
  if (constants == nullptr) return;
  for (int i = 0; i < constants->GetCount(); ++i) {
    ShaderConst* c = constants->GetConstant(i);
    const bool skipped = c == nullptr || c->GetType() == ShaderConst::TYPE_LEFT_ALONE || c->GetSize() <= 0;
    // A constant named many times, or a list that many meshes share, pays
    // each time it is walked and uploaded.
    const std::size_t registers = skipped || c->GetRegister() < 0 ? 0 : static_cast<std::size_t>(c->GetSize());
    if (!DrawWork::Take(DrawWork::CONSTANT + DrawWork::CONSTANT_REGISTER * registers)) return;
    if (skipped) continue;
    if (c->GetType() != ShaderConst::TYPE_STORED) {
      // Computed values need 4 registers for the matrix types; a smaller
      // constant gets what fits.
      float value[16];
      // The stored value is loaded first because GetShaderConstantValue may write only part of it
      // or nothing: a material colour sets three floats and the fourth survives. The copy back is
      // limited alike, so a matrix type with size 1 keeps its first 4 of 16 floats and a size
      // above 4 still copies 16.
      std::memcpy(value, c->GetData(), sizeof(float) * std::min(16, 4 * c->GetSize()));
      GetShaderConstantValue(value, geometry, c->GetType(), c->GetOption());
      std::memcpy(c->GetData(), value, sizeof(float) * std::min(16, 4 * c->GetSize()));
    }
    // A negative register means the value is kept up to date in the constant but not sent.
    if (c->GetRegister() < 0) continue;
    if (vertex) {
      SetVertexProgramParameters(c->GetRegister(), c->GetData(), c->GetSize());
    } else {
      SetFragmentProgramParameters(c->GetRegister(), c->GetData(), c->GetSize());
    }
  }
}

void OpenGLRenderer::SetVertexShaderConstants(Object* constants, Geometry* geometry) {
  UploadConstants(constants != nullptr ? constants->CastTo<ShaderConstants>() : nullptr, geometry, true);
}

void OpenGLRenderer::SetPixelShaderConstants(Object* constants, Geometry* geometry) {
  UploadConstants(constants != nullptr ? constants->CastTo<ShaderConstants>() : nullptr, geometry, false);
}

// Option 0 transposes, 2 gives the transposed inverse, 3 the inverse, and other values copy the
// matrix unchanged. Input is in GL's column order, so after option 0 each register holds one row,
// ready for a dot product with the vertex. Inverting in column order is sound because the inverse
// of a transpose is the transpose of the inverse.
void OpenGLRenderer::ApplyMatrixOption(int option, const float in[16], float out[16]) {
  float m[16];
  // Working from a copy allows in and out to be the same array.
  std::memcpy(m, in, sizeof m);
  if (option == 0) {
    Transpose(m, out);
  } else if (option == 2 || option == 3) {
    Matrix4 source;
    std::memcpy(source.m, m, sizeof m);
    const Matrix4 inverse = Matrix4::Inverse(source);
    if (option == 2) {
      Transpose(inverse.m, out);
    } else {
      std::memcpy(out, inverse.m, sizeof m);
    }
  } else {
    std::memcpy(out, m, sizeof m);
  }
}

// Fills out for one computed type. The meaning of option depends on it: a light slot for the light
// types, a matrix form for the matrix types. Without a camera, fog or material the value stays as
// it was, whereas the light types write a neutral default. Types with no case also leave it
// unchanged.
void OpenGLRenderer::GetShaderConstantValue(float* out, Geometry* geometry, int type, int option) {
  RefPtr<Camera> camera = GetCamera();
  FogState* fog = geometry != nullptr ? static_cast<FogState*>(geometry->GetState(RS_FOG)) : nullptr;
  LightState* lights = geometry != nullptr ? static_cast<LightState*>(geometry->GetState(RS_LIGHT)) : nullptr;
  MaterialState* material =
      geometry != nullptr ? static_cast<MaterialState*>(geometry->GetState(RS_MATERIAL)) : nullptr;
  // The index is checked before use because option comes from the constant; an index outside the
  // slots counts as no light.
  const Light* light =
      lights != nullptr && option >= 0 && option < LightState::MAX_LIGHTS ? lights->GetLight(option) : nullptr;
  const int light_type = light != nullptr ? light->GetLightType() : -1;
  switch (type) {
    case 0:
      if (camera) Copy4(out, camera->GetLocation().x, camera->GetLocation().y, camera->GetLocation().z, 1.0f);
      break;
    case 1:
      if (camera) Copy4(out, camera->GetUp().x, camera->GetUp().y, camera->GetUp().z, 0.0f);
      break;
    case 2:
      if (camera) Copy4(out, camera->GetLeft().x, camera->GetLeft().y, camera->GetLeft().z, 0.0f);
      break;
    case 4: {
      float p[16];
      float mv[16];
      float pmv[16];
      // The matrices are read back from GL, so the mesh's world matrix must already be multiplied
      // in. DrawMeshArrays does that before it applies the constants.
      Gl().GetFloatv(GL_PROJECTION_MATRIX, p);
      Gl().GetFloatv(GL_MODELVIEW_MATRIX, mv);
      // Column-major product P x MV.
      for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
          float sum = 0.0f;
          // With column order, element (r, k) of P is p[4 * k + r] and element (k, c) of MV is
          // mv[4 * c + k]. The product applies MV to a vertex first and P second.
          for (int k = 0; k < 4; ++k) sum += p[4 * k + r] * mv[4 * c + k];
          pmv[4 * c + r] = sum;
        }
      }
      ApplyMatrixOption(option, pmv, out);
      break;
    }
    case 5: {
      float mv[16];
      Gl().GetFloatv(GL_MODELVIEW_MATRIX, mv);
      ApplyMatrixOption(option, mv, out);
      break;
    }
    case 6:
      // m_world_matrix is already in GL order, as the matrices read from GL are, so the options
      // mean the same here.
      ApplyMatrixOption(option, m_world_matrix, out);
      break;
    case 7: {
      float p[16];
      Gl().GetFloatv(GL_PROJECTION_MATRIX, p);
      ApplyMatrixOption(option, p, out);
      break;
    }
    case 8:
      if (fog != nullptr) Copy4(out, fog->color.r, fog->color.g, fog->color.b, 1.0f);
      break;
    case 9:
      if (fog != nullptr) Copy4(out, fog->start, fog->end, fog->density, fog->enabled ? 1.0f : 0.0f);
      break;
    case 10:
    case 11:
    case 12:
    case 13:
      if (material != nullptr) {
        const ColorRGB& c = type == 10   ? material->emissive
                            : type == 11 ? material->ambient
                            : type == 12 ? material->diffuse
                                         : material->specular;
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
      }
      break;
    case 14:
      // Writes the engine's own fraction into the first float, not the value times 128 that
      // SetMaterialState gives to GL.
      if (material != nullptr) out[0] = material->shininess;
      break;
    case 15:
      if (light_type == Light::LT_POINT || light_type == Light::LT_SPOT) {
        const Vector3& p = static_cast<const PointLight*>(light)->location;
        Copy4(out, p.x, p.y, p.z, 1.0f);
      } else {
        Copy4(out, 0.0f, 0.0f, 0.0f, 1.0f);
      }
      break;
    case 16:
      if (light_type == Light::LT_DIRECTIONAL) {
        const Vector3& d = static_cast<const DirectionalLight*>(light)->direction;
        // The direction is passed as stored, the way the light travels; SetLightState sends GL the
        // negated vector.
        Copy4(out, d.x, d.y, d.z, 0.0f);
      } else if (light_type == Light::LT_SPOT) {
        const Vector3& d = static_cast<const SpotLight*>(light)->direction;
        Copy4(out, d.x, d.y, d.z, 0.0f);
      } else {
        Copy4(out, 1.0f, 0.0f, 0.0f, 0.0f);
      }
      break;
    case 17:
    case 18:
    case 19:
      if (light != nullptr && light->on) {
        // Colours go out without the intensity, which type 21 supplies as its fourth float, so a
        // program has to multiply it in itself.
        const ColorRGB& c = type == 17 ? light->ambient : type == 18 ? light->diffuse : light->specular;
        Copy4(out, c.r, c.g, c.b, 1.0f);
      } else {
        Copy4(out, 0.0f, 0.0f, 0.0f, 1.0f);
      }
      break;
    case 20:
      if (light_type == Light::LT_SPOT) {
        const SpotLight* spot = static_cast<const SpotLight*>(light);
        const float radians = spot->angle * 3.14159265f / 180.0f;
        // The cosine and sine come ready made because the program compares cosines: an angle of 60
        // degrees gives 60, 0.5, 0.866 and the exponent, which is not scaled by 128.
        Copy4(out, spot->angle, std::cos(radians), std::sin(radians), spot->exponent);
      } else {
        Copy4(out, 0.0f, 1.0f, 0.0f, 1.0f);
      }
      break;
    case 21:
      if (light != nullptr) {
        // These are the stored factors, whether or not the light's attenuate flag is set.
        Copy4(out, light->constant_attenuation, light->linear_attenuation, light->quadratic_attenuation,
              light->intensity);
      } else {
        Copy4(out, 0.0f, 0.0f, 0.0f, 0.0f);
      }
      break;
    default:
      break;
  }
}

// ------------------------------------------------------------ geometry

void OpenGLRenderer::EnableVertexArray() {
  Gl().EnableClientState(GL_VERTEX_ARRAY);
}

void OpenGLRenderer::DrawTriMesh(TriMesh* mesh) {
  DrawMeshArrays(mesh);
}

void OpenGLRenderer::DrawScreenPolygon(ScreenPolygon* polygon) {
  RefPtr<Object> hold(polygon);
}

void OpenGLRenderer::ReleaseTexture(Texture* texture) {
  if (texture == nullptr) return;
  const unsigned name = texture->device_texture_name;
  // GL ignores the name 0, so a texture that was never uploaded needs no test, and setting the
  // name to 0 afterwards makes a second release harmless.
  Gl().DeleteTextures(1, &name);
  texture->device_texture_name = 0;
}

// Points GL at the mesh's arrays and returns how many elements every enabled array can supply.
// With 100 vertices, 100 normals and 80 texture coordinates the result is 80, so indices 0 to 79
// may be drawn. It returns 0 when the mesh has no vertices.
int OpenGLRenderer::SetUpArrays(TriMesh* mesh) {
  GlApi& gl = Gl();
  const bool bump = current_bump_map != nullptr;
  const auto present = [](const SmartDataContainer* c) { return c != nullptr && c->HasEntries(); };
  int limit = 0;
  const auto point = [&limit](SmartDataContainer* c) {
    // Each array that is fed to GL lowers the limit; one that is absent or not read does not.
    limit = std::min(limit, c->GetElementCount());
    // The buffer must be bound before the pointer is taken and handed to GL, because the
    // gl*Pointer calls remember the buffer bound at that moment and read the pointer as an offset
    // into it.
    c->BindBuffer();
    return c->GetDrawPointer();
  };

  // Without vertices no index can be drawn (the array state is left alone).
  SmartVector3fDataContainer* vertices = mesh->GetVertices();
  if (!present(vertices)) return 0;
  limit = vertices->GetElementCount();
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.VertexPointer(3, GL_FLOAT, 0, point(vertices));
  // Unbinding does not affect the pointer just set. Left bound, the buffer would make GL treat the
  // next array's client memory address as an offset.
  vertices->UnbindBuffer();

  unsigned fed = 0;
  SmartVector3fDataContainer* normals = mesh->GetNormals();
  // Normals are not fed while a bump map is current, and the key then shows a draw without them.
  if (present(normals) && !bump) {
    fed |= FixedFunctionKey::NORMAL_ARRAY;
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.NormalPointer(GL_FLOAT, 0, point(normals));
    normals->UnbindBuffer();
  } else {
    gl.DisableClientState(GL_NORMAL_ARRAY);
  }

  SmartColorRGBDataContainer* colors = mesh->GetColors();
  if (present(colors)) {
    fed |= FixedFunctionKey::COLOR_ARRAY;
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.ColorPointer(3, GL_FLOAT, 0, point(colors));
    colors->UnbindBuffer();
  } else {
    gl.DisableClientState(GL_COLOR_ARRAY);
    // Without a colour array GL uses the current colour, which is undefined after a draw that had
    // one. White leaves the texture and material colours unchanged.
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);
  }

  const VertexShader* program = m_vertex_shader != nullptr ? m_vertex_shader->CastTo<VertexShader>() : nullptr;
  // The fixed-function stage may read any set. A vertex program names the sets it uses, and a hint
  // of -1 means it does not read that one, so the array is not fed and does not lower the limit.
  const auto reads = [program](int set) { return program == nullptr || program->texture_hints[set] != -1; };
  // Unit 0 is handled even if the unit count is 0.
  for (int u = 0; u == 0 || u < std::min(texture_unit_count, 4); ++u) {
    SelectClientUnit(u);
    SmartVector2fDataContainer* source = nullptr;
    if (u == 0) {
      // With a bump map, unit 0 takes the mesh's separate CgFX coordinates and the other units get
      // none.
      source = bump ? mesh->GetCgFXTextureCoordinates() : mesh->GetTextureCoordinates(0);
    } else if (!bump) {
      source = mesh->GetTextureCoordinates(u);
    }
    if (present(source) && reads(u)) {
      // Each unit has its own bit, counted up from the one for unit 0.
      fed |= FixedFunctionKey::COORDINATE_ARRAY_0 << u;
      gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
      gl.TexCoordPointer(2, GL_FLOAT, 0, point(source));
      source->UnbindBuffer();
    } else {
      // Also on a reserved unit: left on, the array would still point at an
      // earlier mesh's coordinates, which this mesh's indices may run past.
      gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  SelectClientUnit(0);
  m_key.shade_and_arrays[1] = static_cast<std::uint8_t>(fed);
  return limit;
}

bool OpenGLRenderer::PayStateCombination() {
  // The addresses stand for the programs in the key, which is why ReleaseShader has to forget
  // them.
  m_key.vertex_program = reinterpret_cast<std::uintptr_t>(m_vertex_shader);
  m_key.pixel_program = reinterpret_cast<std::uintptr_t>(m_pixel_shader);
  // Consecutive meshes with the same states and programs skip the lookup.
  if (m_paid && m_key == m_paid_key) return true;
  m_paid = m_combinations.Pay(m_key.UnderPrograms());
  // The key is remembered only when it was paid. After a refusal m_paid is false, so the next mesh
  // asks again even with an identical key.
  if (m_paid) m_paid_key = m_key;
  return m_paid;
}

// Draws one mesh, or nothing if a step fails or cannot be paid. The order matters: the arrays give
// the limit for the index check and complete the state key, and the matrix must be loaded before
// constants read it back. The scope objects undo their changes on each early return.
void OpenGLRenderer::DrawMeshArrays(TriMesh* mesh) {
  PlayerContext* context = current_player_context();
  // Once the frame's work is spent, the scene's remaining draws are skipped.
  if (mesh == nullptr || context == nullptr || SceneBudget::Current()->IsFrameSpent()) return;
  GlApi& gl = Gl();
  const GlMatrixScope model(GL_MODELVIEW);
  const GlBufferUnbindScope arrays(GL_ARRAY_BUFFER_ARB, m_vertex_buffers);

  const Matrix4& m = mesh->identity_model ? Matrix4::IDENTITY : mesh->world_matrix_with_offset;
  // The player context receives the row-major matrix, while GL and the shader constants use the
  // transposed copy.
  context->set_matrix(PlayerContext::WORLD, m.m);
  Transpose(m.m, m_world_matrix);
  // Multiplied onto what is already on the modelview stack, so vertices go through the world
  // matrix first and then the view.
  gl.MultMatrixf(m_world_matrix);

  if (current_bump_map != nullptr && m_bump_lights != nullptr) {
    // The light vectors walk the mesh's colours and triangles again.
    const SmartDataContainer* colors = mesh->GetColors();
    const std::size_t walked = static_cast<std::size_t>(colors != nullptr ? colors->GetElementCount() : 0) +
                               static_cast<std::size_t>(mesh->GetReadableTriangleCount());
    if (!DrawWork::Take(walked)) return;
    m_bump_lights->ComputeLightVectors(mesh);
  }
  const int limit = SetUpArrays(mesh);
  // Per mesh: whatever the previous mesh or its effects did to the units, the normal map is back.
  if (current_bump_map != nullptr && m_bump_texture_state != nullptr) {
    if (!DrawWork::Take(DrawWork::OfState(m_bump_texture_state, texture_unit_count))) return;
    SetTextureState(m_bump_texture_state);
  }
  if (!EffectModel::IndicesFit(*mesh, limit)) return;
  // The driver builds code for each new combination of programs and states
  // at its first draw; one that cannot be paid is not drawn.
  if (!PayStateCombination()) return;
  // Constants only for a mesh that draws; each is paid as it is uploaded.
  ApplyShaderConstants(mesh);
  // The upload may have stopped partway through the list when the work ran out; drawing now would
  // use stale registers.
  if (SceneBudget::Current()->IsFrameSpent()) return;

  CgFXEffect* effect = nullptr;
  int passes = 1;
  if (current_cgfx_state != nullptr) {
    // The matrices have to be current before the parameters are uploaded, and both must precede
    // the technique that reads them. They follow the world matrix set on the context above.
    current_cgfx_state->UpdateMatrixParameters(context);
    current_cgfx_state->UploadParameters();
    effect = current_cgfx_state->GetEffect();
    if (effect != nullptr) passes = effect->BeginTechnique();
  }
  // Locals are destroyed in reverse order, so the checked mesh is cleared first, then the
  // technique ends, and only then are the buffers unbound and the matrix restored.
  const TechniqueScope technique(effect);
  // Each draw of the indices pays for them and for the pixels they fill.
  const std::size_t draw_work = static_cast<std::size_t>(EffectModel::IndexCount(*mesh)) + ScreenFill(gl).WorkOf(*mesh);
  const CheckedMeshScope checked(mesh, draw_work);
  // Without an effect the loop runs once and draws with the states already set. An effect that
  // reports 0 passes draws nothing.
  for (int pass = 0; pass < passes; ++pass) {
    if (effect != nullptr) effect->BeginPass(pass);
    mesh->DrawEffects(*this);
  }
}

// Copies an image of the full renderer size to the screen, first row at the top. The pixels must
// cover width times height in BGR order, with rows padded to GL's current unpack alignment.
void OpenGLRenderer::DrawImage(const uint8_t* pixels) {
  if (pixels == nullptr) return;
  ApplyShaders(nullptr);
  GlApi& gl = Gl();
  {
    const GlMatrixScope modelview(GL_MODELVIEW);
    gl.LoadIdentity();
    const GlMatrixScope projection(GL_PROJECTION);
    gl.LoadIdentity();
    // One unit equals one pixel here, with the origin at the lower left.
    gl.Ortho(0.0, GetWidth(), 0.0, GetHeight(), 0.0, 1.0);
    gl.RasterPos3f(0.0f, 0.0f, 0.0f);
    const uint8_t empty = 0;
    // A bitmap of no size draws nothing but moves the raster position up by the height. Setting
    // the position at the top edge directly could have it clipped, and GL skips glDrawPixels when
    // the raster position is invalid.
    gl.Bitmap(0, 0, 0.0f, 0.0f, 0.0f, static_cast<float>(GetHeight()), &empty);
  }
  // The negative zoom makes rows run downwards from the top edge, since GL would otherwise draw
  // the first row at the bottom. The zoom is global state, so it is set back to 1 afterwards.
  gl.PixelZoom(1.0f, -1.0f);
  gl.DrawPixels(GetWidth(), GetHeight(), GL_BGR, GL_UNSIGNED_BYTE, pixels);
  gl.PixelZoom(1.0f, 1.0f);
}
