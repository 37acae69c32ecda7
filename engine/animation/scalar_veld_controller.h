#pragma once

#include <cstdint>
#include <memory>

#include "engine/animation/veld_controller.h"
#include "engine/animation/veld_key_list.h"

class AnimControllerC;

// What the float and int Veld controllers share: one owned raw key list of
// single-value keys, its stream form, the time range, the export of the
// built parameter into the current registry and the Bezier evaluation.
class ScalarVeldController : public VeldController {
 public:
  // Byte offsets within a raw key.
  static constexpr std::size_t KEY_TIME = 0;
  static constexpr std::size_t KEY_VALUE = 4;
  static constexpr std::size_t KEY_SHAPE = 8;  // five floats (TCB keys)
  static constexpr std::size_t KEY_FLAGS = 8;  // Bezier keys from here on
  static constexpr std::size_t KEY_IN_TIME = 16;
  static constexpr std::size_t KEY_IN_VALUE = 20;
  static constexpr std::size_t KEY_OUT_TIME = 28;
  static constexpr std::size_t KEY_OUT_VALUE = 32;
  // Bezier key flags: hold the value after / before the key.
  static constexpr uint32_t HOLD_AFTER = 4;
  static constexpr uint32_t HOLD_BEFORE = 2;

  int SaveHostData(ChunkWriterC& writer) override;
  int LoadHostData(ChunkReaderC& reader) override;
  int ResolveHostFiles(PlayerContext* context) override;
  void CollectHostFiles(std::vector<FileHandleC*>& files) override;
  int ExportHostParameters(PlayerContext* context) override;
  int GetMemorySize() const override;
  void UpdateTimeRange() override;
  // One unit and a key: an update searches the keys.
  std::size_t GetUpdateWork() const override { return 1 + static_cast<std::size_t>(GetRawKeyCount()); }
  bool NormalizeKeys() override { return false; }

  VeldKeyList* GetKeys() const { return m_keys.get(); }
  // Replaces the key list; the controller owns the new one.
  void SetKeys(std::unique_ptr<VeldKeyList> keys) { m_keys = std::move(keys); }
  int GetRawKeyCount() const { return m_keys ? m_keys->GetCount() : 0; }

  // The value at ticks (already folded) from the demo keys' times and values
  // and the raw keys' tangents; false when the two key lists do not match.
  static bool EvaluateBezierKeys(const AnimControllerC* controller, int ticks, const VeldKeyList* keys, float* out);

 protected:
  ~ScalarVeldController() override;
  ScalarVeldController() = default;

  // The has-keys byte, count and records; a set byte replaces the list.
  void LoadKeys(Stream& stream);
  void SaveKeys(Stream& stream) const;
  int GetKeysStreamSize() const;
  // Steps 1 to 3 of a parameter build: a controller of that kind holding the
  // keys at tick times (none when the timing check fails); null without a
  // key list, a current time base or records of the key type's size.
  AnimControllerC* BuildKeyController(int kind) const;
  // The line "veld key count =" of the string tree.
  int GetVeldKeyCount() const;

 private:
  std::unique_ptr<VeldKeyList> m_keys;
};
