/*
 * Reduces a mesh's vertices to one representative index per distinct position. Build sorts the
 * indices by the positions' bytes, keeps the first of each run of equals and restores vertex
 * order. GetPosition later reads through that list, so moved vertices show at once, while merged
 * or split positions need another Build.
 */
#include "engine/render/effects/effect_centres.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <numeric>

#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/tri_mesh.h"

TriMesh* EffectCentres::OwnerMesh(Spatial* owner) {
  return owner != nullptr ? owner->CastTo<TriMesh>() : nullptr;
}

bool EffectCentres::SamePosition(const Vector3& a, const Vector3& b) {
  return std::memcmp(&a, &b, sizeof(Vector3)) == 0;
}

std::vector<int> EffectCentres::OrderByPosition(const Vector3* positions, int count) {
  std::vector<int> order(static_cast<size_t>(std::max(count, 0)));
  std::iota(order.begin(), order.end(), 0);
  // The tie on the index makes each run start with its lowest vertex, the one Build keeps.
  std::sort(order.begin(), order.end(), [positions](int a, int b) {
    const int c = std::memcmp(&positions[a], &positions[b], sizeof(Vector3));
    return c != 0 ? c < 0 : a < b;
  });
  return order;
}

void EffectCentres::Build(const TriMesh& mesh) {
  std::vector<int>().swap(m_indices);
  m_charge.Release();
  const SmartVector3fDataContainer* vertices = mesh.GetVertices();
  if (vertices == nullptr) return;
  const int count = std::min(mesh.GetVertexQuantity(), vertices->GetElementCount());
  if (count <= 0) return;
  const auto* data = static_cast<const Vector3*>(vertices->GetData());
  // The sorted order and the list, held while the list is built.
  if (!m_charge.Hold(ChargeBytes(static_cast<size_t>(count), 2 * sizeof(int)))) return;
  try {
    // Positions A, B, A, with A's bytes lower, give the order 0, 2, 1; two runs start, so the list
    // becomes 0, 1. As the comparison is bitwise, 0.0 and -0.0 stay separate centres.
    const std::vector<int> order = OrderByPosition(data, count);
    size_t runs = 0;
    for (size_t k = 0; k < order.size(); ++k) runs += k == 0 || !SamePosition(data[order[k - 1]], data[order[k]]);
    m_indices.reserve(runs);
    for (size_t k = 0; k < order.size(); ++k) {
      if (k == 0 || !SamePosition(data[order[k - 1]], data[order[k]])) m_indices.push_back(order[k]);
    }
  } catch (const std::bad_alloc&) {
    std::vector<int>().swap(m_indices);
    m_charge.Release();
    return;
  }
  std::sort(m_indices.begin(), m_indices.end());
  // A refusal here leaves an empty list, so GetCount returns 0.
  if (!m_charge.Hold(ChargeBytes(m_indices.size(), sizeof(int)))) std::vector<int>().swap(m_indices);
}

bool EffectCentres::GetPosition(const TriMesh& mesh, int i, Vector3& position) const {
  const SmartVector3fDataContainer* vertices = mesh.GetVertices();
  if (i < 0 || i >= GetCount() || vertices == nullptr) return false;
  const int index = m_indices[static_cast<size_t>(i)];
  // The container may hold fewer vertices now than when Build ran.
  if (index >= vertices->GetElementCount()) return false;
  position = static_cast<const Vector3*>(vertices->GetData())[index];
  return true;
}
