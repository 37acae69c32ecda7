/*
 * Stores four adjacent floats reached by name or by index, where 0 is x and 3 is w; default
 * construction leaves them unset.
 */
#pragma once

// Four floats: a homogeneous column vector for Matrix4::MultiplyVector.
class Vector4 {
 public:
  Vector4() = default;
  constexpr Vector4(float x_value, float y_value, float z_value, float w_value)
      : x(x_value), y(y_value), z(z_value), w(w_value) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }
  bool operator==(const Vector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }

  float x;
  float y;
  float z;
  float w;
};
