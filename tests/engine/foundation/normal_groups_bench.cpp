// Loads of the found streams whose meshes share the data of their normal
// groups: 1,024 meshes whose lists the budget refuses, and 64 meshes whose
// lists it holds. Reports the bytes each load leaves charged.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/scene_budget.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

std::vector<uint8_t> CorpusFile(const char* name) {
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void LoadFound(benchmark::State& state, const char* name) {
  StartEngine();
  const std::vector<uint8_t> data = CorpusFile(name);
  if (data.empty()) {
    state.SkipWithError("stream missing");
    return;
  }
  platform::DebugOutputCapture capture;
  std::size_t charged = 0;
  for (auto _ : state) {
    auto budget = std::make_shared<SceneBudget>(std::string(name) + ".oxa");
    const ScopedSceneBudget scope(budget);
    std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    benchmark::DoNotOptimize(tops.data());
    charged = budget->GetBytesInUse();
    state.PauseTiming();
    tops.clear();
    state.ResumeTiming();
  }
  state.counters["charged_MB"] = static_cast<double>(charged) / (1 << 20);
}

void BM_LoadNormalRefusals(benchmark::State& state) {
  LoadFound(state, "load_normal_refusals");
}
void BM_LoadNormalLists(benchmark::State& state) {
  LoadFound(state, "load_normal_lists");
}

BENCHMARK(BM_LoadNormalRefusals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadNormalLists)->Unit(benchmark::kMillisecond);

}  // namespace
