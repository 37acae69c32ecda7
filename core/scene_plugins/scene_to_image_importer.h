#pragma once
// The Scene to Image importer: renders a nested composition (held by a Scene importer's file
// entry) into an off-screen graphics buffer whose frames are copied into a texture, and offers the
// texture as a picture. Importers whose compositions round to the same texture size share one
// buffer, kept in a process-wide table that is rebuilt when the set of importers changes.
// Ownership: the scene file is not owned; the table owns its buffers and releases them when the
// last importer goes.

#include <cstdint>
#include <string>

#include "core/document/image_importable.h"
#include "core/scene_plugins/scene_class_desc.h"

class GraphicsBufferC;
class SceneC;

class SceneToImageImporterC : public ImageImportableC {
 public:
  // Largest texture side a composition is rendered at (layout sizes come from the document).
  static constexpr int MAX_TEXTURE_SIDE = 4096;

  SceneToImageImporterC();
  // An undo copy: never in the list of live importers.
  explicit SceneToImageImporterC(EditableC* source);

  SceneToImageImporterC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void set_alive(std::uint8_t alive) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  // Chunk 0x1000 version 1: the name, then the scene file's index (-1 without one).
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  const char* get_filename() const override;
  bool create_new(void* context) override;
  bool open_editor(DeviceListC* devices, TimeBaseC* time_base, void* context) override;
  bool has_editor() const override;
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  int get_reference_count() override;
  FileHandleC* get_reference(int i) override;
  SuperClassIdC get_super_class_id() const override;
  ClassIdC get_class_id() const override;
  const char* get_class_name() const override;
  const char* get_info() override;
  // Renders the nested composition at the time into the shared buffer.
  void evaluate_at(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  std::int32_t get_duration(TimeBaseC* time_base) override;
  float get_start_time(TimeBaseC* time_base) override;
  float get_end_time(TimeBaseC* time_base) override;
  ClassIdC get_preferred_effect() const override;
  bool equals(const ImportableC* other) const override;
  float get_width() override;
  float get_height() override;
  std::int32_t get_pixel_width() override;
  std::int32_t get_pixel_height() override;
  std::int32_t get_pixel_pitch() override;
  std::int32_t get_pixel_bits() override;
  const std::uint8_t* get_pixels() override;
  void bind_texture(DeviceInterfaceC* device, std::uint32_t flags) override;

  void set_scene_file(FileHandleC* file) { m_scene_file = file; }
  FileHandleC* get_scene_file() const { return m_scene_file; }
  std::int32_t get_buffer_index() const { return m_buffer_index; }
  // The nested composition: the scene file's importable when it is a Scene importer; else null.
  SceneC* get_nested_scene() const;

  // The shared buffer table, for inspection.
  static int get_buffer_count();
  static GraphicsBufferC* get_buffer(int index);
  static int get_buffer_width(int index);
  static int get_buffer_height(int index);
  // Rebuilds the table when it is out of date.
  static void rebuild_buffers(DeviceListC* devices);

 protected:
  ~SceneToImageImporterC() override;

 private:
  FileHandleC* m_scene_file = nullptr;
  std::string m_name;
  std::int32_t m_buffer_index = -1;
  bool m_listed = false;
};

// The texture side for a layout side: the nearer of the two powers of two around it (the larger on a
// tie); 0 and negative sides give 0, and sides are capped at MAX_TEXTURE_SIDE.
int round_to_power_of_two_scene(int side);

class SceneToImageImporterDescC : public SceneClassDescC {
 public:
  SceneToImageImporterDescC();
};

SceneToImageImporterDescC* scene_to_image_importer_desc();
