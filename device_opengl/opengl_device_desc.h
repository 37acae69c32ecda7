#pragma once
// The class descriptor of the OpenGL device driver.

#include "core/registry/class_desc.h"

class OpenGLDeviceDescC : public PluginClass::ClassDescC {
 public:
  ReleasableObjectC* create() override;
  int get_class_type() override;
  ClassIdC get_class_id() override;
  SuperClassIdC get_super_class_id() override;
  const char* get_name() override;
  const char* get_description() override;
  const char* get_author() override;
  const char* get_copyright() override;
  const char* get_url() override;
  const char* get_help_file() override;
  int get_extension_count() override;
  const char* get_extension(int i) override;
  int get_required_device_count() override;
  const ClassIdC& get_required_device(int i) override;
};

// The one descriptor of the driver (built on first use, never deleted).
OpenGLDeviceDescC* opengl_device_desc();

// The one-line description of the module that carries the driver.
const char* opengl_device_module_name();
