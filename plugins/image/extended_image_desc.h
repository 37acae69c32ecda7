#pragma once
// Class descriptor of the Extended Image effect.

#include "plugins/image/image_plugin_desc.h"

class ExtendedImageDescC : public ImagePluginDescC {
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

// The one descriptor instance, for registration with the built-in classes.
ExtendedImageDescC* get_extended_image_desc();
