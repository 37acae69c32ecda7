/*
 * Tessellates a rectangular patch into a square grid by recursive halving instead of evaluating
 * the polynomial at each grid point. Sample takes values and second derivatives at the four patch
 * corners from the control points, and Subdivide derives edge midpoints and centres from corner
 * data alone. The same pair produces positions, colours, texture coordinates and the two tangent
 * fields behind the normals. TessellateDegree runs it for the attributes the target has room for,
 * once OpenOutput has accepted the call.
 */
#include "engine/surfaces/bezier/bezier_rectangle.h"

#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/surfaces/bezier/bezier_values.h"

const TypeRecord BezierRectangle::TYPE("QsgBezierRectangle", &BezierPatch::TYPE);

namespace {

using namespace bezier;

// A sampled quantity F at a sub-square corner with F_uu, F_vv and F_uuvv.
template <class T>
struct Corner {
  // The mixed uuvv is carried because halving along u also needs the second u derivative of vv,
  // and halving along v that of uu.
  T f, uu, vv, uuvv;
};

template <class T>
Corner<T> MidU(const Corner<T>& a, const Corner<T>& b, float x) {
  // For degrees up to 3 the second derivative is linear along an edge, so its midpoint is the
  // plain average. The value and the cross derivative can be cubic there and need the correction
  // scaled by x.
  return {EdgeMidpoint(a.f, b.f, a.uu, b.uu, x), Average(a.uu, b.uu), EdgeMidpoint(a.vv, b.vv, a.uuvv, b.uuvv, x),
          Average(a.uuvv, b.uuvv)};
}

template <class T>
Corner<T> MidV(const Corner<T>& a, const Corner<T>& b, float x) {
  return {EdgeMidpoint(a.f, b.f, a.vv, b.vv, x), EdgeMidpoint(a.uu, b.uu, a.uuvv, b.uuvv, x), Average(a.vv, b.vv),
          Average(a.uuvv, b.uuvv)};
}

// Samples of one quantity at the five new points of a sub-square with lower
// left grid point (i, j) and side h, then its quadrants.
template <class T>
void Subdivide(T* out, int stride, int i, int j, int h, const Corner<T>& c00, const Corner<T>& c10,
               const Corner<T>& c01, const Corner<T>& c11, int remaining, float x) {
  // h is a power of two and is at least 2 in each call, because remaining runs out when h reaches
  // 2; g is therefore never 0.
  const int g = h / 2;
  const Corner<T> bottom = MidU(c00, c10, x);
  const Corner<T> top = MidU(c01, c11, x);
  const Corner<T> left = MidV(c00, c01, x);
  const Corner<T> right = MidV(c10, c11, x);
  const Corner<T> centre = MidU(left, right, x);
  // Only new points are written, as the corners are already in place. Neighbouring squares both
  // write the midpoint of a shared edge, from the same two corners.
  out[j * stride + i + g] = bottom.f;
  out[(j + h) * stride + i + g] = top.f;
  out[(j + g) * stride + i] = left.f;
  out[(j + g) * stride + i + h] = right.f;
  out[(j + g) * stride + i + g] = centre.f;
  if (remaining <= 0) return;
  // The derivatives stay relative to the whole patch, so the correction shrinks with the square of
  // the side: 0.25, 0.0625 and so on.
  const float y = x * 0.25f;
  Subdivide(out, stride, i, j, g, c00, bottom, left, centre, remaining - 1, y);
  Subdivide(out, stride, i + g, j, g, bottom, c10, centre, right, remaining - 1, y);
  Subdivide(out, stride, i, j + g, g, left, centre, c01, top, remaining - 1, y);
  Subdivide(out, stride, i + g, j + g, g, centre, right, top, c11, remaining - 1, y);
}

// Derivative of order a along u and b along v at corner (cu, cv) of a degree-n
// patch, by the end-point rule: scaled forward differences of the control values.
template <class T>
T Derivative(const std::vector<T>& q, int n, int a, int b, int cu, int cv) {
  // Besides being the right value, the zero keeps i and j from going negative: with n = 2 and a =
  // 3 the far corner would start at i = -1.
  if (a > n || b > n) return Zero<T>();
  T sum = Zero<T>();
  for (int r = 0; r <= a; ++r) {
    for (int s = 0; s <= b; ++s) {
      const float sign = ((a - r) + (b - s)) % 2 == 0 ? 1.0f : -1.0f;
      const int i = cu == 0 ? r : n - a + r;
      const int j = cv == 0 ? s : n - b + s;
      sum = Add(sum, Mul(sign * Binomial(a, r) * Binomial(b, s), q[static_cast<std::size_t>((n + 1) * j + i)]));
    }
  }
  // For n = 2, a = 1, b = 0 and cu = 1 the loops give q2 - q1 and the factor is 2, so a row of 0,
  // 1, 4 yields 2 * (4 - 1) = 6.
  return Mul(FallingFactorial(n, a) * FallingFactorial(n, b), sum);
}

// The quantity d^(du + dv) S / du^du dv^dv over the whole grid: its corner
// data from the control values, then the subdivision.
template <class T>
void Sample(T* out, const std::vector<T>& q, int n, int level, int du, int dv) {
  const int grid = 1 << level;
  Corner<T> corner[2][2];
  for (int cv = 0; cv < 2; ++cv) {
    for (int cu = 0; cu < 2; ++cu) {
      corner[cv][cu] = {Derivative(q, n, du, dv, cu, cv), Derivative(q, n, du + 2, dv, cu, cv),
                        Derivative(q, n, du, dv + 2, cu, cv), Derivative(q, n, du + 2, dv + 2, cu, cv)};
      // At level 1 the rows hold 3 points, and the corners land at 0, 2, 6 and 8. At level 0 these
      // four are the whole grid.
      out[cv * grid * (grid + 1) + cu * grid] = corner[cv][cu].f;
    }
  }
  if (level > 0) {
    Subdivide(out, grid + 1, 0, 0, grid, corner[0][0], corner[0][1], corner[1][0], corner[1][1], level - 1, 0.25f);
  }
}

}  // namespace

int BezierRectangle::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

StringTree* BezierRectangle::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(BezierPatch::BuildStringTree(true));
  return tree;
}

int BezierRectangle::GetVertexQuantity(int level) const {
  if (level < 0 || level > MAX_LEVEL) return 0;
  const int side = (1 << level) + 1;
  return side * side;
}

int BezierRectangle::GetTriangleQuantity(int level) const {
  if (level < 0 || level > MAX_LEVEL) return 0;
  // Equals 2 * 4^level, two triangles per cell: level 2 has 16 cells and gives 2 << 4 = 32.
  return 2 << (2 * level);
}

void BezierRectangle::BuildIndices(TriMesh& target, int level, int vertex_start, int& triangle_start) {
  // The target needs an index array with room from triangle_start on; it is not checked here.
  const int grid = 1 << level;
  WriteGridTriangles(target.GetIndices()->GetElements() + 3 * triangle_start, vertex_start, grid, grid);
  triangle_start += 2 * grid * grid;
}

bool BezierRectangle::TessellateDegree(int n, int level, int control_quantity, const Vector3* points,
                                       const ColorRGB* colors, const Vector2* texture, TriMesh& target,
                                       int& vertex_start, int& triangle_start) const {
  Output out;
  if (!OpenOutput(level, control_quantity, points, colors, texture, target, vertex_start, triangle_start, out)) {
    return false;
  }
  // Advances triangle_start at once, while vertex_start keeps its old value until the end. No
  // failure return follows, so both starts move together.
  BuildIndices(target, level, vertex_start, triangle_start);
  const std::vector<Vector3> q = Gather(points);
  Sample(out.positions, q, n, level, 0, 0);
  if (out.normals != nullptr) {
    // These are the per-vertex tangents that BezierMesh includes in its memory charge; they are
    // freed on return.
    std::vector<Vector3> first(static_cast<std::size_t>(out.vertex_quantity));
    std::vector<Vector3> second(first.size());
    Sample(first.data(), q, n, level, 1, 0);
    Sample(second.data(), q, n, level, 0, 1);
    for (std::size_t k = 0; k < first.size(); ++k) out.normals[k] = UnitNormal(first[k], second[k]);
  }
  if (out.colors != nullptr) Sample(out.colors, Gather(colors), n, level, 0, 0);
  if (out.texture != nullptr) Sample(out.texture, Gather(texture), n, level, 0, 0);
  vertex_start += out.vertex_quantity;
  return true;
}
