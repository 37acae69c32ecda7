/*
 * Describes the scene importer and the player effect to the class registry. A shared base answers
 * for credits and the required OpenGL device, while each descriptor adds its own identity, factory
 * and extensions. The answers are constants, and each descriptor exists once.
 */
#include "plugins/scene_player/oxa_class_desc.h"

#include "plugins/scene_player/oxa_ids.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_scene_importer.h"

const char* OxaClassDescBaseC::get_author() {
  return "SilverFathom";
}
const char* OxaClassDescBaseC::get_copyright() {
  return "SilverFathom developers";
}
const char* OxaClassDescBaseC::get_url() {
  return "";
}
const char* OxaClassDescBaseC::get_help_file() {
  return "";
}
int OxaClassDescBaseC::get_required_device_count() {
  return 1;
}
const ClassIdC& OxaClassDescBaseC::get_required_device(int i) {
  // Must agree with the count of 1 above: index 0 is the OpenGL driver, and others give the null
  // class ID.
  return i == 0 ? CLASS_OPENGL_DEVICEDRIVER : NULL_CLASSID;
}

ReleasableObjectC* OxaSceneClassDescC::create() {
  // Each call makes a new importer that the descriptor does not keep, so releasing it falls to the
  // caller.
  return new OxaSceneImporterC();
}
int OxaSceneClassDescC::get_class_type() {
  return CLASS_TYPE_IMPORTER;
}
ClassIdC OxaSceneClassDescC::get_class_id() {
  return CLASS_OXA_SCENE_IMPORTER;
}
SuperClassIdC OxaSceneClassDescC::get_super_class_id() {
  return SUPERCLASS_IMPORT;
}
const char* OxaSceneClassDescC::get_name() {
  return OXA_SCENE_NAME;
}
const char* OxaSceneClassDescC::get_description() {
  return "KVR OXA Scene Importer";
}
int OxaSceneClassDescC::get_extension_count() {
  return 1;
}
const char* OxaSceneClassDescC::get_extension(int i) {
  // Only index 0 is valid, matching the count of 1.
  return i == 0 ? "oxa" : nullptr;
}

ReleasableObjectC* OxaPlayerClassDescC::create() {
  return new OxaPlayerEffectC();
}
int OxaPlayerClassDescC::get_class_type() {
  return CLASS_TYPE_EFFECT;
}
ClassIdC OxaPlayerClassDescC::get_class_id() {
  return CLASS_OXA_PLAYER_EFFECT;
}
SuperClassIdC OxaPlayerClassDescC::get_super_class_id() {
  return SUPERCLASS_EFFECT;
}
const char* OxaPlayerClassDescC::get_name() {
  return OXA_PLAYER_NAME;
}
const char* OxaPlayerClassDescC::get_description() {
  return "KVR OXA Player Effect";
}
int OxaPlayerClassDescC::get_extension_count() {
  // The effect is tied to no file type, so get_extension answers null for every index.
  return 0;
}
const char* OxaPlayerClassDescC::get_extension(int) {
  return nullptr;
}

OxaSceneClassDescC* get_oxa_scene_class_desc() {
  // Created on the first call and alive until the program ends, so the pointer may be kept but
  // must not be deleted.
  static OxaSceneClassDescC desc;
  return &desc;
}

OxaPlayerClassDescC* get_oxa_player_class_desc() {
  static OxaPlayerClassDescC desc;
  return &desc;
}
