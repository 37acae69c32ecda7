/*
 * Supplies the defaults of 2D drawing interfaces: their role, no further interfaces, and a save
 * and load that leave the chunk stream alone.
 */
#include "core/device/gui_draw_interface.h"

SuperClassIdC GuiDrawInterfaceC::get_super_class_id() const {
  return SUPERCLASS_GUIDRAW;
}

DeviceInterfaceC* GuiDrawInterfaceC::query_interface(const SuperClassIdC& /*role*/) {
  return nullptr;
}

int GuiDrawInterfaceC::save(ChunkWriterC* /*writer*/) {
  return 0;
}

int GuiDrawInterfaceC::load(ChunkReaderC* /*reader*/) {
  return 0;
}
