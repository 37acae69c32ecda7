/*
 * Decides which grid vertices of a terrain quadtree block are worth drawing. Initialize links the
 * vertices and builds the children, after which ComputeErrors gathers squared height errors and
 * boxes from the leaves upward. For a given eye and tolerance, one of the two interval methods
 * brackets the errors for which the exact vertex test could go either way, and SimplifyVertices
 * then runs that test only between the bounds. Blocks share edge and corner vertices through the
 * page, so enabling or disabling one affects neighbours too.
 */
#include "engine/surfaces/terrain/terrain_block.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/foundation/camera.h"
#include "engine/foundation/frustum.h"
#include "engine/foundation/oriented_box.h"
#include "engine/surfaces/terrain/terrain_page.h"

namespace {

float Square(float v) {
  return v * v;
}

// Squared distance from v to the range [lo, hi]: 0 inside.
float NearSquared(float v, float lo, float hi) {
  return v < lo ? Square(lo - v) : (v > hi ? Square(v - hi) : 0.0f);
}

// The farthest point of a range is one of its ends: for v = 3 and the range 0 to 10 the result is
// max(9, 49) = 49.
float FarSquared(float v, float lo, float hi) {
  return std::max(Square(v - lo), Square(v - hi));
}

// h / (h + z)^2, FLT_MAX for a zero denominator.
float Falloff(float h, float z) {
  const float d = Square(h + z);
  return d > 0.0f ? h / d : FLT_MAX;
}

}  // namespace

// Index q = 3 * row + column, so 0, 2, 6 and 8 are the corners, 1, 3, 5 and 7 the edge midpoints
// and 4 the centre. The other methods rely on this numbering.
void TerrainBlock::GetVertices(int xs[9], int ys[9]) const {
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      xs[3 * j + i] = x + i * stride;
      ys[3 * j + i] = y + j * stride;
    }
  }
}

// Strides need to be powers of two, since each level halves them; with a stride of 3 the children
// would have stride 1 and leave gaps.
void TerrainBlock::Initialize(TerrainPage& page, int index, int x_value, int y_value, int stride_value, bool even) {
  x = static_cast<uint8_t>(x_value);
  y = static_cast<uint8_t>(y_value);
  stride = static_cast<uint8_t>(stride_value);
  flags = even ? EVEN : 0;
  interval_low = 0.0f;
  interval_high = FLT_MAX;
  int xs[9], ys[9];
  GetVertices(xs, ys);
  auto vertex = [&](int q) -> TerrainVertex& { return page.GetVertex(xs[q], ys[q]); };
  TerrainVertex* centre = &vertex(4);
  // An edge midpoint is shared with the neighbour of equal stride. This block's vertex 1 is vertex
  // 7 of the block below, which fills slot 1 while this one fills slot 0, so neither overwrites
  // the other.
  vertex(1).links[0] = centre;
  vertex(3).links[1] = centre;
  vertex(5).links[0] = centre;
  vertex(7).links[1] = centre;
  // The centre depends on the two ends of the diagonal that splits the block. The parity picks
  // that diagonal, and ComputeErrors and SimplifyVertices must pick the same one.
  centre->links[0] = even ? &vertex(6) : &vertex(0);
  centre->links[1] = even ? &vertex(2) : &vertex(8);
  if (stride < 2) return;
  const int s = stride;
  const int half = s / 2;
  // Children of block i sit at 4i + 1 to 4i + 4, so block 2 owns 9 to 12. Those on one diagonal
  // are even and the other two odd, which makes the splits of adjacent children mirror each other.
  page.GetBlock(4 * index + 1).Initialize(page, 4 * index + 1, x, y, half, true);
  page.GetBlock(4 * index + 2).Initialize(page, 4 * index + 2, x + s, y, half, false);
  page.GetBlock(4 * index + 3).Initialize(page, 4 * index + 3, x, y + s, half, false);
  page.GetBlock(4 * index + 4).Initialize(page, 4 * index + 4, x + s, y + s, half, true);
}

void TerrainBlock::ComputeErrors(TerrainPage& page, int index) {
  int xs[9], ys[9];
  GetVertices(xs, ys);
  float z[9];
  for (int q = 0; q < 9; ++q) z[q] = page.GetSampleHeight(xs[q], ys[q]);
  // Each error is the squared gap between a vertex and the midpoint of the line that would replace
  // it. Ends at heights 2 and 6 with a middle at 5 give (4 - 5)^2 = 1.
  errors[BOTTOM] = Square((z[0] + z[2]) * 0.5f - z[1]);
  errors[RIGHT] = Square((z[2] + z[8]) * 0.5f - z[5]);
  errors[TOP] = Square((z[6] + z[8]) * 0.5f - z[7]);
  errors[LEFT] = Square((z[0] + z[6]) * 0.5f - z[3]);
  errors[CENTRE] = IsEven() ? Square((z[2] + z[6]) * 0.5f - z[4]) : Square((z[0] + z[8]) * 0.5f - z[4]);
  max_error = *std::max_element(errors, errors + 5);
  const Vector3 low = page.GetSamplePosition(xs[0], ys[0]);
  const Vector3 high = page.GetSamplePosition(xs[8], ys[8]);
  box_min = Vector3(low.x, low.y, 0.0f);
  box_max = Vector3(high.x, high.y, 0.0f);
  // A block of stride 1 has no samples between its nine vertices, so they give its exact height
  // range. Coarser blocks must take theirs from the children.
  if (stride < 2) {
    box_min.z = *std::min_element(z, z + 9);
    box_max.z = *std::max_element(z, z + 9);
    return;
  }
  box_min.z = FLT_MAX;
  box_max.z = -FLT_MAX;
  for (int c = 4 * index + 1; c <= 4 * index + 4; ++c) {
    TerrainBlock& child = page.GetBlock(c);
    child.ComputeErrors(page, c);
    // Folding in the children makes this the largest error in the whole subtree, so a block can be
    // judged without visiting its descendants.
    max_error = std::max(max_error, child.max_error);
    box_min.z = std::min(box_min.z, child.box_min.z);
    box_max.z = std::max(box_max.z, child.box_max.z);
  }
}

void TerrainBlock::ComputeInterval(const TerrainPage&, const Vector3& eye, float tolerance) {
  // The interval from 0 to FLT_MAX settles no vertex in advance, so each one goes to the exact
  // test.
  if (tolerance <= 0.0f) {
    interval_low = 0.0f;
    interval_high = FLT_MAX;
    return;
  }
  // With h the squared horizontal and z the squared vertical distance, a vertex passes when its
  // error exceeds tolerance / (h / (h + z)^2). Bounding h and z over the box therefore bounds the
  // threshold for the vertices in it.
  const float hmin = NearSquared(eye.x, box_min.x, box_max.x) + NearSquared(eye.y, box_min.y, box_max.y);
  const float hmax = FarSquared(eye.x, box_min.x, box_max.x) + FarSquared(eye.y, box_min.y, box_max.y);
  const float zmin = NearSquared(eye.z, box_min.z, box_max.z);
  const float zmax = FarSquared(eye.z, box_min.z, box_max.z);
  // For a fixed z the falloff rises until h = z and then drops, so its minimum lies at an end of
  // the h range, taken with the largest z.
  const float fmin = std::min(Falloff(hmin, zmax), Falloff(hmax, zmax));
  float fmax;
  // The maximum uses the smallest z and the h nearest to it. If h can equal z, the peak is 1 /
  // (4z): for h from 1 to 9 and z = 4 it is 1/16, and a tolerance of 0.5 gives a lower bound of 8.
  if (hmin >= zmin) {
    fmax = Falloff(hmin, zmin);
  } else if (hmax <= zmin) {
    fmax = Falloff(hmax, zmin);
  } else {
    fmax = zmin > 0.0f ? 1.0f / (4.0f * zmin) : FLT_MAX;
  }
  interval_low = tolerance / fmax;
  // An eye straight above the block makes hmin and fmin zero; no error is then large enough to
  // pass unexamined.
  interval_high = fmin > 0.0f ? tolerance / fmin : FLT_MAX;
}

void TerrainBlock::ComputeIntervalDirectional(const TerrainPage& page, const Vector3& eye, const Vector3& direction,
                                              float tolerance) {
  if (tolerance <= 0.0f) {
    interval_low = 0.0f;
    interval_high = FLT_MAX;
    return;
  }
  // The range of the vertex test's t (D . d)^2 over the block's own square.
  const Vector3 low = page.GetSamplePosition(x, y);
  const float width = 2.0f * static_cast<float>(stride) * page.GetSpacing();
  float smallest = FLT_MAX;
  float largest = 0.0f;
  bool negative = false;
  bool positive = false;
  for (int corner = 0; corner < 4; ++corner) {
    const float px = low.x + ((corner & 1) != 0 ? width : 0.0f);
    const float py = low.y + ((corner & 2) != 0 ? width : 0.0f);
    // This is linear across the square, so the corners hold its extremes.
    const float q = direction.x * (px - eye.x) + direction.y * (py - eye.y);
    negative = negative || q < 0.0f;
    positive = positive || q > 0.0f;
    smallest = std::min(smallest, std::fabs(q));
    largest = std::max(largest, std::fabs(q));
  }
  // Opposite signs mean a zero line crosses the square, though no corner shows it. Corner values
  // -2, 1, 3 and 6 give 0 and 6, and with a tolerance of 0.5 the interval is 0 to 18.
  if (negative && positive) smallest = 0.0f;
  interval_low = tolerance * Square(smallest);
  interval_high = tolerance * Square(largest);
}

void TerrainBlock::TestVisibility(const Matrix4& placement, const Camera& camera) {
  // The box's image under the placement, held by an oriented box: axes from the
  // placed x and y directions, half-extents from projecting the placed edges on them.
  // Exact for any rotation, translation and scale that keeps the axes square.
  const Vector3 columns[3] = {Vector3(placement(0, 0), placement(1, 0), placement(2, 0)),
                              Vector3(placement(0, 1), placement(1, 1), placement(2, 1)),
                              Vector3(placement(0, 2), placement(1, 2), placement(2, 2))};
  OrientedBox box;
  box.centre = Matrix4::TransformPoint(placement, (box_min + box_max) * 0.5f);
  Vector3 first = columns[0];
  Vector3 second = columns[1];
  if (first.Normalize() > 0.0f) {
    // Removes the part of the second axis that lies along the first, so the two are perpendicular
    // before the cross product. If either has no length, the box keeps the axes it was constructed
    // with.
    second = second - first * second.Dot(first);
    if (second.Normalize() > 0.0f) {
      box.axis[0] = first;
      box.axis[1] = second;
      box.axis[2] = first.Cross(second);
    }
  }
  const Vector3 half = (box_max - box_min) * 0.5f;
  for (int k = 0; k < 3; ++k) {
    // Absolute values add up the reach of all three placed edges along this axis, whatever their
    // signs. An aligned edge of half-length 3 under a scale of 2 contributes 6.
    box.extent[k] = std::fabs(box.axis[k].Dot(columns[0])) * half.x + std::fabs(box.axis[k].Dot(columns[1])) * half.y +
                    std::fabs(box.axis[k].Dot(columns[2])) * half.z;
  }
  float near_value, far_value, left, right, top, bottom;
  camera.GetFrustum(near_value, far_value, left, right, top, bottom);
  Frustum frustum;
  frustum.origin = camera.GetLocation();
  frustum.l_axis = camera.GetLeft();
  frustum.u_axis = camera.GetUp();
  frustum.d_axis = camera.GetDirection();
  frustum.l_bound = right;
  frustum.u_bound = top;
  frustum.d_min = near_value;
  frustum.d_max = far_value;
  frustum.UpdateDerived();
  // The old VISIBLE bit is cleared first so that an earlier result cannot linger, and TESTED tells
  // a culled block from one not yet examined. An even, visible block (5) that is now culled
  // becomes 9.
  flags = static_cast<uint8_t>((flags & ~VISIBLE) | TESTED | (FrustumIntersectsBox(frustum, box) ? VISIBLE : 0));
}

// The interval must have been computed for the same eye, tolerance and mode; a stale one would
// settle vertices wrongly.
void TerrainBlock::SimplifyVertices(TerrainPage& page, const Vector3& eye, const Vector3& direction, bool directional) {
  const int s = stride;
  // Listed in the order of the Error enum, because errors[i] is matched to inner[i].
  const int inner[5][2] = {{x + s, y}, {x + 2 * s, y + s}, {x + s, y + 2 * s}, {x, y + s}, {x + s, y + s}};
  const float t = page.GetWorldTolerance();
  for (int i = 0; i < 5; ++i) {
    const float e = errors[i];
    // Below the interval the exact test cannot succeed, so the vertex is left as it is.
    if (!(interval_low <= e)) continue;
    TerrainVertex& vertex = page.GetVertex(inner[i][0], inner[i][1]);
    if (vertex.enabled) continue;
    if (e > interval_high) {
      vertex.Enable();
      continue;
    }
    const Vector3 d = eye - page.GetSamplePosition(inner[i][0], inner[i][1]);
    const float horizontal = d.x * d.x + d.y * d.y;
    // Multiplying out the falloff avoids a division by zero; with the eye straight above, the
    // non-directional test reads 0 < 0 or worse and fails. With t = 0.01, horizontal 9 and
    // vertical 1 squared, the error must exceed 1/9.
    const bool passes = directional ? e > t * Square(direction.x * d.x + direction.y * d.y)
                                    : t * Square(horizontal + d.z * d.z) < e * horizontal;
    if (passes) vertex.Enable();
  }
  // The ends of the splitting diagonal are enabled whatever the errors say, so the block keeps its
  // base shape even when all five inner vertices fail.
  TerrainVertex& a = IsEven() ? page.GetVertex(x + 2 * s, y) : page.GetVertex(x, y);
  TerrainVertex& b = IsEven() ? page.GetVertex(x, y + 2 * s) : page.GetVertex(x + 2 * s, y + 2 * s);
  if (!a.enabled) a.Enable();
  if (!b.enabled) b.Enable();
}

// Clears shared corners and edges as well, so run it before neighbouring blocks are simplified;
// afterwards it would remove vertices they had enabled.
void TerrainBlock::DisableVertices(TerrainPage& page) {
  int xs[9], ys[9];
  GetVertices(xs, ys);
  for (int q = 0; q < 9; ++q) {
    TerrainVertex& vertex = page.GetVertex(xs[q], ys[q]);
    if (vertex.enabled) vertex.Disable();
  }
}
