#pragma once
// The document's imported files and folders, in document order (file
// references in documents are indices into it). Unless it is an undo copy,
// the list releases, for each handle in order, the handle's importable and
// then the handle.

#include <cstdint>
#include <vector>

#include "core/document/editable.h"

class DeviceListC;
class FileHandleC;
class ImportableC;
class TimeBaseC;

class FileListC : public EditableC {
 public:
  FileListC() = default;
  explicit FileListC(EditableC* source) : EditableC(source) {}

  FileListC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Both share the source's handles. After copy the list no longer owns
  // its handles (the source still does); handles it owned before that the
  // source does not hold are released.
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  // File entries are written and read by the document; these do nothing.
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  // A new handle for the importable (which the list then owns) in that folder.
  virtual FileHandleC* add_file(ImportableC* importable, FileHandleC* parent_folder);
  // A new folder entry (flags 1, no importable).
  virtual FileHandleC* add_folder(const char* name, FileHandleC* parent_folder);
  virtual int get_file_count() const;
  // Editor operations: only with an undo record and a valid index.
  virtual void reload_file(int index, void* import_context);
  virtual void replace_file(int index, const char* file_name, void* import_context);
  // The first entry whose importable's file name equals the name, both
  // without folders and compared without regard to case; null for a name
  // with neither base name nor extension.
  virtual FileHandleC* find_file(const char* file_name) const;
  // Handle i; null when out of range.
  virtual FileHandleC* get_file(unsigned i) const;
  // The first handle whose importable equals the argument.
  virtual FileHandleC* find_equal(const ImportableC* importable) const;
  virtual void remove_handle(FileHandleC* handle);
  // Takes handle i out. With an undo record, the record receives its
  // importable and then the handle; otherwise both are released.
  virtual void remove_file(unsigned i);
  // The entry's ImportableC::open_editor under the undo record; 1 out of
  // range or without an undo record, 0 for an entry without importable.
  virtual int open_editor(int index, DeviceListC* devices, TimeBaseC* time_base, void* context);

 protected:
  ~FileListC() override;

 private:
  void swap_importable(int index, ImportableC* replacement);

  void release_handles();

  std::vector<FileHandleC*> m_handles;
  // False once the handles were taken from another list by copy.
  bool m_owns_handles = true;
};
