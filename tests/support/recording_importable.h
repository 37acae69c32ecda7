#pragma once
// An importable for tests. It holds a file name (saved in chunk 0x1000
// version 1 as a string), answers a configurable class ID, superclass and
// duration, and records initialize and evaluate_at calls in a shared call log
// ("<file name> initialize <reason>", "<file name> evaluate <time>").
// RecordingImportableDescC creates such importables for a class registry.

#include <cstdint>
#include <string>

#include "core/document/importable.h"
#include "tests/support/call_log.h"
#include "tests/support/double_class_desc.h"

// The class ID the recording importable answers unless told otherwise.
extern const ClassIdC RECORDING_IMPORTABLE_CLASS;

class RecordingImportableC : public ImportableC {
 public:
  explicit RecordingImportableC(CallLogPtr log = nullptr, ClassIdC class_id = RECORDING_IMPORTABLE_CLASS,
                                SuperClassIdC super_class = SUPERCLASS_IMPORT);
  explicit RecordingImportableC(EditableC* source);

  ReleasableObjectC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  const char* get_filename() const override { return m_file_name.c_str(); }
  bool load_file(const char* file_name, void* context) override;
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  SuperClassIdC get_super_class_id() const override { return m_super_class; }
  ClassIdC get_class_id() const override { return m_class_id; }
  const char* get_class_name() const override { return "Recording Importable"; }
  const char* get_info() override { return "recording"; }
  void evaluate_at(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC*) override { return m_duration; }
  float get_start_time(TimeBaseC*) override { return m_start_time; }
  float get_end_time(TimeBaseC*) override { return m_end_time; }
  ClassIdC get_preferred_effect() const override { return m_preferred_effect; }

  void set_file_name(const std::string& name) { m_file_name = name; }
  void set_duration(std::int32_t duration) { m_duration = duration; }
  void set_time_range(float start, float end) {
    m_start_time = start;
    m_end_time = end;
  }
  void set_preferred_effect(ClassIdC id) { m_preferred_effect = id; }

 protected:
  ~RecordingImportableC() override = default;

 private:
  void log_line(const std::string& line);

  CallLogPtr m_log;
  ClassIdC m_class_id;
  SuperClassIdC m_super_class;
  std::string m_file_name;
  std::int32_t m_duration = -1;
  float m_start_time = 0.0f;
  float m_end_time = 0.0f;
  ClassIdC m_preferred_effect;
};

class RecordingImportableDescC : public DoubleClassDescC {
 public:
  explicit RecordingImportableDescC(CallLogPtr log = nullptr, ClassIdC class_id = RECORDING_IMPORTABLE_CLASS,
                                    SuperClassIdC super_class = SUPERCLASS_IMPORT)
      : DoubleClassDescC("Recording Importable", CLASS_TYPE_IMPORTER, std::move(log), class_id, super_class) {}

  ReleasableObjectC* create() override { return new RecordingImportableC(m_log, m_class_id, m_super_class); }
};
