/*
 * Decides from the ELF headers alone whether a shared object is whole. A memory image and a file
 * go through the same steps: fetch the file header, test it, fetch the program headers, then test
 * the segments against the total size. header_fits must pass before e_phoff or e_phnum is used,
 * because it proves that the program header table lies inside that size.
 */
#include "platform/shared_object_check.h"

#include <elf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/regular_file.h"

namespace platform {
namespace {

static_assert(sizeof(void*) == 8, "modules are checked as 64-bit ELF objects");

#if defined(__x86_64__)
constexpr Elf64_Half kThisMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr Elf64_Half kThisMachine = EM_AARCH64;
#else
#error "unknown machine for the module check"
#endif

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char kThisByteOrder = ELFDATA2LSB;
#else
constexpr unsigned char kThisByteOrder = ELFDATA2MSB;
#endif

bool header_fits(const Elf64_Ehdr& eh, uint64_t size) {
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != kThisByteOrder || eh.e_type != ET_DYN || eh.e_machine != kThisMachine ||
      eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0)
    return false;
  // The offset is tested first, so the subtraction cannot wrap. With size 1000 and e_phoff 64, 936
  // / 56 leaves room for 16 headers.
  return eh.e_phoff <= size && (size - eh.e_phoff) / sizeof(Elf64_Phdr) >= eh.e_phnum;
}

// Every segment the loader reads from the file lies inside its size.
bool segments_fit(const Elf64_Phdr* headers, size_t count, uint64_t size) {
  for (size_t i = 0; i < count; ++i) {
    const Elf64_Phdr& ph = headers[i];
    if (ph.p_type != PT_LOAD && ph.p_type != PT_DYNAMIC && ph.p_type != PT_NOTE) continue;
    // Compared by subtraction because p_offset + p_filesz could overflow in a damaged header and
    // seem to fit.
    if (ph.p_offset > size || ph.p_filesz > size - ph.p_offset) return false;
  }
  return true;
}

// pread may deliver less than asked, so the loop goes on from where it stopped. A result of 0
// means the file ended early and fails like an error.
bool read_exactly(int fd, void* out, size_t length, uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(out);
  while (length > 0) {
    const ssize_t n = pread(fd, bytes, length, static_cast<off_t>(offset));
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool descriptor_holds_shared_object(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return false;
  const auto size = static_cast<uint64_t>(st.st_size);
  Elf64_Ehdr eh;
  if (size < sizeof eh || !read_exactly(fd, &eh, sizeof eh, 0) || !header_fits(eh, size)) return false;
  std::vector<Elf64_Phdr> headers(eh.e_phnum);
  if (!read_exactly(fd, headers.data(), headers.size() * sizeof(Elf64_Phdr), eh.e_phoff)) return false;
  return segments_fit(headers.data(), headers.size(), size);
}

}  // namespace

bool is_complete_shared_object(const void* image, size_t size) {
  if (image == nullptr || size < sizeof(Elf64_Ehdr)) return false;
  const auto* data = static_cast<const unsigned char*>(image);
  Elf64_Ehdr eh;
  // Copied out because the image need not be aligned for Elf64_Ehdr.
  std::memcpy(&eh, data, sizeof eh);
  if (!header_fits(eh, size)) return false;
  std::vector<Elf64_Phdr> headers(eh.e_phnum);
  std::memcpy(headers.data(), data + eh.e_phoff, headers.size() * sizeof(Elf64_Phdr));
  return segments_fit(headers.data(), headers.size(), size);
}

bool is_complete_shared_object_file(const char* path) {
  const int fd = open_regular_file_descriptor(path);
  if (fd < 0) return false;
  const bool complete = descriptor_holds_shared_object(fd);
  close(fd);
  return complete;
}

}  // namespace platform
