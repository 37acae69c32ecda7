#pragma once
// One entry of the document's file list: an imported file (its importable) or
// a folder. References to entries are counted by whoever walks them; nothing
// is freed by the count. The handle does not own its importable: the file
// list releases both.

#include <cstdint>
#include <string>

#include "core/document/editable.h"

class ImportableC;

class FileHandleC : public EditableC {
 public:
  // Flag bit: the entry is a folder.
  static constexpr std::uint32_t FLAG_FOLDER = 0x1;

  FileHandleC() = default;
  explicit FileHandleC(EditableC* source) : EditableC(source) {}

  FileHandleC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Both take the count, importable (shared), parent folder, flags and name.
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  // File entries are written by the document; these write and read nothing.
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  virtual ImportableC* get_importable() const { return m_importable; }
  virtual void set_importable(ImportableC* importable) { m_importable = importable; }
  virtual std::int32_t get_save_index() const { return m_save_index; }
  virtual void set_save_index(std::int32_t index) { m_save_index = index; }
  virtual void inc_ref_count() { ++m_ref_count; }
  virtual void reset_ref_count() { m_ref_count = 0; }
  virtual std::int32_t get_ref_count() const { return m_ref_count; }
  virtual FileHandleC* get_parent_folder() const { return m_parent_folder; }
  virtual void set_parent_folder(FileHandleC* folder) { m_parent_folder = folder; }
  virtual std::int32_t get_folder_index() const { return m_folder_index; }
  virtual void set_folder_index(std::int32_t index) { m_folder_index = index; }
  virtual const char* get_folder_name() const { return m_name.c_str(); }
  virtual void set_folder_name(const char* name) { m_name = name != nullptr ? name : ""; }
  virtual void set_flags(std::uint32_t flags) { m_flags = flags; }
  virtual void add_flags(std::uint32_t flags) { m_flags |= flags; }
  virtual void del_flags(std::uint32_t flags) { m_flags &= ~flags; }
  virtual void toggle_flags(std::uint32_t flags) { m_flags ^= flags; }
  virtual std::uint32_t get_flags() const { return m_flags; }

 protected:
  ~FileHandleC() override = default;

 private:
  std::int32_t m_ref_count = 0;
  ImportableC* m_importable = nullptr;
  std::int32_t m_save_index = -1;
  FileHandleC* m_parent_folder = nullptr;
  std::int32_t m_folder_index = -1;
  std::uint32_t m_flags = 0;
  std::string m_name;
};
