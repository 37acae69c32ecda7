#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/effect_state.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/vector3.h"

class TriMesh;

// Draws three crossed textured quads at every distinct vertex position of
// the owner mesh, oriented by the vertex normal.
class EffectSpikes : public EffectState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 43;
  static constexpr int FLOATS_PER_SPIKE = 96;

  // Sizes (full extents) and texture flips of one of the three quads.
  struct Quad {
    float size_x = 5.0f;
    float size_y = 5.0f;
    uint8_t flip_x = 0;
    uint8_t flip_y = 0;
  };
  struct Spike {
    int vertex;
    Vector3 smoothed_normal;
  };

  EffectSpikes();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* Clone() const override { return nullptr; }
  void PostLoad() override {}
  int GetKind() const override { return 4; }
  bool Draw() override;

  const std::vector<Spike>& GetSpikes() const { return m_spikes; }
  const std::vector<float>& GetBuffer() const { return m_buffer; }

  Quad a, b, c;
  float angle = 0.0f;
  uint8_t smooth_normals = 0;

 protected:
  ~EffectSpikes() override = default;

 private:
  void BuildSpikes(const TriMesh& mesh);
  int FillSpikes(const TriMesh& mesh);

  std::vector<Spike> m_spikes;
  std::vector<float> m_buffer;
  // The scene's bytes the list and the buffer hold.
  SceneCharge m_charge;
  bool m_has_buffer = false;
};
