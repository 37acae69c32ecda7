/*
 * Finds embedded data by a linear scan of a table that stays the installer's; just its address and
 * length are kept here.
 */
#include "platform/resources.h"

#include <strings.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<const EmbeddedResource*> g_table{nullptr};
std::atomic<size_t> g_count{0};

}  // namespace

void set_resource_table(const EmbeddedResource* table, size_t count) {
  g_count.store(0);
  g_table.store(table);
  g_count.store(table ? count : 0);
}

const unsigned char* find_embedded_resource(const char* type, const char* name, size_t* size) {
  // Cleared first, so each failing return leaves 0.
  if (size) *size = 0;
  const EmbeddedResource* table = g_table.load();
  const size_t count = g_count.load();
  if (!table || !type || !name) return nullptr;
  for (size_t i = 0; i < count; ++i) {
    const EmbeddedResource& r = table[i];
    if (r.type && r.name && strcasecmp(r.type, type) == 0 && strcasecmp(r.name, name) == 0) {
      // The first match decides: without data it ends the search, even if a duplicate follows.
      if (!r.data) return nullptr;
      if (size) *size = r.size;
      return r.data;
    }
  }
  return nullptr;
}

}  // namespace platform
