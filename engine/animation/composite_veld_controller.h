#pragma once

#include <cstdint>
#include <memory>

#include "engine/animation/veld_controller.h"

#include "engine/animation/veld_key_list.h"
#include "engine/foundation/vector3.h"

// What the three-track composites share: three child float controllers whose
// controlled object is the composite and whose param IDs 992, 993, 994 reach
// the composite's x, y, z. The children export themselves; the composite
// updates them and writes the combined value into the node's field.
class CompositeVeldController : public VeldController {
 public:
  static constexpr int KEY_X = 992;
  static constexpr int KEY_Y = 993;
  static constexpr int KEY_Z = 994;

  int GetMemorySize() const override;
  int SaveHostData(ChunkWriterC& writer) override;
  int LoadHostData(ChunkReaderC& reader) override;
  int ResolveHostFiles(PlayerContext* context) override;
  void CollectHostFiles(std::vector<FileHandleC*>& files) override;
  // Nothing: the children, registered objects of the same stream, export themselves.
  int ExportHostParameters(PlayerContext* context) override;
  void UpdateTimeRange() override;
  // What a run of the children does: for each composite it reaches (once,
  // as a pass runs it once a time), one unit and its other children's work.
  std::size_t GetUpdateWork() const override;
  // Builds nothing: no parameter of the composite's own exists.
  ParamC* BuildHostParameter() override { return nullptr; }

  // Keys and key types of child 0, 1, 2 (x, y, z); null / 0 without that child.
  VeldKeyList* GetKeysOf(int axis) const;
  void SetKeysOf(int axis, std::unique_ptr<VeldKeyList> keys);
  int GetKeyTypeOf(int axis) const;
  void SetKeyTypeOf(int axis, int key_type);
  VeldKeyList* GetKeysX() const { return GetKeysOf(0); }
  VeldKeyList* GetKeysY() const { return GetKeysOf(1); }
  VeldKeyList* GetKeysZ() const { return GetKeysOf(2); }
  void SetKeysX(std::unique_ptr<VeldKeyList> keys) { SetKeysOf(0, std::move(keys)); }
  void SetKeysY(std::unique_ptr<VeldKeyList> keys) { SetKeysOf(1, std::move(keys)); }
  void SetKeysZ(std::unique_ptr<VeldKeyList> keys) { SetKeysOf(2, std::move(keys)); }
  int GetKeyTypeX() const { return GetKeyTypeOf(0); }
  int GetKeyTypeY() const { return GetKeyTypeOf(1); }
  int GetKeyTypeZ() const { return GetKeyTypeOf(2); }
  void SetKeyTypeX(int key_type) { SetKeyTypeOf(0, key_type); }
  void SetKeyTypeY(int key_type) { SetKeyTypeOf(1, key_type); }
  void SetKeyTypeZ(int key_type) { SetKeyTypeOf(2, key_type); }
  float GetX() const { return m_x; }
  float GetY() const { return m_y; }
  float GetZ() const { return m_z; }
  void SetX(float x) { m_x = x; }
  void SetY(float y) { m_y = y; }
  void SetZ(float z) { m_z = z; }

  // "<name> X", " Y" or " Z" for axis 0, 1, 2 ("?" when unnamed); another axis
  // gives the text of the previous call. The text lives until the next call.
  const char* GetComponentName(uint8_t axis) const;

 protected:
  CompositeVeldController();
  ~CompositeVeldController() override;

  // Runs each present child once per pass and time, in slot order, and keeps
  // the x, y, z they leave; a later call in the same pass at the same time
  // runs nothing, so the composite runs once however many slots and chains
  // name it. False while its own run is in progress (a child link leading
  // back to it): there is no result to write yet.
  bool UpdateChildren(float time);
  // The x, y, z kept by the last run of the children: what Update writes, so
  // every update of one pass and time places the target alike.
  const Vector3& GetResult() const { return m_result; }
  // x, y, z in the record.
  void LoadComponents(Stream& stream);
  void SaveComponents(Stream& stream) const;

 private:
  Controller* GetChild(int axis) const;

  float m_x = 0.0f;
  float m_y = 0.0f;
  float m_z = 0.0f;
  bool m_busy = false;
  bool m_running = false;
  Vector3 m_result{0.0f, 0.0f, 0.0f};
  // The pass (PlayerContextStack::GetTopPass) and the bits of the time of the last run.
  bool m_has_run = false;
  std::uint64_t m_run_pass = 0;
  std::uint32_t m_run_time = 0;
};
