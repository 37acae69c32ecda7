// Version 1.7 instead of 7; plain (extern "C") entry points.
#include "test_desc.h"

namespace {
TestDescC g_desc("Wrong Version", ClassIdC(0x22220000, 1));
char g_name[] = "bad_version_module";
}  // namespace

extern "C" {
__attribute__((visibility("default"))) int get_classdesc_count() {
  return 1;
}
__attribute__((visibility("default"))) int get_api_version() {
  // High word 1 and low word 7: the scan logs this as 1.7 and registers no class of the module,
  // while a bare 7 is accepted as 0.7.
  return 0x10007;
}
__attribute__((visibility("default"))) char* get_dll_name() {
  return g_name;
}
__attribute__((visibility("default"))) PluginClass::ClassDescC* get_classdesc(int i) {
  return i == 0 ? &g_desc : nullptr;
}
}
