#pragma once
// The "Attributes" group of the Extended Image effect: fill colour, picture,
// image map, selected area and filter mode. When the image map changes, the
// "Selection" parameter is reset and relabelled with the map's area names.

#include <cstdint>

#include "core/params/param_list_group.h"

class ImageAttributesGroupC : public ParamListGroupC {
 public:
  enum ParamIdE : int { FILL_COLOR = 0, IMAGE_SOURCE = 1, IMAGE_MAPS = 2, SELECTION = 3, FILTER_MODE = 4 };

  // The group of the effect (group ID 1) with its five parameters at their defaults.
  static ImageAttributesGroupC* create_for(EffectC* owner);

  ImageAttributesGroupC() = default;
  explicit ImageAttributesGroupC(EditableC* source) : ParamListGroupC(source) {}
  ImageAttributesGroupC* create() override;
  EditableC* create_linked(EditableC* source) override;

  // For "Image Maps": rebuilds "Selection" from the linked map and answers 1;
  // 0 for any other parameter. Either way the owner is told as the base does.
  int on_param_changed(std::int32_t param_id, std::int32_t time) override;

 protected:
  ~ImageAttributesGroupC() override = default;

 private:
  ImageAttributesGroupC(EffectC* owner, std::int32_t group_id) : ParamListGroupC(owner, group_id) {}
  void reset_selection();
};
