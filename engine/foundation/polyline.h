#pragma once

#include "engine/foundation/geometry.h"
#include "engine/foundation/smart_int_data_container.h"

// Vertices forming a line, open or closed, with normals pointing away from
// each bend. The renderer draws nothing for it.
class Polyline : public Geometry {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 5;

  Polyline();
  Polyline(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
           SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0, bool closed);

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
  void ComputeModelNormals() override;

  void SetData(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
               SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0, bool closed);
  // Vertex i and the next one (vertex 0 after the last of a closed line);
  // unchanged outputs when they do not exist.
  void GetSegment(int i, Vector3& a, Vector3& b) const;

  bool GetClosed() const { return m_closed; }
  int GetActiveQuantity() const { return m_active_quantity; }
  void SetActiveQuantity(int quantity) { m_active_quantity = quantity; }
  SmartIntDataContainer* GetSegmentIndices() const { return m_segments; }

 protected:
  ~Polyline() override = default;

 private:
  void RebuildSegments();

  bool m_closed = false;
  RefPtr<SmartIntDataContainer> m_segments;
  int32_t m_active_quantity = 0;
};
