/*
 * Lays down the top-level frame of a document through a borrowed chunk writer. The begin_ calls
 * leave their chunk open so that the caller can add the contents and then call end_chunk, while
 * the write_ calls for entries close what they open. Every step runs only if the one before it
 * succeeded, so the caller gets the first error code and the closing end_chunk is skipped after a
 * failure. The order of the top-level chunks is up to the caller, as nothing here checks it.
 */
#include "core/document/document_builder.h"

#include "core/document/chunk_reader.h"
#include "core/document/editable.h"

DocumentBuilderC::DocumentBuilderC(ChunkWriterC* writer) : m_writer(writer) {}

int DocumentBuilderC::write_signature() {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  // The signature is raw bytes outside any chunk, with no header or length, so it has to be
  // written before the first chunk.
  return m_writer->write(DOCUMENT_SIGNATURE, DOCUMENT_SIGNATURE_LENGTH);
}

int DocumentBuilderC::write_creator(const char* text) {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  int result = m_writer->begin_chunk(DOCUMENT_CHUNK_CREATOR, DOCUMENT_VERSION);
  // write_name cuts the text to 255 bytes and turns null into an empty string, so the chunk has
  // its string field in either case.
  if (result == CHUNK_WRITE_OK) result = m_writer->write_name(text);
  if (result == CHUNK_WRITE_OK) result = m_writer->end_chunk();
  return result;
}

int DocumentBuilderC::write_music_file_name(const char* file_name) {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  int result = m_writer->begin_chunk(DOCUMENT_CHUNK_MUSIC, DOCUMENT_VERSION);
  if (result == CHUNK_WRITE_OK) result = m_writer->write_name(file_name);
  if (result == CHUNK_WRITE_OK) result = m_writer->end_chunk();
  return result;
}

int DocumentBuilderC::begin_device(const ClassIdC& class_id, const char* class_name) {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  int result = m_writer->begin_chunk(DOCUMENT_CHUNK_DEVICE, DOCUMENT_VERSION);
  // The class ID and name come before the device's own data, which is written into the still open
  // chunk.
  if (result == CHUNK_WRITE_OK) result = m_writer->write_class_id(class_id);
  if (result == CHUNK_WRITE_OK) result = m_writer->write_name(class_name);
  return result;
}

int DocumentBuilderC::begin_file_entry(const ClassIdC& class_id, const char* class_name, std::int32_t parent_index) {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  int result = m_writer->begin_chunk(DOCUMENT_CHUNK_FILE, DOCUMENT_VERSION);
  // A flags word of 0 leaves the folder bit clear. Files and folders share one chunk id, so this
  // word is what tells their layouts apart.
  if (result == CHUNK_WRITE_OK) result = m_writer->write_u32(0);
  // The index is signed: -1, for an entry outside any folder, is stored as 0xFFFFFFFF.
  if (result == CHUNK_WRITE_OK) result = m_writer->write_i32(parent_index);
  if (result == CHUNK_WRITE_OK) result = m_writer->write_class_id(class_id);
  if (result == CHUNK_WRITE_OK) result = m_writer->write_name(class_name);
  return result;
}

int DocumentBuilderC::write_folder_entry(const char* folder_name, std::int32_t parent_index) {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  int result = m_writer->begin_chunk(DOCUMENT_CHUNK_FILE, DOCUMENT_VERSION);
  // With the folder bit set, the name follows the parent index directly and there is no class ID.
  // A change to either layout must keep the flags word first.
  if (result == CHUNK_WRITE_OK) result = m_writer->write_u32(DOCUMENT_FILE_FOLDER);
  if (result == CHUNK_WRITE_OK) result = m_writer->write_i32(parent_index);
  if (result == CHUNK_WRITE_OK) result = m_writer->write_name(folder_name);
  if (result == CHUNK_WRITE_OK) result = m_writer->end_chunk();
  return result;
}

int DocumentBuilderC::begin_composition() {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  return m_writer->begin_chunk(DOCUMENT_CHUNK_COMPOSITION, DOCUMENT_VERSION);
}

int DocumentBuilderC::end_chunk() {
  if (m_writer == nullptr) return CHUNK_WRITE_NOT_OPEN;
  return m_writer->end_chunk();
}

int DocumentBuilderC::write_file_entry(const ClassIdC& class_id, const char* class_name, EditableC* importable,
                                       std::int32_t parent_index) {
  int result = begin_file_entry(class_id, class_name, parent_index);
  // m_writer can't be null once begin_file_entry has succeeded, since that call refuses a null
  // writer. The save runs while the entry is open, so its output lands inside this chunk.
  if (result == CHUNK_WRITE_OK && importable != nullptr) result = importable->save(m_writer);
  if (result == CHUNK_WRITE_OK) result = m_writer->end_chunk();
  return result;
}

int DocumentBuilderC::write_composition(EditableC* scene) {
  int result = begin_composition();
  // A null scene still gives a composition chunk, one with a header and no contents.
  if (result == CHUNK_WRITE_OK && scene != nullptr) result = scene->save(m_writer);
  if (result == CHUNK_WRITE_OK) result = m_writer->end_chunk();
  return result;
}
