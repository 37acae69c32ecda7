/*
 * Keeps one counted normal container per triangle set in a hash map and hands it out as a plain
 * pointer.
 */
#include "engine/foundation/normal_variants.h"

#include "engine/foundation/smart_vector3f_data_container.h"

NormalVariants::NormalVariants() = default;

NormalVariants::~NormalVariants() = default;

SmartVector3fDataContainer* NormalVariants::Find(const NormalsTriangles& triangles) const {
  const auto found = m_variants.find(triangles);
  return found != m_variants.end() ? found->second.Get() : nullptr;
}

SmartVector3fDataContainer* NormalVariants::Add(const NormalsTriangles& triangles, int count) {
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer());
  // Sized before the map is touched, so a refusal leaves an earlier entry as it was.
  if (!normals->ResizeCharged(count)) return nullptr;
  RefPtr<SmartVector3fDataContainer>& entry = m_variants[triangles];
  entry = normals;
  return entry.Get();
}
