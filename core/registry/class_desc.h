#pragma once
// The class descriptor: one object per class, built before the program's entry
// (or held by a plug-in module) and never deleted by anyone else. It names the
// class and creates its instances.

#include "core/registry/class_id.h"

class ReleasableObjectC;

// Kinds of class a descriptor answers from get_class_type.
constexpr int CLASS_TYPE_EFFECT = 1;
constexpr int CLASS_TYPE_IMPORTER = 2;
constexpr int CLASS_TYPE_DEVICEDRIVER = 3;
constexpr int CLASS_TYPE_SCENETOIMAGE = 4;
constexpr int CLASS_TYPE_SCENEIMPORT = 5;

namespace PluginClass {

class ClassDescC {
 public:
  virtual ~ClassDescC() = default;

  // A new default instance (effect, importable or device); the caller owns it
  // and gives it up through ReleasableObjectC::release. Null when out of memory.
  virtual ReleasableObjectC* create() = 0;
  virtual int get_class_type() = 0;
  virtual ClassIdC get_class_id() = 0;
  virtual SuperClassIdC get_super_class_id() = 0;
  // Display name; also the class name documents store beside the class ID.
  virtual const char* get_name() = 0;
  virtual const char* get_description() = 0;
  virtual const char* get_author() = 0;
  virtual const char* get_copyright() = 0;
  virtual const char* get_url() = 0;
  virtual const char* get_help_file() = 0;
  // File extensions (without the dot) an importer opens; null past the last.
  virtual int get_extension_count() = 0;
  virtual const char* get_extension(int i) = 0;
  // Device drivers the class needs; NULL_CLASSID past the last.
  virtual int get_required_device_count() = 0;
  virtual const ClassIdC& get_required_device(int i) = 0;
};

}  // namespace PluginClass
