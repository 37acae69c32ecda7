#pragma once
// The "Render" group of the Extended Image effect: 48 animatable parameters
// choosing the GL state under which the picture quads are drawn. Almost every
// switch has a value "N/A" (-1) that leaves its state as the effect finds it.

#include <cstdint>

#include "plugins/image/fixed_param_group.h"
#include "plugins/image/render_states.h"

class ImageRenderGroupC : public FixedParamGroupC {
 public:
  enum ParamIdE : int {
    AMBIENT_COLOR = 0,
    LIGHTING,
    FLAT_MODEL,
    BLENDING,
    SRC_BLEND_FACTOR,
    DST_BLEND_FACTOR,
    CLEAR_COLOR_BUFFER,
    COLOR_VALUE,
    RED_COLOR_MASK,
    GREEN_COLOR_MASK,
    BLUE_COLOR_MASK,
    ALPHA_COLOR_MASK,
    CLEAR_DEPTH_BUFFER,
    DEPTH_VALUE,
    DEPTH_MASK,
    DEPTH_TEST,
    DEPTH_FUNCTION,
    CLEAR_STENCIL_BUFFER,
    STENCIL_VALUE,
    STENCIL_TEST,
    STENCIL_FUNCTION,
    STENCIL_REF,
    STENCIL_MASK,
    STENCIL_SFAIL,
    STENCIL_DPFAIL,
    STENCIL_DPPASS,
    ALPHA_TEST,
    ALPHA_FUNCTION,
    ALPHA_COEF,
    LOGIC_OP,
    LOGIC_OP_MODE,
    SCISSOR_TEST,
    POLYGON_SMOOTH,
    POLYGON_OFFSET_FILL,
    POLYGON_OFFSET_LINE,
    POLYGON_OFFSET_POINT,
    POLYGON_OFFSET_FACTOR,
    POLYGON_OFFSET_UNITS,
    LINE_SMOOTH,
    LINE_WIDTH,
    LINE_STIPPLE,
    LS_FACTOR,
    LS_PATTERN,
    POINT_SMOOTH,
    POINT_SIZE,
    CULL_FACE,
    CULLING,
    NORMALIZE,
    PARAM_COUNT
  };

  explicit ImageRenderGroupC(EffectC* owner);
  ImageRenderGroupC* create() override;
  EditableC* create_linked(EditableC* source) override;

  // Evaluates every parameter at the time into the evaluated state.
  virtual void eval(int32_t time);
  // Clears the buffers the evaluated state asks for (glClear also with an empty mask).
  virtual void clear_buffers();
  // Sets the GL states the evaluated state asks for; nothing is restored.
  virtual void apply_states();

  const RenderStatesC& get_state() const { return m_state; }

 protected:
  explicit ImageRenderGroupC(EditableC* source) : FixedParamGroupC(source) {}
  ~ImageRenderGroupC() override = default;

 private:
  RenderStatesC m_state;
};
