#pragma once

#include <algorithm>

// An undirected edge: a is the smaller index. Ordered by b, then a.
struct EdgeKey {
  EdgeKey() = default;
  EdgeKey(int i0, int i1) : a(std::min(i0, i1)), b(std::max(i0, i1)) {}

  bool operator==(const EdgeKey& other) const { return a == other.a && b == other.b; }
  bool operator!=(const EdgeKey& other) const { return !(*this == other); }
  bool operator<(const EdgeKey& other) const { return b != other.b ? b < other.b : a < other.a; }

  int a = -1;
  int b = -1;
};
