/*
 * Declares the blur parameters block by block and copies their values at one time into a plain
 * state, from which the pass functions compute the echoes. The five value blocks share one layout,
 * so one function adds them and another reads them, both by offset from the block's first ID. Call
 * eval for the wanted time before asking for passes: the pass methods read only the stored state,
 * not the parameters.
 */
#include "plugins/image/image_blur_group.h"

#include "core/params/float_param.h"
#include "core/params/int_param.h"

namespace {

const std::vector<std::pair<int32_t, const char*>> kStepTypes = {
    {0, "RANDOM"}, {1, "LINEAR"}, {2, "QUADRATIC"}, {3, "KUBIC"}, {4, "EXPONENTIAL"}};
const std::vector<std::pair<int32_t, const char*>> kOnOff = {{0, "Disabled"}, {1, "Enabled"}};

// Keeps the low 16 bits, so values outside -32768 to 32767 wrap: 40000 becomes -25536.
int16_t as_i16(int32_t v) {
  return static_cast<int16_t>(v);
}

}  // namespace

ImageBlurGroupC::ImageBlurGroupC(EffectC* owner) : FixedParamGroupC(owner, "Blur") {
  // The chunk follows from the ID, for example 0x2007 for ROTATION, so renumbering a parameter
  // also changes where saved documents keep it.
  auto chunk = [](int id) { return static_cast<uint32_t>(0x2000 + id); };
  add_param(make_labelled_int(this, "Enabled", 0, ENABLED, 0, 1, {{0, "False"}, {1, "True"}}), chunk(ENABLED));
  add_param(make_labelled_int(this, "Time", 0, TIME, 0, 1, kOnOff), chunk(TIME));
  add_param(IntParamC::create(this, "  Frames", 2, TIME + 1, ParamC::STYLE_NUMBER, true, 0, 0, 1), chunk(TIME + 1));
  add_param(IntParamC::create(this, "  Step", 160, TIME + 2, ParamC::STYLE_NUMBER, true, 0, 0, 1), chunk(TIME + 2));
  add_param(make_labelled_int(this, "  Step Type", 0, TIME + 3, 0, 4, kStepTypes), chunk(TIME + 3));
  add_param(FloatParamC::create(this, "  Alpha Step", 0.1f, TIME + 4, ParamC::STYLE_NUMBER, true, 0.0f, 1.0f, 0.01f),
            chunk(TIME + 4));
  add_param(make_labelled_int(this, "  AlphaStep Type", 0, TIME + 5, 0, 2, kStepTypes), chunk(TIME + 5));
  // Each value block takes seven IDs, so Rotation fills 7 to 13 and Move X starts at 14. The calls
  // must stay in ID order, since a parameter is found by its position in the list. The time block
  // above takes only six, having one step in place of a start and an end.
  add_value_block(ROTATION, "Rotation", "  Start Angle", "  End Angle", -30.0f, 30.0f, ParamC::STYLE_ANGLE, 5.0f);
  add_value_block(MOVE_X, "Move X", "  Start Range", "  End Range", -50.0f, 50.0f, ParamC::STYLE_NUMBER, 5.0f);
  add_value_block(MOVE_Y, "Move Y", "  Start Range", "  End Range", -50.0f, 50.0f, ParamC::STYLE_NUMBER, 5.0f);
  add_value_block(SCALE_X, "Scale X", "  Start Scale", "  End Scale", 1.0f, 1.2f, ParamC::STYLE_SCALE, 0.01f);
  add_value_block(SCALE_Y, "Scale Y", "  Start Scale", "  End Scale", 1.0f, 1.2f, ParamC::STYLE_SCALE, 5.0f);
}

// Offsets from the first ID are 0 switch, 1 frames, 2 start, 3 end, 4 step type, 5 alpha step and
// 6 alpha step type. eval_value_block reads by the same offsets, so the two must change together.
void ImageBlurGroupC::add_value_block(int id, const char* name, const char* start_name, const char* end_name,
                                      float start, float end, uint32_t style, float increment) {
  auto chunk = [](int i) { return static_cast<uint32_t>(0x2000 + i); };
  add_param(make_labelled_int(this, name, 0, id, 0, 1, kOnOff), chunk(id));
  add_param(IntParamC::create(this, "  Frames", 2, id + 1, ParamC::STYLE_NUMBER, true, 0, 0, 1), chunk(id + 1));
  add_param(
      FloatParamC::create(this, start_name, start, id + 2, static_cast<int32_t>(style), true, 0.0f, 0.0f, increment),
      chunk(id + 2));
  add_param(FloatParamC::create(this, end_name, end, id + 3, static_cast<int32_t>(style), true, 0.0f, 0.0f, increment),
            chunk(id + 3));
  add_param(make_labelled_int(this, "  Step Type", 0, id + 4, 0, 4, kStepTypes), chunk(id + 4));
  add_param(FloatParamC::create(this, "  Alpha Step", 0.1f, id + 5, ParamC::STYLE_NUMBER, true, 0.0f, 1.0f, 0.01f),
            chunk(id + 5));
  add_param(make_labelled_int(this, "  AlphaStep Type", 0, id + 6, 0, 4, kStepTypes), chunk(id + 6));
}

ImageBlurGroupC* ImageBlurGroupC::create() {
  // The cast picks the constructor that adds the parameters; a bare nullptr would fit the undo
  // copy's constructor as well.
  return new ImageBlurGroupC(static_cast<EffectC*>(nullptr));
}

EditableC* ImageBlurGroupC::create_linked(EditableC* source) {
  return new ImageBlurGroupC(source);
}

void ImageBlurGroupC::eval_value_block(int id, int32_t time, BlurBlockStateC& block) const {
  block.on = int_at(id, time) != 0;
  // With the switch off, a Frames value of 5 still yields 1. The fields below are read either way,
  // so they are current even for a block that is off.
  block.frames = block.on ? as_i16(int_at(id + 1, time)) : int16_t{1};
  block.start = float_at(id + 2, time);
  block.end = float_at(id + 3, time);
  block.step_type = int_at(id + 4, time);
  block.alpha_step = float_at(id + 5, time);
  block.alpha_step_type = int_at(id + 6, time);
}

void ImageBlurGroupC::eval(int32_t time) {
  // The master switch is only recorded here; the blocks are evaluated even when it is off.
  m_state.enabled = int_at(ENABLED, time) != 0;
  BlurTimeBlockStateC& t = m_state.time;
  t.on = int_at(TIME, time) != 0;
  t.frames = t.on ? as_i16(int_at(TIME + 1, time)) : int16_t{1};
  t.step = as_i16(int_at(TIME + 2, time));
  t.step_type = int_at(TIME + 3, time);
  t.alpha_step = float_at(TIME + 4, time);
  t.alpha_step_type = int_at(TIME + 5, time);
  eval_value_block(ROTATION, time, m_state.rotation);
  eval_value_block(MOVE_X, time, m_state.move_x);
  eval_value_block(MOVE_Y, time, m_state.move_y);
  eval_value_block(SCALE_X, time, m_state.scale_x);
  eval_value_block(SCALE_Y, time, m_state.scale_y);
}

int32_t ImageBlurGroupC::get_pass_count() {
  return blur_pass_count(m_state);
}

bool ImageBlurGroupC::get_pass(int32_t pass, Matrix2C* transform, ColorC* colour, int32_t* time) {
  return blur_pass(m_state, pass, transform, colour, time);
}
