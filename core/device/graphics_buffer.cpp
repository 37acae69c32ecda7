/*
 * Supplies the defaults of off-screen buffers: their role, no further interfaces, and a save and
 * load that return 0 without touching the chunk stream.
 */
#include "core/device/graphics_buffer.h"

SuperClassIdC GraphicsBufferC::get_super_class_id() const {
  return SUPERCLASS_GRAPHICSBUFFER;
}

DeviceInterfaceC* GraphicsBufferC::query_interface(const SuperClassIdC& /*role*/) {
  return nullptr;
}

int GraphicsBufferC::save(ChunkWriterC* /*writer*/) {
  return 0;
}

int GraphicsBufferC::load(ChunkReaderC* /*reader*/) {
  return 0;
}
