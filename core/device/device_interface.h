#pragma once

#include <cstdint>

#include "core/document/releasable_object.h"
#include "core/registry/class_id.h"

class ChunkReaderC;
class ChunkWriterC;

// Identity, interfaces by role and document settings of an output device or
// of one of its interfaces. Devices are given up through release().
class DeviceInterfaceC : public ReleasableObjectC {
 public:
  DeviceInterfaceC() = default;

  virtual SuperClassIdC get_super_class_id() const = 0;
  virtual ClassIdC get_class_id() const = 0;
  // Display name; for drivers also the class name stored in the document.
  virtual const char* get_name() const = 0;
  virtual bool is_driver() const { return false; }
  virtual uint32_t get_state() const { return m_state; }
  virtual void set_state(uint32_t state) { m_state = state; }
  // The interface of this device for a role, or null; the device keeps it.
  virtual DeviceInterfaceC* query_interface(const SuperClassIdC& role);
  virtual int save(ChunkWriterC* writer) = 0;
  virtual int load(ChunkReaderC* reader) = 0;

 private:
  uint32_t m_state = 0;
};
