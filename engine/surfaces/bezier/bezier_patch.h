#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/object.h"
#include "engine/foundation/vector2.h"
#include "engine/foundation/vector3.h"

class TriMesh;

// Abstract Bezier patch: a degree and indices into the control arrays of the
// mesh that uses it. A concrete family turns it into triangles at a level L
// written into a target mesh from running vertex and triangle starts.
class BezierPatch : public Object {
 public:
  static const TypeRecord TYPE;
  // Highest tessellation level a patch writes; the counts grow fourfold per level.
  static constexpr int MAX_LEVEL = 10;
  enum Kind { KIND_TRIANGLE = 0, KIND_RECTANGLE = 1, KIND_CYLINDER = 2 };

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // Accepts any index count; a patch with fewer indices than its class reads
  // is skipped by tessellation and picking (IndicesWithin).
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  virtual int GetKind() const = 0;
  // Writes GetTriangleQuantity(level) triangles and GetVertexQuantity(level)
  // vertices (positions; normals, colours and texture coordinates where the
  // target holds room for them and control values are given) and advances both
  // starts. control_quantity is the length of every control array given.
  // Returns false, writing nothing, when the level lies outside 0..MAX_LEVEL,
  // an index lies outside the control arrays or the target lacks room.
  virtual bool Tessellate(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                          const Vector2* texture, TriMesh& target, int& vertex_start, int& triangle_start) const = 0;
  // Counts written at a level; 0 outside 0..MAX_LEVEL.
  virtual int GetVertexQuantity(int level) const = 0;
  virtual int GetTriangleQuantity(int level) const = 0;
  // Index entries the tessellation reads; 0 for the abstract classes.
  virtual int GetControlQuantity() const { return 0; }

  // True when the entries the tessellation reads exist and lie in 0..control_quantity - 1.
  bool IndicesWithin(int control_quantity) const;

  int GetDegree() const { return m_degree; }
  int GetIndexQuantity() const { return static_cast<int>(m_indices.size()); }
  const std::vector<int32_t>& GetIndices() const { return m_indices; }

 protected:
  ~BezierPatch() override;
  BezierPatch() = default;
  BezierPatch(int degree, std::vector<int32_t> indices);

  // The target arrays of one tessellation from its vertex and triangle starts;
  // null for the attributes not written.
  struct Output {
    Vector3* positions = nullptr;
    Vector3* normals = nullptr;
    ColorRGB* colors = nullptr;
    Vector2* texture = nullptr;
    int32_t* indices = nullptr;
    int vertex_start = 0;
    int vertex_quantity = 0;
  };
  bool OpenOutput(int level, int control_quantity, const Vector3* points, const ColorRGB* colors,
                  const Vector2* texture, TriMesh& target, int vertex_start, int triangle_start, Output& out) const;

  // The control values the indices select, in index order.
  template <class T>
  std::vector<T> Gather(const T* values) const {
    std::vector<T> gathered;
    gathered.reserve(static_cast<std::size_t>(GetControlQuantity()));
    for (int k = 0; k < GetControlQuantity(); ++k) gathered.push_back(values[m_indices[static_cast<std::size_t>(k)]]);
    return gathered;
  }

  int32_t m_degree = 0;
  std::vector<int32_t> m_indices;
};
