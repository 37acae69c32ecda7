/*
 * Gives the typed integer container its type record and stream factory, so that integer arrays
 * such as triangle indices can be created while loading.
 */
#include "engine/foundation/smart_int_data_container.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

const TypeRecord SmartIntDataContainer::TYPE("QsgSmartIntDataContainer", &SmartDataContainer::TYPE);

SmartIntDataContainer::SmartIntDataContainer(int count) : SmartTypedDataContainer(count) {}

int SmartIntDataContainer::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &SmartIntDataContainer::CreateFromStream, nullptr);
}

Object* SmartIntDataContainer::CreateFromStream(Stream& stream) {
  return stream.LoadNew<SmartIntDataContainer>();
}

RefPtr<SmartIntDataContainer> AcquireSmartIntDataContainer(SmartIntDataContainer* container) {
  // Wrapping a fresh container at once gives it an owner, as in the ScreenPolygon constructor,
  // which fills its indices through the returned reference.
  return RefPtr<SmartIntDataContainer>(container != nullptr ? container : new SmartIntDataContainer());
}
