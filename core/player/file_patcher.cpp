/*
 * Matches the file references collected during a load with handles by their position in the
 * document. Entries and dropped ranges must be complete before apply runs, because it consults
 * both as they stand.
 */
#include "core/player/file_patcher.h"

#include "core/document/chunk_reader.h"

void FilePatcherC::add_entry(FileHandleC* handle) {
  m_entries.push_back(handle);
}

FileHandleC* FilePatcherC::get_entry(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size()) return nullptr;
  return m_entries[static_cast<std::size_t>(index)];
}

int FilePatcherC::mark(const ChunkReaderC* reader) {
  return reader != nullptr ? reader->get_file_patch_count() : 0;
}

void FilePatcherC::drop_patches_since(const ChunkReaderC* reader, int first) {
  const int end = mark(reader);
  // With a mark of 5 and a count of 8, patches 5, 6 and 7 die; equal numbers mean nothing was
  // registered.
  if (first < end) m_dead.emplace_back(first, end);
}

bool FilePatcherC::is_dead(int patch) const {
  for (const auto& range : m_dead)
    if (patch >= range.first && patch < range.second) return true;
  return false;
}

int FilePatcherC::apply(ChunkReaderC* reader) const {
  if (reader == nullptr) return 0;
  int failed = 0;
  const int count = reader->get_file_patch_count();
  for (int i = 0; i < count; ++i) {
    FileHandleC** field = reader->get_file_patch_address(i);
    FileHandleC* handle = get_entry(reader->get_file_patch_index(i));
    // The address of a dead patch may point into a released object, so it is fetched but never
    // dereferenced.
    if (field != nullptr && handle != nullptr && !is_dead(i)) {
      *field = handle;
    } else {
      reader->add_error("Load Doc: FileHandle patching failed.");
      ++failed;
    }
  }
  return failed;
}
