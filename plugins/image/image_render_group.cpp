/*
 * Builds a fixed set of labelled, numeric and colour parameters and turns their values at a given
 * time into one plain record of GL state. The constructor creates the parameters with their
 * defaults, ranges and chunk ids; eval samples them into m_state, translating list positions to GL
 * values where a helper exists. clear_buffers and apply_states read only m_state, so eval must
 * first run for the wanted time. A new parameter needs an id in ParamIdE, an add call and a save
 * order entry in the constructor, and a line in eval.
 */
#include "plugins/image/image_render_group.h"

#include <utility>
#include <vector>

#include "core/params/color_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"

namespace {

using LabelsT = std::vector<std::pair<int32_t, const char*>>;

// The numbers in these tables are list positions, not GL constants. They must rise from the first
// entry to the last, because the constructor takes those two as the parameter's range.
const LabelsT kE = {{-1, "N/A"}, {0, "Disabled"}, {1, "Enabled"}};
// Position 0 means GL_TRUE and 1 means GL_FALSE, the reverse of GL's own values 1 and 0, so eval
// passes these through render_mask_value instead of storing them directly.
const LabelsT kM = {{-1, "N/A"}, {0, "GL_TRUE"}, {1, "GL_FALSE"}};
const LabelsT kF = {{-1, "N/A"},       {0, "GL_NEVER"},    {1, "GL_LESS"},   {2, "GL_EQUAL"}, {3, "GL_LEQUAL"},
                    {4, "GL_GREATER"}, {5, "GL_NOTEQUAL"}, {6, "GL_GEQUAL"}, {7, "GL_ALWAYS"}};
const LabelsT kO = {{-1, "N/A"},    {0, "GL_ZERO"}, {1, "GL_KEEP"},  {2, "GL_REPLACE"},
                    {3, "GL_INCR"}, {4, "GL_DECR"}, {5, "GL_INVERT"}};
// Without an N/A entry the range becomes 0..1 instead of -1..1: a buffer is either cleared or not.
const LabelsT kC = {{0, "Off"}, {1, "On"}};
// Source and destination factors need separate tables and separate translators in eval, since the
// same number differs in meaning: 5 is GL_SRC_ALPHA here but GL_ONE_MINUS_SRC_ALPHA in kD.
const LabelsT kS = {{-1, "N/A"},
                    {0, "GL_ZERO"},
                    {1, "GL_ONE"},
                    {2, "GL_DST_COLOR"},
                    {3, "GL_ONE_MINUS_DST_COLOR"},
                    {4, "GL_SRC_ALPHA_SATURATE"},
                    {5, "GL_SRC_ALPHA"},
                    {6, "GL_ONE_MINUS_SRC_ALPHA"},
                    {7, "GL_DST_ALPHA"},
                    {8, "GL_ONE_MINUS_DST_ALPHA"}};
const LabelsT kD = {{-1, "N/A"},
                    {0, "GL_ZERO"},
                    {1, "GL_ONE"},
                    {2, "GL_SRC_COLOR"},
                    {3, "GL_ONE_MINUS_SRC_COLOR"},
                    {4, "GL_SRC_ALPHA"},
                    {5, "GL_ONE_MINUS_SRC_ALPHA"},
                    {6, "GL_DST_ALPHA"},
                    {7, "GL_ONE_MINUS_DST_ALPHA"}};
const LabelsT kL = {{-1, "N/A"},
                    {0, "GL_CLEAR"},
                    {1, "GL_AND"},
                    {2, "GL_AND_REVERSE"},
                    {3, "GL_COPY"},
                    {4, "GL_AND_INVERTED"},
                    {5, "GL_NOOP"},
                    {6, "GL_XOR"},
                    {7, "GL_OR"},
                    {8, "GL_NOR"},
                    {9, "GL_EQUIV"},
                    {10, "GL_INVERT"},
                    {11, "GL_OR_REVERSE"},
                    {12, "GL_COPY_INVERTED"},
                    {13, "GL_OR_INVERTED"},
                    {14, "GL_NAND"},
                    {15, "GL_SET"}};
// Unlike the other tables of GL names, this one is not translated in eval: the state record
// receives the position itself, 0 for front and 1 for back.
const LabelsT kK = {{-1, "N/A"}, {0, "GL_FRONT"}, {1, "GL_BACK"}};

// Keeps the lowest 8 bits: 0 and 1 pass unchanged, while N/A (-1) becomes 255 and so stays
// distinct from both switch values.
uint8_t low_byte(int32_t v) {
  return static_cast<uint8_t>(static_cast<uint32_t>(v) & 0xFF);
}

}  // namespace

// The parameters are added in the order of ParamIdE, so a parameter's id and its position agree;
// keep both in step when inserting one.
ImageRenderGroupC::ImageRenderGroupC(EffectC* owner) : FixedParamGroupC(owner, "Render") {
  // The table supplies the bounds: kE gives -1..1 and kF gives -1..7. It must not be empty, or
  // front and back would be undefined.
  auto labelled = [this](const char* name, int32_t value, int id, const LabelsT& labels, uint32_t chunk) {
    add_param(make_labelled_int(this, name, value, id, labels.front().first, labels.back().first, labels), chunk);
  };
  auto number = [this](const char* name, int32_t value, int id, uint32_t style, int32_t min, int32_t max,
                       uint32_t chunk) {
    add_param(IntParamC::create(this, name, value, id, static_cast<int32_t>(style), true, min, max, 1), chunk);
  };
  auto real = [this](const char* name, float value, int id, float min, float max, uint32_t chunk) {
    add_param(FloatParamC::create(this, name, value, id, ParamC::STYLE_NUMBER, true, min, max, 0.01f), chunk);
  };
  auto colour = [this](const char* name, const ColorC& value, int id, uint32_t chunk) {
    add_param(ColorParamC::create(this, name, value, id, ParamC::STYLE_COLOR, true), chunk);
  };
  colour("Ambient Color", ColorC(0.2f, 0.2f, 0.2f, 1.0f), AMBIENT_COLOR, 0x3000);
  labelled("Lighting", 0, LIGHTING, kE, 0x5000);
  labelled("Flat Model", 0, FLAT_MODEL, kE, 0x7000);
  labelled("Blending", 0, BLENDING, kE, 0x9000);
  // Both blend defaults are 5, which selects GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA: ordinary
  // transparency as soon as Blending is enabled.
  labelled("Src Blend Factor", 5, SRC_BLEND_FACTOR, kS, 0x9001);
  labelled("Dst Blend Factor", 5, DST_BLEND_FACTOR, kD, 0x9002);
  labelled("Clear Color Buffer", 0, CLEAR_COLOR_BUFFER, kC, 0x9024);
  colour("Color Value", ColorC(0.0f, 0.0f, 0.0f, 1.0f), COLOR_VALUE, 0x9025);
  labelled("Red Color Mask", 0, RED_COLOR_MASK, kM, 0x9026);
  labelled("Green Color Mask", 0, GREEN_COLOR_MASK, kM, 0x9027);
  labelled("Blue Color Mask", 0, BLUE_COLOR_MASK, kM, 0x9028);
  labelled("Alpha Color Mask", 0, ALPHA_COLOR_MASK, kM, 0x9029);
  // By default depth is cleared to 1.0, the far end, and compared with GL_LEQUAL (3), so depths
  // left by earlier drawing don't hide the picture. The colour buffer is not cleared by default.
  labelled("Clear Depth Buffer", 1, CLEAR_DEPTH_BUFFER, kC, 0x9030);
  real("Depth Value", 1.0f, DEPTH_VALUE, 0.0f, 1.0f, 0x9031);
  labelled("Depth Mask", 0, DEPTH_MASK, kM, 0x9032);
  labelled("Depth Test", 1, DEPTH_TEST, kE, 0x9006);
  labelled("Depth Function", 3, DEPTH_FUNCTION, kF, 0x9007);
  labelled("Clear Stencil Buffer", 0, CLEAR_STENCIL_BUFFER, kC, 0x9033);
  number("Stencil Value", 0, STENCIL_VALUE, ParamC::STYLE_LABELS, 0, 0, 0x9034);
  labelled("Stencil Test", 0, STENCIL_TEST, kE, 0x9009);
  labelled("Stencil Function", 7, STENCIL_FUNCTION, kF, 0x9010);
  number("Stencil Ref", 0, STENCIL_REF, ParamC::STYLE_NUMBER, 0, 0, 0x9011);
  // As a bit mask, -1 has all bits set, so the default comparison leaves no stencil bit out.
  number("Stencil Mask", -1, STENCIL_MASK, ParamC::STYLE_NUMBER, 0, 0, 0x9012);
  labelled("Stencil sfail", -1, STENCIL_SFAIL, kO, 0x9013);
  labelled("Stencil dpfail", -1, STENCIL_DPFAIL, kO, 0x9014);
  labelled("Stencil dppass", -1, STENCIL_DPPASS, kO, 0x9015);
  labelled("Alpha Test", -1, ALPHA_TEST, kE, 0x9003);
  labelled("Alpha Function", -1, ALPHA_FUNCTION, kF, 0x9004);
  real("Alpha Coef", 0.0f, ALPHA_COEF, 0.0f, 1.0f, 0x9005);
  labelled("LogicOp", 0, LOGIC_OP, kE, 0x9016);
  labelled("LogicOpMode", -1, LOGIC_OP_MODE, kL, 0x9017);
  labelled("Scissor Test", 0, SCISSOR_TEST, kE, 0x9008);
  labelled("Polygon Smooth", -1, POLYGON_SMOOTH, kE, 0x8000);
  labelled("Polygon Offset Fill", -1, POLYGON_OFFSET_FILL, kE, 0x9020);
  labelled("Polygon Offset Line", -1, POLYGON_OFFSET_LINE, kE, 0x9035);
  labelled("Polygon Offset Point", -1, POLYGON_OFFSET_POINT, kE, 0x9036);
  real("Polygon Offset Factor", 1.0f, POLYGON_OFFSET_FACTOR, 0.0f, 0.0f, 0x9021);
  real("Polygon Offset Units", 1.0f, POLYGON_OFFSET_UNITS, 0.0f, 0.0f, 0x9022);
  labelled("Line Smooth", -1, LINE_SMOOTH, kE, 0x9037);
  real("Line Width", 1.0f, LINE_WIDTH, 0.0f, 0.0f, 0x9019);
  labelled("Line Stipple", -1, LINE_STIPPLE, kE, 0x9039);
  number("LS Factor", 1, LS_FACTOR, ParamC::STYLE_NUMBER, 1, 255, 0x9041);
  // eval narrows the default -1 to 0xFFFF; with all 16 bits set, GL draws an unbroken line.
  number("LS Pattern", -1, LS_PATTERN, ParamC::STYLE_NUMBER, 0, 65535, 0x9042);
  labelled("Point Smooth", -1, POINT_SMOOTH, kE, 0x9038);
  real("Point Size", 1.0f, POINT_SIZE, 0.0f, 0.0f, 0x9040);
  labelled("CullFace", 1, CULL_FACE, kE, 0x9018);
  labelled("Culling", 1, CULLING, kK, 0x9043);
  labelled("Normalize", 1, NORMALIZE, kE, 0x9023);
  // Lists each of the 48 chunk ids given above once, in an order unlike that of the parameters:
  // 0x8000 comes fourth, and 0x9043 follows 0x9018 to keep the two culling entries together. The
  // ids use decimal digits only, so 0x9009 is followed by 0x9010.
  set_save_order({0x3000, 0x5000, 0x7000, 0x8000, 0x9000, 0x9001, 0x9002, 0x9003, 0x9004, 0x9005, 0x9006, 0x9007,
                  0x9008, 0x9009, 0x9010, 0x9011, 0x9012, 0x9013, 0x9014, 0x9015, 0x9016, 0x9017, 0x9018, 0x9043,
                  0x9019, 0x9020, 0x9021, 0x9022, 0x9023, 0x9024, 0x9025, 0x9026, 0x9027, 0x9028, 0x9029, 0x9030,
                  0x9031, 0x9032, 0x9033, 0x9034, 0x9035, 0x9036, 0x9037, 0x9038, 0x9039, 0x9040, 0x9041, 0x9042});
}

// The cast picks the EffectC constructor; a bare nullptr would be ambiguous with the EditableC
// one. The result has default values and no owner effect.
ImageRenderGroupC* ImageRenderGroupC::create() {
  return new ImageRenderGroupC(static_cast<EffectC*>(nullptr));
}

// Takes the EditableC constructor, which adds no parameters itself and leaves them to the base
// class. The new group has its own m_state, so evaluating the source does not fill it.
EditableC* ImageRenderGroupC::create_linked(EditableC* source) {
  return new ImageRenderGroupC(source);
}

// Samples all parameters at the same time t, so the record is consistent in itself. Switches keep
// N/A as 255 through low_byte, while positions in the GL name tables, except Culling, go through a
// render_ helper. No GL state changes here.
void ImageRenderGroupC::eval(int32_t t) {
  RenderStatesC& s = m_state;
  s.ambient = colour_at(AMBIENT_COLOR, t);
  s.lighting = low_byte(int_at(LIGHTING, t));
  s.flat_model = low_byte(int_at(FLAT_MODEL, t));
  s.blending = low_byte(int_at(BLENDING, t));
  s.src_blend = render_src_blend_factor(int_at(SRC_BLEND_FACTOR, t));
  s.dst_blend = render_dst_blend_factor(int_at(DST_BLEND_FACTOR, t));
  s.clear_color = low_byte(int_at(CLEAR_COLOR_BUFFER, t));
  s.clear_colour = colour_at(COLOR_VALUE, t);
  s.red_mask = render_mask_value(int_at(RED_COLOR_MASK, t));
  s.green_mask = render_mask_value(int_at(GREEN_COLOR_MASK, t));
  s.blue_mask = render_mask_value(int_at(BLUE_COLOR_MASK, t));
  s.alpha_mask = render_mask_value(int_at(ALPHA_COLOR_MASK, t));
  s.clear_depth = low_byte(int_at(CLEAR_DEPTH_BUFFER, t));
  s.depth_value = float_at(DEPTH_VALUE, t);
  s.depth_mask = render_mask_value(int_at(DEPTH_MASK, t));
  s.depth_test = low_byte(int_at(DEPTH_TEST, t));
  s.depth_function = render_compare_function(int_at(DEPTH_FUNCTION, t));
  s.clear_stencil = low_byte(int_at(CLEAR_STENCIL_BUFFER, t));
  s.stencil_value = int_at(STENCIL_VALUE, t);
  s.stencil_test = low_byte(int_at(STENCIL_TEST, t));
  s.stencil_function = render_compare_function(int_at(STENCIL_FUNCTION, t));
  s.stencil_reference = int_at(STENCIL_REF, t);
  s.stencil_mask = int_at(STENCIL_MASK, t);
  s.stencil_sfail = render_stencil_operation(int_at(STENCIL_SFAIL, t));
  s.stencil_dpfail = render_stencil_operation(int_at(STENCIL_DPFAIL, t));
  s.stencil_dppass = render_stencil_operation(int_at(STENCIL_DPPASS, t));
  s.alpha_test = low_byte(int_at(ALPHA_TEST, t));
  s.alpha_function = render_compare_function(int_at(ALPHA_FUNCTION, t));
  s.alpha_reference = float_at(ALPHA_COEF, t);
  s.logic_op = low_byte(int_at(LOGIC_OP, t));
  s.logic_op_mode = render_logic_operation(int_at(LOGIC_OP_MODE, t));
  s.scissor_test = low_byte(int_at(SCISSOR_TEST, t));
  s.polygon_smooth = low_byte(int_at(POLYGON_SMOOTH, t));
  s.polygon_offset_fill = low_byte(int_at(POLYGON_OFFSET_FILL, t));
  s.polygon_offset_line = low_byte(int_at(POLYGON_OFFSET_LINE, t));
  s.polygon_offset_point = low_byte(int_at(POLYGON_OFFSET_POINT, t));
  s.polygon_offset_factor = float_at(POLYGON_OFFSET_FACTOR, t);
  s.polygon_offset_units = float_at(POLYGON_OFFSET_UNITS, t);
  s.line_smooth = low_byte(int_at(LINE_SMOOTH, t));
  s.line_width = float_at(LINE_WIDTH, t);
  s.line_stipple = low_byte(int_at(LINE_STIPPLE, t));
  s.stipple_factor = int_at(LS_FACTOR, t);
  s.stipple_pattern = static_cast<uint16_t>(int_at(LS_PATTERN, t));
  s.point_smooth = low_byte(int_at(POINT_SMOOTH, t));
  s.point_size = float_at(POINT_SIZE, t);
  s.cull_face = low_byte(int_at(CULL_FACE, t));
  s.culling = low_byte(int_at(CULLING, t));
  s.normalize = low_byte(int_at(NORMALIZE, t));
}

// Uses the values of the last eval. glClear obeys the write masks and scissor test in force, so
// calling this before or after apply_states can change what is cleared.
void ImageRenderGroupC::clear_buffers() {
  clear_render_buffers(m_state);
}

// Applies the values of the last eval, so a second call without a new eval uses the same ones. A
// caller that needs the earlier GL state must save it first.
void ImageRenderGroupC::apply_states() {
  apply_render_states(m_state);
}
