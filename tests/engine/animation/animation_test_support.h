/*
 * Shared helpers for the animation tests: saving objects to memory and loading them back, building
 * small meshes, and comparing vectors with a tolerance. The macro reports both vectors through
 * Near, and the fixture starts the engine before each test. A test file includes gtest ahead of
 * this header, since the fixture and the macro use its names.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/foundation/node.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vector3.h"
#include "engine/startup/engine_startup.h"

// Saves everything reachable from the top-level object and loads it back into loaded.
inline bool RoundTrip(Object* top, Stream& loaded) {
  Stream out;
  out.AddTopLevel(top);
  std::vector<uint8_t> data;
  if (!out.SaveToBuffer(data)) return false;
  // False means that either step failed; a failed save returns before loaded is touched.
  return loaded.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
}

inline std::vector<uint8_t> SaveBytes(Object* top) {
  Stream out;
  out.AddTopLevel(top);
  std::vector<uint8_t> data;
  out.SaveToBuffer(data);
  return data;
}

// A triangle-free mesh over the given positions (and normals when given).
inline TriMesh* MakeMesh(const std::vector<Vector3>& positions, const std::vector<Vector3>& normals = {}) {
  // The assignment below replaces the container's contents, so its final size is that of the given
  // list. With no normals the set stays empty.
  SmartVector3fDataContainer* vertices = new SmartVector3fDataContainer(static_cast<int>(positions.size()));
  vertices->GetVector() = positions;
  SmartVector3fDataContainer* normal_set = new SmartVector3fDataContainer(static_cast<int>(normals.size()));
  normal_set->GetVector() = normals;
  return new TriMesh(static_cast<int>(positions.size()), vertices, normal_set, new SmartColorRGBDataContainer(),
                     new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
                     new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
                     new SmartVector2fDataContainer(), nullptr, nullptr, 0, new SmartIntDataContainer(),
                     new SmartIntDataContainer());
}

// Each axis is compared on its own and the tolerance itself still passes. A NaN component fails
// every comparison, so it never counts as near.
inline bool Near(const Vector3& a, const Vector3& b, float tolerance = 1e-5f) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

// The arguments are evaluated again for the message when the check fails, so they should have no
// side effects.
#define EXPECT_VEC3_NEAR(expected, actual)                                                                       \
  EXPECT_TRUE(Near((expected), (actual)))                                                                        \
      << "expected (" << (expected).x << ", " << (expected).y << ", " << (expected).z << ") got (" << (actual).x \
      << ", " << (actual).y << ", " << (actual).z << ")"

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }
};
