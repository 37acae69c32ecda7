#pragma once

// Small meshes and stream helpers shared by the surface tests.

#include <cstdint>
#include <vector>

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/vector3.h"

// An n x n grid of vertices in the xy-plane with a bump in z, two
// counter-clockwise triangles per cell.
struct GridMesh {
  std::vector<Vector3> vertices;
  std::vector<int32_t> indices;
};

inline GridMesh MakeGrid(int n) {
  GridMesh grid;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const float z = static_cast<float>((x * 7 + y * 3) % 5) * 0.1f;
      grid.vertices.emplace_back(static_cast<float>(x), static_cast<float>(y), z);
    }
  }
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      const int v = x + n * y;
      grid.indices.insert(grid.indices.end(), {v, v + 1, v + n + 1, v, v + n + 1, v + n});
    }
  }
  return grid;
}

// Saves the object as the one top-level object of a memory stream.
inline std::vector<uint8_t> SaveObject(Object* object) {
  Stream out;
  out.AddTopLevel(object);
  std::vector<uint8_t> data;
  out.SaveToBuffer(data);
  return data;
}

// Loads a memory stream and runs the post-load pass; null when the load fails.
inline RefPtr<Object> LoadObject(const std::vector<uint8_t>& data) {
  Stream in;
  if (!in.LoadFromMemory(0, static_cast<int>(data.size()), data.data())) return nullptr;
  in.PostLoadAll();
  return in.GetTopLevel(0);
}

// Offset of the first object's own record in a saved stream (after the top-level marker).
constexpr int kFirstRecordOffset = 4 + 9;

inline void PutInt(std::vector<uint8_t>& data, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(offset + i)] = static_cast<uint8_t>(value >> (8 * i));
}
