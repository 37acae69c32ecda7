#pragma once

#include <memory>
#include <vector>

#include "engine/foundation/cgfx_effect.h"
#include "engine/foundation/render_state.h"

class FileHandleC;

// One parameter of a CgFX effect: its description, a changed flag and the
// value buffer (4 to 64 bytes, or the description's byte count for type 5).
class CgFXParameter {
 public:
  CgFXParameter(const CgFXParameterDescription& description, int buffer_size);

  void* GetValue() { return m_buffer.data(); }
  int GetSize() const { return static_cast<int>(m_buffer.size()); }

  CgFXParameterDescription description;
  bool changed = false;

 private:
  std::vector<unsigned char> m_buffer;
};

// Render state of kind CgFX: attaches an effect file of the host to the part
// of the graph below it and feeds the effect's transform parameters from the
// current player record. The effect comes from the importable of the file,
// an outside component; without one the state changes nothing.
class CgFXState : public RenderState {
 public:
  static const TypeRecord TYPE;
  enum Semantic {
    WORLD,
    WORLD_T,
    WORLD_I,
    WORLD_IT,
    VIEW,
    VIEW_T,
    VIEW_I,
    VIEW_IT,
    PROJECTION,
    PROJECTION_T,
    PROJECTION_I,
    PROJECTION_IT,
    WORLD_VIEW,
    WORLD_VIEW_T,
    WORLD_VIEW_I,
    WORLD_VIEW_IT,
    WORLD_VIEW_PROJECTION,
    WORLD_VIEW_PROJECTION_T,
    WORLD_VIEW_PROJECTION_I,
    WORLD_VIEW_PROJECTION_IT,
    EYE_POS,
    SEMANTIC_COUNT
  };
  static const char* const SEMANTIC_NAMES[SEMANTIC_COUNT];
  // Largest parameter index and type-5 byte count accepted from an effect.
  static constexpr int MAX_PARAMETER_INDEX = 4096;
  static constexpr int MAX_BLOCK_BYTES = 1 << 20;

  CgFXState() = default;

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_CGFX; }
  StringTree* BuildStringTree(bool full) const override;
  void* GetUserData(int key) const override;
  int SaveHostData(ChunkWriterC& writer) override;
  int LoadHostData(ChunkReaderC& reader) override;
  int ResolveHostFiles(PlayerContext* context) override;
  void CollectHostFiles(std::vector<FileHandleC*>& files) override;
  int ExportHostParameters(PlayerContext*) override { return 0; }

  // The effect of the resolved file's provider, or null.
  virtual CgFXEffect* GetEffect() const;
  virtual int BindParameters();
  virtual void UploadParameters();
  virtual void FreeParameters();
  virtual void SetParameterValue(CgFXParameter* record, int index);
  virtual void UpdateMatrixParameters(const PlayerContext* context);

  int GetSlot(int semantic) const { return semantic >= 0 && semantic < SEMANTIC_COUNT ? m_slots[semantic] : -1; }
  int GetParameterCount() const { return static_cast<int>(m_parameters.size()); }
  CgFXParameter* GetParameter(int index) const;
  FileHandleC* GetEffectFile() const { return m_effect_file; }
  void SetEffectFile(FileHandleC* file) { m_effect_file = file; }

 protected:
  ~CgFXState() override;

 private:
  // Rebuilds the table when the effect differs from the one it was built for.
  void BindIfStale();

  std::vector<std::unique_ptr<CgFXParameter>> m_parameters;
  int m_slots[SEMANTIC_COUNT] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  FileHandleC* m_effect_file = nullptr;
  const CgFXEffect* m_bound_effect = nullptr;
};
