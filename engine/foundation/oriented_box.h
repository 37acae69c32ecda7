#pragma once

#include "engine/foundation/vector3.h"

// Centre, three orthonormal axes and the half-extents along them.
class OrientedBox {
 public:
  OrientedBox()
      : centre(0.0f, 0.0f, 0.0f),
        axis{Vector3(1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)},
        extent{0.0f, 0.0f, 0.0f} {}

  Vector3 centre;
  Vector3 axis[3];
  float extent[3];
};
