// The plug-in module interface of the program itself: it carries the OpenGL device driver.

#include "device_opengl/device_exports.h"
#include "core/registry/plugin_module.h"
#include "device_opengl/opengl_device_desc.h"

extern "C" {

__attribute__((visibility("default"))) int get_api_version() {
  return PLUGIN_API_VERSION;
}

__attribute__((visibility("default"))) int get_classdesc_count() {
  return 1;
}

__attribute__((visibility("default"))) PluginClass::ClassDescC* get_classdesc(int index) {
  return index == 0 ? opengl_device_desc() : nullptr;
}

__attribute__((visibility("default"))) char* get_dll_name() {
  static char name[] = "SilverFathom OpenGL device driver";
  return name;
}

}  // extern "C"
