#pragma once
// Opening files for reading that must be regular files. A FIFO, a device or a
// folder is refused before it is opened, so opening never waits for a writer.

#include <cstdio>

namespace platform {

// Opens the regular file at path for reading ("rb"); null for anything else.
std::FILE* open_regular_file(const char* path);

// Opens the regular file at path read-only and answers its descriptor (close-on-exec),
// or -1 for anything else.
int open_regular_file_descriptor(const char* path);

}  // namespace platform
