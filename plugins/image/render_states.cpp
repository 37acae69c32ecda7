/*
 * Translates parameter labels into OpenGL values and issues the state that a RenderStatesC
 * describes. The label functions only compute; clearing and applying call OpenGL and need a
 * current context. Unset markers pass through the label functions unchanged, which lets the apply
 * step recognise them and skip the call.
 */
#include "plugins/image/render_states.h"

#include <GL/glew.h>

namespace {

int32_t from_table(const GLenum* table, int32_t count, int32_t label) {
  // count must equal the table's length. A label of -1 comes back as -1, which is
  // RENDER_VALUE_UNSET.
  return label >= 0 && label < count ? static_cast<int32_t>(table[label]) : label;
}

// The field's type selects the overload: byte switches use 255 as their marker, 32-bit values use
// -1.
bool is_set(uint8_t s) {
  return s != RENDER_SWITCH_UNSET;
}
bool is_set(int32_t v) {
  return v != RENDER_VALUE_UNSET;
}

void enable_if_set(GLenum cap, uint8_t s) {
  if (!is_set(s)) return;
  // Any value but 0 and 255 switches the capability on.
  if (s != 0) {
    glEnable(cap);
  } else {
    glDisable(cap);
  }
}

// A blend factor that reads the destination alpha is replaced by GL_ONE.
GLenum without_destination_alpha(int32_t factor) {
  if (factor == GL_DST_ALPHA || factor == GL_ONE_MINUS_DST_ALPHA) return GL_ONE;
  return static_cast<GLenum>(factor);
}

}  // namespace

int32_t render_src_blend_factor(int32_t label) {
  // Not interchangeable with the destination table: label 4 is GL_SRC_ALPHA_SATURATE here but
  // GL_SRC_ALPHA there. The order is that of the labels, so moving an entry changes what a label
  // means.
  static const GLenum table[] = {GL_ZERO,
                                 GL_ONE,
                                 GL_DST_COLOR,
                                 GL_ONE_MINUS_DST_COLOR,
                                 GL_SRC_ALPHA_SATURATE,
                                 GL_SRC_ALPHA,
                                 GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_ALPHA,
                                 GL_ONE_MINUS_DST_ALPHA};
  return from_table(table, 9, label);
}

int32_t render_dst_blend_factor(int32_t label) {
  static const GLenum table[] = {GL_ZERO,      GL_ONE,
                                 GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA,
                                 GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
  return from_table(table, 8, label);
}

int32_t render_compare_function(int32_t label) {
  static const GLenum table[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
  return from_table(table, 8, label);
}

int32_t render_stencil_operation(int32_t label) {
  // Follows the label order, not the numeric order of the enumerants: label 1 is GL_KEEP.
  static const GLenum table[] = {GL_ZERO, GL_KEEP, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
  return from_table(table, 6, label);
}

int32_t render_logic_operation(int32_t label) {
  static const GLenum table[] = {
      GL_CLEAR, GL_AND,   GL_AND_REVERSE, GL_COPY,       GL_AND_INVERTED,  GL_NOOP,        GL_XOR,  GL_OR,
      GL_NOR,   GL_EQUIV, GL_INVERT,      GL_OR_REVERSE, GL_COPY_INVERTED, GL_OR_INVERTED, GL_NAND, GL_SET};
  return from_table(table, 16, label);
}

int32_t render_mask_value(int32_t label) {
  // Labels run opposite to the GL booleans. Apply this once only, since a second pass would turn
  // the resulting 1 back into 0.
  if (label == 0) return 1;
  if (label == 1) return 0;
  return label;
}

// The flags are tested against 0 alone, so 255 also clears here. glClear obeys the scissor test
// and the write masks in force, so states applied earlier limit what gets cleared.
void clear_render_buffers(const RenderStatesC& s) {
  GLbitfield mask = 0;
  if (s.clear_color != 0) {
    glClearColor(s.clear_colour.r, s.clear_colour.g, s.clear_colour.b, s.clear_colour.a);
    mask |= GL_COLOR_BUFFER_BIT;
  }
  if (s.clear_depth != 0) {
    glClearDepth(s.depth_value);
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  if (s.clear_stencil != 0) {
    glClearStencil(s.stencil_value);
    mask |= GL_STENCIL_BUFFER_BIT;
  }
  glClear(mask);
}

void apply_render_states(const RenderStatesC& s) {
  // glColorMask sets all four channels at once, so a single unset one leaves the whole mask
  // untouched.
  if (is_set(s.red_mask) && is_set(s.green_mask) && is_set(s.blue_mask) && is_set(s.alpha_mask)) {
    glColorMask(s.red_mask != 0, s.green_mask != 0, s.blue_mask != 0, s.alpha_mask != 0);
  }
  enable_if_set(GL_SCISSOR_TEST, s.scissor_test);
  if (is_set(s.flat_model)) glShadeModel(s.flat_model != 0 ? GL_FLAT : GL_SMOOTH);
  enable_if_set(GL_BLEND, s.blending);
  // Both factors go in one call, so either being unset skips it.
  if (is_set(s.src_blend) && is_set(s.dst_blend)) {
    glBlendFunc(without_destination_alpha(s.src_blend), without_destination_alpha(s.dst_blend));
  }
  enable_if_set(GL_ALPHA_TEST, s.alpha_test);
  if (is_set(s.alpha_function)) glAlphaFunc(static_cast<GLenum>(s.alpha_function), s.alpha_reference);
  enable_if_set(GL_DEPTH_TEST, s.depth_test);
  if (is_set(s.depth_function)) glDepthFunc(static_cast<GLenum>(s.depth_function));
  if (is_set(s.depth_mask)) glDepthMask(s.depth_mask != 0 ? GL_TRUE : GL_FALSE);
  enable_if_set(GL_STENCIL_TEST, s.stencil_test);
  if (is_set(s.stencil_function)) {
    // The reference and mask have no unset marker: a stencil_mask of -1 means all bits set.
    glStencilFunc(static_cast<GLenum>(s.stencil_function), s.stencil_reference, static_cast<GLuint>(s.stencil_mask));
  }
  if (is_set(s.stencil_sfail) && is_set(s.stencil_dpfail) && is_set(s.stencil_dppass)) {
    glStencilOp(static_cast<GLenum>(s.stencil_sfail), static_cast<GLenum>(s.stencil_dpfail),
                static_cast<GLenum>(s.stencil_dppass));
  }
  enable_if_set(GL_COLOR_LOGIC_OP, s.logic_op);
  if (is_set(s.logic_op_mode)) glLogicOp(static_cast<GLenum>(s.logic_op_mode));
  // Each label of "Culling" selects the other face.
  if (is_set(s.culling)) glCullFace(s.culling == 0 ? GL_BACK : GL_FRONT);
  enable_if_set(GL_CULL_FACE, s.cull_face);
  enable_if_set(GL_POLYGON_SMOOTH, s.polygon_smooth);
  enable_if_set(GL_POLYGON_OFFSET_FILL, s.polygon_offset_fill);
  enable_if_set(GL_POLYGON_OFFSET_LINE, s.polygon_offset_line);
  enable_if_set(GL_POLYGON_OFFSET_POINT, s.polygon_offset_point);
  // The offset, line width, point size, stipple and ambient values have no unset marker, so they
  // are issued on every call, even while their switches are off or untouched.
  glPolygonOffset(s.polygon_offset_factor, s.polygon_offset_units);
  enable_if_set(GL_LINE_SMOOTH, s.line_smooth);
  glLineWidth(s.line_width);
  enable_if_set(GL_POINT_SMOOTH, s.point_smooth);
  glPointSize(s.point_size);
  enable_if_set(GL_LINE_STIPPLE, s.line_stipple);
  glLineStipple(s.stipple_factor, s.stipple_pattern);
  enable_if_set(GL_NORMALIZE, s.normalize);
  const GLfloat ambient[4] = {s.ambient.r, s.ambient.g, s.ambient.b, s.ambient.a};
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
  enable_if_set(GL_LIGHTING, s.lighting);
}
