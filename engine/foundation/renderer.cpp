/*
 * Implements the back-end-independent half of drawing: the list of live renderers, the viewport
 * and camera, the application of resolved states and shaders, and texture unit bookkeeping.
 * Constructors and the destructor keep the list current, and the two Everywhere functions walk it
 * to free device copies. State arrays pass through TakeStateWork, which charges the frame's work,
 * and then ApplyStateArray, which casts each entry and hands it to the back end's virtual setters.
 * Defaults go straight to ApplyStateArray and are not charged.
 */
#include "engine/foundation/renderer.h"

#include <algorithm>

#include "engine/foundation/alpha_state.h"
#include "engine/foundation/blending_state.h"
#include "engine/foundation/cgfx_state.h"
#include "engine/foundation/cull_state.h"
#include "engine/foundation/dither_state.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/engine_state.h"
#include "engine/foundation/fog_state.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/polygon_offset_state.h"
#include "engine/foundation/screen_polygon.h"
#include "engine/foundation/shade_state.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/vertex_color_state.h"
#include "engine/foundation/wireframe_state.h"
#include "engine/foundation/z_buffer_state.h"

const TypeRecord Renderer::TYPE("QsgRenderer", &Object::TYPE);

struct RendererNode {
  Renderer* renderer;
  RendererNode* next;
};

namespace {

// Returns a reference to the engine state's head pointer, so Add and Remove can rewrite it in
// place.
RendererNode*& Head() {
  return GetEngineState().renderers;
}

// A null state stays null, and the setters then receive null for that kind.
template <class State>
State* As(RenderState* state) {
  return state != nullptr ? state->CastTo<State>() : nullptr;
}

}  // namespace

void RendererList::Add(Renderer* renderer) {
  Head() = new RendererNode{renderer, Head()};
}

void RendererList::Remove(Renderer* renderer) {
  // Walks the links rather than the nodes, so unlinking the head needs no special case.
  for (RendererNode** link = &Head(); *link != nullptr; link = &(*link)->next) {
    if ((*link)->renderer == renderer) {
      RendererNode* node = *link;
      *link = node->next;
      delete node;
      return;
    }
  }
}

Renderer* RendererList::GetFirst() {
  return Head() != nullptr ? Head()->renderer : nullptr;
}

// Searches from the head on each call. The result is null both for the last renderer and for one
// that is not listed.
Renderer* RendererList::GetNext(const Renderer* renderer) {
  for (RendererNode* node = Head(); node != nullptr; node = node->next) {
    if (node->renderer == renderer) return node->next != nullptr ? node->next->renderer : nullptr;
  }
  return nullptr;
}

int RendererList::GetCount() {
  int count = 0;
  for (RendererNode* node = Head(); node != nullptr; node = node->next) ++count;
  return count;
}

Renderer::Renderer() {
  RendererList::Add(this);
}

Renderer::Renderer(int width, int height) : m_width(width), m_height(height), m_pixel_count(width * height) {
  RendererList::Add(this);
}

Renderer::~Renderer() {
  // The camera reference is dropped while this renderer is still listed.
  m_camera = nullptr;
  RendererList::Remove(this);
}

StringTree* Renderer::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, GetTypeRecord()->GetName());
  tree->AddString(FormatInt("width =", m_width));
  tree->AddString(FormatInt("height =", m_height));
  tree->AddString(FormatColorRGB("background color =", m_background_color));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  if (m_camera) tree->AddChild(m_camera->BuildStringTree(false));
  return tree;
}

int Renderer::GetMemorySize() const {
  return Object::GetMemorySize() + 128;
}

// The renderer's own objects are searched first; the camera is tried only when they hold no match.
Object* Renderer::FindByName(const char* name) {
  if (Object* found = Object::FindByName(name)) return found;
  return m_camera ? m_camera->FindByName(name) : nullptr;
}

void Renderer::CollectByName(const char* name, std::vector<Object*>& found) {
  Object::CollectByName(name, found);
  if (m_camera) m_camera->CollectByName(name, found);
}

void Renderer::SetOrigin(int x, int y) {
  // A negative coordinate rejects the whole call, so x and y change together or not at all.
  if (x < 0 || y < 0) return;
  m_x = x;
  m_y = y;
}

void Renderer::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  m_width = width;
  m_height = height;
  m_pixel_count = width * height;
  // The camera is told last, once the renderer's own size and pixel count agree.
  if (m_camera) m_camera->ApplyResize(width, height);
}

// Takes edges rather than a size: (10, 20, 110, 70) sets origin (10, 20) and size 100 by 50. An
// empty or inverted rectangle changes nothing.
void Renderer::SetRect(int left, int top, int right, int bottom) {
  const int width = right - left;
  const int height = bottom - top;
  if (width <= 0 || height <= 0) return;
  m_x = left;
  m_y = top;
  m_width = width;
  m_height = height;
  m_pixel_count = width * height;
  if (m_camera) m_camera->ApplyResize(width, height);
}

void Renderer::DisableShaders() {
  SetVertexShader(nullptr);
  SetPixelShader(nullptr);
}

void Renderer::DrawScene(Spatial* root) {
  if (root != nullptr) root->DrawIfVisible(*this);
}

RefPtr<Camera> Renderer::SetCamera(Camera* camera) {
  // This reference keeps the old camera alive through the assignment; it is destroyed only if the
  // caller then drops the last one.
  RefPtr<Camera> previous = m_camera;
  m_camera = camera;
  return previous;
}

// The flag only swaps the order of the cull and dither setters: ApplyStates sets dither first,
// ApplyDefaultStates cull first. The states lock stops both paths, and a kind under its own lock
// keeps what the back end has now.
void Renderer::ApplyStateArray(RenderState* const states[RS_QUANTITY], bool cull_before_dither) {
  if (m_states_locked) return;
  if (!alpha_lock) SetAlphaState(As<AlphaState>(states[RS_ALPHA]));
  if (!blending_lock) SetBlendingState(As<BlendingState>(states[RS_BLENDING]));
  if (cull_before_dither) {
    SetCullState(As<CullState>(states[RS_CULL]));
    SetDitherState(As<DitherState>(states[RS_DITHER]));
  } else {
    SetDitherState(As<DitherState>(states[RS_DITHER]));
    SetCullState(As<CullState>(states[RS_CULL]));
  }
  SetFogState(As<FogState>(states[RS_FOG]));
  SetLightState(As<LightState>(states[RS_LIGHT]));
  SetMaterialState(As<MaterialState>(states[RS_MATERIAL]));
  SetPolygonOffsetState(As<PolygonOffsetState>(states[RS_POLYGONOFFSET]));
  SetShadeState(As<ShadeState>(states[RS_SHADE]));
  if (!texture_lock) SetTextureState(As<TextureState>(states[RS_TEXTURE]));
  SetVertexColorState(As<VertexColorState>(states[RS_VERTEXCOLOR]));
  SetWireframeState(As<WireframeState>(states[RS_WIREFRAME]));
  SetZBufferState(As<ZBufferState>(states[RS_ZBUFFER]));
  SetCgFXState(As<CgFXState>(states[RS_CGFX]));
}

// Adds up the work of the states about to be applied and asks DrawWork for it in one go, so an
// array is applied whole or not at all. While states are locked it answers true without charging,
// since ApplyStateArray will do nothing.
bool Renderer::TakeStateWork(RenderState* const states[RS_QUANTITY]) const {
  if (m_states_locked) return true;
  std::size_t work = 0;
  for (int kind = 0; kind < RS_QUANTITY; ++kind) {
    // These tests must match the locks in ApplyStateArray, or skipped states would be charged for.
    const bool locked = (kind == RS_ALPHA && alpha_lock) || (kind == RS_BLENDING && blending_lock) ||
                        (kind == RS_TEXTURE && texture_lock);
    if (!locked) work += DrawWork::OfState(states[kind], texture_unit_count);
  }
  return DrawWork::Take(work);
}

void Renderer::ApplyStates(RenderState* const states[RS_QUANTITY]) {
  if (TakeStateWork(states)) ApplyStateArray(states, false);
}

void Renderer::ApplyStates(const RefPtr<RenderState> states[RS_QUANTITY]) {
  // The plain copies hold no references; the caller's array keeps the states alive during the
  // call.
  RenderState* plain[RS_QUANTITY];
  for (int k = 0; k < RS_QUANTITY; ++k) plain[k] = states[k];
  ApplyStates(plain);
}

void Renderer::ApplyDefaultStates() {
  ApplyStateArray(DefaultRenderStates, true);
}

// A null geometry unbinds both shaders.
void Renderer::ApplyShaders(Geometry* geometry) {
  SetVertexShader(geometry != nullptr ? geometry->GetVertexShader() : nullptr);
  SetPixelShader(geometry != nullptr ? geometry->GetPixelShader() : nullptr);
}

void Renderer::ApplyShaderConstants(Geometry* geometry) {
  if (geometry == nullptr) return;
  // Constants are sent only when both bound shaders are the geometry's own. If the back end did
  // not take one of them, neither set is sent, so call this after ApplyShaders.
  if (geometry->GetVertexShader() != m_vertex_shader || geometry->GetPixelShader() != m_pixel_shader) return;
  if (m_vertex_shader != nullptr && geometry->GetVertexShaderConstants() != nullptr) {
    SetVertexShaderConstants(geometry->GetVertexShaderConstants(), geometry);
  }
  if (m_pixel_shader != nullptr && geometry->GetPixelShaderConstants() != nullptr) {
    SetPixelShaderConstants(geometry->GetPixelShaderConstants(), geometry);
  }
}

void Renderer::DrawScreenPolygonWithStates(ScreenPolygon* polygon) {
  if (polygon == nullptr) return;
  TriMesh* mesh = polygon->GetMesh();
  // A polygon whose mesh has no resolved states is still drawn, with whatever shaders and states
  // are current.
  if (mesh != nullptr && mesh->HasResolvedStates()) {
    ApplyShaders(mesh);
    ApplyStates(mesh->GetStates());
  }
  DrawScreenPolygon(polygon);
}

// A unit of 0 or more asks for exactly that one and fails with -1 if it is taken or above 3. A
// negative unit asks for any free one, searched from the top: with a count of 2 and an empty mask,
// successive calls return 1, 0 and then -1.
int Renderer::AllocateTextureUnit(int unit) {
  if (unit >= 0) {
    if (unit >= 4 || (texture_unit_mask & (1 << unit)) != 0) return -1;
    texture_unit_mask |= 1 << unit;
    return unit;
  }
  for (int u = std::min(texture_unit_count, 4) - 1; u >= 0; --u) {
    if ((texture_unit_mask & (1 << u)) == 0) {
      texture_unit_mask |= 1 << u;
      return u;
    }
  }
  return -1;
}

void Renderer::FreeTextureUnit(int unit) {
  // The range check also keeps the shift valid, so passing back a failed allocation's -1 does
  // nothing.
  if (unit >= 0 && unit < 4) texture_unit_mask &= ~(1 << unit);
}

bool Renderer::IsTextureUnitInUse(int unit) const {
  return unit >= 0 && unit < 4 && (texture_unit_mask & (1 << unit)) != 0;
}

void Renderer::ReleaseTextureEverywhere(Texture* texture) {
  // The next link is read after the call, so a ReleaseTexture override must not destroy its
  // renderer. The same holds for ReleaseShader below.
  for (RendererNode* node = Head(); node != nullptr; node = node->next) node->renderer->ReleaseTexture(texture);
}

void Renderer::ReleaseShaderEverywhere(Object* shader) {
  for (RendererNode* node = Head(); node != nullptr; node = node->next) node->renderer->ReleaseShader(shader);
}

// Frees this renderer's copies only, unlike ReleaseTextureEverywhere. It visits the node first,
// then its children depth-first; empty child slots end at the null check.
void Renderer::ReleaseSubtreeTextures(Spatial* spatial) {
  if (spatial == nullptr) return;
  // The counted reference keeps the state alive while its textures are released.
  RefPtr<RenderState> state = spatial->GetRenderState(RS_TEXTURE);
  if (TextureState* textures = As<TextureState>(state)) {
    for (int unit = 0; unit < TextureState::MAX_TEXTURES; ++unit) {
      if (Texture* texture = textures->GetTexture(unit)) ReleaseTexture(texture);
    }
  }
  if (Node* node = spatial->CastTo<Node>()) {
    for (int i = 0; i < node->GetQuantity(); ++i) ReleaseSubtreeTextures(node->GetChild(i));
  }
}

void Renderer::ReleaseSubtreeShaders(Spatial* spatial) {
  if (spatial == nullptr) return;
  // Shaders belong to geometry and children to nodes, so the two casts are tried independently.
  if (Geometry* geometry = spatial->CastTo<Geometry>()) {
    if (geometry->GetVertexShader() != nullptr) ReleaseShader(geometry->GetVertexShader());
    if (geometry->GetPixelShader() != nullptr) ReleaseShader(geometry->GetPixelShader());
  }
  if (Node* node = spatial->CastTo<Node>()) {
    for (int i = 0; i < node->GetQuantity(); ++i) ReleaseSubtreeShaders(node->GetChild(i));
  }
}
