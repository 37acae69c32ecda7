/*
 * Provides the default role lookup, under which a device offers no further interfaces.
 */
#include "core/device/device_interface.h"

DeviceInterfaceC* DeviceInterfaceC::query_interface(const SuperClassIdC& /*role*/) {
  return nullptr;
}
