#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/geometry.h"
#include "engine/foundation/normal_groups.h"
#include "engine/foundation/pick_record.h"
#include "engine/foundation/smart_int_data_container.h"

// Triangle mesh: an index list grouping the vertices into separate triangles
// (primitive 4) or one strip (primitive 5), and per-triangle smoothing groups
// from which the vertex normals are rebuilt after loading. Its triangles are
// issued by the effects attached to it.
//
// After a stream load, PostLoad keeps the triangle quantity within the index
// container and replaces indices outside the vertices by 0 (in a copy that
// meshes sharing the container and the vertex count share). Normals rebuilt
// from smoothing groups and their groups are held from the scene's budget;
// when it refuses them the mesh is left without triangles, and the refusal is
// remembered on the smoothing groups so that no mesh sharing the data walks
// that build again. A rebuild of stale normals during a frame first pays the
// frame for the vertices, triangles and list entries it walks, and for the
// lists' preparation when the triangle quantity changed; refused, the normals
// stay as they were. Meshes that share a normal container but not their
// triangles each build their own normals (Geometry); one that needs a
// container of its own beside the shared one holds it from the scene's
// budget, and when refused is left without triangles as above. A pick pays
// the frame for the triangles it tests first.
class TriMesh : public Geometry {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 16;
  enum PrimitiveType {
    PT_POINTS = 0,
    PT_LINES = 1,
    PT_LINE_LOOP = 2,
    PT_LINE_STRIP = 3,
    PT_TRIANGLES = 4,
    PT_TRIANGLE_STRIP = 5,
    PT_TRIANGLE_FAN = 6,
    PT_QUADS = 7,
    PT_QUAD_STRIP = 8,
    PT_POLYGON = 9
  };

  // A hit on a triangle: its index and the barycentric weights of its corners.
  class PickRecord : public ::PickRecord {
   public:
    PickRecord(TriMesh* mesh, float t, int triangle_index, float weight0, float weight1, float weight2)
        : ::PickRecord(mesh, t), triangle(triangle_index), w0(weight0), w1(weight1), w2(weight2) {}
    int triangle;
    float w0;
    float w1;
    float w2;
  };

  TriMesh();
  TriMesh(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
          SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
          SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
          SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture, Object* vertex_shader,
          Object* pixel_shader, int triangle_quantity, SmartIntDataContainer* indices,
          SmartIntDataContainer* smoothing_groups);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* Clone() const override;
  void PostLoad() override;
  void Pick(const Vector3& origin, const Vector3& direction, std::vector<::PickRecord*>& results) override;
  void Draw(Renderer& renderer) override;
  void ComputeModelNormals() override;
  void ChooseBufferUsage() override;
  // The index and smoothing-group containers, while the normals are built from
  // smoothing groups; none otherwise.
  NormalsTriangles GetNormalsTriangles() const override;

  virtual void PrepareNormalGroups();
  virtual void FreeNormalGroups();

  void SetData(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
               SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
               SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
               SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture, int triangle_quantity,
               SmartIntDataContainer* indices, SmartIntDataContainer* smoothing_groups);
  void Reallocate(int vertex_quantity, int triangle_quantity);
  // Positions or indices of triangle i; the outputs stay unchanged for other
  // primitive types or when i or an index lies outside the arrays.
  void GetTriangle(int i, Vector3& a, Vector3& b, Vector3& c) const;
  void GetTriangleIndices(int i, int& i0, int& i1, int& i2) const;

  int GetTriangleQuantity() const { return m_triangle_quantity; }
  // The triangles the index list really holds, at most the stored quantity (0 for other primitive types).
  int GetReadableTriangleCount() const;
  // For meshes that show a prefix of their triangles (levels of detail).
  void SetTriangleQuantity(int quantity) { m_triangle_quantity = quantity; }
  int32_t GetPrimitiveType() const { return m_primitive_type; }
  void SetPrimitiveType(int32_t type) { m_primitive_type = type; }
  SmartIntDataContainer* GetIndices() const { return m_indices; }
  SmartIntDataContainer* GetSmoothingGroups() const { return m_smoothing_groups; }
  // The normal-group list of triangle t (vertex indices ended by -1), or null.
  const int32_t* GetNormalGroup(int t) const;
  int GetNormalGroupCount() const { return m_normal_group_slots; }
  // The summed lengths of the lists, their ends included, and the bytes they
  // hold from the scene's budget.
  std::size_t GetNormalGroupEntryCount() const { return m_normal_groups ? m_normal_groups->GetEntryCount() : 0; }
  std::size_t GetNormalGroupChargedBytes() const { return m_normal_groups ? m_normal_groups->GetChargedBytes() : 0; }

  // Two-sided ray-triangle test: on a hit, t >= 0 and weights of a, b, c summing to 1.
  static bool IntersectRayTriangle(const Vector3& a, const Vector3& b, const Vector3& origin, const Vector3& direction,
                                   const Vector3& c, float& t, float& w0, float& w1, float& w2);

 protected:
  ~TriMesh() override;
  const SmartVector3fDataContainer* StoredNormals() const override;
  bool ComputeModelNormalsWithin(SceneBudget& frame) override;

 private:
  void RefuseNormals();
  // PrepareNormalGroups; with a frame, its walks are paid into it first, and
  // a refusal leaves the lists as they were or, once freed, none (false).
  bool BuildNormalGroups(SceneBudget* frame);
  // True when the list array holds a slot for every triangle.
  bool NormalGroupsFitTriangles() const;
  // The container the normals of this mesh's triangles are built into: a new
  // one when there is none or it is too short, the shared one unless another
  // mesh's triangles hold it, else one beside it for these triangles. Null
  // when the budget refuses a new container.
  SmartVector3fDataContainer* NormalsToBuild(int vertex_count);

  int32_t m_primitive_type = PT_TRIANGLES;
  int32_t m_triangle_quantity = 0;
  RefPtr<SmartIntDataContainer> m_indices;
  RefPtr<SmartIntDataContainer> m_smoothing_groups;
  std::unique_ptr<NormalGroups> m_normal_groups;
  // The length of the list array: the triangle quantity the lists were built
  // for, kept when they are freed.
  int m_normal_group_slots = 0;
  bool m_normals_refused = false;
};
