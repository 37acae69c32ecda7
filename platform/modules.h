#pragma once
// Loading of shared modules and lookup of their exports.

#include <string>

namespace platform {

// Opaque handle of a loaded module; null means none.
using ModuleHandle = void*;

// Loads a module. A path containing "/" is opened as that file (relative to the
// working directory when it does not start with "/") and only when it is a regular
// file holding a complete shared object for this machine; a bare name goes through
// the loader's own search. All symbols are bound at load time. Null on failure.
ModuleHandle load_module(const char* path);

// Looks an export up. A decorated name "_Name@N" (leading underscore, "@" and
// decimal digits at the end) is looked up as "Name". Null when not found.
void* find_module_symbol(ModuleHandle module, const char* name);

// Unloads a module; a null handle is ignored.
void free_module(ModuleHandle module);

// The text for the last failure of this thread: the loader's, or why the file was
// refused before loading (empty when none).
std::string last_module_error();

// Owns one loaded module and unloads it when destroyed.
class Module {
 public:
  Module() = default;
  explicit Module(const char* path) : m_handle(load_module(path)) {}
  ~Module() { free_module(m_handle); }
  Module(Module&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
  Module& operator=(Module&& other) noexcept;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  bool is_loaded() const { return m_handle != nullptr; }
  ModuleHandle handle() const { return m_handle; }
  void* find(const char* name) const { return find_module_symbol(m_handle, name); }
  // Gives the handle up without unloading.
  ModuleHandle release() {
    ModuleHandle h = m_handle;
    m_handle = nullptr;
    return h;
  }
  void reset(ModuleHandle handle = nullptr);

 private:
  ModuleHandle m_handle = nullptr;
};

}  // namespace platform
