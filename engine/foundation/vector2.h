#pragma once

// Two floats: texture coordinates and 2D points of the engine.
class Vector2 {
 public:
  Vector2() = default;
  constexpr Vector2(float x_value, float y_value) : x(x_value), y(y_value) {}

  bool operator==(const Vector2& other) const { return x == other.x && y == other.y; }
  bool operator!=(const Vector2& other) const { return !(*this == other); }

  float x;
  float y;
};
