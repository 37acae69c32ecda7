/*
 * Draws each particle as a square facing the camera, using a triangle mesh with four corners and
 * two triangles per particle. BuildBillboardMesh creates the mesh with fixed texture coordinates
 * and indices, and every Draw that passes its checks recomputes the corner positions from the
 * centres, the sizes and the camera. Normals and colours are copies in the mesh, so a change to
 * the particles' own arrays shows only after the matching copy method or a rebuild.
 * GetUsableQuantity is the shared limit that keeps the per-particle loops inside all arrays.
 */
#include "engine/animation/particles.h"

#include <algorithm>
#include <new>

#include "engine/foundation/camera.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Particles::TYPE("QsgParticles", &Geometry::TYPE);

namespace {

const char* const kUseLabels[Particles::USE_FLAGS] = {
    "use texture0 =", "use texture1 =", "use texture2 =", "use texture3 =", "use textureB ="};

// Each of the first n entries of source copied to four consecutive entries.
template <class Container>
Container* Quadrupled(const Container* source, int n) {
  // A missing or empty source gives an empty container, not null. Otherwise source entry 0 fills
  // entries 0 to 3, entry 1 fills 4 to 7, and so on. The caller takes ownership of the new object.
  if (source == nullptr || !source->HasEntries()) return new Container();
  n = std::min(n, source->GetQuantity());
  Container* out = new Container(4 * n);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) (*out)[4 * i + k] = (*source)[i];
  }
  return out;
}

// Refreshes an existing copy without resizing it. The count is cut to what both sides can hold, so
// a target of 10 entries takes 2 source entries and keeps its last two values.
template <class Container>
void CopyQuadrupled(const Container* source, Container* target, int n) {
  if (source == nullptr || target == nullptr || !target->HasEntries()) return;
  n = std::min({n, source->GetQuantity(), target->GetQuantity() / 4});
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < 4; ++k) (*target)[4 * i + k] = (*source)[i];
  }
}

// The effect that issues a mesh's draw call. It lives in the render layer,
// which registers it; the billboard mesh gets one when it is registered.
constexpr char kModelEffect[] = "QsgEffectModel";

// If no factory is registered or it makes something other than an effect, the mesh stays without
// one and DrawBillboard skips it.
void AttachModelEffect(TriMesh& mesh) {
  const StreamFactory* factory = StreamFactoryMap::Find(kModelEffect);
  if (factory == nullptr || factory->create_default == nullptr) return;
  const RefPtr<Object> created(factory->create_default());
  EffectState* effect = created ? created->CastTo<EffectState>() : nullptr;
  if (effect != nullptr) mesh.AttachEffect(effect);
}

}  // namespace

Particles::Particles() = default;

Particles::Particles(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                     SmartColorRGBDataContainer* colors, std::vector<float> sizes, bool use_texture0, bool use_texture1,
                     bool use_texture2, bool use_texture3, bool use_texture_b)
    : Geometry(vertex_quantity, vertices, normals, colors, new SmartVector2fDataContainer(),
               new SmartVector2fDataContainer(), new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
               new SmartVector2fDataContainer(), nullptr, nullptr, nullptr, nullptr),
      m_active_quantity(vertex_quantity),
      m_sizes(std::move(sizes)),
      m_size_adjust(1.0f),
      m_use_texture{use_texture0, use_texture1, use_texture2, use_texture3, use_texture_b} {
  // This has to come last, as it reads the vertex quantity, the normals, the colours and the
  // texture flags.
  BuildBillboardMesh();
}

Particles::~Particles() = default;

int Particles::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Particles::CreateFromStream, nullptr);
}

Object* Particles::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Particles>();
}

// Has to count the same arrays that BuildBillboardMesh allocates. For n = 10 that is 40 corners
// and 60 indices, plus 40 texture coordinates for each set in use; normals and colours count only
// as far as the particles have them.
std::size_t Particles::GetBillboardBytes(int n) const {
  const std::size_t corners = 4 * static_cast<std::size_t>(std::max(n, 0));
  const auto copied = [n](const auto* source) {
    return source != nullptr && source->HasEntries() ? 4 * static_cast<std::size_t>(std::min(n, source->GetQuantity()))
                                                     : 0u;
  };
  std::size_t texture_sets = 0;
  for (bool use : m_use_texture) texture_sets += use ? 1 : 0;
  return ChargeBytes(corners, sizeof(Vector3)) + ChargeBytes(copied(m_normals.Get()), sizeof(Vector3)) +
         ChargeBytes(copied(m_colors.Get()), sizeof(ColorRGB)) + ChargeBytes(corners * texture_sets, sizeof(Vector2)) +
         ChargeBytes(corners / 4 * 6, sizeof(int32_t));
}

void Particles::BuildBillboardMesh() {
  // The previous mesh goes before the new one is charged.
  m_billboard = nullptr;
  m_billboard_charge.Release();
  const int n = std::max(m_vertex_quantity, 0);
  // If the budget refuses, there is no mesh: the usable quantity becomes 0 and Draw returns early.
  if (!m_billboard_charge.Hold(GetBillboardBytes(n))) return;
  try {
    RefPtr<SmartVector3fDataContainer> corners(new SmartVector3fDataContainer(4 * n));
    RefPtr<SmartVector3fDataContainer> normals(Quadrupled(m_normals.Get(), n));
    RefPtr<SmartColorRGBDataContainer> colors(Quadrupled(m_colors.Get(), n));
    RefPtr<SmartVector2fDataContainer> sets[USE_FLAGS];
    for (int s = 0; s < USE_FLAGS; ++s) {
      if (!m_use_texture[s]) {
        sets[s] = new SmartVector2fDataContainer();
        continue;
      }
      sets[s] = new SmartVector2fDataContainer(4 * n);
      // The coordinates run round the square in the same order as the corners in
      // UpdateBillboardCorners; changing one order without the other would turn or mirror the
      // texture.
      for (int i = 0; i < n; ++i) {
        (*sets[s])[4 * i] = Vector2(0.0f, 0.0f);
        (*sets[s])[4 * i + 1] = Vector2(0.0f, 1.0f);
        (*sets[s])[4 * i + 2] = Vector2(1.0f, 1.0f);
        (*sets[s])[4 * i + 3] = Vector2(1.0f, 0.0f);
      }
    }
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6 * n));
    for (int i = 0; i < n; ++i) {
      const int32_t c = 4 * i;
      // Both triangles share the diagonal from corner 0 to corner 2. Particle 1 starts at corner 4
      // and gets 4, 5, 6 and 4, 6, 7.
      const int32_t triangle_pair[6] = {c, c + 1, c + 2, c, c + 2, c + 3};
      for (int k = 0; k < 6; ++k) (*indices)[6 * i + k] = triangle_pair[k];
    }
    RefPtr<SmartIntDataContainer> groups(new SmartIntDataContainer());
    m_billboard = new TriMesh(4 * n, corners, normals, colors, sets[0], sets[1], sets[2], sets[3], sets[4], nullptr,
                              nullptr, 2 * n, indices, groups);
    AttachModelEffect(*m_billboard);
  } catch (const std::bad_alloc&) {
    // The arrays made so far are freed by their RefPtrs as the block is left; the charge has to be
    // given back by hand.
    m_billboard = nullptr;
    m_billboard_charge.Release();
  }
}

// The smallest of the active quantity, the readable vertices, the sizes and the corner groups, and
// never below 0. With 100 active particles, 100 vertices, 80 sizes and 400 corners the result is
// 80. Without a mesh it is 0, so a positive result also proves that the mesh exists.
int Particles::GetUsableQuantity() const {
  const int corners = m_billboard && m_billboard->GetVertices() ? m_billboard->GetVertices()->GetQuantity() / 4 : 0;
  return std::max(0,
                  std::min({m_active_quantity, GetReadableVertexCount(), static_cast<int>(m_sizes.size()), corners}));
}

void Particles::UpdateBillboardCorners(const Camera& camera) {
  const int n = GetUsableQuantity();
  if (n == 0) return;
  const Vector3& left = camera.GetLeft();
  const Vector3& up = camera.GetUp();
  // The camera axes are turned by the world rotation into the particles' own frame, where the
  // centres lie. The sum and difference of up and left point along the two diagonals of the
  // square.
  const Vector3 a = Vector3::MultiplyMatrix(up + left, world_rotate);
  const Vector3 b = Vector3::MultiplyMatrix(up - left, world_rotate);
  SmartVector3fDataContainer& corners = *m_billboard->GetVertices();
  const SmartVector3fDataContainer& centres = *m_vertices;
  for (int i = 0; i < n; ++i) {
    const Vector3& p = centres[i];
    // The scale is half a side when the camera axes have unit length: size 3 with an adjust of 0.5
    // gives s = 1.5 and a square 3 wide.
    const float s = m_sizes[static_cast<std::size_t>(i)] * m_size_adjust;
    // The order is lower right, upper right, upper left, lower left as the camera sees it, since a
    // points up and left and b up and right.
    corners[4 * i] = p - s * a;
    corners[4 * i + 1] = p + s * b;
    corners[4 * i + 2] = p + s * a;
    corners[4 * i + 3] = p - s * b;
  }
}

// Needed after the normals change. A mesh built while there were no normals has an empty array,
// which this leaves empty; such a mesh must be rebuilt instead.
void Particles::CopyNormalsToBillboard() {
  if (m_billboard) CopyQuadrupled(m_normals.Get(), m_billboard->GetNormals(), GetUsableQuantity());
}

void Particles::CopyColorsToBillboard() {
  if (m_billboard) CopyQuadrupled(m_colors.Get(), m_billboard->GetColors(), GetUsableQuantity());
}

void Particles::Draw(Renderer& renderer) {
  RefPtr<Camera> camera = renderer.GetCamera();
  if (!camera || !m_billboard) return;
  // Four corners are charged per usable particle. If the frame cannot pay for all of them, nothing
  // is drawn, not even a part of the particles.
  if (!SceneBudget::Current()->TakeFrameWork(4 * static_cast<std::size_t>(GetUsableQuantity()))) return;
  UpdateBillboardCorners(*camera);
  ApplyResolvedStates(renderer);
  renderer.DrawParticles(this);
  DrawBillboard(renderer);
}

void Particles::DrawBillboard(Renderer& renderer) {
  if (!m_billboard || m_billboard->GetEffects() == nullptr) return;
  // The corners are in the particles' model frame: the mesh is placed like them.
  m_billboard->world_matrix = world_matrix;
  m_billboard->world_matrix_with_offset = world_matrix_with_offset;
  m_billboard->identity_model = identity_model;
  renderer.DrawTriMesh(m_billboard);
}

// The field order is fixed: active quantity, size adjust, the first texture flag, all sizes, then
// the other four flags. Save writes the same order.
void Particles::Load(Stream& stream, StreamLink& link) {
  Geometry::Load(stream, link);
  stream.Read(m_active_quantity);
  stream.Read(m_size_adjust);
  uint8_t flag = 0;
  stream.Read(flag);
  m_use_texture[0] = flag != 0;
  m_sizes.clear();
  // The sizes follow the vertex quantity, which must fit in what is left.
  if (m_vertex_quantity < 0 || static_cast<std::size_t>(m_vertex_quantity) > stream.GetBytesLeft() / 4) {
    m_vertex_quantity = 0;
    stream.Fail();
    return;
  }
  m_sizes.assign(static_cast<std::size_t>(m_vertex_quantity), 0.0f);
  for (float& size : m_sizes) stream.Read(size);
  for (int s = 1; s < USE_FLAGS; ++s) {
    stream.Read(flag);
    m_use_texture[s] = flag != 0;
  }
  BuildBillboardMesh();
}

void Particles::PostLoad() {
  Geometry::PostLoad();
  // The stored quantity may not match the vertices: 50 active with 30 vertices becomes 30, and -1
  // becomes 0.
  m_active_quantity = std::max(0, std::min(m_active_quantity, m_vertex_quantity));
  // Load built the billboard before the normal and colour links resolved.
  BuildBillboardMesh();
}

void Particles::Save(Stream& stream) const {
  Geometry::Save(stream);
  stream.Write(m_active_quantity);
  stream.Write(m_size_adjust);
  stream.Write(static_cast<uint8_t>(m_use_texture[0] ? 1 : 0));
  for (int i = 0; i < std::max(m_vertex_quantity, 0); ++i) {
    // One size is written per vertex, with 0 for those that have none, because Load reads exactly
    // as many sizes as there are vertices.
    stream.Write(i < static_cast<int>(m_sizes.size()) ? m_sizes[static_cast<std::size_t>(i)] : 0.0f);
  }
  for (int s = 1; s < USE_FLAGS; ++s) stream.Write(static_cast<uint8_t>(m_use_texture[s] ? 1 : 0));
}

StringTree* Particles::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("active quantity =", m_active_quantity));
  tree->AddString(FormatFloat("size adjust =", m_size_adjust));
  for (int s = 0; s < USE_FLAGS; ++s) tree->AddString(FormatBool(kUseLabels[s], m_use_texture[s]));
  tree->AddChild(Geometry::BuildStringTree(true));
  StringTree* sizes = new StringTree(1, 1, 0, 0);
  sizes->SetString(0, "sizes");
  // With an empty label the formatted text still starts with one separating character, which is
  // cut off.
  for (float size : m_sizes) sizes->AddString(FormatFloat("", size).substr(1));
  tree->AddChild(sizes);
  return tree;
}

int Particles::GetMemorySize() const {
  const int billboard = m_billboard ? m_billboard->GetMemorySize() : 0;
  return Geometry::GetMemorySize() + 4 + 4 + 8 + USE_FLAGS + billboard + 4 * std::max(m_vertex_quantity, 0);
}

int Particles::GetStreamSize() const {
  // The sizes are counted by vertex quantity and not by the length of m_sizes, matching the number
  // Save writes.
  return Geometry::GetStreamSize() + STREAM_SIZE + 4 * std::max(m_vertex_quantity, 0);
}
