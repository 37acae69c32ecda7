#pragma once
// The Scene importer: keeps a whole nested composition as a file entry of the document.
// Ownership: the importer owns its composition (an undo copy owns a linked clone of its source's).

#include <cstdint>

#include "core/document/importable.h"
#include "core/scene_plugins/scene_class_desc.h"

class SceneC;

class SceneImporterC : public ImportableC {
 public:
  SceneImporterC();
  explicit SceneImporterC(EditableC* source);

  SceneImporterC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  // Chunk 0x1000 version 1 holding the composition.
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  const char* get_filename() const override;
  bool create_new(void* context) override;
  bool open_editor(DeviceListC* devices, TimeBaseC* time_base, void* context) override;
  bool has_editor() const override;
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  // The file parameters of every nested effect, layer by layer, effect by effect, group by group.
  int get_reference_count() override;
  FileHandleC* get_reference(int i) override;
  SuperClassIdC get_super_class_id() const override;
  ClassIdC get_class_id() const override;
  const char* get_class_name() const override;
  const char* get_info() override;
  void evaluate_at(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC* time_base) override;
  float get_start_time(TimeBaseC* time_base) override;
  float get_end_time(TimeBaseC* time_base) override;
  ClassIdC get_preferred_effect() const override;
  bool equals(const ImportableC* other) const override;

  SceneC* get_scene() const { return m_scene; }

 protected:
  ~SceneImporterC() override;

 private:
  SceneC* m_scene = nullptr;
};

// (end time x grid divisor) / 256, rounded toward zero, as a float.
float scene_end_time(const SceneC* scene);

class SceneImporterDescC : public SceneClassDescC {
 public:
  SceneImporterDescC();
};

// The one descriptor of the class (never deleted).
SceneImporterDescC* scene_importer_desc();
