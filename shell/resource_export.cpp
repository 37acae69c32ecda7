/*
 * Looks up resources embedded in the program and writes them to files beside the executable. The
 * three export functions choose the resource type and file name and go through export_or_fail(),
 * which returns only on success.
 */
#include "shell/resource_export.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/resources.h"
#include "shell/fatal_error.h"

namespace shell {
namespace {

void export_or_fail(const char* type, const char* name, const char* file_name) {
  const std::string path = executable_directory() + file_name;
  if (write_resource_file(type, name, path)) return;
  char text[512];
  std::snprintf(text, sizeof text, "%s failed to be exported.", name);
  fatal_error(text, 1);
}

}  // namespace

const unsigned char* load_resource_data(const char* type, const char* name, size_t* size) {
  return platform::find_embedded_resource(type, name, size);
}

std::string executable_directory() {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  // The slash is kept so that a file name can be appended directly: "/opt/demo/player" gives
  // "/opt/demo/".
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool write_resource_file(const char* type, const char* name, const std::string& path) {
  size_t size = 0;
  const unsigned char* data = load_resource_data(type, name, &size);
  if (!data) return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(data, 1, size, f) == size;
  // Buffered bytes may go out only in fclose, so its result counts as much as that of fwrite.
  const bool closed = std::fclose(f) == 0;
  if (written && closed) return true;
  struct stat st {};
  // The file type is tested so that a device or other special file at the path is not removed.
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());  // no torn file
  return false;
}

void export_sound_library(const char* name) {
  export_or_fail("DLL", name, name);
}
void export_demo(const char* name) {
  export_or_fail("DMO", name, "demo.dmo");
}
void export_music(const char* name) {
  export_or_fail("MP3", name, "music.mp3");
}

}  // namespace shell
