/*
 * Describes the OpenGL device driver to code that looks up plugins: ids and display texts tell
 * what the driver is, and create() makes a new device on each call. The answers are constants and
 * the descriptor adds no state of its own, so its methods can be called in any order.
 */
#include "device_opengl/opengl_device_desc.h"

#include "device_opengl/opengl_device.h"

ReleasableObjectC* OpenGLDeviceDescC::create() {
  return new OpenGLDeviceC();
}

int OpenGLDeviceDescC::get_class_type() {
  return CLASS_TYPE_DEVICEDRIVER;
}

ClassIdC OpenGLDeviceDescC::get_class_id() {
  return CLASS_OPENGL_DEVICEDRIVER;
}

SuperClassIdC OpenGLDeviceDescC::get_super_class_id() {
  return SuperClassIdC(SUPERCLASS_DEVICEDRIVER);
}

const char* OpenGLDeviceDescC::get_name() {
  return "OpenGL Device Driver";
}

const char* OpenGLDeviceDescC::get_description() {
  return "OpenGL Device Driver";
}

const char* OpenGLDeviceDescC::get_author() {
  return "SilverFathom developers";
}

const char* OpenGLDeviceDescC::get_copyright() {
  return "Copyright (c) SilverFathom developers";
}

const char* OpenGLDeviceDescC::get_url() {
  return "https://silverfathom.invalid/";
}

const char* OpenGLDeviceDescC::get_help_file() {
  return "res://OpenGLDeviceHelp.html";
}

int OpenGLDeviceDescC::get_extension_count() {
  return 0;
}

// The extension count is 0, so no index is valid and the argument is ignored.
const char* OpenGLDeviceDescC::get_extension(int) {
  return nullptr;
}

int OpenGLDeviceDescC::get_required_device_count() {
  return 0;
}

// The result is a reference, so even the answer for no device must name an object that outlives
// the call.
const ClassIdC& OpenGLDeviceDescC::get_required_device(int) {
  return NULL_CLASSID;
}

OpenGLDeviceDescC* opengl_device_desc() {
  static OpenGLDeviceDescC desc;
  return &desc;
}

const char* opengl_device_module_name() {
  return "SilverFathom OpenGL device driver";
}
