#pragma once
// The file-list entry that holds one engine scene: the scene stream is kept in
// the document itself and rebuilt into a scene graph when the entry loads.
// Player effects ask it for the root and the camera nodes.
//
// Ownership: the importer holds one count on the root (none in an undo copy);
// the camera list and the references are not counted.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/document/importable.h"
#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/scene_budget.h"

class CameraNode;
class FileHandleC;
class Node;

class OxaSceneImporterC : public ImportableC {
 public:
  static constexpr std::uint32_t CHUNK_HEADER = 0x1000;
  static constexpr std::uint32_t CHUNK_STREAM = 0x2000;
  static constexpr std::uint32_t CHUNK_VERSION = 104;
  // Load results of their own.
  static constexpr int LOAD_BAD_STREAM = 5;
  // Largest stored scene stream a document may hand over; a larger one, or
  // one whose buffer cannot be had, leaves the entry without a scene
  // (LOAD_BAD_STREAM and a line on the debug output).
  static constexpr std::uint32_t MAX_STREAM_BYTES = std::uint32_t{256} << 20;
  static constexpr int SAVE_FAILED = 4;

  OxaSceneImporterC() = default;
  explicit OxaSceneImporterC(EditableC* source) : ImportableC(source) {}

  OxaSceneImporterC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  // Takes the file name, references and the words w1 to w3.
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  const char* get_filename() const override { return m_file_name.c_str(); }
  // Reads a scene file (the editor's import); false without a scene root in it.
  bool load_file(const char* file_name, void* context) override;
  // The scene-graph tree dialog; false without a root or an OpenGL device.
  bool open_editor(DeviceListC* devices, TimeBaseC* time_base, void* context) override;
  bool has_editor() const override { return true; }
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  int get_reference_count() override;
  FileHandleC* get_reference(int i) override;
  SuperClassIdC get_super_class_id() const override;
  ClassIdC get_class_id() const override;
  const char* get_class_name() const override;
  const char* get_info() override;
  void evaluate_at(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  // Ticks of the stored frame range; -1 without a stored rate.
  std::int32_t get_duration(TimeBaseC* time_base) override;
  float get_start_time(TimeBaseC* time_base) override;
  float get_end_time(TimeBaseC* time_base) override;
  ClassIdC get_preferred_effect() const override;

  void get_stored_words(std::int32_t* w0, std::int32_t* w1, std::int32_t* w2, std::int32_t* w3) const;
  void set_stored_words(std::int32_t w0, std::int32_t w1, std::int32_t w2, std::int32_t w3);
  // Every camera node under the root, depth first; always true.
  bool refresh_cameras();
  const RefPtr<Node>& get_root() const { return m_root; }
  // What the scene may build beyond its stored bytes; named after its file.
  const std::shared_ptr<SceneBudget>& get_budget();
  // Lets the scene go after its update or draw ran out of memory: no root and
  // no cameras from then on, and one line naming the file.
  void drop_scene();
  // Makes the node the root (editor and tests) and refreshes the cameras.
  void set_root(Node* root, const char* file_name);
  int get_camera_count() const { return static_cast<int>(m_cameras.size()); }
  // Null for an index outside the list.
  CameraNode* get_camera(int i) const;

 protected:
  ~OxaSceneImporterC() override;

 private:
  // One chunk of load; LOAD_BAD_STREAM when its memory cannot be had.
  int load_chunk(ChunkReaderC* reader);
  int load_stream(ChunkReaderC* reader);
  // Drops the scene and names the file as left out for memory; LOAD_BAD_STREAM.
  int leave_out();

  std::string m_file_name;
  std::vector<FileHandleC*> m_references;
  std::int32_t m_words[4] = {0, 0, 0, 0};
  RefPtr<Node> m_root;
  std::vector<CameraNode*> m_cameras;
  std::string m_info;
  std::shared_ptr<SceneBudget> m_budget = std::make_shared<SceneBudget>();
};
