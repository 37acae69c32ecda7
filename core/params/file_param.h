#pragma once
// Kind 7: a link to an entry of the document's file list (not owned), with a
// superclass and a class filter, a time offset and a time scale. Animated, its
// file keys (controller kind 6) give the file in force.
//
// The file field is filled in from the document after the whole document is
// read; whoever uses the linked importable as a particular class checks its
// role (dynamic_cast) first.

#include "core/params/param.h"
#include "core/registry/class_id.h"

class FileHandleC;
class FileKeyC;
class TimeBaseC;

class FileParamC : public ParamC {
 public:
  FileParamC();
  explicit FileParamC(EditableC* source) : ParamC(source) {}

  static FileParamC* create(ParamGroupC* parent, const char* name, SuperClassIdC super_class_filter,
                            ClassIdC class_filter, std::int32_t id, std::int32_t style, bool animatable);
  FileParamC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Both take the base fields, the file, filters, offset and scale, and
  // leave each parameter's own controller.
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  std::int32_t get_type() const override { return TYPE_FILE; }
  void set_increment(float increment) override;
  float get_increment() const override { return 1.0f; }
  bool get_min_max(float* min, float* max) const override;

  // Stores the handle when it passes the filters (null otherwise); animated,
  // the key at that time takes it. Notifies the group.
  virtual std::int32_t set_value(std::int32_t time, FileHandleC* file);
  virtual void get_value(std::int32_t time, FileHandleC** file, std::int32_t* file_time) const;
  virtual FileHandleC* get_file(std::int32_t time) const;
  virtual SuperClassIdC get_super_class_filter() const { return m_super_class_filter; }
  virtual ClassIdC get_class_filter() const { return m_class_filter; }
  virtual void set_super_class_filter(SuperClassIdC filter) { m_super_class_filter = filter; }
  virtual void set_class_filter(ClassIdC filter) { m_class_filter = filter; }
  virtual std::int32_t set_time_offset(std::int32_t time, std::int32_t offset);
  virtual std::int32_t set_time_scale(std::int32_t time, float scale);
  virtual std::int32_t get_time_offset(std::int32_t time) const;
  virtual float get_time_scale(std::int32_t time) const;
  // The importable's duration divided by the time scale; -1 without a file,
  // an importable or a usable scale.
  virtual std::int32_t get_file_duration(std::int32_t time, TimeBaseC* time_base) const;
  virtual float get_file_start_time(std::int32_t time, TimeBaseC* time_base) const;
  virtual float get_file_end_time(std::int32_t time, TimeBaseC* time_base) const;
  virtual std::int32_t on_file_changed(FileHandleC* file);
  // One reference on every file the parameter names.
  virtual void add_file_references();

  // Whether the handle passes the filters.
  bool accepts(const FileHandleC* file) const;

 protected:
  ~FileParamC() override = default;

 private:
  FileParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable);
  // The key in force at the time, or null when the stored fields apply.
  FileKeyC* key_in_force(std::int32_t time) const;
  FileKeyC* file_key_for_edit(std::int32_t time);
  // With flag 0x100 and a controller: the file key at that time (found or
  // added) edited under the undo object; answers whether a key took the edit.
  template <typename Edit>
  bool edit_file_key(std::int32_t time, Edit&& edit);

  FileHandleC* m_value = nullptr;
  SuperClassIdC m_super_class_filter;
  ClassIdC m_class_filter;
  std::int32_t m_time_offset = 0;
  float m_time_scale = 1.0f;
};
