#pragma once
// The "Border" group of the Extended Image effect: a filled frame around the
// picture, pushed outward by a size, with corners of its own.

#include <cstdint>

#include "core/values/color.h"
#include "core/values/vector2.h"
#include "plugins/image/fixed_param_group.h"

// Evaluated border; corner shifts in the effect's corner order (0 BL, 1 BR, 2 UR, 3 UL).
struct BorderStateC {
  bool on = false;
  ColorC colour{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t size = 2;
  Vector2C shift[4];
};

class ImageBorderGroupC : public FixedParamGroupC {
 public:
  enum ParamIdE : int { BORDER = 0, COLOR = 1, SIZE = 2, UL_SHIFT = 3, UR_SHIFT = 4, BR_SHIFT = 5, BL_SHIFT = 6 };

  explicit ImageBorderGroupC(EffectC* owner);
  ImageBorderGroupC* create() override;
  EditableC* create_linked(EditableC* source) override;

  // Evaluates the border at the time; while it is off nothing else is read
  // and the rest of the state keeps its earlier values.
  virtual void eval(int32_t time);
  const BorderStateC& get_state() const { return m_state; }

 protected:
  explicit ImageBorderGroupC(EditableC* source) : FixedParamGroupC(source) {}
  ~ImageBorderGroupC() override = default;

 private:
  BorderStateC m_state;
};
