#pragma once
// Binds a composition, a file list and a device list (none owned) so that
// every effect and importable of a document can be initialised together.

class DeviceListC;
class FileListC;
class SceneC;

class EvaluationContextC {
 public:
  EvaluationContextC() = default;
  virtual ~EvaluationContextC() = default;

  virtual void set_scene(SceneC* scene) { m_scene = scene; }
  virtual void set_file_list(FileListC* files) { m_files = files; }
  virtual void set_device_list(DeviceListC* devices) { m_devices = devices; }
  // With all three set: every effect (layers and effects in list order),
  // then every importable of the file list, with a time base built from the
  // composition's tempo settings. Otherwise nothing.
  virtual void initialize_all(int reason);

  SceneC* get_scene() const { return m_scene; }
  FileListC* get_file_list() const { return m_files; }
  DeviceListC* get_device_list() const { return m_devices; }

 private:
  SceneC* m_scene = nullptr;
  FileListC* m_files = nullptr;
  DeviceListC* m_devices = nullptr;
};
