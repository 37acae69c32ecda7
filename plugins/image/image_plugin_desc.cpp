/*
 * Gives constant answers about the plug-ins: string literals that callers must not free, and a
 * device list of length 1 whose only real entry is index 0.
 */
#include "plugins/image/image_plugin_desc.h"

const char* ImagePluginDescC::get_author() {
  return "SilverFathom developers";
}

const char* ImagePluginDescC::get_copyright() {
  return "Copyright (c) SilverFathom developers";
}

const char* ImagePluginDescC::get_url() {
  return "";
}

const char* ImagePluginDescC::get_help_file() {
  return "";
}

int ImagePluginDescC::get_required_device_count() {
  return 1;
}

const ClassIdC& ImagePluginDescC::get_required_device(int i) {
  return i == 0 ? CLASS_OPENGL_DEVICEDRIVER : NULL_CLASSID;
}
