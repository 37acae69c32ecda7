// Parameter evaluation as the play loop does it once per parameter per frame.

#include <benchmark/benchmark.h>
#include <time.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/float_param.h"
#include "core/params/spline_key.h"
#include "tests/core/params/key_object_evaluation.h"

namespace {

constexpr int KEY_COUNT = 1000;
constexpr int TIME_SPAN = 1000000;

std::vector<std::int32_t> random_times(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::int32_t> time(-TIME_SPAN / 10, TIME_SPAN + TIME_SPAN / 10);
  std::vector<std::int32_t> times(static_cast<std::size_t>(count));
  for (auto& t : times) t = time(rng);
  return times;
}

// A float parameter with 1,000 smooth keys at random times.
ReleasablePtr<FloatParamC> thousand_smooth_keys() {
  ReleasablePtr<FloatParamC> param(FloatParamC::create(nullptr, "Amount", 0.0f, 0, 1, true, 0.0f, 0.0f, 0.01f));
  param->add_flags(ParamC::FLAG_ANIMATED);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-100.0f, 100.0f);
  const std::vector<std::int32_t> key_times = random_times(KEY_COUNT, 11);
  AnimControllerC* controller = param->get_controller();
  for (std::int32_t t : key_times) {
    KeyC* key = controller->find_key(t);
    if (key == nullptr) key = controller->add_key(t);
    const float v = value(rng);
    key->as_spline_key()->set_values(&v);
  }
  controller->set_end_ort(AnimControllerC::ORT_REPEAT);
  controller->sort_keys();
  controller->prepare();
  return param;
}

// The same 4,096 times over and over: a branch predictor learns part of a
// branching search at them, so the comparison below takes fresh times.
void BM_FloatParamThousandSmoothKeys(benchmark::State& state) {
  const ReleasablePtr<FloatParamC> param = thousand_smooth_keys();
  const std::vector<std::int32_t> times = random_times(4096, 13);
  std::size_t i = 0;
  for (auto _ : state) {
    float out = 0.0f;
    param->get_value(times[i++ & 4095], &out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatParamThousandSmoothKeys);

// CPU time of this thread in ns: turns are not charged for time the
// machine gave to others.
double thread_ns() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// The evaluation as it ran before the key tables, called the same way.
__attribute__((noinline)) void evaluate_key_objects(const KeyObjectEvaluationC& keys, float* values,
                                                    std::int32_t time) {
  keys.evaluate(values, time);
}

// Times to evaluate at, more than a branch predictor learns: at random
// across the keys and beyond them, or in order as playback asks them (a
// sweep over the same range in steps of 37).
std::vector<std::int32_t> fresh_times(bool in_order) {
  constexpr std::size_t COUNT = std::size_t(1) << 20;
  if (!in_order) return random_times(COUNT, 13);
  std::vector<std::int32_t> times(COUNT);
  std::int32_t t = -TIME_SPAN / 10;
  for (auto& time : times) {
    time = t;
    t = t + 37 > TIME_SPAN + TIME_SPAN / 10 ? -TIME_SPAN / 10 : t + 37;
  }
  return times;
}

// The 1,000 keys evaluated in turns through the controller (its key table)
// and through the search over the key objects, in one run: the counters give
// each in ns of thread CPU time per evaluation and their ratio (table / key
// objects). Argument 0
// takes times at random, 1 in order. Fails when the two differ in a bit at
// any of the times.
void BM_ThousandKeysTableAgainstKeyObjects(benchmark::State& state) {
  const ReleasablePtr<FloatParamC> param = thousand_smooth_keys();
  const AnimControllerC* controller = param->get_controller();
  const KeyObjectEvaluationC key_objects(*controller);
  const std::vector<std::int32_t> times = fresh_times(state.range(0) != 0);
  for (std::int32_t t : times) {
    float table[AnimControllerC::MAX_VALUE_COUNT] = {};
    float objects[AnimControllerC::MAX_VALUE_COUNT] = {};
    controller->evaluate(table, t);
    evaluate_key_objects(key_objects, objects, t);
    if (std::memcmp(table, objects, sizeof table) != 0) {
      state.SkipWithError("the key table and the key objects differ");
      return;
    }
  }
  double table_time = 0.0;
  double objects_time = 0.0;
  constexpr std::size_t TURN = 16384;
  std::size_t turn_start = 0;
  // Both take the same times in a turn, then the next turn moves on.
  auto table_turn = [&] {
    const double start = thread_ns();
    for (std::size_t i = turn_start; i < turn_start + TURN; ++i) {
      float out[AnimControllerC::MAX_VALUE_COUNT];
      controller->evaluate(out, times[i]);
      benchmark::DoNotOptimize(out[0]);
    }
    table_time += thread_ns() - start;
  };
  auto objects_turn = [&] {
    const double start = thread_ns();
    for (std::size_t i = turn_start; i < turn_start + TURN; ++i) {
      float out[AnimControllerC::MAX_VALUE_COUNT];
      evaluate_key_objects(key_objects, out, times[i]);
      benchmark::DoNotOptimize(out[0]);
    }
    objects_time += thread_ns() - start;
  };
  bool table_first = true;
  for (auto _ : state) {
    // Alternate which goes first, so neither always finds the other's data
    // in the caches.
    if (table_first) {
      table_turn();
      objects_turn();
    } else {
      objects_turn();
      table_turn();
    }
    table_first = !table_first;
    turn_start = (turn_start + TURN) % times.size();
  }
  const double evaluations = static_cast<double>(state.iterations()) * TURN;
  const double table_ns = table_time / evaluations;
  const double objects_ns = objects_time / evaluations;
  state.counters["table_ns"] = table_ns;
  state.counters["key_objects_ns"] = objects_ns;
  state.counters["table_over_key_objects"] = table_ns / objects_ns;
}
BENCHMARK(BM_ThousandKeysTableAgainstKeyObjects)->ArgName("in_order")->Arg(0)->Arg(1);

// The 1,000 keys asked in order, as playback asks them.
void BM_FloatParamThousandSmoothKeysInOrder(benchmark::State& state) {
  const ReleasablePtr<FloatParamC> param = thousand_smooth_keys();
  const std::vector<std::int32_t> times = fresh_times(true);
  std::size_t i = 0;
  for (auto _ : state) {
    float out = 0.0f;
    param->get_value(times[i], &out);
    i = i + 1 == times.size() ? 0 : i + 1;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatParamThousandSmoothKeysInOrder);

// A colour parameter with a handful of keys, as effects carry them.
void BM_ColorParamFewKeys(benchmark::State& state) {
  ReleasablePtr<ColorParamC> param(ColorParamC::create(nullptr, "Tint", ColorC(1, 1, 1, 1), 0, 0x10, true));
  param->add_flags(ParamC::FLAG_ANIMATED);
  param->set_value(0, ColorC(0.0f, 0.0f, 0.0f, 1.0f));
  param->set_value(2048, ColorC(1.0f, 0.5f, 0.25f, 1.0f));
  param->set_value(4096, ColorC(0.2f, 0.9f, 0.4f, 0.5f));
  param->set_value(8192, ColorC(1.0f, 1.0f, 1.0f, 1.0f));
  const std::vector<std::int32_t> times = random_times(4096, 17);
  std::size_t i = 0;
  for (auto _ : state) {
    ColorC out(0, 0, 0, 0);
    param->get_value(times[i++ & 4095] / 100, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ColorParamFewKeys);

}  // namespace
