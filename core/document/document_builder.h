#pragma once
// Writes a demo document: the signature and the frame of its top-level chunks,
// in the stored order creator (0x3000), music (0x4000), device (0x5000), file
// entries (0x1000), composition (0x2000). The contents of a device, an
// importable or the composition are written by their own save operations,
// between a begin_ call and end_chunk, or by the write_ forms that call them.

#include <cstdint>

#include "core/document/chunk_writer.h"
#include "core/registry/class_id.h"

class EditableC;

// Top-level chunk ids and the version the builder writes.
constexpr std::uint32_t DOCUMENT_CHUNK_FILE = 0x1000;
constexpr std::uint32_t DOCUMENT_CHUNK_COMPOSITION = 0x2000;
constexpr std::uint32_t DOCUMENT_CHUNK_CREATOR = 0x3000;
constexpr std::uint32_t DOCUMENT_CHUNK_MUSIC = 0x4000;
constexpr std::uint32_t DOCUMENT_CHUNK_DEVICE = 0x5000;
constexpr std::uint32_t DOCUMENT_CHUNK_EDITOR = 0x6000;
constexpr std::uint32_t DOCUMENT_VERSION = 0x10001;
// The older file-entry form (class ID, class name, data; never a folder).
constexpr std::uint32_t DOCUMENT_FILE_ENTRY_OLD_VERSION = 0x10000;
// Flag bit of a file entry that is a folder.
constexpr std::uint32_t DOCUMENT_FILE_FOLDER = 0x1;

class DocumentBuilderC {
 public:
  // The writer is not owned and must start empty.
  explicit DocumentBuilderC(ChunkWriterC* writer);

  ChunkWriterC* get_writer() const { return m_writer; }

  int write_signature();
  int write_creator(const char* text);
  int write_music_file_name(const char* file_name);

  // 0x5000 with the class ID and name; the device's own data follows, then end_chunk.
  int begin_device(const ClassIdC& class_id, const char* class_name);
  // 0x1000 for a file with its class ID and name; the importable's chunks
  // follow, then end_chunk. parent_index is the enclosing folder entry or -1.
  int begin_file_entry(const ClassIdC& class_id, const char* class_name, std::int32_t parent_index = -1);
  // 0x1000 for a folder (complete).
  int write_folder_entry(const char* folder_name, std::int32_t parent_index = -1);
  // 0x2000; the composition's chunks follow, then end_chunk.
  int begin_composition();
  int end_chunk();

  // Complete entries whose data is the object's own save (null writes no data).
  int write_file_entry(const ClassIdC& class_id, const char* class_name, EditableC* importable,
                       std::int32_t parent_index = -1);
  int write_composition(EditableC* scene);

 private:
  ChunkWriterC* m_writer;
};
