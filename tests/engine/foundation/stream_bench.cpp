#include <benchmark/benchmark.h>

#include <vector>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

// Top-level holders, each referencing its own one-element container: two records per holder.
std::vector<uint8_t> MakeStream(int holders) {
  StartEngine();
  TestHolder::RegisterTestFactory();
  Stream out;
  for (int i = 0; i < holders; ++i) {
    RefPtr<TestHolder> holder(new TestHolder());
    holder->value = i;
    holder->ints = new SmartIntDataContainer(1);
    (*holder->ints)[0] = i;
    out.AddTopLevel(holder);
  }
  std::vector<uint8_t> data;
  out.SaveToBuffer(data);
  return data;
}

void BM_StreamLoad(benchmark::State& state) {
  const int holders = static_cast<int>(state.range(0)) / 2;
  const std::vector<uint8_t> data = MakeStream(holders);
  for (auto _ : state) {
    Stream stream;
    const bool ok = stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
// Both ends of the range: the cost per record is to stay flat as the stream grows.
BENCHMARK(BM_StreamLoad)->Arg(12500)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_StreamSave(benchmark::State& state) {
  const int holders = static_cast<int>(state.range(0)) / 2;
  const std::vector<uint8_t> data = MakeStream(holders);
  Stream stream;
  stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
  for (auto _ : state) {
    std::vector<uint8_t> saved;
    benchmark::DoNotOptimize(stream.SaveToBuffer(saved));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StreamSave)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
