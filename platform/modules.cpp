#include "platform/modules.h"

#include <dlfcn.h>

#include <cctype>
#include <cstring>

namespace platform {

ModuleHandle load_module(const char* path) {
  if (path == nullptr || path[0] == '\0') return nullptr;
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* find_module_symbol(ModuleHandle module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  // "_Name@N" (stdcall decoration) is exported as plain "Name".
  const std::size_t length = std::strlen(name);
  const char* at = std::strrchr(name, '@');
  if (length > 2 && name[0] == '_' && at != nullptr && at > name + 1 && at[1] != '\0') {
    bool digits = true;
    for (const char* p = at + 1; *p != '\0'; ++p) {
      if (!std::isdigit(static_cast<unsigned char>(*p))) {
        digits = false;
        break;
      }
    }
    if (digits) {
      const std::string plain(name + 1, at);
      return dlsym(module, plain.c_str());
    }
  }
  return dlsym(module, name);
}

void free_module(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

std::string last_module_error() {
  const char* text = dlerror();
  return text != nullptr ? text : "";
}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    reset(other.m_handle);
    other.m_handle = nullptr;
  }
  return *this;
}

void Module::reset(ModuleHandle handle) {
  if (m_handle != handle) free_module(m_handle);
  m_handle = handle;
}

}  // namespace platform
