/*
 * Times matrix, quaternion, bounding-sphere, frustum and curve routines with Google Benchmark.
 * Inputs are built before each state loop, so the figures cover the calls and small per-pass
 * updates, not the setup. Loops either feed a result back in or step a parameter, which varies the
 * input, and DoNotOptimize keeps the compiler from discarding results nobody reads.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/bounding_sphere.h"
#include "engine/foundation/frustum.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/tcb_curve.h"

namespace {

void BM_Matrix4Multiply(benchmark::State& state) {
  Matrix4 a = Matrix4::FromMatrix3(Matrix3::FromAxisAngle(Vector3(0, 0.6f, 0.8f), 0.3f));
  const Matrix4 b = Matrix4::Translation(Vector3(1, 2, 3));
  for (auto _ : state) {
    // Feeding the product back makes each pass wait for the last. Since b only translates, the
    // rotation part of a stays put while its translation grows by the rotated (1, 2, 3).
    a = Matrix4::Multiply(a, b);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Matrix4Multiply);

void BM_Matrix4Inverse(benchmark::State& state) {
  Matrix4 a = Matrix4::Multiply(Matrix4::Translation(Vector3(1, 2, 3)),
                                Matrix4::FromMatrix3(Matrix3::FromAxisAngle(Vector3(0, 0.6f, 0.8f), 0.3f)));
  for (auto _ : state) {
    // Inverting in place alternates between the rigid transform and its inverse. Both have
    // determinant 1 up to rounding, so the early exit for singular matrices isn't what gets timed.
    a = Matrix4::Inverse(a);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_Matrix4Inverse);

void BM_QuaternionSlerp(benchmark::State& state) {
  const Quaternion p = Quaternion::FromAxisAngle(Vector3::UNIT_X, 0.2f);
  const Quaternion q = Quaternion::FromAxisAngle(Vector3::UNIT_Y, 1.3f);
  float t = 0;
  for (auto _ : state) {
    // The test precedes the step, so t may pass 1 slightly for one call before restarting at 0.
    t = t > 1 ? 0 : t + 0.001f;
    benchmark::DoNotOptimize(Quaternion::Slerp(t, p, q));
  }
}
BENCHMARK(BM_QuaternionSlerp);

void BM_QuaternionSquad(benchmark::State& state) {
  const Quaternion p = Quaternion::FromAxisAngle(Vector3::UNIT_X, 0.2f);
  const Quaternion a = Quaternion::FromAxisAngle(Vector3::UNIT_Z, 0.4f);
  const Quaternion b = Quaternion::FromAxisAngle(Vector3::UNIT_Z, 0.9f);
  const Quaternion q = Quaternion::FromAxisAngle(Vector3::UNIT_Y, 1.3f);
  float t = 0;
  for (auto _ : state) {
    t = t > 1 ? 0 : t + 0.001f;
    benchmark::DoNotOptimize(Quaternion::Squad(t, p, a, b, q, 1));
  }
}
BENCHMARK(BM_QuaternionSquad);

void BM_QuaternionToRotationMatrix(benchmark::State& state) {
  Quaternion q = Quaternion::FromAxisAngle(Vector3(0, 0.6f, 0.8f), 0.7f);
  for (auto _ : state) {
    // The figure covers the round trip, quaternion to matrix and back.
    const Matrix3 m = Quaternion::ToRotationMatrix(q);
    q = Quaternion::FromRotationMatrix(m);
    benchmark::DoNotOptimize(q);
  }
}
BENCHMARK(BM_QuaternionToRotationMatrix);

void BM_BoundingSphereFromPoints(benchmark::State& state) {
  std::vector<Vector3> points;
  // The moduli share no factor, so points repeat after 17 * 5 * 11 = 935; with 1000 points the
  // last 65 are duplicates.
  for (int i = 0; i < state.range(0); ++i) points.emplace_back(float(i % 17), float(i % 5), float(i % 11));
  BoundingSphere sphere;
  for (auto _ : state) {
    sphere.ComputeFromPoints(static_cast<int>(points.size()), points.data());
    benchmark::DoNotOptimize(sphere);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BoundingSphereFromPoints)->Arg(1000);

void BM_FrustumIntersectsBox(benchmark::State& state) {
  const Frustum f;
  OrientedBox box;
  box.extent[0] = box.extent[1] = box.extent[2] = 0.1f;
  float x = 0;
  for (auto _ : state) {
    // After the first climb from 0, x sweeps from -3 to just past 3 in about 600 steps.
    x = x > 3 ? -3 : x + 0.01f;
    box.centre = Vector3(x, 0.5f, 1.5f);
    benchmark::DoNotOptimize(FrustumIntersectsBox(f, box));
  }
}
BENCHMARK(BM_FrustumIntersectsBox);

void BM_TCBCurveSample(benchmark::State& state) {
  const int keys = 16;
  std::vector<float> times;
  std::vector<Vector3> points;
  for (int i = 0; i < keys; ++i) {
    // Key times run evenly from 0 to 1 (i / 15), matching the range sampled below.
    times.push_back(static_cast<float>(i) / (keys - 1));
    points.emplace_back(float(i), float(i * i % 7), float(i % 3));
  }
  const TCBCurve curve(times, points, std::vector<float>(keys, 0.1f), std::vector<float>(keys, 0.0f),
                       std::vector<float>(keys, -0.2f));
  // Allocated once, outside the loop, so the timing leaves out the heap.
  std::vector<Vector3> out(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    curve.SamplePositions(0, 1, static_cast<int>(out.size()), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TCBCurveSample)->Arg(256);

}  // namespace
