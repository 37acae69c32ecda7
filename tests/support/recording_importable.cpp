/*
 * Keeps a file name without opening the file and logs each load, initialize and evaluation under
 * that name. The name is the only field saved; duration, time range and preferred effect live in
 * memory and travel between objects through copy and restore.
 */
#include "tests/support/recording_importable.h"

#include "core/document/chunk_io.h"

const ClassIdC RECORDING_IMPORTABLE_CLASS(0x7E571111, 1);

RecordingImportableC::RecordingImportableC(CallLogPtr log, ClassIdC class_id, SuperClassIdC super_class)
    : m_log(std::move(log)), m_class_id(class_id), m_super_class(super_class) {}

// Takes over the log and the two IDs but not the file name, times or preferred effect, which
// arrive with a later copy or restore.
RecordingImportableC::RecordingImportableC(EditableC* source) : ImportableC(source) {
  const RecordingImportableC* other = dynamic_cast<const RecordingImportableC*>(source);
  if (other != nullptr) {
    m_log = other->m_log;
    m_class_id = other->m_class_id;
    m_super_class = other->m_super_class;
  }
}

ReleasableObjectC* RecordingImportableC::create() {
  return new RecordingImportableC(m_log, m_class_id, m_super_class);
}

EditableC* RecordingImportableC::create_linked(EditableC* source) {
  return new RecordingImportableC(source);
}

void RecordingImportableC::copy(const EditableC* source) {
  const RecordingImportableC* other = dynamic_cast<const RecordingImportableC*>(source);
  if (other == nullptr || other == this) return;
  m_log = other->m_log;
  m_class_id = other->m_class_id;
  m_super_class = other->m_super_class;
  m_file_name = other->m_file_name;
  m_duration = other->m_duration;
  m_start_time = other->m_start_time;
  m_end_time = other->m_end_time;
  m_preferred_effect = other->m_preferred_effect;
}

// There is no shared pointer to an owned part here, so restoring is the same as copying.
void RecordingImportableC::restore(EditableC* source) {
  copy(source);
}

int RecordingImportableC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(0x1000, 1);
  if (r == CHUNK_WRITE_OK) r = chunk_io::write_text(writer, m_file_name, CHUNK_NAME_MAX_LENGTH);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  return r;
}

// Reads the name from chunk 0x1000 of version 1 and passes over others without an error. The
// fields that are not saved keep the values they had before the load.
int RecordingImportableC::load(ChunkReaderC* reader) {
  const int r = chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (id == 0x1000 && version == 1) return chunk_io::read_text(reader, &m_file_name, CHUNK_NAME_MAX_LENGTH);
    return CHUNK_OK;
  });
  return r == CHUNK_END ? CHUNK_OK : r;
}

bool RecordingImportableC::load_file(const char* file_name, void* /*context*/) {
  // The name is set before logging, so the line carries the new one: loading "a.png" logs "a.png
  // load_file". Null becomes an empty name, and the answer is still true.
  m_file_name = file_name != nullptr ? file_name : "";
  log_line("load_file");
  return true;
}

void RecordingImportableC::log_line(const std::string& line) {
  // The space is added even when the name is empty, so the line is then " initialize 1" with a
  // leading space, unlike the recording effect.
  if (m_log != nullptr) m_log->add(m_file_name + " " + line);
}

void RecordingImportableC::initialize(int reason, DeviceListC* /*devices*/, TimeBaseC* /*time_base*/) {
  log_line("initialize " + std::to_string(reason));
}

void RecordingImportableC::evaluate_at(std::int32_t time, DeviceListC* /*devices*/, TimeBaseC* /*time_base*/) {
  log_line("evaluate " + std::to_string(time));
}
