/*
 * Identifies the Extended Image effect to the plugin system with constant answers and hands out a
 * new effect object on each create call.
 */
#include "plugins/image/extended_image_desc.h"

#include "plugins/image/extended_image_effect.h"

ReleasableObjectC* ExtendedImageDescC::create() {
  return new ExtendedImageEffectC();
}

int ExtendedImageDescC::get_class_type() {
  return CLASS_TYPE_EFFECT;
}

ClassIdC ExtendedImageDescC::get_class_id() {
  return CLASS_EXTENDED_IMAGE_EFFECT;
}

SuperClassIdC ExtendedImageDescC::get_super_class_id() {
  return SUPERCLASS_EFFECT;
}

const char* ExtendedImageDescC::get_name() {
  return EXTENDED_IMAGE_NAME;
}

const char* ExtendedImageDescC::get_description() {
  return "KVR Extended Image Effect";
}

int ExtendedImageDescC::get_extension_count() {
  return 0;
}

const char* ExtendedImageDescC::get_extension(int) {
  return nullptr;
}

ExtendedImageDescC* get_extended_image_desc() {
  // Built on the first call and shared by later ones; it has static storage, so callers must not
  // delete it.
  static ExtendedImageDescC desc;
  return &desc;
}
