/*
 * Stores, duplicates and serialises one key that links a file with its own time offset and scale.
 * Saving and loading walk the same fixed field sequence behind a version byte, and each step runs
 * only if the one before succeeded, so the first error is what the caller gets. The file itself is
 * written as an index and turned back into a pointer later by the reader.
 */
#include "core/params/file_key.h"

#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/file_handle.h"

namespace {
constexpr std::uint8_t FILE_KEY_VERSION = 2;
}

FileKeyC::FileKeyC() {
  m_flags = FLAG_FILE;
}

FileKeyC* FileKeyC::create() {
  return new FileKeyC();
}

EditableC* FileKeyC::create_linked(EditableC* source) {
  return new FileKeyC(source);
}

void FileKeyC::copy(const EditableC* source) {
  const FileKeyC* other = dynamic_cast<const FileKeyC*>(source);
  if (other == nullptr) return;
  m_time = other->m_time;
  m_flags = other->m_flags;
  m_file = other->m_file;
  m_time_offset = other->m_time_offset;
  m_time_scale = other->m_time_scale;
  // The time may have changed, and a controller may use its key table only while no key edit has
  // been counted since.
  note_edit();
}

void FileKeyC::restore(EditableC* source) {
  FileKeyC::copy(source);
}

int FileKeyC::save(ChunkWriterC* writer) {
  int r = writer->write_u8(FILE_KEY_VERSION);
  if (r == CHUNK_WRITE_OK) r = save_time_and_flags(writer);
  if (r == CHUNK_WRITE_OK) r = writer->write_i32(m_time_offset);
  if (r == CHUNK_WRITE_OK) r = writer->write_float(m_time_scale);
  if (r == CHUNK_WRITE_OK) r = writer->write_i32(m_file != nullptr ? m_file->get_save_index() : -1);
  return r;
}

int FileKeyC::load(ChunkReaderC* reader) {
  std::uint8_t version = 0;
  int r = reader->read_u8(version);
  if (r != CHUNK_OK) return r;
  // Another version is no error: the rest is left unread and the key keeps the fields it had.
  if (version != FILE_KEY_VERSION) return CHUNK_OK;
  r = load_time_and_flags(reader);
  if (r == CHUNK_OK) r = reader->read_i32(m_time_offset);
  if (r == CHUNK_OK) r = reader->read_float(m_time_scale);
  std::int32_t index = -1;
  if (r == CHUNK_OK) r = reader->read_i32(index);
  if (r != CHUNK_OK) return r;
  if (index == -1) {
    m_file = nullptr;
  } else {
    // The reader is given the address of the field, so the key has to stay alive until the patches
    // are applied.
    reader->add_file_patch(&m_file, index);
  }
  return CHUNK_OK;
}
