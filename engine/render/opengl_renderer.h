#pragma once

#include <cstdint>

#include "engine/foundation/renderer.h"
#include "engine/render/fixed_function_key.h"
#include "engine/render/multi_pass.h"
#include "engine/render/state_combinations.h"

class GlApi;
class Shader;
class ShaderConstants;

// The OpenGL 1.x renderer: capability scan, the fourteen render-state
// setters, the mesh draw through client arrays and the mesh's effect chain,
// and ARB vertex and fragment programs with their constants. Every call goes
// through the render layer's GL facade; a GL context must be current.
class OpenGLRenderer : public Renderer {
 public:
  static const TypeRecord TYPE;

  OpenGLRenderer(int width, int height);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

  // Starts a frame of the renderer's draws.
  bool BeginScene() override;
  void ApplyDefaultStates() override;
  void SetBackgroundColor(const ColorRGB& color) override;
  void ClearColorBufferRect(int x, int y, int width, int height) override;
  void ClearColorBuffer() override;
  void ClearDepthBufferRect(int x, int y, int width, int height) override;
  void ClearDepthBuffer() override;
  void ClearStencilBufferRect(int x, int y, int width, int height) override;
  void ClearStencilBuffer() override;
  void ClearBuffersRect(int x, int y, int width, int height) override;
  void ClearBuffers() override;

  void SetAlphaState(AlphaState* state) override;
  void SetBlendingState(BlendingState* state) override;
  void SetCullState(CullState* state) override;
  void SetDitherState(DitherState* state) override;
  void SetFogState(FogState* state) override;
  void SetLightState(LightState* state) override;
  void SetMaterialState(MaterialState* state) override;
  void SetPolygonOffsetState(PolygonOffsetState* state) override;
  void SetShadeState(ShadeState* state) override;
  void SetTextureState(TextureState* state) override;
  void SetVertexColorState(VertexColorState* state) override;
  void SetWireframeState(WireframeState* state) override;
  void SetZBufferState(ZBufferState* state) override;
  void SetCgFXState(CgFXState* state) override;

  bool SupportsPixelShader(Object* shader) override;
  bool SupportsVertexShader(Object* shader) override;
  bool SetVertexShader(Object* shader) override;
  bool SetPixelShader(Object* shader) override;
  void ReleaseShader(Object* shader) override;
  void SetPixelShaderConstants(Object* constants, Geometry* geometry) override;
  void SetVertexShaderConstants(Object* constants, Geometry* geometry) override;

  void DrawTriMesh(TriMesh* mesh) override;
  void DrawScreenPolygon(ScreenPolygon* polygon) override;
  void DrawParticles(Particles*) override {}

  // Multi-pass drawing for the scene nodes that ask for it. Each puts back
  // the renderer flags it sets, also when an exception leaves it; without the
  // GL features it needs it draws plainly. Each pays one unit of the frame's
  // work for its node and draws nothing once the frame is spent. Nesting: a
  // reflection inside another's mirrored copy, and a bump map inside another's
  // light-vector pass, draw plainly, but in full in the other passes (nested
  // mirrors cost the square of their depth). Shadows and gloss maps draw their
  // subtree twice, so one inside a drawing of its own kind, in any pass, draws
  // plainly, lest nesting double the draws at each level.
  void DrawPlanarReflectionPass(const PlanarReflectionPass& pass);
  void DrawPlanarShadowPass(const PlanarShadowPass& pass);
  void DrawGlossMapPass(const GlossMapPass& pass);
  void DrawBumpMapPass(const BumpMapPass& pass);
  // The subject with the texture cast on it from the projector's position
  // through its frustum (eye-linear texture coordinates on a reserved unit).
  void DrawTextureProjectionPass(const TextureProjectionPass& pass);
  // The stencil reference used for a node's value: within the stencil bits, never 0.
  int StencilReference(int32_t value) const;
  void DrawImage(const uint8_t* pixels) override;
  void ReleaseTexture(Texture* texture) override;

  virtual void ScanCapabilities();
  virtual void EnableVertexArray();
  virtual void SetFragmentProgramParameters(int first_register, const float* data, int count);
  virtual void SetVertexProgramParameters(int first_register, const float* data, int count);
  // Compiles program 0 of the shader, charging the driver's memory for it to
  // the current scene and paying the frame first; false (and the shader
  // marked as broken, no program left bound) when it has no text, its memory
  // does not fit or GL rejects it, and false with nothing done while the
  // frame cannot pay (a later frame compiles it).
  virtual bool CompileProgram(Shader* shader);

  // One float4 (four for the matrix types) of a computed constant type into out.
  void GetShaderConstantValue(float* out, Geometry* geometry, int type, int option);
  void DrawMeshArrays(TriMesh* mesh);

  // First-occurrence token test on the GL extension string; false without one.
  bool IsExtensionSupported(const char* name) const;
  bool IsVersionAtLeast(int major, int minor, int release) const;
  // This system has no window-system extension string of its own to read.
  bool IsWglExtensionSupported(const char* name) const { return IsExtensionSupported(name); }
  const char* GetExtensionsString() const;
  const char* GetVersionString() const;
  const char* GetRendererString() const;
  const char* GetVendorString() const;

  const float* GetWorldMatrix() const { return m_world_matrix; }
  // The states the driver builds code for, as the setters left them.
  const FixedFunctionKey& GetStateKey() const { return m_key; }
  // Combinations of programs and states drawn and paid for.
  std::size_t GetStateCombinationCount() const { return m_combinations.GetCount(); }
  bool GetVertexBuffersSupported() const { return m_vertex_buffers; }

  // Option 0 transpose, 2 transpose of the inverse, 3 inverse, else unchanged.
  static void ApplyMatrixOption(int option, const float in[16], float out[16]);

 protected:
  ~OpenGLRenderer() override = default;

 private:
  bool BindProgram(Shader* shader, unsigned target, Object*& current);
  void UnbindProgram(unsigned target, Object*& current);
  void UploadConstants(ShaderConstants* constants, Geometry* geometry, bool vertex);
  void ClearRect(int x, int y, int width, int height, bool color, bool depth, bool stencil);
  void DisableTextureUnit(int unit);
  void SelectTextureUnit(int unit);
  void SelectClientUnit(int unit);
  // Sets up the client arrays; returns the fewest elements of any enabled array.
  int SetUpArrays(TriMesh* mesh);
  // Pays for the code the driver builds for the coming draw's programs and
  // states when it has not drawn them yet; false when it cannot be paid.
  bool PayStateCombination();
  void KeepTextureUnitKey(int unit, const Texture* texture, bool mipmapped, int wrap_s, int wrap_t);

  BumpLightSource* m_bump_lights = nullptr;
  // The texture state every mesh of the current bump pass is drawn with.
  TextureState* m_bump_texture_state = nullptr;
  int m_stencil_bits = 0;
  // The kinds of multi-pass drawing running that nest only plainly.
  enum { SHADOW_PASS = 1, GLOSS_PASS = 2 };
  unsigned m_running_passes = 0;
  // The blending state a gloss or bump pass has locked in, or null.
  BlendingState* m_locked_blending = nullptr;
  float m_world_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  bool m_vertex_buffers = false;
  FixedFunctionKey m_key;
  StateCombinations m_combinations;
  // The key of the last draw paid for, while its combination is known.
  FixedFunctionKey m_paid_key;
  bool m_paid = false;
};

// The same token test on any extension string (null: not supported).
bool IsExtensionInString(const char* extensions, const char* name);
// True when GL_EXTENSIONS of the current GL lists the name.
bool IsExtensionSupported(const char* name);
