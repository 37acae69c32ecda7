/*
 * Defines the container of Vector3 elements and, for its use as normals, looks up and creates
 * variants keyed by the triangles they belong to. FindVariant only looks; AddVariant creates the
 * set on first use.
 */
#include "engine/foundation/smart_vector3f_data_container.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

const TypeRecord SmartVector3fDataContainer::TYPE("QsgSmartVector3fDataContainer", &SmartDataContainer::TYPE);

SmartVector3fDataContainer::SmartVector3fDataContainer(int count) : SmartTypedDataContainer(count) {}

int SmartVector3fDataContainer::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &SmartVector3fDataContainer::CreateFromStream, nullptr);
}

Object* SmartVector3fDataContainer::CreateFromStream(Stream& stream) {
  return stream.LoadNew<SmartVector3fDataContainer>();
}

SmartVector3fDataContainer* SmartVector3fDataContainer::FindVariant(const NormalsTriangles& triangles) const {
  // Without a set there is nothing to find, so null also covers a container that never had a
  // variant.
  return m_variants ? m_variants->Find(triangles) : nullptr;
}

SmartVector3fDataContainer* SmartVector3fDataContainer::AddVariant(const NormalsTriangles& triangles) {
  if (!m_variants) m_variants = std::make_unique<NormalVariants>();
  // The variant takes this container's present quantity; a later Resize here does not reach it.
  return m_variants->Add(triangles, GetQuantity());
}

RefPtr<SmartVector3fDataContainer> AcquireSmartVector3fDataContainer(SmartVector3fDataContainer* container) {
  return RefPtr<SmartVector3fDataContainer>(container != nullptr ? container : new SmartVector3fDataContainer());
}
