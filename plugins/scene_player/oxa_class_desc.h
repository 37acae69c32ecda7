#pragma once
// Class descriptors of the scene player's importer and effect.

#include "core/registry/class_desc.h"

// What both descriptors share: credits and the OpenGL device they need.
class OxaClassDescBaseC : public PluginClass::ClassDescC {
 public:
  const char* get_author() override;
  const char* get_copyright() override;
  const char* get_url() override;
  const char* get_help_file() override;
  int get_required_device_count() override;
  const ClassIdC& get_required_device(int i) override;
};

class OxaSceneClassDescC : public OxaClassDescBaseC {
 public:
  ReleasableObjectC* create() override;
  int get_class_type() override;
  ClassIdC get_class_id() override;
  SuperClassIdC get_super_class_id() override;
  const char* get_name() override;
  const char* get_description() override;
  int get_extension_count() override;
  const char* get_extension(int i) override;
};

class OxaPlayerClassDescC : public OxaClassDescBaseC {
 public:
  ReleasableObjectC* create() override;
  int get_class_type() override;
  ClassIdC get_class_id() override;
  SuperClassIdC get_super_class_id() override;
  const char* get_name() override;
  const char* get_description() override;
  int get_extension_count() override;
  const char* get_extension(int i) override;
};

// The one instance of each, for registration with the built-in classes.
OxaSceneClassDescC* get_oxa_scene_class_desc();
OxaPlayerClassDescC* get_oxa_player_class_desc();
