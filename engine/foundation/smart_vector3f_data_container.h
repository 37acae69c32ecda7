#pragma once

#include "engine/foundation/vector3.h"

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/smart_typed_data_container.h"

class SmartVector3fDataContainer final : public SmartTypedDataContainer<Vector3, 12> {
 public:
  static const TypeRecord TYPE;

  SmartVector3fDataContainer() = default;
  explicit SmartVector3fDataContainer(int count);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

 protected:
  ~SmartVector3fDataContainer() override = default;
};

// A counted reference to the container, or to a new empty one when it is null.
RefPtr<SmartVector3fDataContainer> AcquireSmartVector3fDataContainer(SmartVector3fDataContainer* container);
