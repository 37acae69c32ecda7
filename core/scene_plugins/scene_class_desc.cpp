#include "core/scene_plugins/scene_class_desc.h"

#include "core/scene_plugins/scene_credits.h"

SceneClassDescC::SceneClassDescC(int class_type, const ClassIdC& class_id, std::uint32_t super_class_id,
                                 const char* name, const char* help_file, CreateFunction create)
    : class_type_(class_type),
      class_id_(class_id),
      super_class_id_(super_class_id),
      name_(name),
      help_file_(help_file),
      create_(create) {}

ReleasableObjectC* SceneClassDescC::create() { return create_(); }
int SceneClassDescC::get_class_type() { return class_type_; }
ClassIdC SceneClassDescC::get_class_id() { return class_id_; }
SuperClassIdC SceneClassDescC::get_super_class_id() { return SuperClassIdC(super_class_id_); }
const char* SceneClassDescC::get_name() { return name_; }
const char* SceneClassDescC::get_description() { return name_; }
const char* SceneClassDescC::get_author() { return SCENE_CLASSES_AUTHOR; }
const char* SceneClassDescC::get_copyright() { return SCENE_CLASSES_COPYRIGHT; }
const char* SceneClassDescC::get_url() { return SCENE_CLASSES_URL; }
const char* SceneClassDescC::get_help_file() { return help_file_; }
int SceneClassDescC::get_extension_count() { return 0; }
const char* SceneClassDescC::get_extension(int) { return nullptr; }
int SceneClassDescC::get_required_device_count() { return 0; }
const ClassIdC& SceneClassDescC::get_required_device(int) { return NULL_CLASSID; }
