/*
 * Manages the document's list of files and folders and decides who releases the handles and their
 * importables. A list without an original releases them while m_owns_handles is set; undo copies,
 * and lists that took handles from an owning list, only share them. When an undo object is set,
 * added and removed objects are registered with it, and a removed one is then not released here.
 * Reload and replace build a new importable and swap it into the existing handle, so pointers to
 * the handle stay valid.
 */
#include "core/document/file_list.h"

#include <strings.h>

#include <algorithm>
#include <string>

#include "core/document/file_handle.h"
#include "core/document/importable.h"
#include "core/document/undo.h"

namespace {

// Base name and extension of a path, without any folder or drive.
std::string bare_name(const char* path) {
  std::string name = path != nullptr ? path : "";
  // Both slashes and the drive colon count as separators: "C:\media\Logo.png" gives "Logo.png",
  // and a path ending in a slash gives an empty name.
  const std::size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  return name;
}

}  // namespace

FileListC* FileListC::create() {
  return new FileListC();
}

EditableC* FileListC::create_linked(EditableC* source) {
  return new FileListC(source);
}

FileListC::~FileListC() {
  if (get_original() == nullptr && m_owns_handles) release_handles();
}

void FileListC::release_handles() {
  for (FileHandleC* handle : m_handles) {
    if (handle == nullptr) continue;
    // The importable is released first because its pointer is read from the handle.
    release_object(handle->get_importable());
    release_object(handle);
  }
  m_handles.clear();
}

void FileListC::copy(const EditableC* source) {
  const FileListC* other = dynamic_cast<const FileListC*>(source);
  if (other == nullptr || other == this) return;
  // Both ownership answers are taken before anything changes, since m_owns_handles is overwritten
  // at the end.
  const bool owned = get_original() == nullptr && m_owns_handles;
  const bool other_owns = other->get_original() == nullptr && other->m_owns_handles;
  std::vector<FileHandleC*> own;
  // The swap keeps the old handles in own and leaves m_handles empty, ready to collect the ones to
  // be released.
  own.swap(m_handles);
  auto held_by = [](const std::vector<FileHandleC*>& list, FileHandleC* handle) {
    return std::find(list.begin(), list.end(), handle) != list.end();
  };
  // Stays true only if this list already held every handle of the source; an empty source counts
  // as true.
  bool all_own = true;
  for (FileHandleC* handle : other->m_handles) all_own = all_own && held_by(own, handle);
  if (owned) {
    // Own handles the source does not hold are given up.
    for (FileHandleC* handle : own) {
      if (!held_by(other->m_handles, handle)) m_handles.push_back(handle);
    }
    // release_handles works on m_handles, which now holds just the dropped ones. With own handles
    // A and B and a source holding B and C, A is released, B survives and the list becomes B and
    // C.
    release_handles();
  }
  // Shared handles are released by their owner only: the source when it
  // owns them, else this list when they were its own already.
  m_handles = other->m_handles;
  // Two lists must not both release the same handles. Ownership stays here only if this list had
  // it, the source does not have it and no foreign handle came in; in the example above C is
  // foreign, so the list gives ownership up.
  m_owns_handles = owned && !other_owns && all_own;
}

void FileListC::restore(EditableC* source) {
  const FileListC* other = dynamic_cast<const FileListC*>(source);
  if (other == nullptr || other == this) return;
  // Only the pointers are taken over; nothing is released and m_owns_handles keeps its value.
  m_handles = other->m_handles;
}

int FileListC::save(ChunkWriterC* /*writer*/) {
  return 0;
}

int FileListC::load(ChunkReaderC* /*reader*/) {
  return 0;
}

FileHandleC* FileListC::add_file(ImportableC* importable, FileHandleC* parent_folder) {
  FileHandleC* handle = new FileHandleC();
  handle->set_importable(importable);
  handle->set_parent_folder(parent_folder);
  m_handles.push_back(handle);
  if (get_undo() != nullptr) {
    // The importable and the handle are separate objects, so each is registered on its own. A
    // folder has only the handle to register.
    if (importable != nullptr) get_undo()->add_discardable_data(importable, UNDO_OBJECT_ADDED);
    get_undo()->add_discardable_data(handle, UNDO_OBJECT_ADDED);
  }
  return handle;
}

FileHandleC* FileListC::add_folder(const char* name, FileHandleC* parent_folder) {
  FileHandleC* handle = new FileHandleC();
  handle->set_folder_name(name);
  handle->set_flags(FileHandleC::FLAG_FOLDER);
  handle->set_parent_folder(parent_folder);
  m_handles.push_back(handle);
  if (get_undo() != nullptr) get_undo()->add_discardable_data(handle, UNDO_OBJECT_ADDED);
  return handle;
}

int FileListC::get_file_count() const {
  return static_cast<int>(m_handles.size());
}

// Needs a valid index, an undo object and a handle with an importable; reload_file and
// replace_file check all three before calling.
void FileListC::swap_importable(int index, ImportableC* replacement) {
  FileHandleC* handle = m_handles[static_cast<std::size_t>(index)];
  get_undo()->add_discardable_data(handle->get_importable(), UNDO_OBJECT_REMOVED);
  get_undo()->add_discardable_data(replacement, UNDO_OBJECT_ADDED);
  // start_edit must come before set_importable, so that the handle's undo copy still points to the
  // old importable. Afterwards the handle gets its previous undo object back.
  UndoC* previous = handle->start_edit(get_undo());
  handle->set_importable(replacement);
  handle->set_undo(previous);
}

void FileListC::reload_file(int index, void* import_context) {
  if (get_undo() == nullptr || index < 0 || index >= get_file_count()) return;
  ImportableC* old = m_handles[static_cast<std::size_t>(index)]->get_importable();
  if (old == nullptr) return;
  ImportableC* fresh = dynamic_cast<ImportableC*>(old->create());
  if (fresh == nullptr) return;
  // Takes over the old importable's state before the same file is read again. replace_file leaves
  // this step out, so there the new object starts from its defaults.
  fresh->copy(old);
  fresh->load_file(old->get_filename(), import_context);
  swap_importable(index, fresh);
}

void FileListC::replace_file(int index, const char* file_name, void* import_context) {
  if (get_undo() == nullptr || index < 0 || index >= get_file_count()) return;
  ImportableC* old = m_handles[static_cast<std::size_t>(index)]->get_importable();
  if (old == nullptr) return;
  ImportableC* fresh = dynamic_cast<ImportableC*>(old->create());
  if (fresh == nullptr) return;
  fresh->load_file(file_name, import_context);
  swap_importable(index, fresh);
}

FileHandleC* FileListC::find_file(const char* file_name) const {
  const std::string wanted = bare_name(file_name);
  // Without this test an empty search name would match the first importable whose own file name is
  // empty.
  if (wanted.empty()) return nullptr;
  for (FileHandleC* handle : m_handles) {
    const ImportableC* importable = handle->get_importable();
    if (importable == nullptr) continue;
    const std::string name = bare_name(importable->get_filename());
    // Comparing over the longer length rules out prefix matches: "logo.pn" and "Logo.png" are
    // compared over 8 characters and differ at the last, while "LOGO.PNG" and "logo.png" match.
    const std::size_t length = std::max(name.size(), wanted.size());
    if (strncasecmp(name.c_str(), wanted.c_str(), length) == 0) return handle;
  }
  return nullptr;
}

FileHandleC* FileListC::get_file(unsigned i) const {
  // The index is unsigned, so a negative int passed in becomes a huge value and gives null.
  return i < m_handles.size() ? m_handles[i] : nullptr;
}

FileHandleC* FileListC::find_equal(const ImportableC* importable) const {
  for (FileHandleC* handle : m_handles) {
    const ImportableC* own = handle->get_importable();
    // The comparison is left to the entry's own importable, and the first match in list order
    // wins.
    if (own != nullptr && own->equals(importable)) return handle;
  }
  return nullptr;
}

void FileListC::remove_handle(FileHandleC* handle) {
  const auto it = std::find(m_handles.begin(), m_handles.end(), handle);
  // A handle that is not in the list is ignored. The iterator becomes an index so that remove_file
  // does all of the removal.
  if (it != m_handles.end()) remove_file(static_cast<unsigned>(it - m_handles.begin()));
}

void FileListC::remove_file(unsigned i) {
  if (i >= m_handles.size()) return;
  FileHandleC* handle = m_handles[i];
  // Only the pointer leaves the list here; the handle itself is still needed for its importable.
  m_handles.erase(m_handles.begin() + i);
  ImportableC* importable = handle->get_importable();
  // With an undo object the removed pair is registered there and must stay alive, as undoing would
  // need it again. Without one it is released at once, except by an undo copy, which owns nothing.
  if (get_undo() != nullptr) {
    if (importable != nullptr) get_undo()->add_discardable_data(importable, UNDO_OBJECT_REMOVED);
    get_undo()->add_discardable_data(handle, UNDO_OBJECT_REMOVED);
  } else if (get_original() == nullptr) {
    release_object(importable);
    release_object(handle);
  }
}

int FileListC::open_editor(int index, DeviceListC* devices, TimeBaseC* time_base, void* context) {
  if (get_undo() == nullptr || index < 0 || index >= get_file_count()) return 1;
  ImportableC* importable = m_handles[static_cast<std::size_t>(index)]->get_importable();
  if (importable == nullptr) return 0;
  // The importable's undo copy is taken before the editor opens, so it holds the state from before
  // any change made there. The undo object stays set while open_editor runs and is then put back
  // to the previous one.
  UndoC* previous = importable->start_edit(get_undo());
  const bool result = importable->open_editor(devices, time_base, context);
  importable->set_undo(previous);
  return result ? 1 : 0;
}
