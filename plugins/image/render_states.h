#pragma once
// The GL state that the "Render" group of the Extended Image effect asks for,
// as evaluated at one time, and the two operations that issue it.

#include <cstdint>

#include "core/values/color.h"

// A switch whose low byte is this leaves its GL state untouched ("N/A").
constexpr uint8_t RENDER_SWITCH_UNSET = 255;
// An enumerant or mask of this value leaves its GL state untouched.
constexpr int32_t RENDER_VALUE_UNSET = -1;

struct RenderStatesC {
  // Switches: the low byte of the parameter (0 off, 1 on, 255 untouched).
  uint8_t lighting = 0;
  uint8_t flat_model = 0;
  uint8_t blending = 0;
  uint8_t clear_color = 0;
  uint8_t clear_depth = 1;
  uint8_t depth_test = 1;
  uint8_t clear_stencil = 0;
  uint8_t stencil_test = 0;
  uint8_t alpha_test = RENDER_SWITCH_UNSET;
  uint8_t logic_op = 0;
  uint8_t scissor_test = 0;
  uint8_t polygon_smooth = RENDER_SWITCH_UNSET;
  uint8_t polygon_offset_fill = RENDER_SWITCH_UNSET;
  uint8_t polygon_offset_line = RENDER_SWITCH_UNSET;
  uint8_t polygon_offset_point = RENDER_SWITCH_UNSET;
  uint8_t line_smooth = RENDER_SWITCH_UNSET;
  uint8_t line_stipple = RENDER_SWITCH_UNSET;
  uint8_t point_smooth = RENDER_SWITCH_UNSET;
  uint8_t cull_face = 1;
  uint8_t culling = 1;
  uint8_t normalize = 1;
  // GL enumerants (or -1, or a value outside the labels passed through).
  int32_t src_blend = 0x0302;         // GL_SRC_ALPHA
  int32_t dst_blend = 0x0303;         // GL_ONE_MINUS_SRC_ALPHA
  int32_t depth_function = 0x0203;    // GL_LEQUAL
  int32_t stencil_function = 0x0207;  // GL_ALWAYS
  int32_t stencil_sfail = RENDER_VALUE_UNSET;
  int32_t stencil_dpfail = RENDER_VALUE_UNSET;
  int32_t stencil_dppass = RENDER_VALUE_UNSET;
  int32_t alpha_function = RENDER_VALUE_UNSET;
  int32_t logic_op_mode = RENDER_VALUE_UNSET;
  // Masks: 1 for "GL_TRUE", 0 for "GL_FALSE", -1 untouched.
  int32_t red_mask = 1;
  int32_t green_mask = 1;
  int32_t blue_mask = 1;
  int32_t alpha_mask = 1;
  int32_t depth_mask = 1;
  // Plain values.
  ColorC ambient{0.2f, 0.2f, 0.2f, 1.0f};
  ColorC clear_colour{0.0f, 0.0f, 0.0f, 1.0f};
  float depth_value = 1.0f;
  float alpha_reference = 0.0f;
  float polygon_offset_factor = 1.0f;
  float polygon_offset_units = 1.0f;
  float line_width = 1.0f;
  float point_size = 1.0f;
  int32_t stencil_value = 0;
  int32_t stencil_reference = 0;
  int32_t stencil_mask = -1;
  int32_t stipple_factor = 1;
  uint16_t stipple_pattern = 0;
};

// The GL values named by the labels of the parameters (label index -> enumerant);
// values outside the labels, -1 included, pass through unchanged.
int32_t render_src_blend_factor(int32_t label);
int32_t render_dst_blend_factor(int32_t label);
int32_t render_compare_function(int32_t label);
int32_t render_stencil_operation(int32_t label);
int32_t render_logic_operation(int32_t label);
// Label 0 "GL_TRUE" -> 1, label 1 "GL_FALSE" -> 0, others unchanged.
int32_t render_mask_value(int32_t label);

// glClear of the buffers the state names (with their clear values), also
// when it names none.
void clear_render_buffers(const RenderStatesC& states);
// Sets every GL state the state names, in a fixed order; nothing is restored.
void apply_render_states(const RenderStatesC& states);
