// Where the build keeps the program, the sound module and the demo's content,
// found from the test executable's own folder (build/<flavour>/tests).
#pragma once

#include <unistd.h>

#include <string>

namespace shell_test {

inline std::string build_root() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::string();
  std::string path(buffer, static_cast<size_t>(n));
  path.erase(path.rfind('/'));      // tests
  path.erase(path.rfind('/') + 1);  // build/<flavour>/
  return path;
}

inline std::string sound_module_path() {
  return build_root() + "soundlib/fmod.dll";
}
inline std::string program_path() {
  return build_root() + "shell/silverfathom";
}
inline std::string content_path(const char* name) {
  return build_root() + "content/" + name;
}

}  // namespace shell_test
