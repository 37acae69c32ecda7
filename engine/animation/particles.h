#pragma once

#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/scene_charge.h"
#include "engine/foundation/tri_mesh.h"

class Camera;

// Particle centres with one size each, drawn as camera-facing squares through
// a companion billboard mesh of four corners and two triangles per particle.
class Particles : public Geometry {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 13;  // plus 4 per vertex
  static constexpr int USE_FLAGS = 5;     // texture sets 0 to 3 and "B"

  Particles();
  // Takes the sizes; active quantity = vertex quantity, size adjust 1.
  Particles(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
            SmartColorRGBDataContainer* colors, std::vector<float> sizes, bool use_texture0, bool use_texture1,
            bool use_texture2, bool use_texture3, bool use_texture_b);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void PostLoad() override;
  // Writes the corners from the frame's vertex budget first; without a
  // billboard mesh or past that budget it draws nothing.
  void Draw(Renderer& renderer) override;

  // The billboard mesh carries the model effect when the render layer has
  // registered it. Its arrays are held from the scene's budget: refused (or
  // out of memory), the particles are left without one and draw nothing.
  void BuildBillboardMesh();
  // Writes the corners of the active particles facing the camera.
  void UpdateBillboardCorners(const Camera& camera);
  // Bytes of the billboard mesh's arrays for n particles.
  std::size_t GetBillboardBytes(int n) const;
  // The squares through the renderer's mesh draw, with the particles' world
  // matrices and the states already applied; nothing without a drawing effect.
  void DrawBillboard(Renderer& renderer);
  void CopyNormalsToBillboard();
  void CopyColorsToBillboard();

  // Particles that may be animated and drawn: the active quantity, at most the
  // vertices, sizes and billboard corners there are.
  int GetUsableQuantity() const;
  int GetActiveQuantity() const { return m_active_quantity; }
  void SetActiveQuantity(int quantity) { m_active_quantity = quantity; }
  float GetSizeAdjust() const { return m_size_adjust; }
  void SetSizeAdjust(float adjust) { m_size_adjust = adjust; }
  std::vector<float>& GetSizes() { return m_sizes; }
  const std::vector<float>& GetSizes() const { return m_sizes; }
  TriMesh* GetBillboardMesh() const { return m_billboard; }
  bool GetUseTexture(int set) const { return set >= 0 && set < USE_FLAGS && m_use_texture[set]; }

 protected:
  ~Particles() override;

 private:
  int32_t m_active_quantity = 0;
  std::vector<float> m_sizes;
  float m_size_adjust = 0.0f;
  RefPtr<TriMesh> m_billboard;
  SceneCharge m_billboard_charge;
  bool m_use_texture[USE_FLAGS] = {false, false, false, false, false};
};
