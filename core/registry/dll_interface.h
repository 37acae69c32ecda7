#pragma once
// One loaded plug-in module and its four entry points. Destroying it unloads
// the module.

#include "core/registry/plugin_module.h"
#include "platform/modules.h"

class DllInterfaceC {
 public:
  DllInterfaceC() = default;
  virtual ~DllInterfaceC();
  DllInterfaceC(const DllInterfaceC&) = delete;
  DllInterfaceC& operator=(const DllInterfaceC&) = delete;

  // Loads the module by its path and resolves the four entry points (each by
  // its decorated name, then its plain name). False, with the module freed
  // and a debugger line naming the missing entry point, when one is absent.
  bool open(const char* file_name);

  bool is_open() const { return m_module.is_loaded(); }
  int get_classdesc_count() const;
  int get_api_version() const;
  PluginClass::ClassDescC* get_classdesc(int i) const;

 private:
  platform::Module m_module;
  GetClassDescCountFn m_classdesc_count = nullptr;
  GetApiVersionFn m_api_version = nullptr;
  GetDllNameFn m_dll_name = nullptr;
  GetClassDescFn m_classdesc = nullptr;
};
