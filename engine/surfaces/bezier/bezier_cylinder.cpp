/*
 * Tessellates a surface spanned by two Bezier curves of the same degree, with straight lines
 * between them. TessellateDegree opens the output, writes the triangle indices and calls Sample
 * for positions, normals, colors and texture coordinates as they are present. Sample finds the
 * ends of both curves exactly, fills the two outer rows by halving spans, and averages those rows
 * to get the ones between. The level sets the columns along the curves, m_cylinder_level the rows
 * across.
 */
#include "engine/surfaces/bezier/bezier_cylinder.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/surfaces/bezier/bezier_values.h"

const TypeRecord BezierCylinder::TYPE("QsgBezierCylinder", &BezierPatch::TYPE);

namespace {

using namespace bezier;

// A curve quantity at a span end with its second derivative along the curve.
template <class T>
struct End {
  T f, d;
};

// Samples of one curve quantity between grid positions a and b, then both halves.
template <class T>
void Refine(T* row, int a, int b, const End<T>& ea, const End<T>& eb, int remaining, float x) {
  const int m = (a + b) / 2;
  // The midpoint is corrected by the second derivatives at the two ends. Their average is the true
  // second derivative at the middle just when that derivative is linear over the span, as it is
  // for curves up to degree 3.
  const End<T> mid{EdgeMidpoint(ea.f, eb.f, ea.d, eb.d, x), Average(ea.d, eb.d)};
  row[m] = mid.f;
  if (remaining <= 0) return;
  // x follows the square of the span's width, so half the width takes a quarter: 0.25, then
  // 0.0625. With 4 columns, position 2 is written first, then 1 and 3.
  Refine(row, a, m, ea, mid, remaining - 1, x * 0.25f);
  Refine(row, m, b, mid, eb, remaining - 1, x * 0.25f);
}

// Derivative of order k of the degree-n curve over q[first..first + n] at its start (end 0) or end (end 1).
template <class T>
T CurveDerivative(const std::vector<T>& q, int first, int n, int k, int end) {
  // Reached for low degrees: normals of a degree 2 curve ask for order 3. It also keeps the index
  // below within the curve.
  if (k > n) return Zero<T>();
  T sum = Zero<T>();
  for (int r = 0; r <= k; ++r) {
    // Signs alternate so that the last term is positive. For n = 3, k = 2 at the end, the sum is
    // q[1] - 2 q[2] + q[3], which is then multiplied by 3 * 2 = 6.
    const float sign = (k - r) % 2 == 0 ? 1.0f : -1.0f;
    const int i = end == 0 ? r : n - k + r;
    sum = Add(sum, Mul(sign * Binomial(k, r), q[static_cast<std::size_t>(first + i)]));
  }
  return Mul(FallingFactorial(n, k), sum);
}

// Rows between lo and hi (first local indices) as averages, upper half first.
template <class T>
void FillRows(T* out, int columns, int lo, int hi, int remaining) {
  // lo and hi are vertex indices, hence the division by the row length. With 4 columns and 4 row
  // steps, lo = 0 and hi = 20 give 4 steps and mid = 10, the start of row 2.
  const int rows_between = (hi - lo) / (columns + 1);
  const int mid = lo + rows_between / 2 * (columns + 1);
  for (int j = 0; j <= columns; ++j) out[mid + j] = Average(out[lo + j], out[hi + j]);
  if (remaining <= 0) return;
  FillRows(out, columns, mid, hi, remaining - 1);
  FillRows(out, columns, lo, mid, remaining - 1);
}

// The quantity (the value, or with derivative 1 its derivative along the
// curves) on both curves, then the rows between them.
template <class T>
void Sample(T* out, const std::vector<T>& q, int n, int level, int cylinder_level, int derivative) {
  const int columns = 1 << level;
  const int top_row = (1 << cylinder_level) * (columns + 1);
  for (int curve = 0; curve < 2; ++curve) {
    T* row = out + curve * top_row;
    // The second curve's n + 1 control values follow the first curve's in q.
    const int first = curve * (n + 1);
    const End<T> start{CurveDerivative(q, first, n, derivative, 0), CurveDerivative(q, first, n, derivative + 2, 0)};
    const End<T> end{CurveDerivative(q, first, n, derivative, 1), CurveDerivative(q, first, n, derivative + 2, 1)};
    row[0] = start.f;
    row[columns] = end.f;
    if (level > 0) Refine(row, 0, columns, start, end, level - 1, 0.25f);
  }
  if (cylinder_level > 0) FillRows(out, columns, 0, top_row, cylinder_level - 1);
}

}  // namespace

int BezierCylinder::RegisterStreamFactory() {
  // Null stands where a type that streams build, such as VertexShader, passes its create function.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

void BezierCylinder::Load(Stream& stream, StreamLink& link) {
  BezierPatch::Load(stream, link);
  // Any level loads; one outside 0..MAX_CYLINDER_LEVEL counts no vertices and tessellates nothing.
  stream.Read(m_cylinder_level);
}

void BezierCylinder::Save(Stream& stream) const {
  BezierPatch::Save(stream);
  stream.Write(m_cylinder_level);
}

StringTree* BezierCylinder::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("cyln level =", m_cylinder_level));
  tree->AddChild(BezierPatch::BuildStringTree(true));
  return tree;
}

int BezierCylinder::GetMemorySize() const {
  return BezierPatch::GetMemorySize() + 4;
}

int BezierCylinder::GetStreamSize() const {
  return BezierPatch::GetStreamSize() + 4;
}

int BezierCylinder::GetVertexQuantity(int level) const {
  if (level < 0 || level > MAX_LEVEL || m_cylinder_level < 0 || m_cylinder_level > MAX_CYLINDER_LEVEL) return 0;
  // Level 2 with cylinder level 1 gives 3 rows of 5 vertices, 15 in all.
  return ((1 << m_cylinder_level) + 1) * ((1 << level) + 1);
}

int BezierCylinder::GetTriangleQuantity(int level) const {
  if (level < 0 || level > MAX_LEVEL || m_cylinder_level < 0 || m_cylinder_level > MAX_CYLINDER_LEVEL) return 0;
  // Two triangles a cell: for levels 1 and 2, 2 << 3 = 16 = 2 * 2 rows * 4 columns.
  return 2 << (m_cylinder_level + level);
}

void BezierCylinder::BuildIndices(TriMesh& target, int level, int cylinder_level, int vertex_start,
                                  int& triangle_start) {
  const int columns = 1 << level;
  const int rows = 1 << cylinder_level;
  WriteGridTriangles(target.GetIndices()->GetElements() + 3 * triangle_start, vertex_start, columns, rows);
  triangle_start += 2 * columns * rows;
}

bool BezierCylinder::TessellateDegree(int n, int level, int control_quantity, const Vector3* points,
                                      const ColorRGB* colors, const Vector2* texture, TriMesh& target,
                                      int& vertex_start, int& triangle_start) const {
  Output out;
  if (!OpenOutput(level, control_quantity, points, colors, texture, target, vertex_start, triangle_start, out)) {
    return false;
  }
  // Moves triangle_start on at once, while vertex_start keeps this patch's first vertex until the
  // samples are written.
  BuildIndices(target, level, m_cylinder_level, vertex_start, triangle_start);
  const std::vector<Vector3> q = Gather(points);
  Sample(out.positions, q, n, level, m_cylinder_level, 0);
  if (out.normals != nullptr) {
    // Across the curves the derivative is T(u) - B(u) on every row.
    const int columns = 1 << level;
    const int top_row = (1 << m_cylinder_level) * (columns + 1);
    std::vector<Vector3> along(static_cast<std::size_t>(out.vertex_quantity));
    std::vector<Vector3> across(along.size());
    Sample(along.data(), q, n, level, m_cylinder_level, 1);
    for (std::size_t k = 0; k < across.size(); ++k) {
      const int j = static_cast<int>(k) % (columns + 1);
      // Reads the positions sampled above, so they must come first. With 4 columns, k = 7 lies in
      // column 2 and takes the top row's vertex 2 minus the bottom row's.
      across[k] = Sub(out.positions[top_row + j], out.positions[j]);
    }
    for (std::size_t k = 0; k < along.size(); ++k) out.normals[k] = UnitNormal(along[k], across[k]);
  }
  if (out.colors != nullptr) Sample(out.colors, Gather(colors), n, level, m_cylinder_level, 0);
  if (out.texture != nullptr) Sample(out.texture, Gather(texture), n, level, m_cylinder_level, 0);
  vertex_start += out.vertex_quantity;
  return true;
}
