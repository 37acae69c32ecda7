/*
 * Keeps vertices as an open or closed line, with an index list and an active count beside the
 * geometry. The index list is not streamed: Load leaves it empty, and PostLoad rebuilds it and
 * then limits the active count to it. The constructor with data and SetData rebuild it at once.
 * Segments and normals are worked out from the vertices on request.
 */
#include "engine/foundation/polyline.h"

#include <algorithm>
#include <cfloat>

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Polyline::TYPE("QsgPolyline", &Geometry::TYPE);

namespace {

Vector3 Unit(const Vector3& v) {
  const float length = v.Length();
  // A length of FLT_EPSILON or less gives the zero vector, so coincident vertices cause no
  // division by zero.
  return length > FLT_EPSILON ? v * (1.0f / length) : Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// The empty container keeps GetSegmentIndices from returning null before there is data.
Polyline::Polyline() : m_segments(new SmartIntDataContainer()) {}

Polyline::Polyline(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                   SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0, bool closed)
    : Geometry(vertex_quantity, vertices, normals, colors, texture0, new SmartVector2fDataContainer(),
               new SmartVector2fDataContainer(), new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
               nullptr, nullptr, nullptr, nullptr),
      m_closed(closed),
      m_active_quantity(vertex_quantity) {
  RebuildSegments();
}

int Polyline::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Polyline::CreateFromStream, nullptr);
}

Object* Polyline::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Polyline>();
}

void Polyline::RebuildSegments() {
  // One index a vertex, held from the scene: without room there are no segments.
  m_segments = new SmartIntDataContainer();
  // On failure the container made above stays in place, so the pointer is still not null.
  if (!m_segments->ResizeCharged(m_vertex_quantity)) return;
  for (int i = 0; i < m_segments->GetElementCount(); ++i) (*m_segments)[i] = i;
}

void Polyline::Load(Stream& stream, StreamLink& link) {
  Geometry::Load(stream, link);
  // Read in the order Save writes: the closed flag, then the active quantity, together the 5 bytes
  // of STREAM_SIZE.
  stream.Read(m_closed);
  // The segment indices follow the vertex quantity once PostLoad has checked it.
  m_segments = new SmartIntDataContainer();
  stream.Read(m_active_quantity);
}

void Polyline::PostLoad() {
  Geometry::PostLoad();
  RebuildSegments();
  // Must follow the rebuild, as it uses the new index count: with 6 indices a streamed 10 becomes
  // 6 and -3 becomes 0.
  m_active_quantity = std::max(0, std::min(m_active_quantity, m_segments->GetElementCount()));
}

void Polyline::Save(Stream& stream) const {
  Geometry::Save(stream);
  stream.Write(m_closed);
  stream.Write(m_active_quantity);
}

StringTree* Polyline::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBool("closed =", m_closed));
  tree->AddString(FormatInt("active quantity =", m_active_quantity));
  tree->AddChild(Geometry::BuildStringTree(true));
  return tree;
}

int Polyline::GetMemorySize() const {
  // A fixed 16 bytes plus four for each vertex index, so 10 vertices add 56; a negative quantity
  // counts as none.
  return Geometry::GetMemorySize() + 16 + 4 * std::max(m_vertex_quantity, 0);
}

int Polyline::GetStreamSize() const {
  return Geometry::GetStreamSize() + STREAM_SIZE;
}

void Polyline::Draw(Renderer& renderer) {
  ApplyResolvedStates(renderer);
  renderer.DrawPolyline(this);
}

void Polyline::SetData(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                       SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0, bool closed) {
  Geometry::SetData(vertex_quantity, vertices, normals, colors, texture0, new SmartVector2fDataContainer(),
                    new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
                    new SmartVector2fDataContainer());
  m_closed = closed;
  RebuildSegments();
}

void Polyline::GetSegment(int i, Vector3& a, Vector3& b) const {
  const int n = GetReadableVertexCount();
  if (i < 0 || i >= n) return;
  int j = i + 1;
  // With 4 vertices, segment 3 joins vertex 3 to vertex 0 on a closed line; an open line ends with
  // segment 2.
  if (j == n) {
    if (!m_closed) return;
    j = 0;
  }
  a = (*m_vertices)[i];
  b = (*m_vertices)[j];
}

void Polyline::ComputeModelNormals() {
  // The smaller count keeps both arrays in range; missing normals count as 0 and end the method.
  const int n = std::min(GetReadableVertexCount(), m_normals ? m_normals->GetQuantity() : 0);
  if (n < 2) return;
  const SmartVector3fDataContainer& v = *m_vertices;
  SmartVector3fDataContainer& normal = *m_normals;
  for (int g = 1; g + 1 < n; ++g) {
    const Vector3 u = Unit(v[g - 1] - v[g]);
    const Vector3 w = Unit(v[g + 1] - v[g]);
    // The unit vectors point to the two neighbours, so their negated sum points out of the bend.
    // Directions (-1, 0, 0) and (0, -1, 0) give about (0.71, 0.71, 0); on a straight run they
    // cancel and the normal is zero.
    normal[g] = Unit(-(u + w));
  }
  if (m_closed) {
    // On a closed line the first and last vertices are neighbours, so each takes the other as its
    // missing side.
    normal[0] = Unit(-(Unit(v[n - 1] - v[0]) + Unit(v[1] - v[0])));
    normal[n - 1] = Unit(-(Unit(v[0] - v[n - 1]) + Unit(v[n - 2] - v[n - 1])));
  } else {
    // An open end has only one neighbour, so it copies the normal next to it; this has to come
    // after the loop that computes those.
    normal[0] = normal[1];
    normal[n - 1] = normal[n - 2];
  }
}
