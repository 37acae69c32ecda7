/*
 * Holds an indexed triangle list or strip, carries it through streams, answers ray picks, and
 * rebuilds vertex normals from per-triangle smoothing groups. On loading, Load reads the counts
 * and two links, Link resolves those links in the same order, and PostLoad clamps the triangle
 * count, mends the indices and builds normals if none came with the data. Normals take two steps:
 * BuildNormalGroups makes a list of vertex entries per triangle, then ComputeModelNormals adds
 * each triangle's cross product to the entries on its list. A refusal of memory in either step
 * ends in RefuseNormals, which empties the mesh and sets a flag that later calls test.
 */
#include "engine/foundation/tri_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/foundation/index_repairs.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord TriMesh::TYPE("QsgTriMesh", &Geometry::TYPE);

namespace {

// Only these two types have index arithmetic here. Fans, quads and polygons fail this test, so
// normals, picking and index lookup leave them alone.
bool IsTriangleType(int32_t type) {
  return type == TriMesh::PT_TRIANGLES || type == TriMesh::PT_TRIANGLE_STRIP;
}

}  // namespace

TriMesh::TriMesh() : m_indices(new SmartIntDataContainer()), m_smoothing_groups(new SmartIntDataContainer()) {}

// The primitive type is not a parameter and starts as PT_TRIANGLES, so a strip has to be marked
// with SetPrimitiveType after construction.
TriMesh::TriMesh(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                 SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
                 SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
                 SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture, Object* vertex_shader,
                 Object* pixel_shader, int triangle_quantity, SmartIntDataContainer* indices,
                 SmartIntDataContainer* smoothing_groups)
    : Geometry(vertex_quantity, vertices, normals, colors, texture0, texture1, texture2, texture3, cgfx_texture,
               vertex_shader, pixel_shader, nullptr, nullptr),
      m_triangle_quantity(triangle_quantity),
      m_indices(indices),
      m_smoothing_groups(smoothing_groups) {}

TriMesh::~TriMesh() {
  FreeNormalGroups();
}

int TriMesh::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &TriMesh::CreateFromStream, nullptr);
}

Object* TriMesh::CreateFromStream(Stream& stream) {
  return stream.LoadNew<TriMesh>();
}

void TriMesh::Load(Stream& stream, StreamLink& link) {
  Geometry::Load(stream, link);
  stream.Read(m_triangle_quantity);
  stream.Read(m_primitive_type);
  // Indices come first and smoothing groups second. Link and Save use the same order, and since
  // both links resolve to the same container type, a swap would go unnoticed by the compiler.
  stream.ReadLink(link);
  stream.ReadLink(link);
}

void TriMesh::Link(Stream& stream, StreamLink& link) {
  Geometry::Link(stream, link);
  m_indices = stream.ResolveLink<SmartIntDataContainer>(link);
  m_smoothing_groups = stream.ResolveLink<SmartIntDataContainer>(link);
}

bool TriMesh::Register(Stream& stream) {
  if (!Geometry::Register(stream)) return false;
  if (m_indices && m_indices->HasEntries()) m_indices->Register(stream);
  if (m_smoothing_groups && m_smoothing_groups->HasEntries()) m_smoothing_groups->Register(stream);
  return true;
}

void TriMesh::Save(Stream& stream) const {
  Geometry::Save(stream);
  stream.Write(m_triangle_quantity);
  stream.Write(m_primitive_type);
  stream.WriteLink(m_indices);
  stream.WriteLink(m_smoothing_groups);
}

const SmartVector3fDataContainer* TriMesh::StoredNormals() const {
  // Normals rebuilt from smoothing groups after loading are not stored.
  if (m_smoothing_groups && m_smoothing_groups->HasEntries()) return nullptr;
  return m_normals;
}

StringTree* TriMesh::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("triangle quantity =", m_triangle_quantity));
  tree->AddString(FormatInt("primitive type =", m_primitive_type));
  tree->AddChild(Geometry::BuildStringTree(true));
  if (m_indices) tree->AddChild(m_indices->BuildStringTree(false));
  if (m_smoothing_groups) tree->AddChild(m_smoothing_groups->BuildStringTree(false));
  return tree;
}

// Counts 8 bytes per list slot and 4 per list entry. Two triangles with three vertices each have 2
// slots and 8 entries, ends included, which adds 16 + 32 bytes to the fixed 32.
int TriMesh::GetMemorySize() const {
  return Geometry::GetMemorySize() + 32 + 8 * m_normal_group_slots + 4 * static_cast<int>(GetNormalGroupEntryCount());
}

int TriMesh::GetStreamSize() const {
  return Geometry::GetStreamSize() + STREAM_SIZE;
}

// The clone points to the same index and smoothing-group containers, so a change inside one shows
// in both meshes. The normal-group lists are not handed over: the clone starts with 0 slots and
// builds its own when its normals are computed.
Object* TriMesh::Clone() const {
  TriMesh* clone = new TriMesh(m_vertex_quantity, m_vertices, m_normals, m_colors, m_textures[0], m_textures[1],
                               m_textures[2], m_textures[3], m_cgfx_texture, m_vertex_shader, m_pixel_shader,
                               m_triangle_quantity, m_indices, m_smoothing_groups);
  clone->m_primitive_type = m_primitive_type;
  return clone;
}

void TriMesh::PostLoad() {
  Geometry::PostLoad();
  if (m_triangle_quantity < 0) m_triangle_quantity = 0;
  // Caps the stored count by what the indices can form: 10 indices give at most 3 separate
  // triangles or 8 in a strip. This must come before the normal groups are prepared, because they
  // get one slot per counted triangle.
  if (IsTriangleType(m_primitive_type)) {
    const int count = m_indices ? m_indices->GetQuantity() : 0;
    const int most = m_primitive_type == PT_TRIANGLES ? count / 3 : std::max(count - 2, 0);
    m_triangle_quantity = std::min(m_triangle_quantity, most);
    if (m_vertex_quantity == 0) m_triangle_quantity = 0;
  }
  if (m_indices) {
    // Meshes that share a container and a vertex count share one mended copy.
    // Without it (refused), the draw leaves out a mesh whose triangles name
    // vertices it lacks.
    RefPtr<SmartIntDataContainer> fitted = IndexRepairs::Fit(*m_indices, m_vertex_quantity);
    if (fitted) m_indices = fitted;
  }
  // Counterpart of StoredNormals, which saves no normals for a mesh with smoothing groups. Normals
  // that did arrive are kept as they are.
  if (m_smoothing_groups && m_smoothing_groups->HasEntries() && (!m_normals || !m_normals->HasEntries())) {
    PrepareNormalGroups();
    ComputeModelNormals();
  }
}

// Triangle 4 reads entries 12 to 14 of a list but 4 to 6 of a strip. The bound is the container's
// length, not the triangle quantity, and the alternating winding of a strip is not undone here.
void TriMesh::GetTriangleIndices(int i, int& i0, int& i1, int& i2) const {
  if (!IsTriangleType(m_primitive_type) || i < 0 || !m_indices) return;
  // Widened before multiplying, as 3 * i passes the int range from i = 715827883. The narrowing
  // below follows the range test, so it loses nothing.
  const int64_t first = m_primitive_type == PT_TRIANGLES ? 3 * static_cast<int64_t>(i) : i;
  if (first + 2 >= m_indices->GetQuantity()) return;
  const int at = static_cast<int>(first);
  i0 = (*m_indices)[at];
  i1 = (*m_indices)[at + 1];
  i2 = (*m_indices)[at + 2];
}

// The quantity can be changed at any time by SetTriangleQuantity, so it is checked against the
// container on each call. With 7 indices the limit is 2 separate triangles or 5 in a strip.
int TriMesh::GetReadableTriangleCount() const {
  if (!m_indices || m_triangle_quantity <= 0) return 0;
  const int held = m_indices->GetQuantity();
  if (m_primitive_type == PT_TRIANGLES) return std::min(m_triangle_quantity, held / 3);
  if (m_primitive_type == PT_TRIANGLE_STRIP) return std::min(m_triangle_quantity, std::max(0, held - 2));
  return 0;
}

void TriMesh::GetTriangle(int i, Vector3& a, Vector3& b, Vector3& c) const {
  // The lookup reports failure only by leaving its outputs alone, so -1 serves as the mark that
  // nothing was read.
  int i0 = -1;
  int i1 = -1;
  int i2 = -1;
  GetTriangleIndices(i, i0, i1, i2);
  const int count = GetReadableVertexCount();
  if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) return;
  a = (*m_vertices)[i0];
  b = (*m_vertices)[i1];
  c = (*m_vertices)[i2];
}

const int32_t* TriMesh::GetNormalGroup(int t) const {
  // The slot count outlives FreeNormalGroups, so a valid t does not prove that lists exist; the
  // pointer needs its own test.
  if (t < 0 || t >= m_normal_group_slots || !m_normal_groups) return nullptr;
  return m_normal_groups->GetList(t);
}

void TriMesh::FreeNormalGroups() {
  m_normal_groups.reset();
}

bool TriMesh::NormalGroupsFitTriangles() const {
  // Equality is required, so showing fewer triangles makes the lists stale just as showing more
  // does.
  return m_normal_group_slots == std::max(m_triangle_quantity, 0);
}

void TriMesh::PrepareNormalGroups() {
  BuildNormalGroups(nullptr);
}

// False means only that the frame refused the work and a later call may try again. True also
// covers meshes with nothing to build and meshes refused for good, so callers must test
// m_normals_refused before using the lists.
bool TriMesh::BuildNormalGroups(SceneBudget* frame) {
  if (!IsTriangleType(m_primitive_type)) return true;
  if (!m_smoothing_groups || !m_smoothing_groups->HasEntries()) return true;
  if (m_normals_refused) return true;
  NormalGroups::Source source;
  source.primitive_type = m_primitive_type;
  source.triangles = std::max(m_triangle_quantity, 0);
  source.vertex_count = GetReadableVertexCount();
  source.indices = m_indices;
  source.smoothing_groups = m_smoothing_groups;
  source.vertices = m_vertices;
  // A build the budget refused is not walked again, by this mesh or another.
  NormalGroupRefusals& refusals = m_smoothing_groups->GetNormalGroupRefusals();
  if (refusals.IsRefused(source)) {
    RefuseNormals();
    return true;
  }
  std::unique_ptr<NormalGroups> built;
  switch (NormalGroups::Build(source, frame, built)) {
    // Nothing has been changed yet: the old lists and their slot count stay in place.
    case NormalGroups::Outcome::REFUSED_WORK:
      return false;
    case NormalGroups::Outcome::REFUSED_BYTES:
      refusals.Refuse(source);
      RefuseNormals();
      return true;
    case NormalGroups::Outcome::BUILT:
      break;
  }
  // The lists and the count they were built for are replaced together, and only after a successful
  // build, since NormalGroupsFitTriangles judges the lists by that count alone.
  m_normal_groups = std::move(built);
  m_normal_group_slots = source.triangles;
  return true;
}

void TriMesh::RefuseNormals() {
  // Without its normals the mesh is left empty, and no later update asks again.
  m_normals_refused = true;
  m_normal_groups.reset();
  // Slots and triangles both drop to 0, so the two counts still agree and GetReadableTriangleCount
  // returns 0.
  m_normal_group_slots = 0;
  m_triangle_quantity = 0;
}

void TriMesh::ComputeModelNormals() {
  if (!IsTriangleType(m_primitive_type)) return;
  if (!m_smoothing_groups || !m_smoothing_groups->HasEntries()) return;
  if (m_normals_refused) return;
  if (!NormalGroupsFitTriangles()) PrepareNormalGroups();
  // Tested a second time because the preparation above may itself have been refused.
  if (m_normals_refused) return;
  const int vertex_count = std::max(m_vertex_quantity, 0);
  SmartVector3fDataContainer* const normals = NormalsToBuild(vertex_count);
  if (normals == nullptr) {
    RefuseNormals();
    return;
  }
  const int normal_count = normals->GetQuantity();
  // A shared container may be longer than this mesh's vertex count; entries past that count are
  // not cleared.
  for (int v = 0; v < std::min(vertex_count, normal_count); ++v) (*normals)[v] = Vector3(0.0f, 0.0f, 0.0f);
  const int readable = GetReadableVertexCount();
  for (int t = 0; t < m_normal_group_slots; ++t) {
    const int32_t* list = GetNormalGroup(t);
    if (list == nullptr) continue;
    int i0 = -1, i1 = -1, i2 = -1;
    GetTriangleIndices(t, i0, i1, i2);
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= readable || i1 >= readable || i2 >= readable) continue;
    const Vector3& p0 = (*m_vertices)[i0];
    const Vector3& p1 = (*m_vertices)[i1];
    const Vector3& p2 = (*m_vertices)[i2];
    // Every second triangle of a strip has reversed winding, so its factors are swapped. For the
    // strip (0,0,0), (1,0,0), (0,1,0), (1,1,0) both triangles then give (0,0,1); unswapped, the
    // second would give (0,0,-1) and cancel the first at shared vertices. The product is not
    // normalised, so larger triangles weigh more in the sum.
    const Vector3 n =
        (m_primitive_type == PT_TRIANGLE_STRIP && (t & 1) != 0) ? (p2 - p0).Cross(p1 - p0) : (p1 - p0).Cross(p2 - p0);
    for (; *list >= 0; ++list) {
      if (*list < normal_count) (*normals)[*list] += n;
    }
  }
  StampNormals(VerticesVersion());
}

SmartVector3fDataContainer* TriMesh::NormalsToBuild(int vertex_count) {
  if (!m_normals || m_normals->GetQuantity() < vertex_count) {
    // The new container is filled in before it replaces m_normals, so a refusal leaves the old one
    // in place. Meshes that share the old container keep it.
    RefPtr<SmartVector3fDataContainer> rebuilt(new SmartVector3fDataContainer());
    if (!rebuilt->ResizeCharged(vertex_count)) return nullptr;
    m_normals = rebuilt;
    return m_normals;
  }
  const NormalsTriangles triangles = GetNormalsTriangles();
  SmartVector3fDataContainer* const holder = NormalsHolder(triangles);
  const NormalsTriangles& built = holder->GetSourceTriangles();
  // Writing into a container built for other triangles would overwrite another mesh's normals; it
  // is reused only when unclaimed or already built for this pair of containers.
  if (built.IsNone() || built == triangles) return holder;
  return m_normals->AddVariant(triangles);
}

NormalsTriangles TriMesh::GetNormalsTriangles() const {
  if (!IsTriangleType(m_primitive_type) || !m_smoothing_groups || !m_smoothing_groups->HasEntries()) return {};
  if (m_normals_refused) return {};
  return NormalsTriangles{m_indices ? m_indices->GetSerial() : 0, m_smoothing_groups->GetSerial()};
}

bool TriMesh::ComputeModelNormalsWithin(SceneBudget& frame) {
  if (!IsTriangleType(m_primitive_type) || !m_smoothing_groups || !m_smoothing_groups->HasEntries()) return true;
  if (m_normals_refused) return true;
  // The lists must be current before the charge below, which depends on their entry count. If that
  // charge is then refused, the new lists remain, and a later frame pays only for the walk.
  if (!NormalGroupsFitTriangles() && !BuildNormalGroups(&frame)) return false;
  if (m_normals_refused) return true;
  // The normals are zeroed, then each triangle adds to every entry of its list.
  const auto vertices = static_cast<std::size_t>(std::max(m_vertex_quantity, 0));
  const auto slots = static_cast<std::size_t>(m_normal_group_slots);
  // A mesh of 4 vertices and 2 triangles with 8 list entries costs 4 + 2 + 8 = 14 units.
  if (!frame.TakeFrameWork(vertices + slots + GetNormalGroupEntryCount())) return false;
  ComputeModelNormals();
  return true;
}

void TriMesh::ChooseBufferUsage() {
  Geometry::ChooseBufferUsage();
  if (m_indices && m_indices->HasEntries()) m_indices->SetUsage(SmartDataContainer::USAGE_STATIC);
}

void TriMesh::Draw(Renderer& renderer) {
  ApplyResolvedStates(renderer);
  renderer.DrawTriMesh(this);
}

// Solves origin + t * direction = a + w1 * e1 + w2 * e2 by triple products. Mind the argument
// order: c comes after the ray. For a = (0,0,0), b = (1,0,0), c = (0,1,0), a ray from
// (0.25,0.25,1) along (0,0,-1) gives t = 1, w1 = w2 = 0.25 and w0 = 0.5. A miss leaves the outputs
// unwritten.
bool TriMesh::IntersectRayTriangle(const Vector3& a, const Vector3& b, const Vector3& origin, const Vector3& direction,
                                   const Vector3& c, float& t, float& w0, float& w1, float& w2) {
  const Vector3 e1 = b - a;
  const Vector3 e2 = c - a;
  const Vector3 n = e1.Cross(e2);
  const Vector3 q = origin - a;
  float d = direction.Dot(n);
  // Written so that a NaN anywhere is a miss.
  if (!(std::fabs(d) > 1e-6f)) return false;
  const float s = d > 0.0f ? 1.0f : -1.0f;
  d = d * s;
  const float u = s * direction.Dot(q.Cross(e2)) / d;
  const float v = s * direction.Dot(e1.Cross(q)) / d;
  const float r = -s * q.Dot(n) / d;
  if (!(u >= 0.0f && v >= 0.0f && u + v <= 1.0f && r >= 0.0f && std::isfinite(r))) return false;
  t = r;
  w1 = u;
  w2 = v;
  w0 = 1.0f - u - v;
  return true;
}

void TriMesh::Pick(const Vector3& origin, const Vector3& direction, std::vector<::PickRecord*>& results) {
  if (!IsTriangleType(m_primitive_type)) return;
  // Multiplying a row vector by the rotation applies its inverse, which brings the ray into model
  // space. Origin and direction are divided by the same scale, so t keeps its world value: at
  // scale 2 a distance of 10 becomes 5, but the direction's length also halves.
  const Vector3 model_origin = Vector3::MultiplyMatrix(origin - world_translate, world_rotate) / world_scale;
  const Vector3 model_direction = Vector3::MultiplyMatrix(direction, world_rotate) / world_scale;
  const auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (!finite(model_origin) || !finite(model_direction)) return;
  const int triangles = GetReadableTriangleCount();
  // A pick walks the triangles as a draw does: the frame pays for them first.
  if (!SceneBudget::Current()->TakeFrameWork(static_cast<std::size_t>(triangles))) return;
  for (int i = 0; i < triangles; ++i) {
    Vector3 a(0.0f, 0.0f, 0.0f), b(0.0f, 0.0f, 0.0f), c(0.0f, 0.0f, 0.0f);
    int i0 = -1, i1 = -1, i2 = -1;
    GetTriangleIndices(i, i0, i1, i2);
    const int count = GetReadableVertexCount();
    // GetTriangle would silently leave the corners at zero for a bad index, and the ray would be
    // tested against a false triangle.
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= count || i1 >= count || i2 >= count) continue;
    GetTriangle(i, a, b, c);
    float t, w0, w1, w2;
    if (IntersectRayTriangle(a, b, model_origin, model_direction, c, t, w0, w1, w2)) {
      // Records are added in triangle order, not by distance, and pass to the caller as raw
      // pointers.
      results.push_back(new PickRecord(this, t, i, w0, w1, w2));
    }
  }
}

void TriMesh::SetData(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                      SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
                      SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
                      SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture,
                      int triangle_quantity, SmartIntDataContainer* indices, SmartIntDataContainer* smoothing_groups) {
  Geometry::SetData(vertex_quantity, vertices, normals, colors, texture0, texture1, texture2, texture3, cgfx_texture);
  m_triangle_quantity = triangle_quantity;
  m_indices = indices;
  m_smoothing_groups = smoothing_groups;
}

// Set the primitive type first, since it decides the index count: 2 triangles take 6 indices as a
// list and 4 as a strip. Other types get no index container.
void TriMesh::Reallocate(int vertex_quantity, int triangle_quantity) {
  Geometry::Reallocate(vertex_quantity);
  m_triangle_quantity = triangle_quantity;
  m_indices = nullptr;
  if (triangle_quantity <= 0) return;
  if (m_primitive_type == PT_TRIANGLES) {
    m_indices = new SmartIntDataContainer(3 * triangle_quantity);
  } else if (m_primitive_type == PT_TRIANGLE_STRIP) {
    m_indices = new SmartIntDataContainer(triangle_quantity + 2);
  }
  m_smoothing_groups = new SmartIntDataContainer(triangle_quantity);
}
