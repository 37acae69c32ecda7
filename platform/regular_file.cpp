/*
 * Opens a path for reading only if it names a regular file, testing the type by name and again on
 * the open descriptor.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int open_regular_file_descriptor(const char* path) {
  if (path == nullptr || path[0] == '\0') return -1;
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // Non-blocking, and checked again once open: the name may have been replaced meanwhile.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  // Non-blocking mode matters only for the open; the caller gets ordinary blocking reads.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::FILE* open_regular_file(const char* path) {
  const int fd = open_regular_file_descriptor(path);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  // Once fdopen succeeds, fclose closes the descriptor too.
  if (file == nullptr) close(fd);
  return file;
}

}  // namespace platform
