#pragma once
// 2D vector of the layout.

class Matrix2C;

class Vector2C {
 public:
  Vector2C() = default;
  Vector2C(float x_, float y_) : x(x_), y(y_) {}

  // Exact comparison of both components.
  bool operator==(const Vector2C& other) const { return x == other.x && y == other.y; }
  bool operator!=(const Vector2C& other) const { return !(*this == other); }
  Vector2C operator-() const { return Vector2C(-x, -y); }
  Vector2C operator-(const Vector2C& other) const { return Vector2C(x - other.x, y - other.y); }
  Vector2C operator+(const Vector2C& other) const { return Vector2C(x + other.x, y + other.y); }
  Vector2C operator*(float scale) const { return Vector2C(x * scale, y * scale); }
  // Transforms this point in place as a row vector: (x, y, 1) * m.
  Vector2C& operator*=(const Matrix2C& m);

  float x = 0.0f;
  float y = 0.0f;
};

// The point transformed by the matrix.
Vector2C operator*(const Vector2C& v, const Matrix2C& m);
