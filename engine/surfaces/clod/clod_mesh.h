#pragma once

#include <vector>

#include "engine/foundation/scene_charge.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/surfaces/mesh_topology/collapse_record.h"

// A triangle mesh whose detail changes one edge collapse at a time. Its
// arrays are in level order, so every level uses a prefix of the vertices
// and triangles; before each draw the index container is walked from the
// current record to the target record.
class ClodMesh : public TriMesh {
 public:
  static const TypeRecord TYPE;

  ClodMesh();
  // With no records given, builds them from the containers, whose data is
  // rewritten into level order (bad triangles are dropped; see
  // CollapseRecordBuilder).
  ClodMesh(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
           SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture_coordinates, int triangle_quantity,
           SmartIntDataContainer* indices, std::vector<CollapseRecord> records = {});

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // Current and target are kept inside the record range. The record array is
  // held from the scene's budget: refused, the mesh reads past its records,
  // keeps none and draws nothing; out of memory for them, the load fails.
  void Load(Stream& stream, StreamLink& link) override;
  // Refuses records that reach outside the containers.
  void Link(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  void PostLoad() override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  // The walk to the target takes the index entries it rewrites from the
  // frame's vertex budget; past it the mesh draws nothing that frame.
  void Draw(Renderer& renderer) override;

  virtual int GetTargetRecord() const { return m_target_record; }
  // Clamped to the record range.
  void SetTargetRecord(int record);
  // Targets the finest record with at most that many triangles (the last
  // record when none has so few).
  void SetTargetForTriangles(int triangles);
  int GetCurrentRecord() const { return m_current_record; }
  int GetRecordCount() const { return static_cast<int>(m_records.size()); }
  bool AreRecordsRefused() const { return m_records_refused; }
  const std::vector<CollapseRecord>& GetRecords() const { return m_records; }

  // Walks the index container to the target record's level.
  void SelectRecord();

 protected:
  ~ClodMesh() override = default;

 private:
  int ClampRecord(int record) const;
  bool RecordsFitContainers() const;
  void ShowCurrentRecord();
  // Index entries SelectRecord rewrites on its way to the target.
  std::size_t CountWalkPositions() const;

  int m_current_record = 0;
  int m_target_record = 0;
  std::vector<CollapseRecord> m_records;
  SceneCharge m_records_charge;
  bool m_records_refused = false;
};
