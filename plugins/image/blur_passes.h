#pragma once
// The echo passes of the "Blur" group: how many there are and, per pass, the
// extra transform, alpha and look-back time, computed from the evaluated state.

#include <cstdint>

#include "core/values/color.h"
#include "core/values/matrix2.h"

// Step types of the blur blocks.
enum BlurStepTypeE : int32_t {
  BLUR_STEP_RANDOM = 0,
  BLUR_STEP_LINEAR = 1,
  BLUR_STEP_QUADRATIC = 2,
  BLUR_STEP_KUBIC = 3,
  BLUR_STEP_EXPONENTIAL = 4,
};

// One of the five value blocks (rotation, move x, move y, scale x, scale y).
struct BlurBlockStateC {
  bool on = false;
  int16_t frames = 1;  // 1 while the block is off
  float start = 0.0f;
  float end = 0.0f;
  int32_t step_type = BLUR_STEP_RANDOM;
  float alpha_step = 0.1f;
  int32_t alpha_step_type = BLUR_STEP_RANDOM;
};

// The time block: passes that look back in time.
struct BlurTimeBlockStateC {
  bool on = false;
  int16_t frames = 1;
  int16_t step = 160;  // ticks
  int32_t step_type = BLUR_STEP_RANDOM;
  float alpha_step = 0.1f;
  int32_t alpha_step_type = BLUR_STEP_RANDOM;
};

struct BlurStateC {
  bool enabled = false;
  BlurTimeBlockStateC time;
  BlurBlockStateC rotation;
  BlurBlockStateC move_x;
  BlurBlockStateC move_y;
  BlurBlockStateC scale_x;
  BlurBlockStateC scale_y;
};

// Most passes one effect draws per frame.
constexpr int32_t BLUR_MAX_PASSES = 32767;

// 1 when the blur is off; otherwise the product of the blocks' frames, 0 when
// it is negative, at most BLUR_MAX_PASSES.
int32_t blur_pass_count(const BlurStateC& state);

// Sets the pass transform, replaces the colour's alpha and moves the time back
// for pass index p; false when the pass is not drawn (alpha not above 0).
// Random values come from the process-wide generator, in a fixed order.
bool blur_pass(const BlurStateC& state, int32_t pass, Matrix2C* transform, ColorC* colour, int32_t* time);
