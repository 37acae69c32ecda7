#pragma once

#include <cstdint>

#include "engine/foundation/matrix4.h"
#include "engine/foundation/vector3.h"

class Camera;
class TerrainPage;

// One quadtree node of a terrain page: 2 x 2 cells of its stride, nine grid
// vertices, the squared vertical errors of its edge midpoints and centre,
// the largest error below it, and its model-space box.
class TerrainBlock {
 public:
  enum Flag : uint8_t { EVEN = 1, PROCESSED = 2, VISIBLE = 4, TESTED = 8 };
  enum Error { BOTTOM, RIGHT, TOP, LEFT, CENTRE };

  // Sets up this block (index i of the page's array) and, down to stride 1, its children.
  void Initialize(TerrainPage& page, int index, int x_value, int y_value, int stride_value, bool even);
  // Errors, largest error and box, children first.
  void ComputeErrors(TerrainPage& page, int index);
  void ComputeInterval(const TerrainPage& page, const Vector3& eye, float tolerance);
  void ComputeIntervalDirectional(const TerrainPage& page, const Vector3& eye, const Vector3& direction,
                                  float tolerance);
  // Sets the visible bit from the block's box placed by the page's placement
  // (TerrainPage::ComputePlacement) against the camera's frustum.
  void TestVisibility(const Matrix4& placement, const Camera& camera);
  void SimplifyVertices(TerrainPage& page, const Vector3& eye, const Vector3& direction, bool directional);
  void DisableVertices(TerrainPage& page);
  // Grid coordinates of the nine vertices, row by row.
  void GetVertices(int xs[9], int ys[9]) const;

  bool IsEven() const { return (flags & EVEN) != 0; }
  bool Has(Flag flag) const { return (flags & flag) != 0; }
  void ResetFlags() { flags &= EVEN; }

  uint8_t x = 0;
  uint8_t y = 0;
  uint8_t stride = 0;
  uint8_t flags = 0;
  float errors[5] = {};
  float max_error = 0.0f;
  float interval_low = 0.0f;
  float interval_high = 0.0f;
  Vector3 box_min{0.0f, 0.0f, 0.0f};
  Vector3 box_max{0.0f, 0.0f, 0.0f};
};
