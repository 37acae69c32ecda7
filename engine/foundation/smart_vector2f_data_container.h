#pragma once

#include "engine/foundation/vector2.h"

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/smart_typed_data_container.h"

class SmartVector2fDataContainer final : public SmartTypedDataContainer<Vector2, 8> {
 public:
  static const TypeRecord TYPE;

  SmartVector2fDataContainer() = default;
  explicit SmartVector2fDataContainer(int count);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

 protected:
  ~SmartVector2fDataContainer() override = default;
};

// A counted reference to the container, or to a new empty one when it is null.
RefPtr<SmartVector2fDataContainer> AcquireSmartVector2fDataContainer(SmartVector2fDataContainer* container);
