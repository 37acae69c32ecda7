/*
 * Keeps the document's devices in insertion order and hands out pointers it still owns. Lookups
 * scan from the front, so an earlier device hides a later one with the same id. add_device keeps
 * null out, which lets the searches use each entry unchecked.
 */
#include "core/device/device_list.h"

#include "core/device/device_interface.h"

DeviceListC::~DeviceListC() {
  for (DeviceInterfaceC* device : m_devices) {
    if (device != nullptr) device->release();
  }
  m_devices.clear();
}

DeviceInterfaceC* DeviceListC::find_by_super_class(const SuperClassIdC& role) const {
  for (DeviceInterfaceC* device : m_devices) {
    if (device->get_super_class_id() == role) return device;
  }
  return nullptr;
}

DeviceInterfaceC* DeviceListC::find_by_class(const ClassIdC& id) const {
  for (DeviceInterfaceC* device : m_devices) {
    if (device->get_class_id() == id) return device;
  }
  return nullptr;
}

void DeviceListC::add_device(DeviceInterfaceC* device) {
  if (device != nullptr) m_devices.push_back(device);
}

void DeviceListC::remove_device(const ClassIdC& id) {
  for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
    if ((*it)->get_class_id() == id) {
      DeviceInterfaceC* device = *it;
      // Taken out before the release, so a lookup made while the device is released cannot return
      // it.
      m_devices.erase(it);
      device->release();
      return;
    }
  }
}

int DeviceListC::get_device_count() const {
  return static_cast<int>(m_devices.size());
}

DeviceInterfaceC* DeviceListC::get_device(unsigned i) const {
  return i < m_devices.size() ? m_devices[i] : nullptr;
}
