/*
 * Samples a triangular Bezier patch into mesh vertices, normals and indices. Values and second
 * derivatives at the three patch corners come from differences of the control points; Subdivide
 * then fills the grid by repeated edge midpoints without looking at the control points again. The
 * same sampler serves positions, tangents, colours and texture coordinates, and the two tangents
 * are crossed into normals. Grid vertices and control points share one layout, rows that each get
 * one entry shorter, which RowStart turns into an index.
 */
#include "engine/surfaces/bezier/bezier_triangle.h"

#include <initializer_list>

#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/surfaces/bezier/bezier_values.h"

const TypeRecord BezierTriangle::TYPE("QsgBezierTriangle", &BezierPatch::TYPE);

namespace {

using namespace bezier;

// Edge directions of the grid: along a row (s), along a column (t), and the
// anti-diagonal (s decreasing as t grows).
enum Direction { ROW = 0, COLUMN = 1, ANTI_DIAGONAL = 2 };

// A sampled quantity at a sub-triangle corner with its second derivatives along the three directions.
template <class T>
struct Corner {
  T f;
  // Indexed by Direction. Reversing a direction leaves a second derivative unchanged, so an edge
  // may be walked from either end.
  T d[3];
};

// Up to degree 3 the second derivatives vary linearly along an edge, so their averages are exact
// and the midpoint can serve as a corner one level down. For s^2 from s = 0 to 1, the ends 0 and
// 1, derivatives 2 and 2 and x = 0.25 give 0.5 * (1 - 0.125 * 4) = 0.25.
template <class T>
Corner<T> Mid(const Corner<T>& a, const Corner<T>& b, int direction, float x) {
  Corner<T> m;
  m.f = EdgeMidpoint(a.f, b.f, a.d[direction], b.d[direction], x);
  for (int k = 0; k < 3; ++k) m.d[k] = Average(a.d[k], b.d[k]);
  return m;
}

// First local index of grid row r.
inline int RowStart(int grid, int r) {
  // For grid 4 the rows start at 0, 5, 9, 12 and 14.
  return r * (grid + 1) - r * (r - 1) / 2;
}

// An upright sub-triangle has corners (r, c), (r, c + h), (r + h, c); an
// inverted one (r, c + h), (r + h, c + h), (r + h, c); (row, column) pairs.
template <class T>
void Subdivide(T* out, int grid, bool upright, int r, int c, int h, const Corner<T>& a, const Corner<T>& b,
               const Corner<T>& cc, int remaining, float x) {
  const int g = h / 2;
  // x follows the squared edge length, so halving the edge quarters it.
  const float y = x * 0.25f;
  auto at = [&](int row, int column) -> T& { return out[RowStart(grid, row) + column]; };
  if (upright) {
    const Corner<T> ab = Mid(a, b, ROW, x);
    const Corner<T> ac = Mid(a, cc, COLUMN, x);
    const Corner<T> bc = Mid(b, cc, ANTI_DIAGONAL, x);
    at(r, c + g) = ab.f;
    at(r + g, c) = ac.f;
    at(r + g, c + g) = bc.f;
    // Here h is 2 and g is 1, so no unwritten grid vertex is left inside this triangle.
    if (remaining <= 0) return;
    Subdivide(out, grid, true, r, c, g, a, ab, ac, remaining - 1, y);
    Subdivide(out, grid, true, r, c + g, g, ab, b, bc, remaining - 1, y);
    Subdivide(out, grid, true, r + g, c, g, ac, bc, cc, remaining - 1, y);
    // The middle child is inverted, so its corners are passed in that order: (r, c + g), (r + g, c
    // + g), (r + g, c).
    Subdivide(out, grid, false, r, c, g, ab, bc, ac, remaining - 1, y);
  } else {
    // The corner order differs from the upright case, so the first edge now runs along a column
    // and the second along a row. The direction must match the edge, or Mid picks the wrong second
    // derivative.
    const Corner<T> ab = Mid(a, b, COLUMN, x);
    const Corner<T> bc = Mid(b, cc, ROW, x);
    const Corner<T> ca = Mid(cc, a, ANTI_DIAGONAL, x);
    at(r + g, c + h) = ab.f;
    at(r + h, c + g) = bc.f;
    at(r + g, c + g) = ca.f;
    if (remaining <= 0) return;
    Subdivide(out, grid, false, r, c + g, g, a, ab, ca, remaining - 1, y);
    Subdivide(out, grid, false, r + g, c + g, g, ab, b, bc, remaining - 1, y);
    Subdivide(out, grid, false, r + g, c, g, ca, bc, cc, remaining - 1, y);
    // The middle child of an inverted triangle is upright again, with its first corner at ca.
    Subdivide(out, grid, true, r + g, c + g, g, ca, ab, bc, remaining - 1, y);
  }
}

// Control values of a degree-n patch addressed as b(i, j).
template <class T>
struct ControlTriangle {
  // Held by reference, so the vector must outlive this object.
  const std::vector<T>& q;
  int n;
  const T& At(int i, int j) const { return q[static_cast<std::size_t>(RowStart(n, j) + i)]; }

  // The differences along the listed directions (the last applied first) from b(i, j).
  T Difference(const int* directions, int count, int i, int j) const {
    // Each call peels off the last direction until single control points remain, so count
    // directions cost 2^count reads.
    if (count == 0) return At(i, j);
    const int d = directions[count - 1];
    if (d == ROW) return Sub(Difference(directions, count - 1, i + 1, j), Difference(directions, count - 1, i, j));
    if (d == COLUMN) return Sub(Difference(directions, count - 1, i, j + 1), Difference(directions, count - 1, i, j));
    return Sub(Difference(directions, count - 1, i, j + 1), Difference(directions, count - 1, i + 1, j));
  }

  // The derivative along the listed directions at corner 0 (s = t = 0), 1 (s = 1) or 2 (t = 1).
  T Derivative(std::initializer_list<int> directions, int corner) const {
    const int k = static_cast<int>(directions.size());
    // A derivative of higher order than the degree vanishes; returning here also keeps m from
    // going negative.
    if (k > n) return Zero<T>();
    const int m = n - k;
    // Starting k steps short of the corner keeps the differences inside the triangle. For n = 3, k
    // = 2 at corner 1, i is 1 and ROW twice reads b(1, 0), b(2, 0) and b(3, 0), scaled by 3 * 2 =
    // 6.
    const int i = corner == 1 ? m : 0;
    const int j = corner == 2 ? m : 0;
    return Mul(FallingFactorial(n, k), Difference(directions.begin(), k, i, j));
  }
};

// The quantity (the value, or its derivative along the given direction) over the whole grid.
template <class T>
void Sample(T* out, const std::vector<T>& q, int n, int level, int tangent = -1) {
  const int grid = 1 << level;
  const ControlTriangle<T> control{q, n};
  Corner<T> corner[3];
  // The start and end of row 0 and the single vertex of the last row; for grid 4 these are 0, 4
  // and 14.
  const int local[3] = {0, grid, grid * (grid + 3) / 2};
  for (int k = 0; k < 3; ++k) {
    if (tangent < 0) {
      corner[k].f = control.Derivative({}, k);
      for (int d = 0; d < 3; ++d) corner[k].d[d] = control.Derivative({d, d}, k);
    } else {
      corner[k].f = control.Derivative({tangent}, k);
      // The tangent's own second derivatives are third derivatives of the patch, hence zero for
      // degree 2.
      for (int d = 0; d < 3; ++d) corner[k].d[d] = control.Derivative({tangent, d, d}, k);
    }
    out[local[k]] = corner[k].f;
  }
  // Each patch edge has length 1 in its direction's parameter, so x starts at 1 / 4. At level 0
  // the three corners are the whole grid.
  if (level > 0) Subdivide(out, grid, true, 0, 0, grid, corner[0], corner[1], corner[2], level - 1, 0.25f);
}

}  // namespace

int BezierTriangle::RegisterStreamFactory() {
  // No create function is given, as the constructors are protected and the derived patches
  // register their own.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

StringTree* BezierTriangle::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(BezierPatch::BuildStringTree(true));
  return tree;
}

int BezierTriangle::GetVertexQuantity(int level) const {
  if (level < 0 || level > MAX_LEVEL) return 0;
  const int grid = 1 << level;
  // Level 2 has grid 4 and 5 * 6 / 2 = 15 vertices.
  return (grid + 1) * (grid + 2) / 2;
}

int BezierTriangle::GetTriangleQuantity(int level) const {
  if (level < 0 || level > MAX_LEVEL) return 0;
  return 1 << (2 * level);
}

void BezierTriangle::BuildIndices(TriMesh& target, int level, int vertex_start, int& triangle_start) {
  const int grid = 1 << level;
  // Located before the loop advances triangle_start; from then on both move together.
  int32_t* indices = target.GetIndices()->GetElements() + 3 * triangle_start;
  for (int row = 0; row < grid; ++row) {
    const int first = RowStart(grid, row);
    const int last = first + grid - row;
    for (int v = first; v < last; ++v) {
      // The vertex in the same column of the next row: for grid 4, row 1, v = 5 gives w = 9.
      const int w = v + grid + 1 - row;
      *indices++ = vertex_start + v;
      *indices++ = vertex_start + v + 1;
      *indices++ = vertex_start + w;
      ++triangle_start;
      // The last upright triangle of a row has no inverted neighbour to its right. Level 1 thus
      // yields (0, 1, 3), (1, 4, 3), (1, 2, 4) and (3, 4, 5).
      if (v + 1 == last) continue;
      *indices++ = vertex_start + v + 1;
      *indices++ = vertex_start + w + 1;
      *indices++ = vertex_start + w;
      ++triangle_start;
    }
  }
}

bool BezierTriangle::TessellateDegree(int n, int level, int control_quantity, const Vector3* points,
                                      const ColorRGB* colors, const Vector2* texture, TriMesh& target,
                                      int& vertex_start, int& triangle_start) const {
  Output out;
  if (!OpenOutput(level, control_quantity, points, colors, texture, target, vertex_start, triangle_start, out)) {
    return false;
  }
  BuildIndices(target, level, vertex_start, triangle_start);
  const std::vector<Vector3> q = Gather(points);
  Sample(out.positions, q, n, level);
  if (out.normals != nullptr) {
    // A unit normal is not a polynomial, so it cannot be subdivided itself; the tangents are
    // sampled and crossed at each vertex. The order s then t agrees with the winding from
    // BuildIndices.
    std::vector<Vector3> along_s(static_cast<std::size_t>(out.vertex_quantity));
    std::vector<Vector3> along_t(along_s.size());
    Sample(along_s.data(), q, n, level, ROW);
    Sample(along_t.data(), q, n, level, COLUMN);
    for (std::size_t k = 0; k < along_s.size(); ++k) out.normals[k] = UnitNormal(along_s[k], along_t[k]);
  }
  if (out.colors != nullptr) Sample(out.colors, Gather(colors), n, level);
  if (out.texture != nullptr) Sample(out.texture, Gather(texture), n, level);
  // Advanced only now, because BuildIndices needed the patch's first vertex; triangle_start has
  // already moved there.
  vertex_start += out.vertex_quantity;
  return true;
}
