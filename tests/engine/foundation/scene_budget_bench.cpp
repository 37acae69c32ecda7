// What a scene's frame pays to count its work: a unit taken at a time, as the
// walks take it, in a frame of the player and in a scene's own frame, where
// the frame's clock is read every few units.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

#include "core/player/frame_clock.h"
#include "engine/foundation/scene_budget.h"

namespace {

void TakeUnits(benchmark::State& state, bool in_player_frame) {
  const auto budget = std::make_shared<SceneBudget>("bench.oxa");
  budget->SetFrameWorkLimit(static_cast<std::size_t>(-1) - 1);
  FrameClockC& player = FrameClockC::player();
  // A frame of a few milliseconds, as a scene's frame is: far below the time limit.
  const auto begin = [&] {
    if (in_player_frame) player.begin_frame();
    budget->BeginFrame();
  };
  std::size_t taken = 0;
  begin();
  for (auto _ : state) {
    if ((++taken & 0xFFFF) == 0) begin();
    benchmark::DoNotOptimize(budget->TakeFrameWork(1));
  }
  if (in_player_frame) player.end_frame();
  state.SetItemsProcessed(state.iterations());
}

void BM_TakeFrameWorkInAPlayerFrame(benchmark::State& state) {
  TakeUnits(state, true);
}
void BM_TakeFrameWorkInTheScenesOwnFrame(benchmark::State& state) {
  TakeUnits(state, false);
}

BENCHMARK(BM_TakeFrameWorkInAPlayerFrame);
BENCHMARK(BM_TakeFrameWorkInTheScenesOwnFrame);

}  // namespace
