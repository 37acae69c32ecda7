#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/scene_charge.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/foundation/vector2.h"
#include "engine/surfaces/terrain/terrain_block.h"
#include "engine/surfaces/terrain/terrain_vertex.h"

// One square page of a 16-bit height field (size = 2^n + 1 samples a side,
// 3 to 129) drawn with view-dependent detail: a quadtree of blocks with
// precomputed errors, a ring queue of active blocks refined or coarsened
// against a screen tolerance, grid vertices enabled with their dependencies,
// and a mesh rebuilt from the enabled vertices by triangle bisection.
//
// Per frame the owner calls ResetBlocks, then Simplify with the eye point
// and view direction in the page's model space; Draw rebuilds the mesh.
//
// The working arrays (vertex records, blocks, queue, lookup) and the mesh
// arrays a stream did not bring are held from the scene's budget, and each
// rebuild takes one vertex per grid sample from the frame's vertex budget: a
// page refused its arrays is not valid and draws nothing; one past the
// frame's budget draws nothing that frame.
class TerrainPage : public TriMesh {
 public:
  static const TypeRecord TYPE;
  static constexpr int MIN_SIZE = 3;
  static constexpr int MAX_SIZE = 129;

  TerrainPage();
  // Refuses (an empty page, IsValid false) a size that is not 2^n + 1 within
  // 3..129, a heights array of another length or a spacing that is not positive.
  TerrainPage(int size, std::vector<uint16_t> heights, const Vector2& origin, float minimum_elevation,
              float maximum_elevation, float spacing);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static bool IsValidSize(int size);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // Fails the load for a size or spacing the page cannot use; a page refused
  // its working arrays loads, keeping its heights, but is not valid.
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void Draw(Renderer& renderer) override;

  // A usable size and spacing, and the working arrays.
  bool IsValid() const { return m_size != 0 && !m_blocks.empty(); }
  int GetSize() const { return m_size; }
  // Interpolated height at a model-space point; FLT_MAX outside the page.
  float GetHeight(float x, float y) const;
  // Height of grid sample (x, y).
  float GetSampleHeight(int x, int y) const;
  Vector3 GetSamplePosition(int x, int y) const;

  void ComputeWorldTolerance(const Renderer& renderer, float pixel_tolerance);
  void ResetBlocks();
  void Simplify(const Renderer& renderer, const Vector3& eye, const Vector3& direction, bool directional);
  bool IntersectFrustum(const Camera& camera);
  // The transform the page is drawn with, from its parent's world matrix and
  // its own local and offset fields (identity for an identity-model page).
  Matrix4 ComputePlacement() const;
  void BuildMesh();

  // Shared borders: the linked vertices are enabled together. A page
  // unstitches itself from its neighbours when it is destroyed.
  void StitchNextRow(TerrainPage* next);
  void UnstitchNextRow(TerrainPage* next);
  void StitchNextCol(TerrainPage* next);
  void UnstitchNextCol(TerrainPage* next);

  // Ring queue of block indices.
  void PushQueue(int block);
  int PopQueue();
  int GetQueueItem(int i) const;
  int GetQueueLength() const { return m_queue_length; }
  int GetQueueCapacity() const { return static_cast<int>(m_queue.size()); }
  int GetBlockCount() const { return static_cast<int>(m_blocks.size()); }
  TerrainBlock& GetBlock(int i) { return m_blocks[static_cast<std::size_t>(i)]; }
  const TerrainBlock& GetBlock(int i) const { return m_blocks[static_cast<std::size_t>(i)]; }
  TerrainVertex& GetVertex(int x, int y) { return m_vertices_grid[static_cast<std::size_t>(x + m_size * y)]; }
  const TerrainVertex& GetVertex(int x, int y) const {
    return m_vertices_grid[static_cast<std::size_t>(x + m_size * y)];
  }
  float GetWorldTolerance() const { return m_world_tolerance; }
  void SetWorldTolerance(float tolerance) { m_world_tolerance = tolerance; }
  float GetSpacing() const { return m_spacing; }
  const Vector2& GetOrigin() const { return m_origin; }
  bool NeedsRebuild() const { return m_needs_rebuild; }

 protected:
  ~TerrainPage() override;

 private:
  void Initialize();
  void SimplifyBlocks(const Camera& camera, const Vector3& eye, const Vector3& direction, bool directional);
  void ComputeBlockInterval(TerrainBlock& block, const Vector3& eye, const Vector3& direction, bool directional);
  void SimplifyVertices(const Vector3& eye, const Vector3& direction, bool directional);
  void RenderBlock(const TerrainBlock& block);
  void RenderTriangle(int apex, int left, int right);
  int AddMeshVertex(int grid_index);
  // Mesh containers that hold every grid sample and triangle; false, leaving
  // the mesh without containers, when the budget or memory refuses them.
  bool EnsureContainers();
  void DropWorkingArrays();
  // The most vertices a rebuild writes, from the frame's vertex budget.
  bool TakeRebuildVertices() const;
  void Unstitch();

  uint16_t m_size = 0;
  std::vector<uint16_t> m_heights;
  Vector2 m_origin{0.0f, 0.0f};
  float m_minimum_elevation = 0.0f;
  float m_maximum_elevation = 0.0f;
  float m_spacing = 0.0f;
  float m_inverse_spacing = 0.0f;
  float m_inverse_size_minus_one = 0.0f;
  float m_multiplier = 0.0f;
  float m_pixel_tolerance = 1.0f;
  float m_world_tolerance = -1.0f;
  bool m_needs_rebuild = false;
  bool m_rebuild_vertices_taken = false;
  std::vector<uint16_t> m_lookup;
  int m_index_count = 0;
  int m_mesh_vertices = 0;
  int m_mesh_triangles = 0;
  std::vector<TerrainVertex> m_vertices_grid;
  std::vector<TerrainBlock> m_blocks;
  std::vector<uint16_t> m_queue;
  int m_front = 0;
  int m_rear = 0;
  int m_blocks_to_process = 0;
  int m_queue_length = 0;
  SceneCharge m_arrays_charge;
  SceneCharge m_containers_charge;
  TerrainPage* m_stitched[4] = {nullptr, nullptr, nullptr, nullptr};  // next row, previous row, next col, previous col
};
