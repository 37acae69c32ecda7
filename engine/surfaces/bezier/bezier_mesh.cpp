/*
 * Turns a list of patches over shared control arrays into one triangle mesh, and passes drawing,
 * world state and render states on to that mesh. SetTessellationLevel counts the usable patches,
 * reserves memory, allocates the arrays and lets the patches fill them one after another. Pick
 * relies on the same patch order, the same usability test and the stored level to tell which patch
 * a triangle came from. Loading takes two passes, Load for counts and links and Link for the
 * objects, and does not tessellate again.
 */
#include "engine/surfaces/bezier/bezier_mesh.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <utility>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/surfaces/bezier/bezier_mesh_pick_record.h"

const TypeRecord BezierMesh::TYPE("QsgBezierMesh", &Geometry::TYPE);

namespace {

// Streams up to this version carry three unused words after the patch quantity.
constexpr int kLastVersionWithPadding = 101;
// Largest inner mesh a tessellation builds.
constexpr int64_t kMaxVertices = int64_t{1} << 24;
// At level 10 a rectangle has 1025 * 1025 = 1050625 vertices, so 15 of them fit and 16 pass the
// vertex limit. The triangle limit also keeps 3 * triangles, about 100 million, within int.
constexpr int64_t kMaxTriangles = int64_t{1} << 25;

}  // namespace

// Leaves the inner mesh null until Link resolves one, which is why the methods here test it before
// use.
BezierMesh::BezierMesh() = default;

BezierMesh::BezierMesh(int control_quantity, SmartVector3fDataContainer* points, SmartColorRGBDataContainer* colors,
                       SmartVector2fDataContainer* texture, std::vector<RefPtr<BezierPatch>> patches)
    : Geometry(control_quantity, points, new SmartVector3fDataContainer(), colors, texture,
               new SmartVector2fDataContainer(), new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
               new SmartVector2fDataContainer(), nullptr, nullptr, nullptr, nullptr),
      m_patches(std::move(patches)),
      m_inner_mesh(new TriMesh()) {
  // Needs m_patches and m_inner_mesh in place, since it counts the first and fills the second.
  SetTessellationLevel(0);
}

BezierMesh::~BezierMesh() = default;

int BezierMesh::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &BezierMesh::CreateFromStream, nullptr);
}

Object* BezierMesh::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BezierMesh>();
}

void BezierMesh::Load(Stream& stream, StreamLink& link) {
  Geometry::Load(stream, link);
  int32_t quantity = 0;
  stream.ReadCount(quantity, 4);
  if (stream.GetVersion().GetNumber() <= kLastVersionWithPadding) {
    int32_t unused = 0;
    for (int i = 0; i < 3; ++i) stream.Read(unused);
  }
  stream.Read(m_tessellation_level);
  // Null slots fix how many patch links Link will resolve. The links are read here in the order
  // Link takes them: patches first, inner mesh last.
  m_patches.assign(static_cast<std::size_t>(quantity), nullptr);
  for (int32_t i = 0; i < quantity; ++i) stream.ReadLink(link);
  stream.ReadLink(link);
}

void BezierMesh::Link(Stream& stream, StreamLink& link) {
  Geometry::Link(stream, link);
  // The stored level, patches and inner mesh are kept as they are: patches that cannot be used
  // are skipped when the mesh is tessellated or picked, and SetTessellationLevel refuses a bad level.
  for (RefPtr<BezierPatch>& patch : m_patches) patch = stream.ResolveLink<BezierPatch>(link);
  m_inner_mesh = stream.ResolveLink<TriMesh>(link);
}

bool BezierMesh::Register(Stream& stream) {
  if (!Geometry::Register(stream)) return false;
  for (const RefPtr<BezierPatch>& patch : m_patches) {
    if (patch) patch->Register(stream);
  }
  if (m_inner_mesh) m_inner_mesh->Register(stream);
  return true;
}

void BezierMesh::Save(Stream& stream) const {
  Geometry::Save(stream);
  stream.Write(static_cast<int32_t>(m_patches.size()));
  stream.Write(m_tessellation_level);
  // Null patches are written too, so the number of links matches the count written above.
  for (const RefPtr<BezierPatch>& patch : m_patches) stream.WriteLink(patch);
  stream.WriteLink(m_inner_mesh);
}

StringTree* BezierMesh::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("patch quantity =", GetPatchQuantity()));
  tree->AddString(FormatInt("tessellation level =", m_tessellation_level));
  tree->AddChild(Geometry::BuildStringTree(true));
  if (m_inner_mesh) tree->AddChild(m_inner_mesh->BuildStringTree(false));
  StringTree* patches = new StringTree(1, 1, 0, 4);
  patches->SetString(0, "patches");
  for (const RefPtr<BezierPatch>& patch : m_patches) {
    if (patch) patches->AddChild(patch->BuildStringTree(false));
  }
  tree->AddChild(patches);
  return tree;
}

int BezierMesh::GetMemorySize() const {
  return Geometry::GetMemorySize() + 12 + 4 * GetPatchQuantity();
}

// The 12 bytes are the patch count, the level and the inner mesh link; each patch link adds 4.
int BezierMesh::GetStreamSize() const {
  return Geometry::GetStreamSize() + 12 + 4 * GetPatchQuantity();
}

// The first match wins: the mesh itself, then the patches in order, then the inner mesh.
Object* BezierMesh::FindByName(const char* name) {
  if (Object* found = Geometry::FindByName(name)) return found;
  for (const RefPtr<BezierPatch>& patch : m_patches) {
    if (!patch) continue;
    if (Object* found = patch->FindByName(name)) return found;
  }
  return m_inner_mesh ? m_inner_mesh->FindByName(name) : nullptr;
}

void BezierMesh::CollectByName(const char* name, std::vector<Object*>& found) {
  Geometry::CollectByName(name, found);
  for (const RefPtr<BezierPatch>& patch : m_patches) {
    if (patch) patch->CollectByName(name, found);
  }
  if (m_inner_mesh) m_inner_mesh->CollectByName(name, found);
}

// The inner mesh does not record which patch a triangle belongs to, so the walk repeats the
// tessellation's order and counts along in first. With two rectangles at level 1, of 8 triangles
// each, index position 27 is triangle 9 overall, hence patch 1, triangle 1. Unusable patches wrote
// nothing and so advance nothing. Hits are appended in patch order, not sorted by distance.
void BezierMesh::Pick(const Vector3& origin, const Vector3& direction, std::vector<PickRecord*>& results) {
  if (!m_inner_mesh || m_inner_mesh->GetPrimitiveType() != TriMesh::PT_TRIANGLES) return;
  if (!bound.TestRay(origin, direction)) return;
  const Vector3 model_origin = Vector3::MultiplyMatrix(origin - world_translate, world_rotate) / world_scale;
  // The direction is divided by the scale as well and not normalised, so a ray parameter names the
  // same point in both spaces. At scale 2, a point 10 units along a unit world direction lies 5
  // model units away along a direction of length 0.5, and t is 10 in both.
  const Vector3 model_direction = Vector3::MultiplyMatrix(direction, world_rotate) / world_scale;
  const SmartIntDataContainer* indices = m_inner_mesh->GetIndices();
  const int index_count = indices ? indices->GetQuantity() : 0;
  const int vertex_count = m_inner_mesh->GetReadableVertexCount();
  const SmartVector3fDataContainer* vertices = m_inner_mesh->GetVertices();
  int first = 0;
  for (int p = 0; p < GetPatchQuantity(); ++p) {
    const BezierPatch* patch = m_patches[static_cast<std::size_t>(p)];
    const int triangles = IsUsable(patch) ? patch->GetTriangleQuantity(m_tessellation_level) : 0;
    for (int t = 0; t < triangles; ++t, first += 3) {
      // A loaded level or patch list may ask for more triangles than the stored inner mesh has;
      // the walk ends where the indices do.
      if (first + 3 > index_count) return;
      const int i0 = (*indices)[first];
      const int i1 = (*indices)[first + 1];
      const int i2 = (*indices)[first + 2];
      // A triangle with a bad index is passed over, but t and first still advance, so later
      // triangles keep their numbers. With a vertex count of 0 no triangle gets past this test,
      // and vertices is not dereferenced.
      if (std::min({i0, i1, i2}) < 0 || std::max({i0, i1, i2}) >= vertex_count) continue;
      float ray_t, wa, wb, wc;
      if (TriMesh::IntersectRayTriangle((*vertices)[i0], (*vertices)[i2], model_origin, model_direction,
                                        (*vertices)[i1], ray_t, wa, wb, wc)) {
        // The corners were passed as (i0, i2, i1).
        results.push_back(new BezierMeshPickRecord(this, ray_t, p, t, wa, wc, wb));
      }
    }
  }
}

void BezierMesh::Draw(Renderer& renderer) {
  if (m_inner_mesh && !m_tessellation_refused) m_inner_mesh->Draw(renderer);
}

void BezierMesh::UpdateWorldState(float time) {
  Geometry::UpdateWorldState(time);
  if (!m_inner_mesh) return;
  // Copied after Geometry's update, because before it these would still be the values of the
  // previous update.
  m_inner_mesh->world_rotate = world_rotate;
  m_inner_mesh->world_translate = world_translate;
  m_inner_mesh->world_scale = world_scale;
  m_inner_mesh->world_matrix = world_matrix;
  m_inner_mesh->world_matrix_with_offset = world_matrix_with_offset;
}

void BezierMesh::ComputeWorldBound() {
  Geometry::ComputeWorldBound();
  // A Bezier surface with parameters in 0..1 stays inside the convex hull of its control points,
  // so a bound that holds those points also holds the tessellated surface.
  if (m_inner_mesh) m_inner_mesh->bound = bound;
}

void BezierMesh::PassRenderStates(RenderStateStack& stack) {
  if (m_inner_mesh) m_inner_mesh->PassRenderStates(stack);
}

bool BezierMesh::SetTessellationLevel(int level) {
  int vertices = 0;
  int triangles = 0;
  // The range test comes first, so CountTotals sees valid levels only, and nothing has been
  // changed yet when this returns false. From the next line on the new level stays stored, even if
  // the memory is refused later.
  if (level < 0 || level > BezierPatch::MAX_LEVEL || !CountTotals(level, vertices, triangles)) return false;
  m_tessellation_level = level;
  if (!m_inner_mesh) return true;
  const ColorRGB* colors = ControlColors();
  const Vector2* texture = ControlTexture();
  // The old surface goes before the new one is charged.
  EmptyInnerMesh();
  // With a 12-byte Vector3, one level 0 rectangle without colours or texture needs 4 * 24 bytes of
  // vertices and 2 * 12 bytes of indices, 120 in total, plus 2 * 12 * 4 = 96 for its tangents.
  const std::size_t vertex_bytes =
      sizeof(Vector3) * 2 + (colors != nullptr ? sizeof(ColorRGB) : 0) + (texture != nullptr ? sizeof(Vector2) : 0);
  const std::size_t array_bytes =
      vertex_bytes * static_cast<std::size_t>(vertices) + 3 * sizeof(int32_t) * static_cast<std::size_t>(triangles);
  // Each patch makes two tangents per vertex for its normals while it runs.
  int largest_patch = 0;
  for (const RefPtr<BezierPatch>& patch : m_patches) {
    if (IsUsable(patch)) largest_patch = std::max(largest_patch, patch->GetVertexQuantity(level));
  }
  // The patches run one at a time, so room for the largest one's tangents serves them all.
  const std::size_t tangent_bytes = 2 * sizeof(Vector3) * static_cast<std::size_t>(largest_patch);
  m_tessellation_refused = !m_tessellation_charge.Hold(array_bytes + tangent_bytes);
  if (m_tessellation_refused) return false;
  try {
    // Only the arrays the patches fill: a renderer enables every array it is given.
    RefPtr<SmartVector3fDataContainer> positions;
    RefPtr<SmartVector3fDataContainer> normals;
    RefPtr<SmartColorRGBDataContainer> vertex_colors;
    RefPtr<SmartVector2fDataContainer> vertex_texture;
    // With no vertices the containers stay null, while the index container is still made, with
    // zero entries.
    if (vertices > 0) {
      positions = new SmartVector3fDataContainer(vertices);
      normals = new SmartVector3fDataContainer(vertices);
      if (colors != nullptr) vertex_colors = new SmartColorRGBDataContainer(vertices);
      if (texture != nullptr) vertex_texture = new SmartVector2fDataContainer(vertices);
    }
    RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * triangles));
    RefPtr<SmartIntDataContainer> groups(new SmartIntDataContainer());
    m_inner_mesh->SetPrimitiveType(TriMesh::PT_TRIANGLES);
    // The arrays must be attached before the loop, because the patches write straight into the
    // target's containers and refuse to run if these lack room.
    m_inner_mesh->SetData(vertices, positions, normals, vertex_colors, vertex_texture, nullptr, nullptr, nullptr,
                          nullptr, triangles, indices, groups);
    const int control_quantity = GetControlQuantity();
    const Vector3* points = m_vertices ? m_vertices->GetElements() : nullptr;
    int vertex_start = 0;
    int triangle_start = 0;
    for (const RefPtr<BezierPatch>& patch : m_patches) {
      // This has to be the same test CountTotals used, or the running starts would no longer end
      // at the totals the arrays were sized for.
      if (IsUsable(patch)) {
        patch->Tessellate(level, control_quantity, points, colors, texture, *m_inner_mesh, vertex_start,
                          triangle_start);
      }
    }
  } catch (const std::bad_alloc&) {
    // Reached when an array here or a patch's temporary storage cannot be allocated; the
    // half-filled arrays are dropped below.
    m_tessellation_refused = true;
  }
  // The tangents are gone; the arrays stay.
  if (!m_tessellation_refused) m_tessellation_refused = !m_tessellation_charge.Hold(array_bytes);
  if (m_tessellation_refused) {
    EmptyInnerMesh();
    return false;
  }
  return true;
}

// The inner mesh must not be null; the caller has checked it. The arrays are let go before their
// charge is given back.
void BezierMesh::EmptyInnerMesh() {
  m_inner_mesh->SetData(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
  m_tessellation_charge.Release();
}

BezierPatch* BezierMesh::GetPatch(int i) const {
  return i >= 0 && i < GetPatchQuantity() ? m_patches[static_cast<std::size_t>(i)].Get() : nullptr;
}

// The shortest given array sets the limit, since a patch uses one index for all of them. With 16
// points and 12 colours the answer is 12, and a patch that reads index 12 is unusable. Empty
// arrays count as not given.
int BezierMesh::GetControlQuantity() const {
  int quantity = GetReadableVertexCount();
  if (m_colors && m_colors->HasEntries()) quantity = std::min(quantity, m_colors->GetQuantity());
  if (m_textures[0] && m_textures[0]->HasEntries()) quantity = std::min(quantity, m_textures[0]->GetQuantity());
  return quantity;
}

bool BezierMesh::IsUsable(const BezierPatch* patch) const {
  return patch != nullptr && patch->IndicesWithin(GetControlQuantity());
}

// The sums are 64-bit and tested after each patch, so the casts to int below cannot overflow. The
// outputs are written on success only.
bool BezierMesh::CountTotals(int level, int& vertices, int& triangles) const {
  int64_t vertex_total = 0;
  int64_t triangle_total = 0;
  for (const RefPtr<BezierPatch>& patch : m_patches) {
    if (!IsUsable(patch)) continue;
    vertex_total += patch->GetVertexQuantity(level);
    triangle_total += patch->GetTriangleQuantity(level);
    if (vertex_total > kMaxVertices || triangle_total > kMaxTriangles) return false;
  }
  vertices = static_cast<int>(vertex_total);
  triangles = static_cast<int>(triangle_total);
  return true;
}

// An empty container gives null like a missing one, so no colour array is sized, charged or handed
// to the inner mesh.
const ColorRGB* BezierMesh::ControlColors() const {
  return m_colors && m_colors->HasEntries() ? m_colors->GetElements() : nullptr;
}

const Vector2* BezierMesh::ControlTexture() const {
  return m_textures[0] && m_textures[0]->HasEntries() ? m_textures[0]->GetElements() : nullptr;
}
