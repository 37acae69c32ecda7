// Lacks the module-name entry point.
#include "test_desc.h"

namespace {
TestDescC g_desc("No Entry", ClassIdC(0x33330000, 1));
}  // namespace

extern "C" {
// With these three entry points in place, the lack of get_dll_name alone makes the open fail.
__attribute__((visibility("default"))) int get_classdesc_count() {
  return 1;
}
__attribute__((visibility("default"))) int get_api_version() {
  return 7;
}
__attribute__((visibility("default"))) PluginClass::ClassDescC* get_classdesc(int i) {
  return i == 0 ? &g_desc : nullptr;
}
}
