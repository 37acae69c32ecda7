#pragma once

#include <cfloat>

// Single-precision angle constants of the engine.
constexpr float PI = static_cast<float>(3.14159265358979323846264338327950288L);
constexpr float HALF_PI = PI * 0.5f;
constexpr float DEG_TO_RAD = PI * 0.0055555557f;
constexpr float RAD_TO_DEG = 180.0f / PI;

// Below this a length, sine or determinant counts as zero.
constexpr float ENGINE_EPSILON = FLT_EPSILON;
