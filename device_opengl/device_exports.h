#pragma once
// The plug-in module interface that the program itself exports for its OpenGL device driver
// (the executable links device_exports.cpp and exports these symbols).

namespace PluginClass {
class ClassDescC;
}

extern "C" {
int get_api_version();
int get_classdesc_count();
PluginClass::ClassDescC* get_classdesc(int index);
char* get_dll_name();
}
