/*
 * Gives the typed container for ColorRGB elements its type record and stream factory, so that
 * colour arrays can be created by type while loading.
 */
#include "engine/foundation/smart_color_rgb_data_container.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"

const TypeRecord SmartColorRGBDataContainer::TYPE("QsgSmartColorRGBDataContainer", &SmartDataContainer::TYPE);

SmartColorRGBDataContainer::SmartColorRGBDataContainer(int count) : SmartTypedDataContainer(count) {}

int SmartColorRGBDataContainer::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &SmartColorRGBDataContainer::CreateFromStream, nullptr);
}

Object* SmartColorRGBDataContainer::CreateFromStream(Stream& stream) {
  return stream.LoadNew<SmartColorRGBDataContainer>();
}

RefPtr<SmartColorRGBDataContainer> AcquireSmartColorRGBDataContainer(SmartColorRGBDataContainer* container) {
  // Callers can use the result without a null test; a container passed in is shared, not copied.
  return RefPtr<SmartColorRGBDataContainer>(container != nullptr ? container : new SmartColorRGBDataContainer());
}
