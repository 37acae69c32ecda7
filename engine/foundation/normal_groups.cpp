#include "engine/foundation/normal_groups.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <tuple>
#include <utility>

#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"

namespace {

// A float as an exact key: equal coordinates give equal keys (both zeros alike).
uint32_t KeyBits(float value) {
  if (value == 0.0f) return 0u;
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

using PositionKey = std::tuple<uint32_t, uint32_t, uint32_t, int32_t>;
using KeyedVertex = std::pair<PositionKey, int32_t>;

PositionKey MakeKey(const Vector3& p, int32_t group) {
  return PositionKey(KeyBits(p.x), KeyBits(p.y), KeyBits(p.z), group);
}

// The vertex indices of a triangle of the source, when they are three distinct vertices.
class Triangles {
 public:
  explicit Triangles(const NormalGroups::Source& source) : m_source(source) {}

  bool Corners(int t, int32_t& i0, int32_t& i1, int32_t& i2) const {
    if (m_source.indices == nullptr) return false;
    const std::vector<int32_t>& indices = m_source.indices->GetVector();
    const std::size_t first = m_source.primitive_type == TriMesh::PT_TRIANGLES ? 3 * static_cast<std::size_t>(t) : t;
    if (first + 2 >= indices.size()) return false;
    i0 = indices[first];
    i1 = indices[first + 1];
    i2 = indices[first + 2];
    const int32_t n = m_source.vertex_count;
    return i0 >= 0 && i1 >= 0 && i2 >= 0 && i0 < n && i1 < n && i2 < n && i0 != i1 && i1 != i2 && i0 != i2;
  }

  int32_t GroupOf(int t) const {
    const SmartIntDataContainer* groups = m_source.smoothing_groups;
    return groups != nullptr && t < groups->GetQuantity() ? (*groups)[t] : 0;
  }

 private:
  const NormalGroups::Source& m_source;
};

}  // namespace

std::size_t NormalGroups::HeapBlockBytes(std::size_t bytes) {
  // The allocator's block: a size word, rounded up to 16 bytes, at least 32;
  // a large block is mapped whole pages of its own.
  constexpr std::size_t kMapped = std::size_t{128} << 10;
  constexpr std::size_t kPage = 4096;
  if (bytes >= kMapped) return SaturatingAdd(bytes, 16 + kPage - 1) & ~(kPage - 1);
  const std::size_t block = SaturatingAdd(bytes, 8 + 15) & ~std::size_t{15};
  return std::max<std::size_t>(block, 32);
}

const int32_t* NormalGroups::GetList(int t) const {
  if (t < 0 || t >= GetTriangleCount()) return nullptr;
  const uint32_t begin = m_offsets[static_cast<std::size_t>(t)];
  if (begin == m_offsets[static_cast<std::size_t>(t) + 1]) return nullptr;
  return m_entries.data() + begin;
}

NormalGroups::Outcome NormalGroups::Build(const Source& source, SceneBudget* frame,
                                          std::unique_ptr<NormalGroups>& groups) {
  groups.reset();
  const int triangles = std::max(source.triangles, 0);
  const auto triangle_count = static_cast<std::size_t>(triangles);
  // The triangles are walked three times: for their corners, for the lists'
  // lengths and for the lists; the lists' entries are paid once counted.
  if (frame != nullptr && !frame->TakeFrameWork(3 * triangle_count)) return Outcome::REFUSED_WORK;
  const int stored = source.vertices != nullptr ? source.vertices->GetQuantity() : 0;
  const int vertex_count = std::min(std::max(source.vertex_count, 0), stored);
  Source readable = source;
  readable.vertex_count = vertex_count;
  const Triangles mesh(readable);

  // Held before any walk: the object, its offsets, the sorting scratch and
  // the least the lists can take, four entries a triangle.
  const std::size_t fixed = SaturatingAdd(HeapBlockBytes(sizeof(NormalGroups)),
                                          HeapBlockBytes(ChargeBytes(triangle_count + 1, sizeof(uint32_t))));
  // The scratch: the last triangle using each vertex, and the used vertices by key.
  const auto vertex_slots = static_cast<std::size_t>(vertex_count);
  const std::size_t used_most = std::min(vertex_slots, 3 * triangle_count);
  SceneCharge scratch;
  if (!scratch.Hold(SaturatingAdd(HeapBlockBytes(ChargeBytes(vertex_slots, sizeof(int32_t))),
                                  HeapBlockBytes(ChargeBytes(used_most, sizeof(KeyedVertex)))))) {
    return Outcome::REFUSED_BYTES;
  }
  SceneCharge charge;
  if (!charge.Hold(SaturatingAdd(fixed, HeapBlockBytes(ChargeBytes(4 * triangle_count, sizeof(int32_t)))))) {
    return Outcome::REFUSED_BYTES;
  }
  // Only vertices the triangles use take a group other than 0, and only they
  // can be named by a list: each takes the group of the last triangle using it.
  std::vector<int32_t> last_use;
  std::vector<KeyedVertex> by_key;
  try {
    last_use.assign(vertex_slots, -1);
    by_key.reserve(used_most);
  } catch (const std::bad_alloc&) {
    return Outcome::REFUSED_BYTES;
  }
  for (int t = 0; t < triangles; ++t) {
    int32_t i0, i1, i2;
    if (!mesh.Corners(t, i0, i1, i2)) continue;
    for (int32_t corner : {i0, i1, i2}) last_use[static_cast<std::size_t>(corner)] = t;
  }
  // The vertices sorted by (position, group), each key's vertices in index order.
  // Read only at the corners of a triangle, which exist only with vertices.
  const SmartVector3fDataContainer* vertices = readable.vertices;
  for (int32_t v = 0; v < vertex_count; ++v) {
    const int32_t t = last_use[static_cast<std::size_t>(v)];
    if (t >= 0) by_key.emplace_back(MakeKey((*vertices)[v], mesh.GroupOf(t)), v);
  }
  std::vector<int32_t>().swap(last_use);
  std::sort(by_key.begin(), by_key.end());
  const auto same_key = [&by_key](const Vector3& position, int32_t group) {
    const PositionKey key = MakeKey(position, group);
    return std::equal_range(by_key.begin(), by_key.end(), KeyedVertex(key, INT32_MIN),
                            [](const KeyedVertex& x, const KeyedVertex& y) { return x.first < y.first; });
  };
  // The lists hold every vertex at a corner's position and group, so their
  // length is counted and held before they are built.
  std::size_t entries = 0;
  for (int t = 0; t < triangles; ++t) {
    int32_t i0, i1, i2;
    if (!mesh.Corners(t, i0, i1, i2)) continue;
    const int32_t g = mesh.GroupOf(t);
    entries += 1;
    for (int32_t corner : {i0, i1, i2}) {
      if (g == 0) {
        entries += 1;
      } else {
        const auto range = same_key((*vertices)[corner], g);
        entries += static_cast<std::size_t>(range.second - range.first);
      }
    }
  }
  if (entries > std::numeric_limits<uint32_t>::max()) return Outcome::REFUSED_BYTES;
  if (!charge.Hold(SaturatingAdd(fixed, HeapBlockBytes(ChargeBytes(entries, sizeof(int32_t))))))
    return Outcome::REFUSED_BYTES;
  if (frame != nullptr && !frame->TakeFrameWork(entries)) return Outcome::REFUSED_WORK;

  std::unique_ptr<NormalGroups> built(new (std::nothrow) NormalGroups());
  if (!built) return Outcome::REFUSED_BYTES;
  try {
    built->m_offsets.reserve(triangle_count + 1);
    built->m_entries.reserve(entries);
  } catch (const std::bad_alloc&) {
    return Outcome::REFUSED_BYTES;
  }
  std::vector<uint32_t>& offsets = built->m_offsets;
  std::vector<int32_t>& list = built->m_entries;
  offsets.push_back(0);
  for (int t = 0; t < triangles; ++t) {
    int32_t i0, i1, i2;
    if (mesh.Corners(t, i0, i1, i2)) {
      const int32_t g = mesh.GroupOf(t);
      if (g == 0) {
        list.insert(list.end(), {i0, i1, i2});
      } else {
        for (int32_t corner : {i0, i1, i2}) {
          const auto range = same_key((*vertices)[corner], g);
          for (auto it = range.first; it != range.second; ++it) list.push_back(it->second);
        }
      }
      list.push_back(-1);
    }
    offsets.push_back(static_cast<uint32_t>(list.size()));
  }
  built->m_charge = std::move(charge);
  groups = std::move(built);
  return Outcome::BUILT;
}
