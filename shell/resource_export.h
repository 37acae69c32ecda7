// The embedded sound library, document and music, and writing them out beside
// the executable.
#pragma once

#include <cstddef>
#include <string>

namespace shell {

// A resource's data (read-only, lives as long as the process) and size; null and 0
// when there is none.
const unsigned char* load_resource_data(const char* type, const char* name, size_t* size);

// The folder of the running executable with a trailing "/" (from /proc/self/exe);
// empty when it cannot be found.
std::string executable_directory();

// Writes the resource of the type and name to the path; false when the resource is
// missing, the file cannot be created, or any byte fails to reach it (short write or
// failed close). A failed write leaves no partial file behind.
bool write_resource_file(const char* type, const char* name, const std::string& path);

// The three exports: on failure they end the process with "<name> failed to be
// exported." and exit code 1.
void export_sound_library(const char* name);
void export_demo(const char* name);
void export_music(const char* name);

}  // namespace shell
