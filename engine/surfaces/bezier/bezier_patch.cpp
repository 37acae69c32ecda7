/*
 * Holds what patch families share: the stored degree and indices, their streaming, and the checks
 * that come before any tessellation. IndicesWithin decides whether a patch can be used with given
 * control arrays, and OpenOutput adds the checks on the target mesh and hands out pointers at the
 * patch's own place in its arrays. A family calls OpenOutput first, and after that may use Gather,
 * which does not check indices itself.
 */
#include "engine/surfaces/bezier/bezier_patch.h"

#include <string>
#include <utility>

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"

const TypeRecord BezierPatch::TYPE("QsgBezierPatch", &Object::TYPE);

namespace {

// Elements of a container from an offset on, or null when fewer than count follow it.
template <class Container>
auto RoomFor(Container* container, int start, int count) -> decltype(container->GetElements()) {
  if (container == nullptr) return nullptr;
  // Summed in 64 bits, so a large start cannot wrap around and pass the test.
  if (static_cast<int64_t>(start) + count > container->GetQuantity()) return nullptr;
  return container->GetElements() + start;
}

}  // namespace

BezierPatch::BezierPatch(int degree, std::vector<int32_t> indices) : m_degree(degree), m_indices(std::move(indices)) {}

BezierPatch::~BezierPatch() = default;

int BezierPatch::RegisterStreamFactory() {
  // The class is abstract, so there is no factory to register.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

void BezierPatch::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(m_degree);
  int32_t quantity = 0;
  stream.ReadCount(quantity, 4);
  m_indices.assign(static_cast<std::size_t>(quantity), 0);
  // A record with fewer indices than the class reads loads too; tessellation and picking skip it.
  for (int32_t& index : m_indices) stream.Read(index);
}

void BezierPatch::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(m_degree);
  stream.Write(static_cast<int32_t>(m_indices.size()));
  for (int32_t index : m_indices) stream.Write(index);
}

StringTree* BezierPatch::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("degree =", m_degree));
  tree->AddString(FormatInt("index quantity =", GetIndexQuantity()));
  std::string indices = "indices = ";
  for (int32_t index : m_indices) indices += std::to_string(index);
  tree->AddString(indices);
  tree->AddChild(Object::BuildStringTree(true));
  return tree;
}

int BezierPatch::GetMemorySize() const {
  return Object::GetMemorySize() + 8 + 4 * GetIndexQuantity();
}

// The 8 bytes are the degree and the index count, followed by 4 for each index.
int BezierPatch::GetStreamSize() const {
  return Object::GetStreamSize() + 8 + 4 * GetIndexQuantity();
}

// Looks at the leading GetControlQuantity() entries only. A patch that needs 6 fails with 5
// entries and ignores a seventh. Abstract classes, which need 0, are never usable.
bool BezierPatch::IndicesWithin(int control_quantity) const {
  const int needed = GetControlQuantity();
  if (needed <= 0 || GetIndexQuantity() < needed) return false;
  for (int k = 0; k < needed; ++k) {
    const int32_t index = m_indices[static_cast<std::size_t>(k)];
    if (index < 0 || index >= control_quantity) return false;
  }
  return true;
}

// Nothing is written to the target here, so a false answer leaves it untouched. Positions and
// indices are required, while a missing or short normal, colour or texture array just leaves that
// pointer null.
bool BezierPatch::OpenOutput(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                             const Vector2* texture, TriMesh& target, int vertex_start, int triangle_start,
                             Output& out) const {
  if (level < 0 || level > MAX_LEVEL || points == nullptr || vertex_start < 0 || triangle_start < 0) return false;
  if (!IndicesWithin(control_quantity)) return false;
  if (target.GetPrimitiveType() != TriMesh::PT_TRIANGLES) return false;
  const int count = GetVertexQuantity(level);
  if (count <= 0) return false;
  // Three indices per triangle, widened before multiplying so the product cannot overflow.
  const int64_t first_index = 3 * static_cast<int64_t>(triangle_start);
  const int64_t index_count = 3 * static_cast<int64_t>(GetTriangleQuantity(level));
  SmartIntDataContainer* indices = target.GetIndices();
  if (indices == nullptr || first_index + index_count > indices->GetQuantity()) return false;
  out.positions = RoomFor(target.GetVertices(), vertex_start, count);
  if (out.positions == nullptr) return false;
  out.indices = indices->GetElements() + first_index;
  out.normals = RoomFor(target.GetNormals(), vertex_start, count);
  out.colors = colors != nullptr ? RoomFor(target.GetColors(), vertex_start, count) : nullptr;
  out.texture = texture != nullptr ? RoomFor(target.GetTextureCoordinates(0), vertex_start, count) : nullptr;
  out.vertex_start = vertex_start;
  out.vertex_quantity = count;
  return true;
}
