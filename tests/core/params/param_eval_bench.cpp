// Parameter evaluation as the play loop does it once per parameter per frame.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/float_param.h"
#include "core/params/spline_key.h"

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
void BM_FloatParamThousandSmoothKeys(benchmark::State& state) {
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
