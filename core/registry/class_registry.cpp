/*
 * Keeps one flat list of class descriptors, filled by the program and by plug-in modules, and
 * creates objects by class ID from it. Loading a folder opens its modules in sorted order, checks
 * the API version and appends each descriptor with its module's file name. Lookups scan the list
 * from the front, so the order of registration decides which of two equal IDs is used. Descriptors
 * are borrowed: a module must stay loaded while its entries are in use.
 */
#include "core/registry/class_registry.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/debug_output.h"

namespace {

// Module files of the folder, sorted by name.
std::vector<std::string> find_module_files(const char* folder) {
  std::vector<std::string> names;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  // A missing or unreadable folder gives an empty list, not an exception.
  if (error) return names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::filesystem::path& path = it->path();
    std::error_code type_error;
    // Only the last extension counts: "a.so" is taken, "a.so.1" is not.
    if (path.extension() == ".so" && it->is_regular_file(type_error)) names.push_back(path.filename().string());
  }
  // Directory order is unspecified; sorting makes the winner among duplicate class IDs the same on
  // every run.
  std::sort(names.begin(), names.end());
  return names;
}

const char* text_or_empty(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

ClassRegistryC::ClassRegistryC() = default;

ClassRegistryC::~ClassRegistryC() {
  // Modules first (they unload), then the entries; descriptors belong to their modules or the program.
  m_modules.clear();
  // Destroying an entry frees its name string and never follows the descriptor pointer, which may
  // already point into an unloaded module.
  m_entries.clear();
}

int ClassRegistryC::load_plugins(const char* folder) {
  if (folder == nullptr || folder[0] == '\0') return 0;
  int kept = 0;
  for (const std::string& name : find_module_files(folder)) {
    platform::debug_outputf("Loading plugin %s...\n", name.c_str());
    // A path with a "/" makes the loader open this very file.
    const std::string path = std::string(folder) + "/" + name;
    auto module = std::make_unique<DllInterfaceC>();
    if (!module->open(path.c_str())) {
      platform::debug_output("Failed.\n");
      continue;
    }
    const int version = module->get_api_version();
    platform::debug_outputf("API version: %d.%d\n", version >> 16, version & 0xFFFF);
    // Checked before any descriptor is touched, since their layout depends on the version. Version
    // 7 is logged as "0.7". On a mismatch, continue destroys the module object and so unloads it.
    if (version != PLUGIN_API_VERSION) {
      platform::debug_output("Failed.\n");
      continue;
    }
    platform::debug_outputf("%d classes\n", module->get_classdesc_count());
    for (int i = 0; i < module->get_classdesc_count(); ++i) {
      PluginClass::ClassDescC* desc = module->get_classdesc(i);
      if (desc == nullptr) continue;
      platform::debug_outputf(" * %s\n", text_or_empty(desc->get_name()));
      add_entry(desc, name.c_str());
    }
    // The move hands over the pointer only, so the descriptors registered above stay valid. A
    // module without classes is kept and counted too.
    m_modules.push_back(std::move(module));
    ++kept;
  }
  return kept;
}

void ClassRegistryC::register_class(PluginClass::ClassDescC* desc) {
  add_entry(desc, INTERNAL_DLL_NAME);
}

void ClassRegistryC::add_entry(PluginClass::ClassDescC* desc, const char* dll_name) {
  if (desc == nullptr) return;
  m_entries.push_back(EntryC{desc, dll_name});
}

ReleasableObjectC* ClassRegistryC::create_object(const ClassIdC& class_id) {
  PluginClass::ClassDescC* desc = find_class(class_id);
  return desc != nullptr ? desc->create() : nullptr;
}

int ClassRegistryC::get_class_count() const {
  return static_cast<int>(m_entries.size());
}

PluginClass::ClassDescC* ClassRegistryC::find_class(const ClassIdC& class_id) const {
  for (const EntryC& entry : m_entries) {
    if (entry.desc->get_class_id() == class_id) return entry.desc;
  }
  return nullptr;
}

PluginClass::ClassDescC* ClassRegistryC::get_class(unsigned int i) const {
  // The index is unsigned, so a negative value passed in wraps to a huge one and gives null.
  return i < m_entries.size() ? m_entries[i].desc : nullptr;
}

const char* ClassRegistryC::get_class_dll_name(unsigned int i) const {
  // The text belongs to the entry; registering more classes can move it, so don't keep the
  // pointer.
  return i < m_entries.size() ? m_entries[i].dll_name.c_str() : nullptr;
}
