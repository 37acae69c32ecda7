// Modules loaded from a block of memory. The block holds a shared object; it is
// written to an anonymous in-memory file and loaded from there. A module mapped
// this way stays loaded, and its file stays open, until the process ends.
#pragma once

#include <cstddef>

namespace platform {

// Loads the module held in image[0, size). Flags bit 0: load the symbols lazily.
// Null when the block is empty or is not a loadable module.
void* map_dll_image(const void* image, size_t size, int flags);

// The address of an exported name (matched exactly, letter case included), or null.
// Values below 0x400 stand for export indices, which this kind of module lacks: null.
void* find_mapped_export(void* module, const char* name_or_index);

}  // namespace platform
