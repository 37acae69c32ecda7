#pragma once

#include <cstdint>

#include "engine/foundation/camera.h"
#include "engine/foundation/color_rgb.h"
#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/render_state.h"

class AlphaState;
class BlendingState;
class BumpMap;
class CgFXState;
class CullState;
class DitherState;
class FogState;
class Geometry;
class GlossMap;
class LightState;
class MaterialState;
class Node;
class Particles;
class PlanarReflection;
class PlanarShadow;
class PolygonOffsetState;
class Polyline;
class Polypoint;
class ScreenPolygon;
class ShadeState;
class Spatial;
class Texture;
class TextureState;
class TriMesh;
class VertexColorState;
class WireframeState;
class ZBufferState;

// The engine's drawing interface. Scene-graph classes never issue graphics
// calls for their states or geometry: they ask the renderer to bind their
// shaders, apply their 14 resolved states and draw their arrays. Every live
// renderer is on the process-wide RendererList, through which textures and
// shader programs make every renderer free its device copy.
//
// Shader programs and their constants are passed as plain Objects here (the
// program classes belong to the rendering back end).
class Renderer : public Object {
 public:
  static const TypeRecord TYPE;

  Renderer();
  Renderer(int width, int height);

  // Never called: a renderer is not a stream type.
  static int RegisterStreamFactory() { return 0; }

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream&, StreamLink&) override {}
  void Link(Stream&, StreamLink&) override {}
  bool Register(Stream&) override { return false; }
  void Save(Stream&) const override {}
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override { return 0; }
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;

  virtual void SetOrigin(int x, int y);
  virtual void Resize(int width, int height);
  virtual void SetRect(int left, int top, int right, int bottom);
  virtual bool BeginScene() { return true; }
  virtual void EndScene() {}
  virtual void ApplyDefaultStates();
  virtual void DisableShaders();
  virtual void SetBackgroundColor(const ColorRGB& color) { m_background_color = color; }
  virtual void ClearColorBufferRect(int x, int y, int width, int height) = 0;
  virtual void ClearColorBuffer() = 0;
  virtual void ClearDepthBufferRect(int x, int y, int width, int height) = 0;
  virtual void ClearDepthBuffer() = 0;
  virtual void ClearStencilBufferRect(int x, int y, int width, int height) = 0;
  virtual void ClearStencilBuffer() = 0;
  virtual void ClearBuffersRect(int x, int y, int width, int height) = 0;
  virtual void ClearBuffers() = 0;
  virtual bool SupportsPixelShader(Object*) { return false; }
  virtual bool SupportsVertexShader(Object*) { return false; }
  virtual void DrawTriMesh(TriMesh*) {}
  virtual void DrawScreenPolygon(ScreenPolygon*) {}
  virtual void DrawTextureProjection(Node*) {}
  virtual void DrawPolypoint(Polypoint*) {}
  virtual void DrawPolyline(Polyline*) {}
  virtual void DrawPlanarShadow(PlanarShadow*) {}
  virtual void DrawPlanarReflection(PlanarReflection*) {}
  virtual void DrawParticles(Particles*) {}
  virtual void DrawGlossMap(GlossMap*) {}
  virtual void DrawBumpMap(BumpMap*) {}
  virtual void DrawImage(const uint8_t*) {}
  // Draws the graph below the root through Spatial::DrawIfVisible.
  virtual void DrawScene(Spatial* root);
  virtual void ReleaseTexture(Texture*) {}
  virtual void SetStatesLocked(bool locked) { m_states_locked = locked; }
  virtual void SetAlphaState(AlphaState* state) = 0;
  virtual void SetBlendingState(BlendingState* state) = 0;
  virtual void SetCullState(CullState* state) = 0;
  virtual void SetDitherState(DitherState* state) = 0;
  virtual void SetFogState(FogState* state) = 0;
  virtual void SetLightState(LightState* state) = 0;
  virtual void SetMaterialState(MaterialState* state) = 0;
  virtual void SetPolygonOffsetState(PolygonOffsetState* state) = 0;
  virtual void SetShadeState(ShadeState* state) = 0;
  virtual void SetTextureState(TextureState* state) = 0;
  virtual void SetVertexColorState(VertexColorState* state) = 0;
  virtual void SetWireframeState(WireframeState* state) = 0;
  virtual void SetZBufferState(ZBufferState* state) = 0;
  virtual void SetCgFXState(CgFXState* state) = 0;
  virtual bool SetVertexShader(Object*) { return false; }
  virtual bool SetPixelShader(Object*) { return false; }
  virtual void ReleaseShader(Object*) {}
  virtual void SetPixelShaderConstants(Object*, Geometry*) {}
  virtual void SetVertexShaderConstants(Object*, Geometry*) {}

  // A new reference to the current camera (null when none is set).
  RefPtr<Camera> GetCamera() const { return m_camera; }
  // Returns the previous camera; the camera's viewport and frustum are untouched.
  RefPtr<Camera> SetCamera(Camera* camera);
  // Applies a 14-entry state array in kind order (dither after cull), nothing
  // while states are locked; the alpha, blending and texture locks skip theirs.
  // What it applies is paid into the frame's work first: nothing once spent.
  void ApplyStates(RenderState* const states[RS_QUANTITY]);
  void ApplyStates(const RefPtr<RenderState> states[RS_QUANTITY]);
  void ApplyShaders(Geometry* geometry);
  void ApplyShaderConstants(Geometry* geometry);
  void DrawScreenPolygonWithStates(ScreenPolygon* polygon);
  int AllocateTextureUnit(int unit);
  void FreeTextureUnit(int unit);
  bool IsTextureUnitInUse(int unit) const;

  // ReleaseTexture / ReleaseShader on every live renderer.
  static void ReleaseTextureEverywhere(Texture* texture);
  static void ReleaseShaderEverywhere(Object* shader);
  void ReleaseSubtreeTextures(Spatial* spatial);
  void ReleaseSubtreeShaders(Spatial* spatial);

  int GetX() const { return m_x; }
  int GetY() const { return m_y; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetPixelCount() const { return m_pixel_count; }
  const ColorRGB& GetBackgroundColor() const { return m_background_color; }
  bool GetStatesLocked() const { return m_states_locked; }
  Object* GetCurrentVertexShader() const { return m_vertex_shader; }
  Object* GetCurrentPixelShader() const { return m_pixel_shader; }

  // Capabilities and per-frame flags, set by the back end and the multi-pass drawing.
  bool multitexture = false;
  bool separate_specular = false;
  bool reflection_support = false;
  bool stencil_present = false;
  bool border_clamp = false;
  bool env_add = false;
  bool env_combine = false;
  bool env_dot3 = false;
  bool bump_support = false;
  int32_t vertex_program_level = 0;
  int32_t fragment_program_level = 0;
  bool cull_reversed = false;
  bool reflection_in_progress = false;
  bool alpha_lock = false;
  bool blending_lock = false;
  bool texture_lock = false;
  int32_t light_mode = 0;
  BumpMap* current_bump_map = nullptr;
  CgFXState* current_cgfx_state = nullptr;
  int32_t texture_unit_mask = 0;
  int32_t texture_unit_count = 0;

 protected:
  ~Renderer() override;
  // The shaders a back end reports as bound (null when none).
  Object* m_vertex_shader = nullptr;
  Object* m_pixel_shader = nullptr;

 private:
  void ApplyStateArray(RenderState* const states[RS_QUANTITY], bool cull_before_dither);
  bool TakeStateWork(RenderState* const states[RS_QUANTITY]) const;

  int m_x = 0;
  int m_y = 0;
  int m_width = 0;
  int m_height = 0;
  int m_pixel_count = 0;
  ColorRGB m_background_color{1.0f, 1.0f, 1.0f};
  RefPtr<Camera> m_camera;
  bool m_states_locked = false;
};

// The process-wide list of live renderers, most recent first.
class RendererList {
 public:
  static Renderer* GetFirst();
  static Renderer* GetNext(const Renderer* renderer);
  static int GetCount();

 private:
  friend class Renderer;
  static void Add(Renderer* renderer);
  static void Remove(Renderer* renderer);
};
