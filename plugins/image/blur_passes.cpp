#include "plugins/image/blur_passes.h"

#include <cmath>

#include "core/document/time_base.h"
#include "platform/random.h"

namespace {

constexpr float kInverseRandomMax = 3.0518509e-05f;  // 1 / 32767
constexpr float kPi = 3.14159265358979f;

float random_unit() {
  return static_cast<float>(platform::random_next()) * kInverseRandomMax;
}

// f(i): the alpha term of a digit.
float alpha_term(int32_t type, int32_t i) {
  const float fi = static_cast<float>(i);
  switch (type) {
    case BLUR_STEP_RANDOM:
      return random_unit();
    case BLUR_STEP_LINEAR:
      return fi;
    case BLUR_STEP_QUADRATIC:
      return fi * fi;
    case BLUR_STEP_KUBIC:
      return fi * fi * fi;
    case BLUR_STEP_EXPONENTIAL:
      return std::ldexp(1.0f, i);
    default:
      return 0.0f;
  }
}

// The value of a block at digit i, stepped from start towards end.
float stepped_value(const BlurBlockStateC& block, int32_t i) {
  const float s = block.start;
  const float range = block.end - block.start;
  const int64_t f = block.frames;
  const float fi = static_cast<float>(i);
  switch (block.step_type) {
    case BLUR_STEP_RANDOM:
      return s + random_unit() * range;
    case BLUR_STEP_LINEAR:
      return s + range / static_cast<float>(f) * fi;
    case BLUR_STEP_QUADRATIC:
      return s + fi * (fi * (range / static_cast<float>(f * f)));
    case BLUR_STEP_KUBIC:
      return s + fi * (fi * (fi * (range / static_cast<float>(f * f * f))));
    case BLUR_STEP_EXPONENTIAL:
      return s + std::ldexp(1.0f, i) * (range / std::ldexp(1.0f, static_cast<int>(f)));
    default:
      return s;
  }
}

// A block's value at digit i with its alpha term taken off the alpha (value
// first, then alpha, for the order of random draws); off: the neutral value.
float block_value(const BlurBlockStateC& block, int32_t i, float neutral, float& alpha) {
  if (!block.on) return neutral;
  const float value = stepped_value(block, i);
  alpha -= alpha_term(block.alpha_step_type, i) * block.alpha_step;
  return value;
}

// How far back pass digit i of the time block looks, in ticks (as a double).
double time_offset(const BlurTimeBlockStateC& block, int32_t i) {
  const double step = block.step;
  const double di = i;
  switch (block.step_type) {
    case BLUR_STEP_RANDOM:
      return static_cast<double>(static_cast<int64_t>(platform::random_next()) * block.step / 32767);
    case BLUR_STEP_LINEAR:
      return step * di;
    case BLUR_STEP_QUADRATIC:
      return step * di * di;
    case BLUR_STEP_KUBIC:
      return step * di * di * di;
    case BLUR_STEP_EXPONENTIAL:
      return std::trunc(std::ldexp(1.0, i) * step);
    default:
      return 0.0;
  }
}

// One digit of the pass index, arithmetic on signed 16-bit values.
int16_t take_digit(int16_t& rest, int16_t radix) {
  const int16_t digit = static_cast<int16_t>(rest % radix);
  rest = static_cast<int16_t>(rest / radix);
  return digit;
}

}  // namespace

int32_t blur_pass_count(const BlurStateC& s) {
  if (!s.enabled) return 1;
  const int64_t product = int64_t{s.time.frames} * s.rotation.frames * s.move_x.frames * s.move_y.frames *
                          s.scale_x.frames * s.scale_y.frames;
  if (product < 0) return 0;
  return product > BLUR_MAX_PASSES ? BLUR_MAX_PASSES : static_cast<int32_t>(product);
}

bool blur_pass(const BlurStateC& s, int32_t pass, Matrix2C* transform, ColorC* colour, int32_t* time) {
  transform->set_identity();
  if (!s.enabled) return true;
  const int16_t radices[5] = {s.scale_y.frames, s.scale_x.frames, s.move_y.frames, s.move_x.frames, s.rotation.frames};
  for (int16_t radix : radices) {
    if (radix == 0) return false;  // a block of no frames draws no pass
  }
  int16_t rest = static_cast<int16_t>(pass);
  const int16_t i_scale_y = take_digit(rest, s.scale_y.frames);
  const int16_t i_scale_x = take_digit(rest, s.scale_x.frames);
  const int16_t i_move_y = take_digit(rest, s.move_y.frames);
  const int16_t i_move_x = take_digit(rest, s.move_x.frames);
  const int16_t i_rotation = take_digit(rest, s.rotation.frames);
  const int16_t i_time = rest;

  float alpha = 1.0f;
  if (s.time.on) {
    *time = ticks_from_double(static_cast<double>(*time) - time_offset(s.time, i_time));
    alpha = 1.0f - alpha_term(s.time.alpha_step_type, i_time) * s.time.alpha_step;
  }
  if (s.rotation.on) {
    const float angle = block_value(s.rotation, i_rotation, 0.0f, alpha);
    transform->set_rot(angle * (1.0f / 180.0f) * kPi);
  }
  // Move x, then move y; the random draws follow that order.
  const float x = block_value(s.move_x, i_move_x, 0.0f, alpha);
  const float y = block_value(s.move_y, i_move_y, 0.0f, alpha);
  if (s.move_x.on || s.move_y.on) {
    Matrix2C move;
    move.set_trans(Vector2C(x, y));
    *transform = *transform * move;
  }
  const float sx = block_value(s.scale_x, i_scale_x, 1.0f, alpha);
  const float sy = block_value(s.scale_y, i_scale_y, 1.0f, alpha);
  if (s.scale_x.on || s.scale_y.on) {
    Matrix2C scale;
    scale.set_scale(Vector2C(sx, sy));
    *transform = *transform * scale;
  }
  colour->a = alpha;
  return alpha > 0.0f;
}
