// Two classes, with a null descriptor between them; entry points with C++ linkage.
// The first class creates objects of the module's own type.
#include "core/document/releasable_object.h"
#include "test_desc.h"

namespace {

class ModuleObjectC : public ReleasableObjectC {
 public:
  ReleasableObjectC* create() override { return new ModuleObjectC; }
};

class CreatingDescC : public TestDescC {
 public:
  using TestDescC::TestDescC;
  ReleasableObjectC* create() override { return new ModuleObjectC; }
};

CreatingDescC g_first("Module First", ClassIdC(0x11110000, 1));
TestDescC g_second("Module Second", ClassIdC(0x11110000, 2));
char g_name[] = "good_module";
}  // namespace

__attribute__((visibility("default"))) int get_classdesc_count() {
  return 3;
}
__attribute__((visibility("default"))) int get_api_version() {
  return 7;
}
__attribute__((visibility("default"))) char* get_dll_name() {
  return g_name;
}
__attribute__((visibility("default"))) PluginClass::ClassDescC* get_classdesc(int i) {
  switch (i) {
    case 0:
      return &g_first;
    case 2:
      return &g_second;
    default:
      return nullptr;
  }
}
