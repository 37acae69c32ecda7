#pragma once

#include "engine/foundation/color_rgb.h"

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/smart_typed_data_container.h"

class SmartColorRGBDataContainer final : public SmartTypedDataContainer<ColorRGB, 12> {
 public:
  static const TypeRecord TYPE;

  SmartColorRGBDataContainer() = default;
  explicit SmartColorRGBDataContainer(int count);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

 protected:
  ~SmartColorRGBDataContainer() override = default;
};

// A counted reference to the container, or to a new empty one when it is null.
RefPtr<SmartColorRGBDataContainer> AcquireSmartColorRGBDataContainer(SmartColorRGBDataContainer* container);
