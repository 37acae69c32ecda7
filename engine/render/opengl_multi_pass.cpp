#include <GL/glew.h>

#include <algorithm>

#include "engine/foundation/blending_state.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/opengl_renderer.h"
#include "engine/render/render_registry.h"
#include "engine/render/scoped_value.h"

namespace {

void DrawPlainly(Renderer& renderer, Spatial* first, Spatial* second) {
  if (first != nullptr) first->DrawIfVisible(renderer);
  if (second != nullptr) second->DrawIfVisible(renderer);
}

void ApplyMeshStates(Renderer& renderer, TriMesh* mesh) {
  if (mesh->HasResolvedStates()) renderer.ApplyStates(mesh->GetStates());
}

// The light as (direction towards it, 0) or (position, 1); false for other kinds.
bool HomogeneousLight(const Light& light, double out[4]) {
  switch (light.GetLightType()) {
    case Light::LT_DIRECTIONAL: {
      const Vector3& d = static_cast<const DirectionalLight&>(light).direction;
      out[0] = -d.x;
      out[1] = -d.y;
      out[2] = -d.z;
      out[3] = 0.0;
      return d.SquaredLength() > 0.0f;
    }
    case Light::LT_POINT:
    case Light::LT_SPOT: {
      const Vector3& p = static_cast<const PointLight&>(light).location;
      out[0] = p.x;
      out[1] = p.y;
      out[2] = p.z;
      out[3] = 1.0;
      return true;
    }
    default:
      return false;
  }
}

constexpr float kShadowKeep = 0.5f;  // share of the receiver's colour left in the shadow

// A multi-pass drawing pays for its node before it walks it: drawings nested
// in each other's passes repeat walks over nodes stored once. A pass also sets
// a few states of its own.
bool TakeNodeWork() {
  return DrawWork::Take(DrawWork::NODE + 8 * DrawWork::STATE);
}

// Marks a multi-pass drawing of one kind as running for as long as it lives.
class RunningPass {
 public:
  RunningPass(unsigned& running, unsigned kind) : m_running(running), m_kind(kind) { m_running |= m_kind; }
  ~RunningPass() { m_running &= ~m_kind; }
  RunningPass(const RunningPass&) = delete;
  RunningPass& operator=(const RunningPass&) = delete;

 private:
  unsigned& m_running;
  const unsigned m_kind;
};

// Reserves a texture unit (the highest free one for -1) for as long as it
// lives, when wanted; a unit already reserved is not taken, nor given back.
class ReservedUnit {
 public:
  ReservedUnit(Renderer& renderer, int unit, bool wanted = true)
      : m_renderer(renderer), m_unit(wanted ? renderer.AllocateTextureUnit(unit) : -1) {}
  ~ReservedUnit() {
    if (m_unit >= 0) m_renderer.FreeTextureUnit(m_unit);
  }
  ReservedUnit(const ReservedUnit&) = delete;
  ReservedUnit& operator=(const ReservedUnit&) = delete;

  // The unit taken, or -1.
  int Get() const { return m_unit; }

 private:
  Renderer& m_renderer;
  const int m_unit;
};

// Blends with the state, enabled and locked in, for as long as it lives; then
// the blending locked in before is in force again, or blending is off.
class LockedBlending {
 public:
  LockedBlending(Renderer& renderer, BlendingState*& locked, BlendingState* state)
      : m_renderer(renderer), m_locked(locked), m_state(state), m_outer(locked), m_outer_lock(renderer.blending_lock) {
    m_state->enabled = true;
    m_renderer.SetBlendingState(m_state);
    m_renderer.blending_lock = true;
    m_locked = m_state;
  }
  ~LockedBlending() {
    m_locked = m_outer;
    m_renderer.blending_lock = m_outer_lock;
    m_state->enabled = false;
    if (m_outer != nullptr) m_outer->enabled = true;
    m_renderer.SetBlendingState(m_outer != nullptr ? m_outer : m_state);
  }
  LockedBlending(const LockedBlending&) = delete;
  LockedBlending& operator=(const LockedBlending&) = delete;

 private:
  Renderer& m_renderer;
  BlendingState*& m_locked;
  BlendingState* const m_state;
  BlendingState* const m_outer;
  const bool m_outer_lock;
};

// Keeps the scene's own states out for as long as it lives.
class LockedStates {
 public:
  explicit LockedStates(Renderer& renderer) : m_renderer(renderer), m_saved(renderer.GetStatesLocked()) {
    m_renderer.SetStatesLocked(true);
  }
  ~LockedStates() { m_renderer.SetStatesLocked(m_saved); }
  LockedStates(const LockedStates&) = delete;
  LockedStates& operator=(const LockedStates&) = delete;

 private:
  Renderer& m_renderer;
  const bool m_saved;
};

// Clears a drawing's stencil marks when it is cut short: the frame's work ran
// out before it ended, or an exception left it. They go by a stencil clear to
// the frame's clear value over the viewport, not by drawing the marking mesh
// again: a spent frame cannot pay for that draw, and the mesh's effects may
// mark beyond its vertices. Every drawing marks before it reads and an
// enclosing drawing is cut with this one, so no other mark in the viewport is
// still wanted. The rest of the GL state is the player's to restore.
class StencilMarks {
 public:
  explicit StencilMarks(GlApi& gl) : m_gl(gl) {}
  ~StencilMarks() {
    if (m_ended && !SceneBudget::Current()->IsFrameSpent()) return;
    m_gl.PushAttrib(GL_SCISSOR_BIT | GL_STENCIL_BUFFER_BIT);
    int viewport[4] = {0, 0, 0, 0};
    m_gl.GetIntegerv(GL_VIEWPORT, viewport);
    m_gl.Enable(GL_SCISSOR_TEST);
    m_gl.Scissor(viewport[0], viewport[1], std::max(viewport[2], 0), std::max(viewport[3], 0));
    m_gl.StencilMask(~0u);
    m_gl.Clear(GL_STENCIL_BUFFER_BIT);
    m_gl.PopAttrib();
    m_gl.Disable(GL_STENCIL_TEST);
  }
  StencilMarks(const StencilMarks&) = delete;
  StencilMarks& operator=(const StencilMarks&) = delete;

  // The drawing ran to its end (its frame may still have run out on the way).
  void Ended() { m_ended = true; }

 private:
  GlApi& m_gl;
  bool m_ended = false;
};

}  // namespace

int OpenGLRenderer::StencilReference(int32_t value) const {
  const int bits = std::min(std::max(m_stencil_bits, 1), 16);
  const int reference = value & ((1 << bits) - 1);
  // 0 is what the cleared buffer holds: it would select the whole screen.
  return reference == 0 ? 1 : reference;
}

void OpenGLRenderer::DrawPlanarReflectionPass(const PlanarReflectionPass& pass) {
  if (!TakeNodeWork()) return;
  Spatial* reflected = pass.reflected;
  TriMesh* plane = pass.plane;
  PlaneEquation world;
  if (plane == nullptr || reflected == nullptr || !reflection_support ||
      !ComputeWorldPlane(*plane, pass.normal, pass.point, world)) {
    DrawPlainly(*this, plane, reflected);
    return;
  }
  if (reflection_in_progress) {  // inside another mirror's mirrored copy
    reflected->DrawIfVisible(*this);
    ApplyMeshStates(*this, plane);
    DrawTriMesh(plane);
    return;
  }
  GlApi& gl = RenderRegistry::Gl();
  const int s = StencilReference(pass.stencil);
  StencilMarks marks(gl);

  // Mark the mirror in the stencil buffer.
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LESS);
  gl.DepthMask(true);
  gl.Enable(GL_STENCIL_TEST);
  gl.StencilFunc(GL_ALWAYS, s, ~0u);
  gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  gl.StencilMask(~0u);
  gl.ColorMask(false, false, false, false);
  gl.DepthMask(false);
  DrawTriMesh(plane);
  ApplyMeshStates(*this, plane);

  // Push the mirror area to the far plane.
  gl.DepthRange(1.0, 1.0);
  gl.DepthFunc(GL_ALWAYS);
  gl.StencilFunc(GL_EQUAL, s, ~0u);
  gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  gl.ColorMask(true, true, true, true);
  gl.DepthMask(true);
  DrawTriMesh(plane);
  gl.DepthFunc(GL_LESS);
  gl.DepthRange(0.0, 1.0);

  // The mirrored copy, only inside the mark and in front of the plane; a
  // mirror inside it is drawn plainly.
  {
    float reflection[16];
    BuildReflectionMatrix(world, reflection);
    const double clip[4] = {world.a, world.b, world.c, world.d};
    const GlMatrixScope mirrored(GL_MODELVIEW);
    gl.MultMatrixf(reflection);
    gl.ClipPlane(GL_CLIP_PLANE0, clip);
    gl.Enable(GL_CLIP_PLANE0);
    {
      const ScopedValue<bool> reversed(cull_reversed, true);
      const ScopedValue<bool> in_progress(reflection_in_progress, true);
      gl.StencilFunc(GL_EQUAL, s, ~0u);
      gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
      reflected->DrawIfVisible(*this);
    }
    gl.Disable(GL_CLIP_PLANE0);
  }

  // Blend the mirror surface over the reflection, once per marked pixel.
  ApplyMeshStates(*this, plane);
  gl.Enable(GL_BLEND);
  gl.BlendColor(0.0f, 0.0f, 0.0f, std::min(std::max(pass.reflectance, 0.0f), 1.0f));
  gl.BlendFunc(GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_ALPHA);
  gl.StencilFunc(GL_EQUAL, s, ~0u);
  gl.StencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
  DrawTriMesh(plane);

  // The real subtree, where a mirror draws in full.
  gl.Disable(GL_BLEND);
  gl.Disable(GL_STENCIL_TEST);
  reflected->DrawIfVisible(*this);
  marks.Ended();
}

void OpenGLRenderer::DrawPlanarShadowPass(const PlanarShadowPass& pass) {
  if (!TakeNodeWork()) return;
  Spatial* caster = pass.caster;
  TriMesh* plane = pass.plane;
  // The caster is drawn twice: a shadow inside a shadow's drawing draws plainly.
  if (plane == nullptr || caster == nullptr || !stencil_present || (m_running_passes & SHADOW_PASS)) {
    DrawPlainly(*this, plane, caster);
    return;
  }
  const RunningPass running(m_running_passes, SHADOW_PASS);
  GlApi& gl = RenderRegistry::Gl();
  const int s = StencilReference(pass.stencil);
  StencilMarks marks(gl);
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LEQUAL);
  gl.DepthMask(true);
  caster->DrawIfVisible(*this);

  // The receiver, its visible pixels marked.
  gl.Enable(GL_STENCIL_TEST);
  gl.StencilFunc(GL_ALWAYS, s, ~0u);
  gl.StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  gl.StencilMask(~0u);
  ApplyMeshStates(*this, plane);
  DrawTriMesh(plane);

  // The caster flattened onto the plane from the light darkens the marked
  // pixels, each once.
  PlaneEquation world;
  double light[4];
  if (pass.light != nullptr && gl.HasBlendColor() && HomogeneousLight(*pass.light, light) &&
      ComputeWorldPlane(*plane, pass.normal, pass.point, world)) {
    float shadow[16];
    BuildShadowMatrix(world, light, shadow);
    gl.StencilFunc(GL_EQUAL, s, ~0u);
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_ZERO);
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_CULL_FACE);
    gl.Disable(GL_ALPHA_TEST);
    gl.Enable(GL_BLEND);
    gl.BlendColor(0.0f, 0.0f, 0.0f, kShadowKeep);
    gl.BlendFunc(GL_ZERO, GL_CONSTANT_ALPHA);
    {
      const GlMatrixScope flattened(GL_MODELVIEW);
      gl.MultMatrixf(shadow);
      const LockedStates locked(*this);
      caster->DrawIfVisible(*this);
    }
    gl.Enable(GL_DEPTH_TEST);
  }
  gl.Disable(GL_STENCIL_TEST);
  gl.Disable(GL_BLEND);
  marks.Ended();
}

void OpenGLRenderer::DrawGlossMapPass(const GlossMapPass& pass) {
  if (!TakeNodeWork()) return;
  Spatial* object = pass.object;
  if (object == nullptr) return;
  const int units = std::min(texture_unit_count, 4);
  // The object is drawn twice: a gloss map inside a gloss map's drawing draws plainly.
  if (pass.unit < 0 || pass.unit >= units || pass.blending == nullptr || (m_running_passes & GLOSS_PASS)) {
    object->DrawIfVisible(*this);
    return;
  }
  const RunningPass running(m_running_passes, GLOSS_PASS);
  const ScopedValue<int32_t> lighting(light_mode, 2);
  object->DrawIfVisible(*this);

  const LockedBlending blending(*this, m_locked_blending, pass.blending);
  const ReservedUnit unit(*this, pass.unit);
  if (!DrawWork::Take(DrawWork::OfState(pass.texture_state, texture_unit_count))) return;
  if (pass.texture_state != nullptr) SetTextureState(pass.texture_state);
  light_mode = 3;
  object->DrawIfVisible(*this);
}

void OpenGLRenderer::DrawBumpMapPass(const BumpMapPass& pass) {
  if (!TakeNodeWork()) return;
  Spatial* object = pass.object;
  if (object == nullptr) return;
  // Only the light-vector pass keeps a bump map inside it plain: the
  // multiplied pass draws one in full.
  if (!bump_support || current_bump_map != nullptr || pass.node == nullptr || pass.blending == nullptr ||
      pass.texture_state == nullptr) {
    object->DrawIfVisible(*this);
    return;
  }
  const ScopedValue<int32_t> lighting(light_mode, 1);
  {
    const ScopedValue<BumpMap*> bump(current_bump_map, pass.node);
    const ScopedValue<BumpLightSource*> lights(m_bump_lights, pass.lights);
    const ScopedValue<TextureState*> normal_map(m_bump_texture_state, pass.texture_state);
    const ScopedValue<bool> textures(texture_lock, true);
    object->DrawIfVisible(*this);
  }
  const LockedBlending blending(*this, m_locked_blending, pass.blending);
  object->DrawIfVisible(*this);
}

void OpenGLRenderer::DrawTextureProjectionPass(const TextureProjectionPass& pass) {
  if (!TakeNodeWork()) return;
  Spatial* subject = pass.subject;
  if (subject == nullptr) return;
  const int units = std::min(texture_unit_count, 4);
  float view[16];
  const bool usable = pass.projector != nullptr && pass.texture != nullptr && pass.texture_state != nullptr &&
                      pass.unit >= -1 && pass.unit < units && IsProjectorFrustumValid(*pass.projector) &&
                      BuildProjectorViewMatrix(*pass.projector, view);
  const ReservedUnit reserved(*this, pass.unit, usable);
  const int u = reserved.Get();
  if (u < 0) {
    subject->DrawIfVisible(*this);
    return;
  }
  GlApi& gl = RenderRegistry::Gl();

  // Bind the picture first: a texture's own state switches texture generation off.
  pass.texture_state->SetTexture(u, pass.texture);
  if (!DrawWork::Take(DrawWork::OfState(pass.texture_state, texture_unit_count))) {
    pass.texture_state->DetachTexture(u);
    return;
  }
  SetTextureState(pass.texture_state);
  pass.texture_state->DetachTexture(u);

  // Eye-linear coordinates with identity planes under the camera's view give
  // world positions; the texture matrix takes them through the projector.
  SelectTextureUnit(u);
  gl.MatrixMode(GL_MODELVIEW);
  const unsigned coords[4] = {GL_S, GL_T, GL_R, GL_Q};
  for (int i = 0; i < 4; ++i) {
    float plane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    plane[i] = 1.0f;
    gl.TexGeni(coords[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    gl.TexGenfv(coords[i], GL_EYE_PLANE, plane);
  }
  gl.Enable(GL_TEXTURE_GEN_S);
  gl.Enable(GL_TEXTURE_GEN_Q);
  gl.Enable(GL_TEXTURE_GEN_T);
  gl.Enable(GL_TEXTURE_GEN_R);
  {
    float n = 0.0f, f = 0.0f, l = 0.0f, r = 0.0f, t = 0.0f, b = 0.0f;
    pass.projector->GetFrustum(n, f, l, r, t, b);
    const GlMatrixScope projection(GL_TEXTURE, texture_unit_count > 1 ? u : -1);
    gl.LoadIdentity();
    gl.Translatef(0.5f, 0.5f, 0.0f);
    gl.Scalef(0.5f, 0.5f, 1.0f);
    gl.Frustum(l, r, b, t, n, f);
    gl.MultMatrixf(view);
    gl.MatrixMode(GL_MODELVIEW);
    SelectTextureUnit(0);

    subject->DrawIfVisible(*this);
  }
  gl.Disable(GL_TEXTURE_GEN_Q);
  gl.Disable(GL_TEXTURE_GEN_R);
  gl.Disable(GL_TEXTURE_GEN_S);
  gl.Disable(GL_TEXTURE_GEN_T);
  // The picture must not stay on the unit for whatever is drawn next.
  gl.Disable(GL_TEXTURE_2D);
  SelectTextureUnit(0);
}
