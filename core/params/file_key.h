#pragma once

#include "core/params/key.h"

class FileHandleC;

// A key of a file controller: a file link (not owned) with time offset and
// time scale.
class FileKeyC final : public KeyC {
 public:
  FileKeyC();
  explicit FileKeyC(EditableC* source) : KeyC(source) {}

  FileKeyC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  // Version byte 2, time, flag byte, offset, scale, file index (-1: none).
  int save(ChunkWriterC* writer) override;
  // A file index other than -1 is registered with the reader as a patch of
  // the file field, filled in once the whole document is read.
  int load(ChunkReaderC* reader) override;

  FileKeyC* as_file_key() override { return this; }

  virtual void set_file(FileHandleC* file) { m_file = file; }
  virtual FileHandleC* get_file() const { return m_file; }
  virtual void set_time_scale(float scale) { m_time_scale = scale; }
  virtual float get_time_scale() const { return m_time_scale; }
  virtual void set_time_offset(int32_t offset) { m_time_offset = offset; }
  virtual int32_t get_time_offset() const { return m_time_offset; }

 protected:
  ~FileKeyC() override = default;

 private:
  int32_t m_time_offset = 0;
  float m_time_scale = 1.0f;
  FileHandleC* m_file = nullptr;
};
