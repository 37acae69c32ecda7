#include "platform/memory_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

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

// The loader maps segments straight from the file and faults on bytes past its end,
// so the headers are checked against the block first.
bool is_complete_shared_object(const unsigned char* data, size_t size) {
  if (size < sizeof(Elf64_Ehdr)) return false;
  Elf64_Ehdr eh;
  std::memcpy(&eh, data, sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_type != ET_DYN || eh.e_machine != EM_X86_64 ||
      eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0)
    return false;
  if (eh.e_phoff > size || (size - eh.e_phoff) / sizeof(Elf64_Phdr) < eh.e_phnum) return false;
  for (size_t i = 0; i < eh.e_phnum; ++i) {
    Elf64_Phdr ph;
    std::memcpy(&ph, data + eh.e_phoff + i * sizeof ph, sizeof ph);
    if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC && ph.p_type != PT_NOTE) continue;
    if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset) return false;
  }
  return true;
}

}  // namespace

void* map_dll_image(const void* image, size_t size, int flags) {
  if (!image || !is_complete_shared_object(static_cast<const unsigned char*>(image), size)) return nullptr;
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
