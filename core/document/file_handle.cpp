/*
 * Implements a list entry that merely refers to its importable and parent folder, so copying takes
 * the pointers and creates no new objects. restore does exactly what copy does, and save and load
 * succeed without touching the stream.
 */
#include "core/document/file_handle.h"

FileHandleC* FileHandleC::create() {
  return new FileHandleC();
}

EditableC* FileHandleC::create_linked(EditableC* source) {
  return new FileHandleC(source);
}

void FileHandleC::copy(const EditableC* source) {
  const FileHandleC* other = dynamic_cast<const FileHandleC*>(source);
  if (other == nullptr || other == this) return;
  // The save index and folder index are left out of the copy and keep this handle's own values.
  m_ref_count = other->m_ref_count;
  m_importable = other->m_importable;
  m_parent_folder = other->m_parent_folder;
  m_flags = other->m_flags;
  m_name = other->m_name;
}

void FileHandleC::restore(EditableC* source) {
  FileHandleC::copy(source);
}

int FileHandleC::save(ChunkWriterC* /*writer*/) {
  return 0;
}

int FileHandleC::load(ChunkReaderC* /*reader*/) {
  return 0;
}
