#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/vector2.h"
#include "engine/foundation/vector3.h"

// Arithmetic shared by the patch families over the three sampled value types
// (positions and tangents, colours, texture coordinates).
namespace bezier {

inline Vector3 Add(const Vector3& a, const Vector3& b) {
  return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline ColorRGB Add(const ColorRGB& a, const ColorRGB& b) {
  return ColorRGB(a.r + b.r, a.g + b.g, a.b + b.b);
}
inline Vector2 Add(const Vector2& a, const Vector2& b) {
  return Vector2(a.x + b.x, a.y + b.y);
}
inline Vector3 Sub(const Vector3& a, const Vector3& b) {
  return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline ColorRGB Sub(const ColorRGB& a, const ColorRGB& b) {
  return ColorRGB(a.r - b.r, a.g - b.g, a.b - b.b);
}
inline Vector2 Sub(const Vector2& a, const Vector2& b) {
  return Vector2(a.x - b.x, a.y - b.y);
}
inline Vector3 Mul(float s, const Vector3& a) {
  return Vector3(s * a.x, s * a.y, s * a.z);
}
inline ColorRGB Mul(float s, const ColorRGB& a) {
  return ColorRGB(s * a.r, s * a.g, s * a.b);
}
inline Vector2 Mul(float s, const Vector2& a) {
  return Vector2(s * a.x, s * a.y);
}

template <class T>
T Zero() {
  return T(0.0f, 0.0f, 0.0f);
}
template <>
inline Vector2 Zero<Vector2>() {
  return Vector2(0.0f, 0.0f);
}

template <class T>
T Average(const T& a, const T& b) {
  return Mul(0.5f, Add(a, b));
}

// Midpoint of an edge of a cubic or lower polynomial from its two ends and the
// second derivatives there along the edge; x is a quarter of the squared edge
// length in patch parameters.
template <class T>
T EdgeMidpoint(const T& fa, const T& fb, const T& da, const T& db, float x) {
  return Mul(0.5f, Sub(Add(fa, fb), Mul(x * 0.5f, Add(da, db))));
}

// n! / (n - k)!, 0 when k > n.
inline float FallingFactorial(int n, int k) {
  if (k > n) return 0.0f;
  float f = 1.0f;
  for (int i = 0; i < k; ++i) f *= static_cast<float>(n - i);
  return f;
}

inline float Binomial(int n, int k) {
  float b = 1.0f;
  for (int i = 1; i <= k; ++i) b = b * static_cast<float>(n - k + i) / static_cast<float>(i);
  return b;
}

// The tangents' cross product divided by its length; zero when that length is
// not above 2^-23.
inline Vector3 UnitNormal(const Vector3& first, const Vector3& second) {
  const Vector3 n = first.Cross(second);
  const float length = n.Length();
  if (length <= 1.1920929e-7f) return Vector3(0.0f, 0.0f, 0.0f);
  return Vector3(n.x / length, n.y / length, n.z / length);
}

// Two triangles per cell of a grid of (columns + 1) x (rows + 1) vertices
// written row by row, counter-clockwise with columns to the right and rows up.
inline void WriteGridTriangles(int32_t* indices, int vertex_start, int columns, int rows) {
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const int k = vertex_start + j * (columns + 1) + i;
      *indices++ = k;
      *indices++ = k + 1;
      *indices++ = k + columns + 1;
      *indices++ = k + 1;
      *indices++ = k + columns + 2;
      *indices++ = k + columns + 1;
    }
  }
}

}  // namespace bezier
