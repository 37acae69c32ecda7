#pragma once
// 3D vector of the demo system.

class Vector3C {
 public:
  Vector3C(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  // Exact comparison of the three components.
  bool operator==(const Vector3C& other) const { return x == other.x && y == other.y && z == other.z; }
  bool operator!=(const Vector3C& other) const { return !(*this == other); }

  float x;
  float y;
  float z;
};
