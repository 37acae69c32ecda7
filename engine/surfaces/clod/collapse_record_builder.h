#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/vector2.h"
#include "engine/foundation/vector3.h"
#include "engine/surfaces/mesh_topology/collapse_record.h"
#include "engine/surfaces/mesh_topology/mesh_topology.h"

// The arrays of one mesh that a collapse build rewrites in place. Normals,
// colours and texture coordinates may be null.
struct CollapseMeshArrays {
  int vertex_quantity = 0;
  Vector3* vertices = nullptr;
  Vector3* normals = nullptr;
  ColorRGB* colors = nullptr;
  Vector2* texture_coordinates = nullptr;
  int triangle_quantity = 0;
  int32_t* indices = nullptr;
};

// Simplifies a mesh by repeated edge collapses, cheapest edge first, and
// renumbers its arrays so that every level of detail uses a prefix of the
// vertices and of the triangles.
class CollapseRecordBuilder : public MeshTopology {
 public:
  struct EdgeHeapRecord {
    EdgeKey edge;
    int position = -1;
    float cost = -1.0f;
  };

  CollapseRecordBuilder() = default;
  ~CollapseRecordBuilder() override;

  std::unique_ptr<MeshTopology> Create() const override;
  void OnVertexInserted(int vertex, bool created, TopologyAttribute* attribute) override;
  void OnVertexRemoved(int vertex, bool gone, TopologyAttribute attribute) override;
  void OnEdgeInserted(const EdgeKey& edge, bool created, TopologyAttribute* attribute) override;
  void OnEdgeRemoved(const EdgeKey& edge, bool gone, TopologyAttribute attribute) override;
  void OnTriangleInserted(const TriangleKey& triangle, bool created, TopologyAttribute* attribute) override;
  using MeshTopology::RemoveTriangle;
  // Takes the triangle's input indices into the next triangle slot first.
  void RemoveTriangle(const TriangleKey& triangle) override;

  // Degenerate triangles, triangles with an index outside the vertices and
  // repeats of a triangle (in either orientation) are dropped first: the
  // kept triangles move to the front of the index array and the triangle
  // quantity shrinks to their number. Returns record 0 (the full mesh) and
  // one record per collapse; the arrays end in level order.
  std::vector<CollapseRecord> BuildCollapseRecords(CollapseMeshArrays& mesh);
  // Releases the working state.
  void FreeCollapseRecords();

  // Heap order and stored positions hold (tests and tools).
  bool IsHeapValid() const;
  bool PrintHeap(const std::string& path) const;
  int GetHeapCount() const { return m_heap_count; }

 private:
  struct RawRecord {
    int kept;
    int thrown;
    int vertices_removed;
    int triangles_removed;
  };

  static int DropBadTriangles(int vertex_quantity, int triangle_quantity, int32_t* indices);
  float ComputeEdgeCost(const EdgeKey& edge) const;
  void SiftUp(int position);
  void SiftDown(int position);
  void UpdateCost(int position, float cost);
  void InsertWithCost(float cost);
  void RemoveTop();
  void BuildHeap();
  void InitializeHeap();
  void CollapseCheapestEdge();
  bool IsInterior(int vertex) const;
  bool CollapseCreatesDuplicate(int kept, int thrown) const;
  void CollapseEdge(int kept, int thrown);
  void TakeVertexSlot(int vertex);
  void NumberRemainingVertices();
  void FlushRemainingTriangles();
  void ReorderArrays();
  std::vector<CollapseRecord> MakeRecords() const;
  void Place(int position, EdgeHeapRecord* record);

  CollapseMeshArrays m_mesh;
  std::vector<EdgeHeapRecord*> m_heap;
  int m_heap_count = 0;
  bool m_heap_active = false;
  int m_next_input_number = -1;
  std::set<int> m_removed_vertices;
  int m_next_vertex_slot = -1;
  int m_next_triangle_slot = -1;
  std::vector<int> m_new_to_old;
  std::vector<int> m_old_to_new;
  std::vector<int32_t> m_triangle_slots;
  std::vector<RawRecord> m_raw_records;
};
