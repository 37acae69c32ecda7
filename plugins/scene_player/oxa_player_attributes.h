#pragma once

#include <cstdint>

#include "plugins/scene_player/oxa_fixed_group.h"

class OxaPlayerEffectC;

// The player effect's "Attributes" group: Size, Camera, Scene, Override
// State. A change of Scene relabels Camera from the scene's cameras and, for
// a scene not just loaded with the effect, runs the export pass.
class OxaPlayerAttributesC : public OxaFixedGroupC {
 public:
  enum ParamE : int { SIZE = 0, CAMERA = 1, SCENE = 2, OVERRIDE_STATE = 3 };

  explicit OxaPlayerAttributesC(OxaPlayerEffectC* effect);
  explicit OxaPlayerAttributesC(EditableC* source) : OxaFixedGroupC(source) {}

  OxaPlayerAttributesC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void restore(EditableC* source) override;
  // True only for the Scene parameter.
  int on_param_changed(std::int32_t param_id, std::int32_t time) override;

 protected:
  ~OxaPlayerAttributesC() override = default;

 private:
  OxaPlayerEffectC* m_effect = nullptr;
};
