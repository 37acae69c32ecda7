/*
 * Measures how many vertices per second the patch classes write at levels 1 to 7, next to a direct
 * evaluation of the bicubic patch from its Bernstein sums. Control points and output storage are
 * made before each timed loop, so an iteration costs evaluation and writing. The rate is the
 * vertex count of one pass times the iterations.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/tri_mesh.h"
#include "engine/surfaces/bezier/bezier_rectangle3.h"
#include "engine/surfaces/bezier/bezier_triangle3.h"

namespace {

std::vector<Vector3> ControlPoints() {
  std::vector<Vector3> points;
  // A 4 x 4 grid in x and y. The heights cycle through 0, 0.6, 1.2, 0.3 and 0.9, so the surface is
  // curved rather than flat.
  for (int k = 0; k < 16; ++k) points.emplace_back(float(k % 4), float(k / 4), 0.3f * float((k * 7) % 5));
  return points;
}

std::vector<int32_t> Identity(int count) {
  std::vector<int32_t> indices;
  for (int k = 0; k < count; ++k) indices.push_back(k);
  return indices;
}

// Vertices written per second when a patch is tessellated at the level (the argument), normals included.
void Tessellate(benchmark::State& state, const BezierPatch& patch) {
  const int level = static_cast<int>(state.range(0));
  const std::vector<Vector3> points = ControlPoints();
  RefPtr<TriMesh> target(new TriMesh());
  target->Reallocate(patch.GetVertexQuantity(level), patch.GetTriangleQuantity(level));
  for (auto _ : state) {
    // Both starts return to 0 in each iteration, so the passes overwrite the same range and a
    // target sized for one patch is enough.
    int vertex_start = 0;
    int triangle_start = 0;
    patch.Tessellate(level, 16, points.data(), nullptr, nullptr, *target, vertex_start, triangle_start);
    benchmark::DoNotOptimize(target->GetVertices()->GetElements());
  }
  state.counters["vertices"] =
      benchmark::Counter(static_cast<double>(patch.GetVertexQuantity(level)) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
}

void BM_TessellateRectangle3(benchmark::State& state) {
  RefPtr<BezierPatch> patch(new BezierRectangle3(Identity(16)));
  Tessellate(state, *patch);
}
BENCHMARK(BM_TessellateRectangle3)->DenseRange(1, 7);

void BM_TessellateTriangle3(benchmark::State& state) {
  // A cubic triangle has 4 + 3 + 2 + 1 = 10 control points, so the last six of the sixteen stay
  // unused.
  RefPtr<BezierPatch> patch(new BezierTriangle3(Identity(10)));
  Tessellate(state, *patch);
}
BENCHMARK(BM_TessellateTriangle3)->DenseRange(1, 7);

// The same bicubic patch evaluated point by point from its Bernstein sums, for comparison.
void BM_EvaluateRectangle3Directly(benchmark::State& state) {
  const int n = 1 << state.range(0);
  const std::vector<Vector3> q = ControlPoints();
  // Level 1 gives n = 2 and 9 points, level 7 gives n = 128 and 16,641. Positions alone are
  // computed here, without normals.
  std::vector<Vector3> out(static_cast<std::size_t>((n + 1) * (n + 1)));
  for (auto _ : state) {
    for (int j = 0; j <= n; ++j) {
      const float v = float(j) / float(n);
      const float bv[4] = {(1 - v) * (1 - v) * (1 - v), 3 * v * (1 - v) * (1 - v), 3 * v * v * (1 - v), v * v * v};
      for (int i = 0; i <= n; ++i) {
        const float u = float(i) / float(n);
        const float bu[4] = {(1 - u) * (1 - u) * (1 - u), 3 * u * (1 - u) * (1 - u), 3 * u * u * (1 - u), u * u * u};
        Vector3 p(0, 0, 0);
        for (int r = 0; r < 4; ++r) {
          for (int c = 0; c < 4; ++c) p += q[static_cast<std::size_t>(4 * r + c)] * (bu[c] * bv[r]);
        }
        out[static_cast<std::size_t>(j * (n + 1) + i)] = p;
      }
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["vertices"] = benchmark::Counter(
      static_cast<double>(out.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EvaluateRectangle3Directly)->DenseRange(1, 7);

}  // namespace
