#pragma once

#include <vector>

#include "engine/foundation/effect_state.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/vector3.h"
#include "engine/render/effects/effect_centres.h"

// Draws one camera-facing textured rectangle at every distinct vertex
// position of the owner mesh.
class EffectBillboard : public EffectState {
 public:
  static const TypeRecord TYPE;
  static constexpr int FLOATS_PER_CENTRE = 32;

  EffectBillboard();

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
  int GetKind() const override { return 1; }
  bool Draw() override;

  // Camera right and up axes in model space, from a column-major modelview
  // matrix, turned by angle degrees about the viewing axis; normal is the
  // axis toward the eye.
  static void ViewAxes(const float* modelview, float angle, Vector3& right, Vector3& up, Vector3& normal);

  // Writes the four interleaved vertices of a quad around p with half axes r and u.
  static float* WriteQuad(float* out, const Vector3& p, const Vector3& r, const Vector3& u, const Vector3& normal);

  float size_x = 100.0f;
  float size_y = 100.0f;
  float angle = 0.0f;

  const EffectCentres& GetCentres() const { return m_centres; }
  const std::vector<float>& GetBuffer() const { return m_buffer; }
  int GetBufferVertexCount() const { return m_buffer_vertex_count; }

 protected:
  ~EffectBillboard() override = default;
  // Writes the quads of the centres whose vertex is still there; returns the vertex count written.
  int FillQuads(const TriMesh& mesh);

  EffectCentres m_centres;
  std::vector<float> m_buffer;
  // The scene's bytes the buffer holds.
  SceneCharge m_buffer_charge;
  bool m_has_buffer = false;
  int m_buffer_vertex_count = 0;
};
