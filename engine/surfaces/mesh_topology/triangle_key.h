#pragma once

// A triangle rotated so that its smallest index comes first; the cyclic order
// (orientation) is kept, so a triangle and its reverse are different keys.
// Ordered by t2, then t1, then t0. Equality ignores the orientation: sets
// of triangles treat a triangle and its reverse as one element.
struct TriangleKey {
  TriangleKey() = default;
  TriangleKey(int i0, int i1, int i2) {
    if (i0 < i1 && i0 < i2) {
      t0 = i0, t1 = i1, t2 = i2;
    } else if (i1 <= i0 && i1 < i2) {
      t0 = i1, t1 = i2, t2 = i0;
    } else {
      t0 = i2, t1 = i0, t2 = i1;
    }
  }

  bool operator==(const TriangleKey& other) const {
    return t0 == other.t0 && ((t1 == other.t1 && t2 == other.t2) || (t1 == other.t2 && t2 == other.t1));
  }
  bool operator!=(const TriangleKey& other) const { return !(*this == other); }
  bool operator<(const TriangleKey& other) const {
    if (t2 != other.t2) return t2 < other.t2;
    if (t1 != other.t1) return t1 < other.t1;
    return t0 < other.t0;
  }
  int operator[](int i) const { return i == 0 ? t0 : (i == 1 ? t1 : t2); }

  int t0 = -1;
  int t1 = -1;
  int t2 = -1;
};
