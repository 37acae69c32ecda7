#include "platform/memory_module.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/shared_object_check.h"

namespace platform {
namespace {

bool write_all(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void* map_dll_image(const void* image, size_t size, int flags) {
  if (!image || !is_complete_shared_object(image, size)) return nullptr;
  const int fd = memfd_create("sf-module", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (!write_all(fd, static_cast<const unsigned char*>(image), size)) {
    close(fd);
    return nullptr;
  }
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  void* module = dlopen(path, ((flags & 1) ? RTLD_LAZY : RTLD_NOW) | RTLD_LOCAL);
  // The descriptor stays open while the module is loaded: a reused descriptor
  // number would otherwise make the loader hand back this module for another block.
  if (!module) close(fd);
  return module;
}

void* find_mapped_export(void* module, const char* name_or_index) {
  if (!module || reinterpret_cast<uintptr_t>(name_or_index) < 0x400) return nullptr;
  return dlsym(module, name_or_index);
}

}  // namespace platform
