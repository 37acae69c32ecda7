/*
 * Defines the container of Vector2 elements: its type record, its stream creator and a helper that
 * hands out a counted reference, while storage and streaming come from SmartTypedDataContainer.
 */
#include "engine/foundation/smart_vector2f_data_container.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

// The parent record is SmartDataContainer's, since the template in between declares none.
const TypeRecord SmartVector2fDataContainer::TYPE("QsgSmartVector2fDataContainer", &SmartDataContainer::TYPE);

SmartVector2fDataContainer::SmartVector2fDataContainer(int count) : SmartTypedDataContainer(count) {}

int SmartVector2fDataContainer::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &SmartVector2fDataContainer::CreateFromStream, nullptr);
}

Object* SmartVector2fDataContainer::CreateFromStream(Stream& stream) {
  return stream.LoadNew<SmartVector2fDataContainer>();
}

RefPtr<SmartVector2fDataContainer> AcquireSmartVector2fDataContainer(SmartVector2fDataContainer* container) {
  return RefPtr<SmartVector2fDataContainer>(container != nullptr ? container : new SmartVector2fDataContainer());
}
