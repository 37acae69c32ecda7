/*
 * Times two surface jobs over doubling grid sizes and fits their growth against n * n: building
 * collapse records for a grid mesh, and running one frame of terrain detail. The inputs are
 * computed by formula, so each run measures the same data.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/surfaces/clod/collapse_record_builder.h"
#include "engine/surfaces/terrain/terrain_page.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

// Collapse records of an n x n grid; n doubles from one size to the next.
void BM_BuildCollapseRecords(benchmark::State& state) {
  const GridMesh grid = MakeGrid(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The builder gets writable pointers, so each pass works on fresh copies that stay alive until
    // it ends. The copying is part of the measured time.
    std::vector<Vector3> vertices = grid.vertices;
    std::vector<int32_t> indices = grid.indices;
    CollapseMeshArrays mesh;
    mesh.vertex_quantity = static_cast<int>(vertices.size());
    mesh.vertices = vertices.data();
    mesh.triangle_quantity = static_cast<int>(indices.size() / 3);
    mesh.indices = indices.data();
    CollapseRecordBuilder builder;
    benchmark::DoNotOptimize(builder.BuildCollapseRecords(mesh));
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_BuildCollapseRecords)->RangeMultiplier(2)->Range(8, 64)->Complexity();

// One frame of terrain simplification (reset, simplify, rebuild) while the
// eye moves over a page of size n + 1.
void BM_TerrainFrame(benchmark::State& state) {
  StartEngine();
  const int size = static_cast<int>(state.range(0)) + 1;
  std::vector<uint16_t> heights;
  for (int i = 0; i < size * size; ++i) heights.push_back(static_cast<uint16_t>((i * 7919) % 65536));
  RefPtr<TerrainPage> page(new TerrainPage(size, heights, Vector2(0, 0), 0.0f, 20.0f, 1.0f));
  RefPtr<Camera> camera(new Camera());
  camera->SetFrustum(60.0f, 1.0f, 1.0f, 1000.0f);
  RecordingRenderer renderer;
  renderer.SetCamera(camera);
  float t = 0.0f;
  for (auto _ : state) {
    // The eye crosses the page in steps of a hundredth of its width and starts over once t has
    // passed 1.
    t = t > 1.0f ? 0.0f : t + 0.01f;
    const Vector3 eye(t * static_cast<float>(size - 1), 5.0f, 30.0f);
    const Vector3 direction(0.0f, 0.6f, -0.8f);
    camera->SetFrame(eye, Vector3(-1, 0, 0), Vector3(0, 0.8f, 0.6f), direction);
    // The detail is chosen from reset blocks, and the mesh is then built from that choice, so the
    // order must stay.
    page->ResetBlocks();
    page->Simplify(renderer, eye, direction, false);
    page->BuildMesh();
    // Keeps recorded calls from piling up over the iterations.
    renderer.calls.clear();
    benchmark::DoNotOptimize(page->GetTriangleQuantity());
  }
  state.SetComplexityN(state.range(0) * state.range(0));
}
BENCHMARK(BM_TerrainFrame)->RangeMultiplier(2)->Range(16, 128)->Complexity();

}  // namespace
