#pragma once
// Every class the player can create: the program's own, registered under the
// module name "<internal>", and those of plug-in modules. Lookups take the
// first matching entry in registration order; duplicates are allowed.
// The registry owns the loaded modules (unloaded when it is destroyed), not the
// descriptors. It must outlive every object created through it.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/registry/class_desc.h"
#include "core/registry/dll_interface.h"

class ClassRegistryC {
 public:
  ClassRegistryC();
  virtual ~ClassRegistryC();
  ClassRegistryC(const ClassRegistryC&) = delete;
  ClassRegistryC& operator=(const ClassRegistryC&) = delete;

  // Loads every "*.so" file in the folder, in sorted name order, by its path
  // (the working directory is never changed). Modules that fail to load, lack
  // an entry point or answer another API version than 7 are skipped with a
  // debugger line. Gives the number of modules kept.
  virtual int load_plugins(const char* folder);
  // Appends (descriptor, "<internal>"). Null is ignored.
  virtual void register_class(PluginClass::ClassDescC* desc);
  // A new object of the first entry whose class ID matches; null when none does.
  virtual ReleasableObjectC* create_object(const ClassIdC& class_id);
  virtual int get_class_count() const;
  virtual PluginClass::ClassDescC* find_class(const ClassIdC& class_id) const;
  // Null when i is out of range.
  virtual PluginClass::ClassDescC* get_class(unsigned int i) const;
  virtual const char* get_class_dll_name(unsigned int i) const;

 private:
  void add_entry(PluginClass::ClassDescC* desc, const char* dll_name);

  struct EntryC {
    PluginClass::ClassDescC* desc;
    std::string dll_name;
  };
  std::vector<std::unique_ptr<DllInterfaceC>> m_modules;
  std::vector<EntryC> m_entries;
};

// Module name of classes registered by the program itself.
constexpr const char* INTERNAL_DLL_NAME = "<internal>";
