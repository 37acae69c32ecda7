#pragma once

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/spatial.h"

// Result of picking: the picked node and the ray parameter of the hit. The
// caller owns the records handed out in its vector.
class PickRecord {
 public:
  PickRecord(Spatial* picked, float t) : picked_object(picked), ray_t(t) {}
  virtual ~PickRecord() = default;
  PickRecord(const PickRecord&) = delete;
  PickRecord& operator=(const PickRecord&) = delete;

  RefPtr<Spatial> picked_object;
  float ray_t;
};
