#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/animation/veld_controller.h"
#include "engine/animation/veld_key_list.h"

// Where the fields of a multi-component raw key lie, by key type.
struct VectorKeyLayout {
  int host_kind;             // kind of the demo controller
  int components;            // evaluated and written to the field
  int key_size[4];           // by key type 0 to 3
  std::size_t value;         // first component
  std::size_t shape;         // five TCB shape values
  std::size_t flags;         // Bezier flags
  std::size_t in_tangents;   // 12 bytes per component: reserved, time, value
  std::size_t out_tangents;  // the same
};

// What the vector and colour Veld controllers share: an owned list of raw
// keys of several components, its stream form, export as a demo parameter
// and the per-frame copy of the parameter's value into a field of
// components x 4 bytes.
class VectorVeldController : public VeldController {
 public:
  static constexpr uint32_t HOLD_AFTER = 4;
  static constexpr uint32_t HOLD_BEFORE = 2;
  static constexpr int MAX_VALUES = 4;

  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  int SaveHostData(ChunkWriterC& writer) override;
  int LoadHostData(ChunkReaderC& reader) override;
  int ResolveHostFiles(PlayerContext* context) override;
  void CollectHostFiles(std::vector<FileHandleC*>& files) override;
  int ExportHostParameters(PlayerContext* context) override;
  bool Update(float time) override;
  void UpdateTimeRange() override;
  // One unit and a key: an update searches the keys.
  std::size_t GetUpdateWork() const override { return 1 + static_cast<std::size_t>(GetRawKeyCount()); }
  ParamC* BuildHostParameter() override;

  VeldKeyList* GetKeys() const { return m_keys.get(); }
  void SetKeys(std::unique_ptr<VeldKeyList> keys) { m_keys = std::move(keys); }
  int GetRawKeyCount() const { return m_keys ? m_keys->GetCount() : 0; }
  const VectorKeyLayout& GetLayout() const { return m_layout; }
  // Bytes of one raw key of this class for a key type; 0 for an unknown type.
  int GetKeySize(int key_type) const;

  // The components at ticks (already folded) from the demo keys' times and
  // values and the raw keys' tangents; false when the key lists do not match.
  static bool EvaluateBezierKeys(const AnimControllerC* controller, int ticks, const VeldKeyList* keys,
                                 const VectorKeyLayout& layout, float* out);

 protected:
  explicit VectorVeldController(const VectorKeyLayout& layout);
  ~VectorVeldController() override;

  // The class's demo parameter, named, with the field's components (when
  // given) as its value at time 0.
  virtual ParamC* CreateParameter(const char* name, const float* field) const = 0;
  // The parameter's value at ticks; false for a parameter of another kind.
  virtual bool ReadParameter(const ParamC* parameter, int ticks, float* value) const = 0;
  // The value the field receives; colours clamp here.
  virtual void StoreValue(const float* value, float* field) const;

 private:
  float* FindField() const;
  int GetVeldKeyCount() const;
  bool HasWritableKeys() const;

  const VectorKeyLayout& m_layout;
  std::unique_ptr<VeldKeyList> m_keys;
};
