#include "platform/modules.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/shared_object_check.h"

namespace platform {
namespace {

// Why the last file was refused before the loader saw it (empty when it was not).
thread_local std::string t_refusal;

}  // namespace

ModuleHandle load_module(const char* path) {
  t_refusal.clear();
  if (path == nullptr || path[0] == '\0') return nullptr;
  // A file named by its path is checked first: the loader would fault on a file cut
  // short and wait for ever on a FIFO. Bare names go through the loader's search.
  if (std::strchr(path, '/') != nullptr && !is_complete_shared_object_file(path)) {
    struct stat st {};
    const int error = stat(path, &st) != 0 ? errno : 0;
    t_refusal = std::string(path) + ": " +
                (error != 0 ? std::strerror(error) : "not a regular file holding a complete shared object");
    return nullptr;
  }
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
  if (!t_refusal.empty()) {
    std::string refusal;
    refusal.swap(t_refusal);
    return refusal;
  }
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
