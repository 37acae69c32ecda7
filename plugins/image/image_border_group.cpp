/*
 * Declares the frame's parameters and evaluates them into a state that the caller reads back after
 * eval. Three orders of the corners meet here: that of the parameter IDs, that of the chunks and
 * that of the evaluated state.
 */
#include "plugins/image/image_border_group.h"

#include "core/params/color_param.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"

ImageBorderGroupC::ImageBorderGroupC(EffectC* owner) : FixedParamGroupC(owner, "Border") {
  const Vector2C zero(0.0f, 0.0f);
  add_param(make_labelled_int(this, "Border", 0, BORDER, 0, 1, {{0, "Disabled"}, {1, "Enabled"}}), 0x5000);
  add_param(ColorParamC::create(this, "Color", ColorC(0.0f, 0.0f, 0.0f, 1.0f), COLOR, ParamC::STYLE_COLOR, true),
            0x3000);
  add_param(IntParamC::create(this, "Size", 2, SIZE, ParamC::STYLE_NUMBER, true, 0, 10000, 1), 0x7000);
  add_param(Vector2ParamC::create(this, "UL Shift", zero, UL_SHIFT, ParamC::STYLE_NUMBER, true, zero, zero, 1.0f),
            0x8000);
  add_param(Vector2ParamC::create(this, "UR Shift", zero, UR_SHIFT, ParamC::STYLE_NUMBER, true, zero, zero, 1.0f),
            0x8001);
  // BR comes before BL to match the IDs 5 and 6, although its chunk number is the higher one.
  add_param(Vector2ParamC::create(this, "BR Shift", zero, BR_SHIFT, ParamC::STYLE_NUMBER, true, zero, zero, 1.0f),
            0x8003);
  add_param(Vector2ParamC::create(this, "BL Shift", zero, BL_SHIFT, ParamC::STYLE_NUMBER, true, zero, zero, 1.0f),
            0x8002);
  // Writes BL (0x8002) before BR (0x8003), the reverse of their ID order. A new parameter must be
  // listed here too, or it is not saved.
  set_save_order({0x5000, 0x3000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003});
}

ImageBorderGroupC* ImageBorderGroupC::create() {
  return new ImageBorderGroupC(static_cast<EffectC*>(nullptr));
}

EditableC* ImageBorderGroupC::create_linked(EditableC* source) {
  return new ImageBorderGroupC(source);
}

void ImageBorderGroupC::eval(int32_t time) {
  m_state.on = int_at(BORDER, time) != 0;
  if (!m_state.on) return;
  m_state.colour = colour_at(COLOR, time);
  m_state.size = int_at(SIZE, time);
  // The state runs opposite to the IDs, index being 6 minus ID: BL_SHIFT, ID 6, goes to 0 and
  // UL_SHIFT, ID 3, goes to 3.
  m_state.shift[0] = vector2_at(BL_SHIFT, time);
  m_state.shift[1] = vector2_at(BR_SHIFT, time);
  m_state.shift[2] = vector2_at(UR_SHIFT, time);
  m_state.shift[3] = vector2_at(UL_SHIFT, time);
}
