/*
 * Carries a draw from one region to the next through a convex polygon. The holding region first
 * has the model vertices placed in world space; Draw then tests that polygon against the camera,
 * pushes a culling plane for each edge as seen from the eye, draws the adjacent region and pops
 * those planes. Nested portals therefore narrow the view step by step on one shared camera plane
 * stack. The placed vertices are cached with the matrix that produced them.
 */
#include "engine/surfaces/portals/portal.h"

#include <utility>

#include "engine/foundation/renderer.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/surfaces/portals/convex_region.h"

const TypeRecord Portal::TYPE("QsgPortal", &Object::TYPE);

Portal::Portal(std::vector<Vector3> model_vertices, ConvexRegion* adjacent, bool is_open)
    : open(is_open), m_model_vertices(std::move(model_vertices)), m_adjacent(adjacent) {
  // Until the first placement the world vertices equal the model vertices, as if the region's
  // matrix were the identity.
  m_world_vertices = m_model_vertices;
}

void Portal::SetAdjacentRegion(ConvexRegion* region) {
  m_adjacent = region;
}

int Portal::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Portal::CreateFromStream, nullptr);
}

Object* Portal::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Portal>();
}

void Portal::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  int32_t count = 0;
  stream.ReadCount(count, 12);
  m_model_vertices.assign(static_cast<std::size_t>(count), Vector3(0.0f, 0.0f, 0.0f));
  for (Vector3& v : m_model_vertices) stream.Read(v);
  m_world_vertices = m_model_vertices;
  // Forces the next update to transform the new vertices even if the region's matrix has not
  // changed.
  m_placed = false;
  stream.Read(open);
  stream.ReadLink(link);
}

void Portal::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  m_adjacent = stream.ResolveLink<ConvexRegion>(link);
}

bool Portal::Register(Stream& stream) {
  if (!Object::Register(stream)) return false;
  // Regions and portals refer to one another in cycles, so the early return above is what lets
  // this recursion end.
  if (m_adjacent != nullptr) m_adjacent->Register(stream);
  return true;
}

void Portal::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(static_cast<int32_t>(m_model_vertices.size()));
  for (const Vector3& v : m_model_vertices) stream.Write(v);
  stream.Write(open);
  stream.WriteLink(m_adjacent);
}

StringTree* Portal::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Object::BuildStringTree(true));
  return tree;
}

int Portal::GetMemorySize() const {
  return Object::GetMemorySize() + 24 + 24 * GetVertexCount();
}

int Portal::GetStreamSize() const {
  // The fixed part is the vertex count, the open flag and one link; each vertex adds three floats.
  // A portal with four vertices adds 9 + 48 = 57 bytes.
  return Object::GetStreamSize() + 9 + 12 * GetVertexCount();
}

void Portal::UpdateWorldVertices(const Matrix4& world) {
  if (m_placed && world == m_placed_by) return;
  // If the budget refuses, the old vertices and the cache stay as they were, so a later update
  // with the same matrix tries again.
  if (!SceneBudget::Current()->TakeFrameWork(m_model_vertices.size())) return;
  m_placed_by = world;
  m_placed = true;
  m_world_vertices.resize(m_model_vertices.size());
  for (std::size_t i = 0; i < m_model_vertices.size(); ++i) {
    m_world_vertices[i] = Matrix4::TransformPoint(world, m_model_vertices[i]);
  }
}

void Portal::Draw(Renderer& renderer) {
  // Fewer than three vertices enclose no area, so no volume could be formed from their edges.
  if (!open || m_adjacent == nullptr || m_world_vertices.size() < 3) return;
  RefPtr<Camera> camera = renderer.GetCamera();
  if (!camera) return;
  const int count = static_cast<int>(m_world_vertices.size());
  if (!SceneBudget::Current()->TakeFrameWork(m_world_vertices.size())) return;
  if (camera->IsPolygonCulled(count, m_world_vertices.data(), true)) return;

  const Vector3& eye = camera->GetLocation();
  int pushed = 0;
  for (int i = 0; i < count; ++i) {
    // The first edge closes the polygon: with four vertices the pairs are 3-0, 0-1, 1-2 and 2-3.
    const Vector3& previous = m_world_vertices[static_cast<std::size_t>(i == 0 ? count - 1 : i - 1)];
    const Vector3& current = m_world_vertices[static_cast<std::size_t>(i)];
    // The normal is perpendicular to both rays from the eye to the edge's ends, so the plane holds
    // the eye and the edge. The vertex winding decides which side it faces.
    const Vector3 normal = (current - eye).NormalizedCross(previous - eye);
    // When the plane stack is full the remaining edges are left out. The volume is then wider than
    // the portal, which costs extra drawing but hides nothing that should be seen.
    if (camera->GetPlaneQuantity() >= Camera::MAX_PLANES) break;
    camera->PushPlane(Plane(normal, normal.Dot(eye)));
    ++pushed;
  }
  m_adjacent->Draw(renderer);
  // Pops exactly what was pushed, which may be fewer than the vertex count, so the planes of outer
  // portals stay in place.
  for (int i = 0; i < pushed; ++i) camera->PopPlane();
}
