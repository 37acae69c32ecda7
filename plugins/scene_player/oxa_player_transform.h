#pragma once

#include "plugins/scene_player/oxa_fixed_group.h"

// The player effect's "Transform" group: Position, Scale, Time Shift, Time Scale.
class OxaPlayerTransformC : public OxaFixedGroupC {
 public:
  enum ParamE : int { POSITION = 0, SCALE = 1, TIME_SHIFT = 2, TIME_SCALE = 3 };

  explicit OxaPlayerTransformC(EffectC* owner);
  explicit OxaPlayerTransformC(EditableC* source) : OxaFixedGroupC(source) {}

  OxaPlayerTransformC* create() override;
  EditableC* create_linked(EditableC* source) override;

 protected:
  ~OxaPlayerTransformC() override = default;
};
