#pragma once

#include <cstddef>
#include <cstdint>

// What a mesh's normals are computed from besides its positions: its
// triangles, named by the serials of its index and smoothing-group
// containers. None (both 0) for normals that stand as given.
struct NormalsTriangles {
  std::uint64_t indices = 0;
  std::uint64_t smoothing_groups = 0;

  bool IsNone() const { return indices == 0 && smoothing_groups == 0; }
  bool operator==(const NormalsTriangles& other) const {
    return indices == other.indices && smoothing_groups == other.smoothing_groups;
  }
  bool operator!=(const NormalsTriangles& other) const { return !(*this == other); }

  struct Hash {
    std::size_t operator()(const NormalsTriangles& t) const {
      return static_cast<std::size_t>(t.indices * 0x9E3779B97F4A7C15ull ^ t.smoothing_groups);
    }
  };
};
