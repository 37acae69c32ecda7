/*
 * Supplies the neutral answers an importer inherits unless it overrides them, plus a comparison of
 * two items.
 */
#include "core/document/importable.h"

#include <cstring>

bool ImportableC::load_file(const char* /*file_name*/, void* /*context*/) {
  return false;
}

bool ImportableC::create_new(void* /*context*/) {
  return false;
}

bool ImportableC::open_editor(DeviceListC* /*devices*/, TimeBaseC* /*time_base*/, void* /*context*/) {
  return true;
}

bool ImportableC::has_editor() const {
  return false;
}

void ImportableC::update(std::uint32_t /*a*/, std::uint32_t /*b*/, std::uint32_t /*c*/, std::uint32_t /*d*/) {}

int ImportableC::get_reference_count() {
  return 0;
}

FileHandleC* ImportableC::get_reference(int /*i*/) {
  return nullptr;
}

// A null file name counts as an empty one, so two unnamed items of the same class are equal. The
// class is checked first, so one file under two importers stays two different items.
bool ImportableC::equals(const ImportableC* other) const {
  if (other == nullptr) return false;
  if (get_class_id() != other->get_class_id()) return false;
  const char* a = get_filename();
  const char* b = other->get_filename();
  return std::strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}
