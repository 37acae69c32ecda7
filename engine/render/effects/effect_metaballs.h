#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/foundation/effect_state.h"
#include "engine/foundation/scene_charge.h"

// The iso-surface of up to eight spherical balls' summed fields, sampled on a
// regular grid in the owner's model space and drawn as lit triangles by
// marching cubes.
class EffectMetaballs : public EffectState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 281;
  static constexpr int BALL_COUNT = 8;
  // Most cubes one grid allocates.
  static constexpr int64_t MAX_CUBES = int64_t(1) << 21;

  // Seven words, each its own parameter; only enabled == 1 contributes.
  struct Ball {
    int32_t enabled = 0;
    float radius = 0.0f;
    float value_a = 0.0f;
    float value_b = 0.0f;
    float centre_x = 0.0f;
    float centre_y = 0.0f;
    float centre_z = 0.0f;
  };

  // Position, field value, gradient.
  struct GridPoint {
    float position[3];
    float value;
    float gradient[3];
  };

  // Its eight corner points, in the published corner order.
  struct Cube {
    uint32_t corners[8];
  };

  EffectMetaballs();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* Clone() const override { return nullptr; }
  void PostLoad() override {}
  int GetKind() const override { return 3; }
  bool Update(float time) override;
  bool Draw() override;

  float GetTime() const { return m_time; }
  bool IsGridValid() const { return m_grid_valid; }
  int64_t GetPointCount() const { return m_point_count; }
  int64_t GetCubeCount() const { return m_cube_count; }
  // Points the arrays hold room for.
  int64_t GetAllocatedPoints() const { return m_allocated_points; }

  float grid_size_x = 100.0f;
  float grid_size_y = 100.0f;
  float grid_size_z = 100.0f;
  int32_t resolution_x = 64;
  int32_t resolution_y = 64;
  int32_t resolution_z = 64;
  uint8_t show_grid_points = 0;
  int32_t active_x = 64;
  int32_t active_y = 64;
  int32_t active_z = 64;
  float iso_threshold = 1.0f;
  float time_offset = 0.0f;
  float time_scale = 1.0f;
  Ball balls[BALL_COUNT];

 protected:
  ~EffectMetaballs() override = default;

 private:
  void FreeGrid();
  bool AllocateGrid();
  // Pays the frame for a fill of the active grid: every point and cube is written.
  bool TakeFillWork() const;
  bool FillGrid(int nx, int ny, int nz);
  void ComputeField();
  // Vertices Polygonise would issue for the iso value.
  std::size_t CountSurfaceVertices(float iso) const;
  // Each triangle of the surface at the iso value, in drawing order: its
  // three vertices, each a position and a normal.
  using TriangleVisit = std::function<void(const float* a, const float* b, const float* c)>;
  void ForEachTriangle(float iso, const TriangleVisit& visit) const;
  void Polygonise(float iso) const;

  float m_cached_size[3];
  int32_t m_cached_resolution[3] = {-1, -1, -1};
  float m_time = 0.0f;
  std::unique_ptr<GridPoint[]> m_points;
  std::unique_ptr<Cube[]> m_cubes;
  // The scene's bytes both arrays hold.
  SceneCharge m_grid_charge;
  int64_t m_allocated_points = 0;
  int64_t m_point_count = 0;
  int64_t m_cube_count = 0;
  int32_t m_filled[3] = {-1, -1, -1};
  bool m_grid_valid = false;
};
