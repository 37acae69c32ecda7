// Two classes, with a null descriptor between them; entry points with C++ linkage.
#include "test_desc.h"

namespace {
TestDescC g_first("Module First", ClassIdC(0x11110000, 1));
TestDescC g_second("Module Second", ClassIdC(0x11110000, 2));
char g_name[] = "good_module";
}  // namespace

__attribute__((visibility("default"))) int get_classdesc_count() { return 3; }
__attribute__((visibility("default"))) int get_api_version() { return 7; }
__attribute__((visibility("default"))) char* get_dll_name() { return g_name; }
__attribute__((visibility("default"))) PluginClass::ClassDescC* get_classdesc(int i) {
    switch (i) {
        case 0: return &g_first;
        case 2: return &g_second;
        default: return nullptr;
    }
}
