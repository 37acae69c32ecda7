#pragma once
// Resolution of the file references of one document load. The reader keeps
// each reference as (file index, address of a FileHandleC pointer field); the
// patcher keeps the handles of the document's file entries in file order and,
// once the whole document is read, writes each reference's handle into its
// field.
//
// A field lives inside the object whose load registered it. When the loader
// gives such an object up before the references are resolved, the patches it
// registered are marked dead (drop_patches_since) and are never written
// through: they fail like a bad index.

#include <cstddef>
#include <utility>
#include <vector>

class ChunkReaderC;
class FileHandleC;

class FilePatcherC {
 public:
  // Appends the handle of the next file entry; null stands for an entry whose
  // object was not made or was given up.
  void add_entry(FileHandleC* handle);
  int get_entry_count() const { return static_cast<int>(m_entries.size()); }
  FileHandleC* get_entry(int index) const;

  // The reader's patch count now: patches registered from here on belong to
  // the object about to load.
  static int mark(const ChunkReaderC* reader);
  // The object that loaded after `first` was given up: its patches are dead.
  void drop_patches_since(const ChunkReaderC* reader, int first);

  // Writes every live patch whose index names an entry that is not null; for
  // every other patch the reader gets the error line
  // "Load Doc: FileHandle patching failed." and the field is left alone.
  // Gives the number of patches that failed.
  int apply(ChunkReaderC* reader) const;

 private:
  bool is_dead(int patch) const;

  std::vector<FileHandleC*> m_entries;
  std::vector<std::pair<int, int>> m_dead;  // [first, end) ranges of patch numbers
};
