#pragma once

#include <vector>

#include "core/registry/class_id.h"

class DeviceInterfaceC;

// The document's devices, in order. The list owns them and releases them
// when it is destroyed.
class DeviceListC {
 public:
  DeviceListC() = default;
  DeviceListC(const DeviceListC&) = delete;
  DeviceListC& operator=(const DeviceListC&) = delete;
  virtual ~DeviceListC();

  // First device of that role, or null.
  virtual DeviceInterfaceC* find_by_super_class(const SuperClassIdC& role) const;
  // First device of that class, or null.
  virtual DeviceInterfaceC* find_by_class(const ClassIdC& id) const;
  // Appends; the list takes ownership. Null is ignored.
  virtual void add_device(DeviceInterfaceC* device);
  // Releases and removes the first device of that class; nothing when none.
  virtual void remove_device(const ClassIdC& id);
  virtual int get_device_count() const;
  // Device i, or null when i is out of range.
  virtual DeviceInterfaceC* get_device(unsigned i) const;

 private:
  std::vector<DeviceInterfaceC*> m_devices;
};
