#pragma once
// Checks made before a shared object is handed to the loader. The loader maps
// segments straight from the file and faults on bytes past its end, so a file cut
// short would kill the process instead of failing to load.

#include <cstddef>

namespace platform {

// True when image[0, size) holds a complete shared object for this machine: a
// 64-bit ELF header of this machine's kind, and the program headers and every
// segment that the loader maps from the file lying inside the block.
bool is_complete_shared_object(const void* image, size_t size);

// The same for a file, which must also be a regular file; it is read only as far
// as its headers.
bool is_complete_shared_object_file(const char* path);

}  // namespace platform
