#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// Double-precision evaluation of Bezier patches straight from the Bernstein
// sums, the reference for the tessellated values.
namespace bezier_reference {

using Point = std::array<double, 3>;

// Value and partial derivatives along the two patch parameters.
struct Sample {
  Point value{};
  Point d1{};
  Point d2{};
};

inline double Factorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return f;
}

inline double Bernstein(int n, int i, double t) {
  if (i < 0 || i > n) return 0.0;
  return Factorial(n) / (Factorial(i) * Factorial(n - i)) * std::pow(t, i) * std::pow(1.0 - t, n - i);
}

inline double BernsteinDerivative(int n, int i, double t) {
  return n * (Bernstein(n - 1, i - 1, t) - Bernstein(n - 1, i, t));
}

inline void Accumulate(Point& sum, double weight, const Point& p) {
  for (int c = 0; c < 3; ++c) sum[c] += weight * p[c];
}

// Tensor-product patch of degree n; q[(n + 1) j + i] = Q(j, i).
inline Sample Rectangle(const std::vector<Point>& q, int n, double u, double v) {
  Sample s;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const Point& p = q[static_cast<std::size_t>((n + 1) * j + i)];
      Accumulate(s.value, Bernstein(n, i, u) * Bernstein(n, j, v), p);
      Accumulate(s.d1, BernsteinDerivative(n, i, u) * Bernstein(n, j, v), p);
      Accumulate(s.d2, Bernstein(n, i, u) * BernsteinDerivative(n, j, v), p);
    }
  }
  return s;
}

// Power with 0^0 = 1 and a zero term for a negative exponent.
inline double Power(double x, int e) {
  return e < 0 ? 0.0 : std::pow(x, e);
}

// Triangle patch of degree n in rows: b(i, j) at j (n + 1) - j (j - 1) / 2 + i.
inline Sample Triangle(const std::vector<Point>& q, int n, double s, double t) {
  Sample r;
  const double w = 1.0 - s - t;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i + j <= n; ++i) {
      const int k = n - i - j;
      const double c = Factorial(n) / (Factorial(i) * Factorial(j) * Factorial(k));
      const Point& p = q[static_cast<std::size_t>(j * (n + 1) - j * (j - 1) / 2 + i)];
      Accumulate(r.value, c * Power(s, i) * Power(t, j) * Power(w, k), p);
      Accumulate(
          r.d1, c * (i * Power(s, i - 1) * Power(t, j) * Power(w, k) - k * Power(s, i) * Power(t, j) * Power(w, k - 1)),
          p);
      Accumulate(
          r.d2, c * (j * Power(s, i) * Power(t, j - 1) * Power(w, k) - k * Power(s, i) * Power(t, j) * Power(w, k - 1)),
          p);
    }
  }
  return r;
}

// Ruled patch between the curves q[0..n] (bottom) and q[n + 1..2n + 1] (top).
inline Sample Cylinder(const std::vector<Point>& q, int n, double u, double v) {
  Sample r;
  Point bottom{}, top{}, bottom_d{}, top_d{};
  for (int i = 0; i <= n; ++i) {
    Accumulate(bottom, Bernstein(n, i, u), q[static_cast<std::size_t>(i)]);
    Accumulate(top, Bernstein(n, i, u), q[static_cast<std::size_t>(n + 1 + i)]);
    Accumulate(bottom_d, BernsteinDerivative(n, i, u), q[static_cast<std::size_t>(i)]);
    Accumulate(top_d, BernsteinDerivative(n, i, u), q[static_cast<std::size_t>(n + 1 + i)]);
  }
  for (int c = 0; c < 3; ++c) {
    r.value[c] = (1.0 - v) * bottom[c] + v * top[c];
    r.d1[c] = (1.0 - v) * bottom_d[c] + v * top_d[c];
    r.d2[c] = top[c] - bottom[c];
  }
  return r;
}

// The unit normal d1 x d2, and its length before normalising.
inline Point Normal(const Sample& s, double& length) {
  const Point& a = s.d1;
  const Point& b = s.d2;
  Point n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (length > 0.0) {
    for (double& c : n) c /= length;
  }
  return n;
}

// Repeatable control values in [-2, 2).
inline std::vector<Point> ControlValues(int count, uint32_t seed) {
  std::vector<Point> values(static_cast<std::size_t>(count));
  for (Point& p : values) {
    for (double& c : p) {
      seed = seed * 1664525u + 1013904223u;
      c = (seed >> 8) / double(1u << 24) * 4.0 - 2.0;
    }
  }
  return values;
}

}  // namespace bezier_reference
