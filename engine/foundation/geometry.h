#pragma once

#include <cstdint>

#include "engine/foundation/bounding_sphere.h"
#include "engine/foundation/normals_triangles.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/smart_color_rgb_data_container.h"
#include "engine/foundation/smart_vector2f_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/spatial.h"

class SceneBudget;

// Drawable leaf of the scene graph: vertex data in shared data containers, a
// bound in model space, the fourteen render states resolved for it, and its
// shader programs with their constants (held as plain Objects here).
//
// A container is empty when it is null or holds no element; both count alike.
// After a stream load, PostLoad keeps the vertex quantity within every
// per-vertex container that holds entries.
//
// Whatever moves the vertices during a frame marks them changed rather than
// rebuilding the normals. Staleness belongs to the data: normals computed from
// triangles are fresh for a reader only while they were computed from the
// vertices as they stand and from the reader's own triangles
// (GetNormalsTriangles). However many movers ran and however many geometries
// share the vertices and triangles, their normals are rebuilt once, by the
// first geometry that reads them (GetNormals, GetNormalData, UpdateNormals;
// the draw reads them), and the frame pays for what the rebuild walks first. A
// refused rebuild leaves the normals as they were, still stale. Geometries
// that share one normal container with triangles of their own (the sub-meshes
// of one object) each read their own normals: the container holds those of the
// triangles first computed into it, and beside it one container for each
// other set (SmartVector3fDataContainer::AddVariant).
class Geometry : public Spatial {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 68;
  static constexpr int TEXTURE_SETS = 4;

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void PostLoad() override;

  // Shaders and resolved states, when the states have been resolved.
  void Draw(Renderer& renderer) override;
  // Spatial's, then every controller of the two shader-constant objects.
  void UpdateWorldState(float time) override;
  // The model bound placed by the local rotate, translate and largest scale:
  // the bound lies in the parent's frame.
  void ComputeWorldBound() override;
  void PassRenderStates(RenderStateStack& stack) override;

  virtual void ComputeModelBound();
  virtual void ComputeModelNormals() {}
  virtual void ChooseBufferUsage();

  // The triangles the normals are computed from; none when they stand as given.
  virtual NormalsTriangles GetNormalsTriangles() const { return NormalsTriangles(); }
  // Marks the vertices changed: the normals of every geometry reading them are stale.
  void MarkNormalsStale();
  bool AreNormalsStale() const;
  // Rebuilds stale normals when the current scene's frame has room for the work.
  void UpdateNormals();

  void SetData(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
               SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
               SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
               SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture);
  void Reallocate(int vertex_quantity);
  void SetVertexShader(Object* shader) { m_vertex_shader = shader; }
  void SetPixelShader(Object* shader) { m_pixel_shader = shader; }
  void SetVertexShaderConstants(Object* constants) { m_vertex_constants = constants; }
  void SetPixelShaderConstants(Object* constants) { m_pixel_constants = constants; }

  int GetVertexQuantity() const { return m_vertex_quantity; }
  SmartVector3fDataContainer* GetVertices() const { return m_vertices; }
  // The normals, brought up to date first when they are stale.
  SmartVector3fDataContainer* GetNormals() const;
  SmartColorRGBDataContainer* GetColors() const { return m_colors; }
  SmartVector2fDataContainer* GetTextureCoordinates(int set) const;
  SmartVector2fDataContainer* GetCgFXTextureCoordinates() const { return m_cgfx_texture; }
  Object* GetVertexShader() const { return m_vertex_shader; }
  Object* GetPixelShader() const { return m_pixel_shader; }
  Object* GetVertexShaderConstants() const { return m_vertex_constants; }
  Object* GetPixelShaderConstants() const { return m_pixel_constants; }
  // First element of the normals or colours, null when empty.
  Vector3* GetNormalData() const;
  ColorRGB* GetColorData() const;
  static Vector3* GetVector3fData(const RefPtr<SmartVector3fDataContainer>& container);
  // The positions that may be read: the vertex quantity, at most the container's count.
  int GetReadableVertexCount() const;

  const RefPtr<RenderState>* GetStates() const { return m_states; }
  RenderState* GetState(int kind) const { return kind >= 0 && kind < RS_QUANTITY ? m_states[kind].Get() : nullptr; }
  bool HasResolvedStates() const { return m_states[0].Get() != nullptr; }

  BoundingSphere model_bound;

 protected:
  ~Geometry() override;
  Geometry();
  Geometry(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
           SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
           SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
           SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture, Object* vertex_shader,
           Object* pixel_shader, Object* vertex_constants, Object* pixel_constants);

  // The normals the stream record names (TriMesh leaves out normals it rebuilds).
  virtual const SmartVector3fDataContainer* StoredNormals() const { return GetNormals(); }
  // Takes the work ComputeModelNormals walks from the frame, then runs it;
  // false, with nothing done, when the frame refuses the work.
  virtual bool ComputeModelNormalsWithin(SceneBudget& frame);
  // Applies shaders and states when they have been resolved.
  void ApplyResolvedStates(Renderer& renderer);
  // The version of the vertices (0 until they change).
  uint64_t VerticesVersion() const;
  // Records that the normals now match the vertices of that version (and
  // this geometry's triangles).
  void StampNormals(uint64_t vertices_version);
  // The container holding the normals of these triangles: the normal
  // container, unless it holds other triangles' normals and there is one
  // beside it for these.
  SmartVector3fDataContainer* NormalsHolder(const NormalsTriangles& triangles) const;

  int m_vertex_quantity = 0;
  // Next to the bound: the update pass reads the constants' controllers.
  RefPtr<Object> m_vertex_shader;
  RefPtr<Object> m_pixel_shader;
  RefPtr<Object> m_vertex_constants;
  RefPtr<Object> m_pixel_constants;
  RefPtr<SmartVector3fDataContainer> m_vertices;
  RefPtr<SmartVector3fDataContainer> m_normals;
  RefPtr<SmartColorRGBDataContainer> m_colors;
  RefPtr<SmartVector2fDataContainer> m_textures[TEXTURE_SETS];
  RefPtr<SmartVector2fDataContainer> m_cgfx_texture;
  RefPtr<RenderState> m_states[RS_QUANTITY];
  // The source version of normals kept without a container.
  uint64_t m_normals_source_version = 0;
};

// True when the object's class is, or derives from, the class of that type name.
bool DerivesFromTypeName(const Object* object, const char* type_name);
