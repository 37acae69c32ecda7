#pragma once

#include <cstdint>

#include "engine/foundation/normal_group_refusals.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/smart_typed_data_container.h"

class SmartIntDataContainer final : public SmartTypedDataContainer<int32_t, 4> {
 public:
  static const TypeRecord TYPE;

  SmartIntDataContainer() = default;
  explicit SmartIntDataContainer(int count);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

  // The normal-group builds refused over this container as a mesh's smoothing groups.
  NormalGroupRefusals& GetNormalGroupRefusals() { return m_normal_group_refusals; }

 protected:
  ~SmartIntDataContainer() override = default;
  uint32_t GetBufferTarget() const override { return ELEMENT_ARRAY_BUFFER; }

 private:
  NormalGroupRefusals m_normal_group_refusals;
};

// A counted reference to the container, or to a new empty one when it is null.
RefPtr<SmartIntDataContainer> AcquireSmartIntDataContainer(SmartIntDataContainer* container);
