/*
 * Supplies the defaults of layout and projection interfaces: their role, no further interfaces,
 * and a save and load that leave the chunk stream alone.
 */
#include "core/device/viewport_interface.h"

SuperClassIdC ViewportInterfaceC::get_super_class_id() const {
  return SUPERCLASS_VIEWPORT;
}

DeviceInterfaceC* ViewportInterfaceC::query_interface(const SuperClassIdC& /*role*/) {
  return nullptr;
}

int ViewportInterfaceC::save(ChunkWriterC* /*writer*/) {
  return 0;
}

int ViewportInterfaceC::load(ChunkReaderC* /*reader*/) {
  return 0;
}
