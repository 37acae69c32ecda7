#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

constexpr int kSmallRecords = 12500;
constexpr int kLargeRecords = 200000;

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

// Page faults of this process so far: fresh memory from the kernel.
long PageFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Seconds one load of the data takes. The loaded tree goes back with the stream
// and is freed by the caller after the clock has stopped.
double TimeLoad(const std::vector<uint8_t>& data, std::unique_ptr<Stream>& stream, benchmark::State& state) {
  stream = std::make_unique<Stream>();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = stream->LoadFromMemory(0, static_cast<int>(data.size()), data.data());
  const double seconds = Seconds(start);
  if (!ok) state.SkipWithError("load failed");
  return seconds;
}

// What a load cannot do without: the same objects made and filled in the same
// order, then a second pass that sets each holder's link once all exist.
double TimeSameObjects(int holders, std::vector<RefPtr<Object>>& objects) {
  objects.clear();
  objects.reserve(2 * static_cast<std::size_t>(holders));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < holders; ++i) {
    TestHolder* holder = new TestHolder();
    holder->value = i;
    objects.emplace_back(holder);
    SmartIntDataContainer* ints = new SmartIntDataContainer(1);
    (*ints)[0] = i;
    objects.emplace_back(ints);
  }
  for (std::size_t i = 0; i < objects.size(); i += 2) {
    static_cast<TestHolder*>(objects[i].Get())->ints = static_cast<SmartIntDataContainer*>(objects[i + 1].Get());
  }
  return Seconds(start);
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
  return values[values.size() / 2];
}

void BM_StreamLoad(benchmark::State& state) {
  const int holders = static_cast<int>(state.range(0)) / 2;
  const std::vector<uint8_t> data = MakeStream(holders);
  std::unique_ptr<Stream> stream;
  long faults = 0;
  for (auto _ : state) {
    const long before = PageFaults();
    state.SetIterationTime(TimeLoad(data, stream, state));
    faults += PageFaults() - before;
    stream.reset();
  }
  state.counters["faults_per_rec"] =
      static_cast<double>(faults) / static_cast<double>(state.iterations() * state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_StreamLoad)->Arg(kSmallRecords)->Arg(kLargeRecords)->UseManualTime()->Unit(benchmark::kMillisecond);

// A load and the release of the tree it made, as a caller that loads streams one
// after another sees them.
void BM_StreamLoadAndRelease(benchmark::State& state) {
  const int holders = static_cast<int>(state.range(0)) / 2;
  const std::vector<uint8_t> data = MakeStream(holders);
  for (auto _ : state) {
    Stream stream;
    const bool ok = stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
    benchmark::DoNotOptimize(ok);
    if (!ok) state.SkipWithError("load failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StreamLoadAndRelease)->Arg(kSmallRecords)->Arg(kLargeRecords)->Unit(benchmark::kMillisecond);

// Both ends in one run: the median microseconds per record of loads of 12,500 and
// of 200,000 records, their ratio, and the same for making the same objects
// without a stream, which shows what the memory of the larger tree costs by itself.
void BM_StreamLoadFlatness(benchmark::State& state) {
  const std::vector<uint8_t> small = MakeStream(kSmallRecords / 2);
  const std::vector<uint8_t> large = MakeStream(kLargeRecords / 2);
  constexpr int kSmallPerLarge = kLargeRecords / kSmallRecords;
  std::vector<double> small_load, large_load, small_objects, large_objects;
  std::unique_ptr<Stream> stream;
  std::vector<RefPtr<Object>> objects;
  for (auto _ : state) {
    double seconds = 0.0;
    for (int i = 0; i < kSmallPerLarge; ++i) {
      small_load.push_back(TimeLoad(small, stream, state));
      seconds += small_load.back();
      stream.reset();
    }
    large_load.push_back(TimeLoad(large, stream, state));
    seconds += large_load.back();
    stream.reset();
    for (int i = 0; i < kSmallPerLarge; ++i) {
      small_objects.push_back(TimeSameObjects(kSmallRecords / 2, objects));
      objects.clear();
    }
    large_objects.push_back(TimeSameObjects(kLargeRecords / 2, objects));
    objects.clear();
    state.SetIterationTime(seconds);
  }
  const double small_us = Median(small_load) * 1e6 / kSmallRecords;
  const double large_us = Median(large_load) * 1e6 / kLargeRecords;
  const double small_objects_us = Median(small_objects) * 1e6 / kSmallRecords;
  const double large_objects_us = Median(large_objects) * 1e6 / kLargeRecords;
  state.counters["us_per_rec_12500"] = small_us;
  state.counters["us_per_rec_200000"] = large_us;
  state.counters["ratio"] = large_us / small_us;
  state.counters["objects_us_12500"] = small_objects_us;
  state.counters["objects_us_200000"] = large_objects_us;
  state.counters["objects_ratio"] = large_objects_us / small_objects_us;
  // The loader's own part per record: load minus making the objects.
  state.counters["own_us_12500"] = small_us - small_objects_us;
  state.counters["own_us_200000"] = large_us - large_objects_us;
}
BENCHMARK(BM_StreamLoadFlatness)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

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
