#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/surfaces/mesh_topology/edge_key.h"
#include "engine/surfaces/mesh_topology/triangle_key.h"
#include "engine/surfaces/mesh_topology/unique_set.h"

// The word a subclass keeps per vertex, edge and triangle (null at creation).
using TopologyAttribute = void*;

struct TopologyVertex {
  TopologyAttribute attribute = nullptr;
  UniqueSet<EdgeKey> edges;
  UniqueSet<TriangleKey> triangles;
};

struct TopologyEdge {
  TopologyAttribute attribute = nullptr;
  UniqueSet<TriangleKey> triangles;
};

struct TopologyStatistics {
  int vertices = 0;
  int edges = 0;
  int triangles = 0;
  int max_edges_per_vertex = 0;
  float average_edges_per_vertex = 0.0f;
  int max_triangles_per_vertex = 0;
  float average_triangles_per_vertex = 0.0f;
  int max_triangles_per_edge = 0;
  float average_triangles_per_edge = 0.0f;
};

// Adjacency of an indexed triangle mesh: the edges and triangles at each
// vertex and the triangles at each edge. Subclasses keep data of their own
// per element through the notifications.
//
// The adjacency sets treat a triangle and its reverse as one element, so the
// invariants hold only for meshes that never hold both; callers filter such
// input.
class MeshTopology {
 public:
  using VertexMap = std::map<int, TopologyVertex>;
  using EdgeMap = std::map<EdgeKey, TopologyEdge>;
  using TriangleMap = std::map<TriangleKey, TopologyAttribute>;

  MeshTopology() = default;
  virtual ~MeshTopology();
  MeshTopology(const MeshTopology&) = delete;
  MeshTopology& operator=(const MeshTopology&) = delete;

  // A new, empty topology of the same class.
  virtual std::unique_ptr<MeshTopology> Create() const;

  // "created" is true for a new entry; insert notifications get the address of
  // the entry's attribute. "gone" is true when the element lost its last user
  // (it is erased right after the call); remove notifications get its value.
  virtual void OnVertexInserted(int vertex, bool created, TopologyAttribute* attribute);
  virtual void OnVertexRemoved(int vertex, bool gone, TopologyAttribute attribute);
  virtual void OnEdgeInserted(const EdgeKey& edge, bool created, TopologyAttribute* attribute);
  virtual void OnEdgeRemoved(const EdgeKey& edge, bool gone, TopologyAttribute attribute);
  virtual void OnTriangleInserted(const TriangleKey& triangle, bool created, TopologyAttribute* attribute);
  virtual void OnTriangleRemoved(const TriangleKey& triangle, bool gone, TopologyAttribute attribute);

  virtual void InsertTriangle(const TriangleKey& triangle);
  virtual void InsertTriangle(int a, int b, int c);
  virtual void RemoveTriangle(const TriangleKey& triangle);
  virtual void RemoveTriangle(int a, int b, int c);
  virtual void RemoveAllTriangles();

  // The attribute of the triangle with that orientation, or null when absent.
  TopologyAttribute FindTriangle(int a, int b, int c) const;
  bool HasTriangle(int a, int b, int c) const;
  TopologyAttribute GetVertexAttribute(int v) const;
  const UniqueSet<EdgeKey>* GetVertexEdges(int v) const;
  const UniqueSet<TriangleKey>* GetVertexTriangles(int v) const;
  TopologyAttribute GetEdgeAttribute(int a, int b) const;
  TopologyAttribute GetEdgeAttribute(const EdgeKey& edge) const;
  const UniqueSet<TriangleKey>* GetEdgeTriangles(int a, int b) const;

  bool IsManifold() const;
  bool IsClosed() const;
  bool IsConnected() const;
  // One new topology per connected component, in the order of their smallest triangle keys.
  void GetComponents(std::vector<std::unique_ptr<MeshTopology>>& components) const;
  // As GetComponents, reversing triangles in place so that each component is
  // oriented like its first triangle; false (nothing changed) when an edge
  // has more than two triangles.
  bool GetConsistentComponents(std::vector<std::unique_ptr<MeshTopology>>& components);
  // The triangles component by component (three indices each); offsets gets
  // each component's start and, last, the end.
  void GetComponentIndices(std::vector<int>& offsets, std::vector<int>& indices) const;
  // Removes the component of the first triangle and returns its indices.
  std::vector<int> ExtractComponent();
  std::unique_ptr<MeshTopology> GetReversedCopy() const;
  void CollectTriangles(std::set<TriangleKey>& triangles) const;
  void AssignVertices(const MeshTopology& other);
  void AssignEdges(const MeshTopology& other);
  TopologyStatistics GetStatistics() const;
  // Text dump; false when the file cannot be written.
  bool Print(const std::string& path) const;

  const VertexMap& GetVertices() const { return m_vertices; }
  const EdgeMap& GetEdges() const { return m_edges; }
  const TriangleMap& GetTriangles() const { return m_triangles; }

 private:
  // Flood fill from start over shared edges, marking visited keys; each
  // popped triangle goes to visit.
  template <class Visit>
  void FloodFill(const TriangleKey& start, std::map<TriangleKey, bool>& visited, Visit visit) const;

  VertexMap m_vertices;
  EdgeMap m_edges;
  TriangleMap m_triangles;
};
