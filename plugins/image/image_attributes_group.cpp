/*
 * Builds the effect's picture parameters and keeps the area choice in step with the linked image
 * map. A change of the map first clears the choice back to the whole image, then extends its range
 * and labels from the new map, and last passes the change on to the base class.
 */
#include "plugins/image/image_attributes_group.h"

#include "core/document/file_handle.h"
#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/int_param.h"
#include "core/values/color.h"
#include "plugins/image/image_map_importable.h"

ImageAttributesGroupC* ImageAttributesGroupC::create_for(EffectC* owner) {
  auto* group = new ImageAttributesGroupC(owner, 1);
  group->set_name("Attributes");
  group->add_param(
      ColorParamC::create(group, "Fill Color", ColorC(1.0f, 1.0f, 1.0f, 1.0f), FILL_COLOR, ParamC::STYLE_COLOR, true));
  group->add_param(FileParamC::create(group, "Image Source", SUPERCLASS_IMAGEIMPORT, NULL_CLASSID, IMAGE_SOURCE,
                                      ParamC::STYLE_FILE, true));
  group->add_param(
      FileParamC::create(group, "Image Maps", SUPERCLASS_IMAGEMAP, NULL_CLASSID, IMAGE_MAPS, ParamC::STYLE_FILE, true));
  // The value -1 means the whole image, which leaves 0 and up free for the map's area indices.
  IntParamC* selection = IntParamC::create(group, "Selection", -1, SELECTION, ParamC::STYLE_LABELS, true, -1, -1, 1);
  if (selection != nullptr) selection->add_label(-1, "whole image");
  group->add_param(selection);
  IntParamC* filter = IntParamC::create(group, "Filter mode", 1, FILTER_MODE, ParamC::STYLE_LABELS, true, -1, -1, 1);
  if (filter != nullptr) {
    filter->add_label(0, "Nearest");
    filter->add_label(1, "Bilinear");
  }
  group->add_param(filter);
  return group;
}

ImageAttributesGroupC* ImageAttributesGroupC::create() {
  return new ImageAttributesGroupC();
}

EditableC* ImageAttributesGroupC::create_linked(EditableC* source) {
  return new ImageAttributesGroupC(source);
}

void ImageAttributesGroupC::reset_selection() {
  auto* selection = dynamic_cast<IntParamC*>(find_param(SELECTION));
  if (selection == nullptr) return;
  // Keys set for the old map hold indices that may mean other areas in the new one, so the
  // animation is removed before the constant value is set.
  selection->del_flags(ParamC::FLAG_ANIMATED | 0x1);
  if (AnimControllerC* controller = selection->get_controller()) {
    // The controller hands each removed key to its undo record, or releases it.
    while (controller->get_key_count() > 0) controller->remove_key(0);
  }
  const int32_t whole = -1;
  selection->set_value(0, &whole);
  selection->clear_labels();
  selection->add_label(-1, "whole image");
}

int ImageAttributesGroupC::on_param_changed(std::int32_t param_id, std::int32_t time) {
  int answer = 0;
  if (param_id == IMAGE_MAPS) {
    // The reset comes before the lookup, so when no map is found the selection is left with just
    // the whole image.
    reset_selection();
    const auto* maps = dynamic_cast<const FileParamC*>(find_param(IMAGE_MAPS));
    auto* selection = dynamic_cast<IntParamC*>(find_param(SELECTION));
    FileHandleC* file = maps != nullptr ? maps->get_file(time) : nullptr;
    auto* map = file != nullptr ? dynamic_cast<ImageMapImportableC*>(file->get_importable()) : nullptr;
    if (map != nullptr && selection != nullptr) {
      const int32_t count = map->get_map_count();
      // A map with 3 areas gives the range -1 to 2 and the labels 0, 1 and 2 beside "whole image";
      // an empty map gives -1 to -1 and adds no label.
      selection->set_min_max(-1, count - 1);
      for (int32_t i = 0; i < count; ++i) {
        const char* name = map->get_map_name(i);
        // An area without a name still gets a label, an empty one, so that each index has its
        // entry.
        selection->add_label(i, name != nullptr ? name : "");
      }
    }
    answer = 1;
  }
  // The base runs last, so whoever it notifies finds the selection already rebuilt. Its own answer
  // is dropped.
  ParamListGroupC::on_param_changed(param_id, time);
  return answer;
}
