#pragma once

#include "engine/foundation/matrix3.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/update_stamp.h"
#include "engine/foundation/vector3.h"

class Spatial;

// When a draw last brought a subtree's world state up to date, and from
// which world state above it (the matrix and triple its nodes build on, or a
// root's identity). Placing it again in the same pass at the same time from
// the same world state would write what the first placement wrote.
class PlacementStamp {
 public:
  // True, and recorded, when the subtree is to be placed: the first time in a
  // pass at that time (every time outside a pass), or from another world state.
  bool IsDue(float time, const Spatial* base);

 private:
  UpdateStamp m_stamp;
  Matrix4 m_matrix = Matrix4::IDENTITY;
  Matrix3 m_rotate = Matrix3::IDENTITY;
  Vector3 m_translate{0.0f, 0.0f, 0.0f};
  float m_scale = 1.0f;
};
