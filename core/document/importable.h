#pragma once
// Base of every importer: the object behind a file-list entry that owns the
// imported data, prepares device resources for it and answers questions about
// it. Created by class ID through the class registry; given up through release.

#include <cstdint>

#include "core/document/editable.h"
#include "core/registry/class_id.h"

class DeviceListC;
class FileHandleC;
class TimeBaseC;

class ImportableC : public EditableC {
 public:
  // initialize reasons
  static constexpr int INIT_START = 1;
  static constexpr int INIT_RENEW = 2;

  ImportableC() = default;
  explicit ImportableC(EditableC* source) : EditableC(source) {}

  // The name of the imported item.
  virtual const char* get_filename() const = 0;
  // Reads the item from a file on disk; the base answers false.
  virtual bool load_file(const char* file_name, void* context);
  // Sets up a new empty item; the base answers false.
  virtual bool create_new(void* context);
  // The importer's own editing window; the base does nothing and answers true.
  virtual bool open_editor(DeviceListC* devices, TimeBaseC* time_base, void* context);
  virtual bool has_editor() const;
  // Prepares device resources; reason 1 when playing starts, 2 to renew them.
  virtual void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) = 0;
  // Does nothing; nothing calls it.
  virtual void update(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
  // Other file-list entries this item uses; the base has none.
  virtual int get_reference_count();
  virtual FileHandleC* get_reference(int i);
  virtual SuperClassIdC get_super_class_id() const = 0;
  virtual ClassIdC get_class_id() const = 0;
  virtual const char* get_class_name() const = 0;
  // One line describing the loaded content.
  virtual const char* get_info() = 0;
  // Brings time-dependent content to that time before it is used.
  virtual void evaluate_at(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) = 0;
  // Length in ticks, -1 when the content has no length.
  virtual std::int32_t get_duration(TimeBaseC* time_base) = 0;
  virtual float get_start_time(TimeBaseC* time_base) = 0;
  virtual float get_end_time(TimeBaseC* time_base) = 0;
  // The class of the effect that shows this item by default.
  virtual ClassIdC get_preferred_effect() const = 0;
  // Same class ID and the same file name, case included. False for null.
  virtual bool equals(const ImportableC* other) const;

 protected:
  ~ImportableC() override = default;
};
