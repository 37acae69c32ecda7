#pragma once

class Matrix3;

// Three floats. Default construction leaves the components unset.
class Vector3 {
 public:
  Vector3() = default;
  constexpr Vector3(float x_value, float y_value, float z_value) : x(x_value), y(y_value), z(z_value) {}

  float& operator[](int i) { return (&x)[i]; }
  float operator[](int i) const { return (&x)[i]; }

  Vector3 operator+(const Vector3& v) const { return Vector3(x + v.x, y + v.y, z + v.z); }
  Vector3 operator-(const Vector3& v) const { return Vector3(x - v.x, y - v.y, z - v.z); }
  Vector3 operator-() const { return Vector3(-x, -y, -z); }
  Vector3 operator*(float s) const { return Vector3(s * x, s * y, s * z); }
  friend Vector3 operator*(float s, const Vector3& v) { return Vector3(s * v.x, s * v.y, s * v.z); }
  // Division by exactly 0 gives FLT_MAX in every component.
  Vector3 operator/(float s) const;
  Vector3& operator/=(float s);
  Vector3& operator+=(const Vector3& v);
  Vector3& operator-=(const Vector3& v);
  Vector3& operator*=(float s);
  bool operator==(const Vector3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const Vector3& v) const { return !(*this == v); }

  float Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
  Vector3 Cross(const Vector3& v) const;
  float Length() const;
  float SquaredLength() const { return x * x + y * y + z * z; }

  // Unit length when longer than FLT_EPSILON, else the zero vector; returns the former length (or 0).
  float Normalize();
  // Unit length when longer than the tolerance, else unchanged; returns the former length or 0.
  float NormalizeAbove(float tolerance);
  // this x other, normalised (zero for a zero or near-zero cross product).
  Vector3 NormalizedCross(const Vector3& other) const;
  static Vector3 NormalizedCross(const Vector3& a, const Vector3& b) { return a.NormalizedCross(b); }
  // The row vector times M: component i = sum over k of v_k M(k, i).
  Vector3 MultiplyMatrix(const Matrix3& m) const;
  static Vector3 MultiplyMatrix(const Vector3& v, const Matrix3& m) { return v.MultiplyMatrix(m); }

  static const Vector3 ZERO;
  static const Vector3 UNIT_X;
  static const Vector3 UNIT_Y;
  static const Vector3 UNIT_Z;
  static const Vector3 ONE;

  float x;
  float y;
  float z;
};
