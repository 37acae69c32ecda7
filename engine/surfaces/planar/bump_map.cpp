/*
 * Prepares a dot-product bump pass and hands it to the renderer together with the subtree it
 * lights. The constructor or Link takes the subtree and force-culls it, Draw lifts that for one
 * pass, and the destructor gives the flag back. The OpenGL path receives this node as its light
 * source, so ComputeLightVectors can fill a mesh's vertex colours with encoded light directions,
 * which the normal map's combine stage reads as the primary colour. The two Scale methods rewrite
 * the constant colours of the modulated texture state, which is used while modulated is true.
 */
#include "engine/surfaces/planar/bump_map.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/directional_light.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/opengl_renderer.h"

const TypeRecord BumpMap::TYPE("QsgBumpMap", &Node::TYPE);

namespace {

constexpr float kEpsilon = 0.00001f;

// Builds a texture that carries only combiner settings, with no image assigned here. The colour is
// meant for stages that name CS_CONSTANT as one source, as both callers do.
RefPtr<Texture> CombineStage(int function, int source0, int source1, const ColorRGB& color) {
  RefPtr<Texture> stage(new Texture());
  stage->apply = Texture::AM_COMBINE;
  stage->combine_function_rgb = function;
  stage->combine_source_rgb[0] = source0;
  stage->combine_source_rgb[1] = source1;
  stage->combine_operand_rgb[0] = Texture::CO_SRC_COLOR;
  stage->combine_operand_rgb[1] = Texture::CO_SRC_COLOR;
  stage->blend_color = color;
  return stage;
}

ColorRGB Scaled(const ColorRGB& color, float factor) {
  return ColorRGB(color.r * factor, color.g * factor, color.b * factor);
}

// A zero vector comes back unchanged, which avoids a division by zero; callers can therefore
// receive a result that is not of unit length.
Vector3 Normalized(const Vector3& v) {
  const float length = v.Length();
  return length > 0.0f ? v / length : v;
}

}  // namespace

BumpMap::BumpMap() : Node(1, 1) {}

BumpMap::BumpMap(Spatial* object, Texture* normal_map, Light* light, bool modulated_stages)
    : Node(1, 1), modulated(modulated_stages), m_object(object), m_normal_map(normal_map), m_light(light) {
  if (m_object) {
    // The flag must be saved before it is overwritten, since Draw and the destructor both put this
    // saved value back.
    m_object_own_cull = m_object->force_cull;
    m_object->force_cull = true;
  }
  if (m_normal_map) {
    // These settings are written into the caller's texture itself, so anything else sharing that
    // texture sees them too. The stage takes the dot product of the normal map texel and the
    // interpolated vertex colour.
    m_normal_map->apply = Texture::AM_COMBINE;
    m_normal_map->combine_function_rgb = Texture::CF_DOT3_RGB;
    m_normal_map->combine_source_rgb[0] = Texture::CS_TEXTURE;
    m_normal_map->combine_operand_rgb[0] = Texture::CO_SRC_COLOR;
    m_normal_map->combine_source_rgb[1] = Texture::CS_PRIMARY_COLOR;
    m_normal_map->combine_operand_rgb[1] = Texture::CO_SRC_COLOR;
  }
  const ColorRGB black(0.0f, 0.0f, 0.0f);
  m_plain_state = new TextureState();
  m_plain_state->SetTexture(0, m_normal_map);
  m_modulated_state = new TextureState();
  m_modulated_state->SetTexture(0, m_normal_map);
  // Stage 1 multiplies the dot product by the diffuse colour and stage 2 adds the ambient colour.
  // A dot product of 0.5 with diffuse 0.8 and ambient 0.1 gives 0.5 * 0.8 + 0.1 = 0.5. The colours
  // are taken from the light now; later changes to the light reach them only through the Scale
  // methods.
  m_modulated_state->SetTexture(1, CombineStage(Texture::CF_MODULATE, Texture::CS_CONSTANT, Texture::CS_PREVIOUS,
                                                m_light ? m_light->diffuse : black));
  m_modulated_state->SetTexture(
      2, CombineStage(Texture::CF_ADD, Texture::CS_PREVIOUS, Texture::CS_CONSTANT, m_light ? m_light->ambient : black));
  m_blending_state = new BlendingState();
  m_blending_state->enabled = true;
  // Source times destination colour plus nothing, so what is drawn multiplies what is in the frame
  // buffer: 0.5 drawn over 0.8 leaves 0.4.
  m_blending_state->source_function = BlendingState::FACTOR_DST_COLOR;
  m_blending_state->destination_function = BlendingState::FACTOR_ZERO;
  m_blending_state->source_alpha_function = BlendingState::FACTOR_DST_COLOR;
  m_blending_state->destination_alpha_function = BlendingState::FACTOR_ZERO;
}

BumpMap::~BumpMap() {
  if (m_object) m_object->force_cull = m_object_own_cull;
}

int BumpMap::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &BumpMap::CreateFromStream, nullptr);
}

Object* BumpMap::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BumpMap>();
}

void BumpMap::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  uint8_t flag = 0;
  stream.Read(flag);
  modulated = flag != 0;
  // Six links, matching the six WriteLink calls in Save. Link resolves them in that same order, so
  // the three methods must change together.
  for (int i = 0; i < 6; ++i) stream.ReadLink(link);
}

void BumpMap::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  m_object = stream.ResolveLink<Spatial>(link);
  m_normal_map = stream.ResolveLink<Texture>(link);
  m_plain_state = stream.ResolveLink<TextureState>(link);
  m_modulated_state = stream.ResolveLink<TextureState>(link);
  m_light = stream.ResolveLink<Light>(link);
  m_blending_state = stream.ResolveLink<BlendingState>(link);
  if (m_object) {
    // This waits for Link because the object is not available until its link is resolved. Running
    // it again on the same object would save the forced value as the object's own.
    m_object_own_cull = m_object->force_cull;
    m_object->force_cull = true;
  }
}

bool BumpMap::Register(Stream& stream) {
  // A false result from the base class stops here, before any reference is registered.
  if (!Node::Register(stream)) return false;
  Object* const references[] = {m_object, m_normal_map, m_plain_state, m_modulated_state, m_light, m_blending_state};
  for (Object* reference : references) {
    if (reference != nullptr) reference->Register(stream);
  }
  return true;
}

void BumpMap::Save(Stream& stream) const {
  Node::Save(stream);
  stream.Write(static_cast<uint8_t>(modulated ? 1 : 0));
  stream.WriteLink(m_object);
  stream.WriteLink(m_normal_map);
  stream.WriteLink(m_plain_state);
  stream.WriteLink(m_modulated_state);
  stream.WriteLink(m_light);
  stream.WriteLink(m_blending_state);
}

StringTree* BumpMap::BuildStringTree(bool full) const {
  // The short form defers the work; the references below are also added in short form, so
  // expanding this node does not expand everything it refers to.
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("modulated =", modulated));
  tree->AddChild(Node::BuildStringTree(true));
  const Object* const references[] = {m_object,          m_normal_map,  m_plain_state,
                                      m_modulated_state, m_light.Get(), m_blending_state};
  for (const Object* reference : references) {
    if (reference != nullptr) tree->AddChild(reference->BuildStringTree(false));
  }
  return tree;
}

int BumpMap::GetMemorySize() const {
  // Six references counted at 4 bytes each, plus two bools. These are fixed figures, not sizeof
  // results.
  return Node::GetMemorySize() + 6 * 4 + 2;
}

int BumpMap::GetStreamSize() const {
  // One byte for the modulated flag and six links of 4 bytes: 1 + 24 = 25. Keep it in step with
  // Save.
  return Node::GetStreamSize() + 25;
}

Object* BumpMap::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  // The lit object is left out, so names inside its subtree are not found through this node;
  // CollectByName leaves it out as well.
  Object* const references[] = {m_normal_map, m_plain_state, m_modulated_state, m_light, m_blending_state};
  for (Object* reference : references) {
    if (reference == nullptr) continue;
    if (Object* found = reference->FindByName(name)) return found;
  }
  return nullptr;
}

void BumpMap::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  Object* const references[] = {m_normal_map, m_plain_state, m_modulated_state, m_light, m_blending_state};
  for (Object* reference : references) {
    if (reference != nullptr) reference->CollectByName(name, found);
  }
}

void BumpMap::Draw(Renderer& renderer) {
  if (!m_object) return;
  // Puts back the object's own flag for the length of the pass. An object that was already
  // force-culled when it was taken stays so here.
  m_object->force_cull = m_object_own_cull;
  if (OpenGLRenderer* gl = renderer.CastTo<OpenGLRenderer>()) {
    BumpMapPass pass;
    pass.object = m_object;
    pass.texture_state = GetPassTextureState();
    pass.blending = m_blending_state;
    pass.node = this;
    // The same node passed through its BumpLightSource interface, which is how the pass can reach
    // ComputeLightVectors.
    pass.lights = this;
    gl->DrawBumpMapPass(pass);
  } else {
    renderer.DrawBumpMap(this);
  }
  m_object->force_cull = true;
}

void BumpMap::ComputeWorldBound() {
  // Copies the object's bound as it stands, so that bound must be up to date first. Children of
  // this node are not merged in, and without an object the old bound stays.
  if (m_object) bound = m_object->bound;
}

void BumpMap::ScaleDiffuseStage(int unit_count, float factor) {
  if (!m_light || !m_modulated_state) return;
  const ColorRGB scaled = Scaled(m_light->diffuse, factor);
  if (Texture* diffuse = m_modulated_state->GetTexture(1)) diffuse->blend_color = scaled;
  // With fewer than three units, stage 2 receives the diffuse colour as well. This replaces
  // anything ScaleAmbientStage wrote before, so the order of the two calls matters.
  if (unit_count < 3) {
    if (Texture* ambient = m_modulated_state->GetTexture(2)) ambient->blend_color = scaled;
  }
}

void BumpMap::ScaleAmbientStage(float factor) {
  if (!m_light || !m_modulated_state) return;
  if (Texture* ambient = m_modulated_state->GetTexture(2)) ambient->blend_color = Scaled(m_light->ambient, factor);
}

void BumpMap::ComputeLightVectors(TriMesh* mesh) {
  if (mesh == nullptr || !m_light) return;
  SmartVector3fDataContainer* positions = mesh->GetVertices();
  SmartVector3fDataContainer* normals = mesh->GetNormals();
  SmartVector2fDataContainer* uvs = mesh->GetTextureCoordinates(0);
  SmartColorRGBDataContainer* colors = mesh->GetColors();
  SmartIntDataContainer* indices = mesh->GetIndices();
  // Colours are the output and must already exist; no array is allocated here.
  if (positions == nullptr || normals == nullptr || uvs == nullptr || colors == nullptr || indices == nullptr) return;
  if (normals->GetElementCount() < 1 || uvs->GetElementCount() < 1) return;

  const int type = m_light->GetLightType();
  Vector3 light;
  if (type == Light::LT_DIRECTIONAL) {
    light = -static_cast<const DirectionalLight&>(*m_light).direction;
  } else if (type == Light::LT_POINT || type == Light::LT_SPOT) {
    light = static_cast<const PointLight&>(*m_light).location;
  } else {
    return;
  }
  // Into model space: the transposed rotation, then the scale.
  const Vector3 d = light - mesh->world_translate;
  const Matrix3& r = mesh->world_rotate;
  Vector3 l(d.x * r(0, 0) + d.y * r(1, 0) + d.z * r(2, 0), d.x * r(0, 1) + d.y * r(1, 1) + d.z * r(2, 1),
            d.x * r(0, 2) + d.y * r(1, 2) + d.z * r(2, 2));
  // A zero scale skips the division, leaving the vector only rotated.
  if (mesh->world_scale != 0.0f) l = l / mesh->world_scale;

  // Every array read is bounded by the smallest of them.
  const int count = std::min(
      {positions->GetElementCount(), normals->GetElementCount(), uvs->GetElementCount(), colors->GetElementCount()});
  // Black marks a vertex as not yet computed, so old colours have to be cleared before the loop.
  for (int v = 0; v < colors->GetElementCount(); ++v) (*colors)[v] = ColorRGB(0.0f, 0.0f, 0.0f);
  const int triangles = mesh->GetReadableTriangleCount();
  const ColorRGB up(0.0f, 0.0f, 1.0f);
  for (int t = 0; t < triangles; ++t) {
    int corner[3] = {-1, -1, -1};
    mesh->GetTriangleIndices(t, corner[0], corner[1], corner[2]);
    // Skips the whole triangle if even one corner is outside the shared range, because each
    // corner's result also reads its two neighbours.
    if (std::any_of(corner, corner + 3, [count](int i) { return i < 0 || i >= count; })) continue;
    for (int c = 0; c < 3; ++c) {
      const int v = corner[c];
      const int next = corner[(c + 1) % 3];
      const int previous = corner[(c + 2) % 3];
      const ColorRGB& current = (*colors)[v];
      // A vertex shared by several triangles keeps the result of the first one that reaches it. A
      // unit vector cannot encode to black, as that would need all three components to be -1.
      if (current.r != 0.0f || current.g != 0.0f || current.b != 0.0f) continue;
      const Vector3 p = (*positions)[v];
      const Vector3 e1 = (*positions)[next] - p;
      const Vector3 e2 = (*positions)[previous] - p;
      // A collapsed edge gives no tangent direction. The fallback colour is not black, so later
      // triangles leave this vertex alone.
      if (e1.Length() < kEpsilon || e2.Length() < kEpsilon) {
        (*colors)[v] = up;
        continue;
      }
      const Vector2 uv = (*uvs)[v];
      const float du1 = (*uvs)[next].x - uv.x, dv1 = (*uvs)[next].y - uv.y;
      const float du2 = (*uvs)[previous].x - uv.x, dv2 = (*uvs)[previous].y - uv.y;
      Vector3 tangent;
      // With no change in v along the first edge, that edge runs purely along u, and dividing it
      // by du1 gives the tangent directly. If du1 is near zero too, the edge has no extent in
      // texture space.
      if (std::fabs(dv1) < kEpsilon) {
        if (std::fabs(du1) < kEpsilon) {
          (*colors)[v] = up;
          continue;
        }
        tangent = e1 / du1;
      } else {
        // Solves e1 = du1*T + dv1*B and e2 = du2*T + dv2*B for T by eliminating B. For e1 =
        // (1,1,0) with deltas (1,1) and e2 = (0,1,0) with deltas (0,1), det is -1 and T is
        // (-1,0,0) / -1 = (1,0,0). A determinant near zero means the two edges are parallel in
        // texture space.
        const float det = du2 * dv1 - dv2 * du1;
        if (std::fabs(det) < kEpsilon) {
          (*colors)[v] = up;
          continue;
        }
        tangent = (e2 * dv1 - e1 * dv2) / det;
      }
      const Vector3 n = (*normals)[v];
      // Removes the part of the tangent along the normal, which relies on the normal having unit
      // length: (1,0,1) with normal (0,0,1) becomes (1,0,0).
      tangent = Normalized(tangent - n * tangent.Dot(n));
      const Vector3 binormal = Normalized(n.Cross(tangent));
      // A directional light uses one vector for the whole mesh; point and spot lights need the
      // direction from this vertex to the light.
      const Vector3 w = Normalized(type == Light::LT_DIRECTIONAL ? l : l - p);
      // The binormal component is negated before encoding. Each component then maps from -1..1 to
      // 0..1, so a light straight along the normal, (0,0,1), is stored as (0.5, 0.5, 1).
      const Vector3 s(tangent.Dot(w), -binormal.Dot(w), n.Dot(w));
      (*colors)[v] = ColorRGB((s.x + 1.0f) * 0.5f, (s.y + 1.0f) * 0.5f, (s.z + 1.0f) * 0.5f);
    }
  }
}
