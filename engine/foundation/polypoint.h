/*
 * Declares a scene-graph geometry made of points: the constructor takes the vertex, normal, colour
 * and texture arrays, and the class adds an active quantity and an index list, with overrides for
 * streaming, drawing and memory figures.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/foundation/scene_charge.h"

// Loose points; the point-motion controller moves them. The renderer draws
// nothing for it.
class Polypoint : public Geometry {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 4;

  Polypoint() = default;
  Polypoint(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
            SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void PostLoad() override;
  void Draw(Renderer& renderer) override;
  // Points span no faces to derive normals from, so a request to recompute them leaves the normals
  // as they are.
  void ComputeModelNormals() override {}

  int GetActiveQuantity() const { return m_active_quantity; }
  // Stores the value as given and leaves m_indices alone; staying within the vertex quantity is up
  // to the caller.
  void SetActiveQuantity(int quantity) { m_active_quantity = quantity; }
  const std::vector<int32_t>& GetPointIndices() const { return m_indices; }

 protected:
  ~Polypoint() override = default;

 private:
  void RebuildIndices();

  int32_t m_active_quantity = 0;
  std::vector<int32_t> m_indices;
  SceneCharge m_indices_charge;
};
