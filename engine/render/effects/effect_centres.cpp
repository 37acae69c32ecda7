#include "engine/render/effects/effect_centres.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/tri_mesh.h"

TriMesh* EffectCentres::OwnerMesh(Spatial* owner) {
  return owner != nullptr ? owner->CastTo<TriMesh>() : nullptr;
}

void EffectCentres::Build(const TriMesh& mesh) {
  m_indices.clear();
  const SmartVector3fDataContainer* vertices = mesh.GetVertices();
  if (vertices == nullptr) return;
  const int count = std::min(mesh.GetVertexQuantity(), vertices->GetElementCount());
  if (count <= 0) return;
  const auto* data = static_cast<const Vector3*>(vertices->GetData());
  m_indices.reserve(static_cast<size_t>(count / 2));
  for (int i = 0; i < count; ++i) {
    bool found = false;
    for (int c : m_indices) {
      if (std::memcmp(&data[c], &data[i], sizeof(Vector3)) == 0) {
        found = true;
        break;
      }
    }
    if (!found) m_indices.push_back(i);
  }
}

bool EffectCentres::GetPosition(const TriMesh& mesh, int i, Vector3& position) const {
  const SmartVector3fDataContainer* vertices = mesh.GetVertices();
  if (i < 0 || i >= GetCount() || vertices == nullptr) return false;
  const int index = m_indices[static_cast<size_t>(i)];
  if (index >= vertices->GetElementCount()) return false;
  position = static_cast<const Vector3*>(vertices->GetData())[index];
  return true;
}
