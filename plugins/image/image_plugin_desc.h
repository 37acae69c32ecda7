#pragma once
// What the three class descriptors of the image plug-ins share: credits, help
// reference and the one required device, the OpenGL device driver.

#include "core/registry/class_desc.h"

class ImagePluginDescC : public PluginClass::ClassDescC {
 public:
  const char* get_author() override;
  const char* get_copyright() override;
  const char* get_url() override;
  const char* get_help_file() override;
  int get_required_device_count() override;
  // CLASS_OPENGL_DEVICEDRIVER for index 0, NULL_CLASSID otherwise.
  const ClassIdC& get_required_device(int i) override;
};
