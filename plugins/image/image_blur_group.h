#pragma once
// The "Blur" group of the Extended Image effect: a master switch and six
// blocks (time, rotation, move x, move y, scale x, scale y) that turn one
// picture into echo passes.

#include <cstdint>

#include "plugins/image/blur_passes.h"
#include "plugins/image/fixed_param_group.h"

class ImageBlurGroupC : public FixedParamGroupC {
 public:
  // First parameter ID of each block; a block's parameters follow its switch.
  enum ParamIdE : int {
    ENABLED = 0,
    TIME = 1,
    ROTATION = 7,
    MOVE_X = 14,
    MOVE_Y = 21,
    SCALE_X = 28,
    SCALE_Y = 35,
    PARAM_COUNT = 42,
  };

  explicit ImageBlurGroupC(EffectC* owner);
  ImageBlurGroupC* create() override;
  EditableC* create_linked(EditableC* source) override;

  // Reads every parameter at the time; a block's frames only while it is on (else 1).
  virtual void eval(int32_t time);
  // Number of passes the effect draws.
  virtual int32_t get_pass_count();
  // The pass transform, alpha and time of pass p; false when it is not drawn.
  virtual bool get_pass(int32_t pass, Matrix2C* transform, ColorC* colour, int32_t* time);

  const BlurStateC& get_state() const { return m_state; }

 protected:
  explicit ImageBlurGroupC(EditableC* source) : FixedParamGroupC(source) {}
  ~ImageBlurGroupC() override = default;

 private:
  void add_value_block(int first_id, const char* name, const char* start_name, const char* end_name, float start,
                       float end, uint32_t style, float increment);
  void eval_value_block(int first_id, int32_t time, BlurBlockStateC& block) const;

  BlurStateC m_state;
};
