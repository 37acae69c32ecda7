// Files embedded in the executable at build time, found by type and name.
// The table is installed once at start-up by whoever holds it (the program's
// generated resource table, or a test's own); names compare without regard to case.
#pragma once

#include <cstddef>

namespace platform {

struct EmbeddedResource {
  const char* type;
  const char* name;
  const unsigned char* data;
  size_t size;
};

// The table must live as long as the process (or until replaced).
void set_resource_table(const EmbeddedResource* table, size_t count);

// The data of a resource and its size; null and 0 when there is none.
const unsigned char* find_embedded_resource(const char* type, const char* name, size_t* size);

}  // namespace platform
