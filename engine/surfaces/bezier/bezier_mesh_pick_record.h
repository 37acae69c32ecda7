#pragma once

#include "engine/foundation/pick_record.h"

// A hit on a Bezier mesh: the patch's position in the mesh, the triangle
// within that patch and the weights of its first, second and third vertex.
class BezierMeshPickRecord : public PickRecord {
 public:
  BezierMeshPickRecord(Spatial* mesh, float t, int patch_index, int triangle_index, float weight0, float weight1,
                       float weight2)
      : PickRecord(mesh, t), patch(patch_index), triangle(triangle_index), w0(weight0), w1(weight1), w2(weight2) {}

  int patch;
  int triangle;
  float w0;
  float w1;
  float w2;
};
