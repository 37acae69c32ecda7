/*
 * Opens one plug-in module and resolves its four exported functions, all of which must be present.
 * The typed pointers are set only after every lookup succeeds, so they are either all null or all
 * usable. The getters test their pointer and answer 0 or null when nothing is open.
 */
#include "core/registry/dll_interface.h"

#include "platform/debug_output.h"

namespace {

void* resolve(const platform::Module& module, const char* decorated, const char* plain) {
  void* symbol = module.find(decorated);
  return symbol != nullptr ? symbol : module.find(plain);
}

}  // namespace

DllInterfaceC::~DllInterfaceC() = default;

bool DllInterfaceC::open(const char* file_name) {
  // Replaces a module opened earlier, so the old function pointers are cleared next, before any
  // early return could leave them dangling.
  m_module.reset(platform::load_module(file_name));
  m_classdesc_count = nullptr;
  m_api_version = nullptr;
  m_dll_name = nullptr;
  m_classdesc = nullptr;
  if (!m_module.is_loaded()) return false;

  struct EntryPoint {
    const char* decorated;
    const char* plain;
    const char* failure_line;
    void* symbol;
  };
  EntryPoint entries[4] = {
      {PLUGIN_CLASSDESC_COUNT_DECORATED, PLUGIN_CLASSDESC_COUNT_PLAIN, "DLL_IFACE: class_desc_count failed\n", nullptr},
      {PLUGIN_API_VERSION_DECORATED, PLUGIN_API_VERSION_PLAIN, "DLL_IFACE: class_api_version failed\n", nullptr},
      {PLUGIN_DLL_NAME_DECORATED, PLUGIN_DLL_NAME_PLAIN, "DLL_IFACE: class_dll_name failed\n", nullptr},
      {PLUGIN_CLASSDESC_DECORATED, PLUGIN_CLASSDESC_PLAIN, "DLL_IFACE: class_classdesc failed\n", nullptr},
  };
  for (EntryPoint& entry : entries) {
    entry.symbol = resolve(m_module, entry.decorated, entry.plain);
    if (entry.symbol == nullptr) {
      m_module.reset();
      // The line is a literal of the program, not of the module, so it is still valid after the
      // unload.
      platform::debug_output(entry.failure_line);
      return false;
    }
  }
  // The indices follow the order of the entries array above; the casts would hide a mismatch.
  m_classdesc_count = reinterpret_cast<GetClassDescCountFn>(entries[0].symbol);
  m_api_version = reinterpret_cast<GetApiVersionFn>(entries[1].symbol);
  m_dll_name = reinterpret_cast<GetDllNameFn>(entries[2].symbol);
  m_classdesc = reinterpret_cast<GetClassDescFn>(entries[3].symbol);
  return true;
}

int DllInterfaceC::get_classdesc_count() const {
  return m_classdesc_count != nullptr ? m_classdesc_count() : 0;
}

int DllInterfaceC::get_api_version() const {
  // 0 differs from PLUGIN_API_VERSION, so an unopened module fails the registry's version check.
  return m_api_version != nullptr ? m_api_version() : 0;
}

PluginClass::ClassDescC* DllInterfaceC::get_classdesc(int i) const {
  // The index goes to the module unchecked; callers keep it from 0 to get_classdesc_count() - 1.
  return m_classdesc != nullptr ? m_classdesc(i) : nullptr;
}
