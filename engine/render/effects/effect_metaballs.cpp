/*
 * Draws a surface around a set of balls by marching cubes over a regular grid. Update allocates
 * the grid for the resolution and fills point positions and cube corners for the active counts;
 * Draw then evaluates the balls' field at those points and emits the triangles where it crosses
 * the threshold. The two share the point and cube arrays, and Draw does nothing until an Update
 * has filled them. Ball settings and the threshold are read at draw time, so changing them needs
 * no refill. Both stages take their work from the frame's budget before doing it.
 */
#include "engine/render/effects/effect_metaballs.h"

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>
#include <new>

#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/vector3.h"
#include "engine/render/effects/marching_cubes_tables.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_scopes.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen_fill.h"

const TypeRecord EffectMetaballs::TYPE("QsgEffectMetaballs", &EffectState::TYPE);

EffectMetaballs::EffectMetaballs() : m_cached_size{FLT_MAX, FLT_MAX, FLT_MAX} {
  InsertUserData(10240, &grid_size_x);
  InsertUserData(10241, &grid_size_y);
  InsertUserData(10242, &grid_size_z);
  InsertUserData(10243, &resolution_x);
  InsertUserData(10244, &resolution_y);
  InsertUserData(10245, &resolution_z);
  InsertUserData(10246, &show_grid_points);
  InsertUserData(10247, &active_x);
  InsertUserData(10248, &active_y);
  InsertUserData(10249, &active_z);
  InsertUserData(10250, &iso_threshold);
  InsertUserData(10251, &time_offset);
  InsertUserData(10252, &time_scale);
  for (int b = 0; b < BALL_COUNT; ++b) {
    // Seven consecutive ids per ball: ball 0 has 10253 to 10259 and ball 1 starts at 10260.
    const int id = 10253 + 7 * b;
    Ball& ball = balls[b];
    InsertUserData(id, &ball.enabled);
    InsertUserData(id + 1, &ball.radius);
    InsertUserData(id + 2, &ball.value_a);
    InsertUserData(id + 3, &ball.value_b);
    InsertUserData(id + 4, &ball.centre_x);
    InsertUserData(id + 5, &ball.centre_y);
    InsertUserData(id + 6, &ball.centre_z);
  }
}

int EffectMetaballs::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectMetaballs::CreateFromStream, &EffectMetaballs::CreateDefault);
}

Object* EffectMetaballs::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectMetaballs>();
}

Object* EffectMetaballs::CreateDefault() {
  return new EffectMetaballs();
}

// The stream is read by position, so the order of fields here must stay the same as in Save.
void EffectMetaballs::Load(Stream& stream, StreamLink& link) {
  EffectState::Load(stream, link);
  for (float* f : {&grid_size_x, &grid_size_y, &grid_size_z}) stream.Read(*f);
  for (int32_t* i : {&resolution_x, &resolution_y, &resolution_z}) stream.Read(*i);
  stream.Read(show_grid_points);
  for (int32_t* i : {&active_x, &active_y, &active_z}) stream.Read(*i);
  for (float* f : {&iso_threshold, &time_offset, &time_scale}) stream.Read(*f);
  for (Ball& ball : balls) {
    stream.Read(ball.enabled);
    for (float* f : {&ball.radius, &ball.value_a, &ball.value_b, &ball.centre_x, &ball.centre_y, &ball.centre_z}) {
      stream.Read(*f);
    }
  }
}

void EffectMetaballs::Save(Stream& stream) const {
  EffectState::Save(stream);
  for (float f : {grid_size_x, grid_size_y, grid_size_z}) stream.Write(f);
  for (int32_t i : {resolution_x, resolution_y, resolution_z}) stream.Write(i);
  stream.Write(show_grid_points);
  for (int32_t i : {active_x, active_y, active_z}) stream.Write(i);
  for (float f : {iso_threshold, time_offset, time_scale}) stream.Write(f);
  for (const Ball& ball : balls) {
    stream.Write(ball.enabled);
    for (float f : {ball.radius, ball.value_a, ball.value_b, ball.centre_x, ball.centre_y, ball.centre_z}) {
      stream.Write(f);
    }
  }
}

StringTree* EffectMetaballs::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

int EffectMetaballs::GetMemorySize() const {
  const char* name = GetName();
  return static_cast<int>(sizeof(*this)) + (name != nullptr ? static_cast<int>(std::strlen(name)) + 1 : 0);
}

int EffectMetaballs::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

bool EffectMetaballs::Update(float time) {
  m_time = time;
  // The base class gets the shifted and scaled time, while m_time keeps the raw one: time 2 with
  // offset 1 and scale 3 passes on 9.
  EffectState::Update((time + time_offset) * time_scale);
  // FillGrid writes into arrays sized by the resolution, so the active counts must not exceed it.
  // The members themselves are lowered: 20 active with a resolution of 16 becomes 16 and stays 16
  // if the resolution rises later.
  active_x = std::min(active_x, resolution_x);
  active_y = std::min(active_y, resolution_y);
  active_z = std::min(active_z, resolution_z);
  const bool size_changed =
      grid_size_x != m_cached_size[0] || grid_size_y != m_cached_size[1] || grid_size_z != m_cached_size[2];
  const bool resolution_changed = resolution_x != m_cached_resolution[0] || resolution_y != m_cached_resolution[1] ||
                                  resolution_z != m_cached_resolution[2];
  // A new size keeps the number of points but moves them, so it takes the same path as a new
  // resolution. FreeGrid also resets the filled counts and the valid flag; if allocation then
  // fails, m_cubes stays null and the next Update tries again.
  if (!m_cubes || size_changed || resolution_changed) {
    FreeGrid();
    if (!AllocateGrid()) return true;
  } else if (active_x == m_filled[0] && active_y == m_filled[1] && active_z == m_filled[2]) {
    return true;
  }
  if (TakeFillWork() && FillGrid(active_x, active_y, active_z)) {
    m_filled[0] = active_x, m_filled[1] = active_y, m_filled[2] = active_z;
    m_grid_valid = true;
  } else {
    // Nothing filled: the next Update tries again whatever the counts.
    m_filled[0] = m_filled[1] = m_filled[2] = -1;
    m_grid_valid = false;
  }
  return true;
}

// Returns to the state before the first allocation, and also cleans up when only one of the two
// arrays could be allocated.
void EffectMetaballs::FreeGrid() {
  m_points.reset();
  m_cubes.reset();
  m_grid_charge.Release();
  m_allocated_points = m_point_count = m_cube_count = 0;
  m_filled[0] = m_filled[1] = m_filled[2] = -1;
  m_grid_valid = false;
}

bool EffectMetaballs::AllocateGrid() {
  if (resolution_x <= 0 || resolution_y <= 0 || resolution_z <= 0) return false;
  // Capped step by step, so that no product can overflow.
  const int64_t columns = int64_t(resolution_x) * resolution_y;
  if (columns > MAX_CUBES || resolution_z > MAX_CUBES) return false;
  const int64_t cubes = columns * resolution_z;
  if (cubes > MAX_CUBES) return false;
  // Points outnumber cubes by one along each axis: a resolution of 2 by 2 by 2 has 8 cubes and 27
  // points.
  const int64_t points = (int64_t(resolution_x) + 1) * (int64_t(resolution_y) + 1) * (int64_t(resolution_z) + 1);
  const std::size_t bytes =
      static_cast<std::size_t>(points) * sizeof(GridPoint) + static_cast<std::size_t>(cubes) * sizeof(Cube);
  if (!m_grid_charge.Hold(bytes)) return false;
  m_points.reset(new (std::nothrow) GridPoint[static_cast<size_t>(points)]);
  m_cubes.reset(new (std::nothrow) Cube[static_cast<size_t>(cubes)]);
  if (!m_points || !m_cubes) {
    FreeGrid();
    return false;
  }
  m_allocated_points = points;
  // The cache is written only after both allocations succeed, so it describes the grid that is
  // actually held.
  m_cached_size[0] = grid_size_x, m_cached_size[1] = grid_size_y, m_cached_size[2] = grid_size_z;
  m_cached_resolution[0] = resolution_x, m_cached_resolution[1] = resolution_y, m_cached_resolution[2] = resolution_z;
  return true;
}

bool EffectMetaballs::TakeFillWork() const {
  // Such counts cost nothing and pass here because FillGrid refuses them itself. Otherwise points
  // and cubes are paid for together: 2 by 2 by 2 takes 27 + 8 = 35.
  if (active_x <= 0 || active_y <= 0 || active_z <= 0) return true;
  // The active counts are within the allocated grid, so neither product overflows.
  const int64_t points = (int64_t(active_x) + 1) * (int64_t(active_y) + 1) * (int64_t(active_z) + 1);
  const int64_t cubes = int64_t(active_x) * active_y * active_z;
  return SceneBudget::Current()->TakeFrameWork(static_cast<std::size_t>(points + cubes));
}

bool EffectMetaballs::FillGrid(int nx, int ny, int nz) {
  if (nx <= 0 || ny < 1 || nz <= 0) return false;
  m_point_count = (int64_t(nx) + 1) * (ny + 1) * (nz + 1);
  // k runs fastest. The strides come from the active counts, not the resolution, so the points in
  // use are packed at the start of the array and a change in ny or nz moves nearly all of them.
  // With ny = nz = 2, point (1, 0, 2) is (1 * 3 + 0) * 3 + 2 = 11.
  const auto index = [ny, nz](int i, int j, int k) {
    return static_cast<uint32_t>((int64_t(i) * (ny + 1) + j) * (nz + 1) + k);
  };
  for (int i = 0; i <= nx; ++i) {
    for (int j = 0; j <= ny; ++j) {
      for (int k = 0; k <= nz; ++k) {
        GridPoint& p = m_points[index(i, j, k)];
        // The grid spans its full size, centred on the origin, whatever the active count: size 10
        // with nx = 4 puts i = 0, 1 and 4 at -5, -2.5 and 5.
        p.position[0] = grid_size_x * static_cast<float>(i) / static_cast<float>(nx) - grid_size_x / 2.0f;
        p.position[1] = grid_size_y * static_cast<float>(j) / static_cast<float>(ny) - grid_size_y / 2.0f;
        p.position[2] = grid_size_z * static_cast<float>(k) / static_cast<float>(nz) - grid_size_z / 2.0f;
      }
    }
  }
  m_cube_count = int64_t(nx) * ny * nz;
  Cube* cube = m_cubes.get();
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) {
      for (int k = 0; k < nz; ++k, ++cube) {
        // The published corner numbering with its x and z axes swapped.
        const uint32_t corners[8] = {
            index(i, j, k),     index(i, j, k + 1),     index(i, j + 1, k + 1),     index(i, j + 1, k),
            index(i + 1, j, k), index(i + 1, j, k + 1), index(i + 1, j + 1, k + 1), index(i + 1, j + 1, k)};
        std::copy(corners, corners + 8, cube->corners);
      }
    }
  }
  return true;
}

bool EffectMetaballs::Draw() {
  if (!m_grid_valid) return false;
  // The frame pays for every point evaluated, then for what is drawn.
  SceneBudget& budget = *SceneBudget::Current();
  const std::size_t points = static_cast<std::size_t>(m_point_count);
  if (!budget.TakeFrameWork(points)) return false;
  // The field must be current before the vertices are counted, because the count compares the
  // points' values with the threshold.
  ComputeField();
  const std::size_t drawn = CountSurfaceVertices(iso_threshold) + (show_grid_points != 0 ? points : 0);
  if (!budget.TakeFrameWork(drawn)) return false;
  // Each draw pays for the pixels it may cover before it is made.
  GlApi& gl = RenderRegistry::Gl();
  const ScreenFill fill(gl);
  double pixels = 0.0;
  // This is the same traversal Polygonise uses, so the estimate covers exactly the triangles drawn
  // below.
  ForEachTriangle(iso_threshold, [&fill, &pixels](const float* a, const float* b, const float* c) {
    pixels += fill.TrianglePixels(Vector3(a[0], a[1], a[2]), Vector3(b[0], b[1], b[2]), Vector3(c[0], c[1], c[2]));
  });
  if (!budget.TakeFrameWork(fill.WorkOfDraw(pixels))) return false;
  Polygonise(iso_threshold);
  if (show_grid_points != 0) {
    pixels = 0.0;
    for (int64_t n = 0; n < m_point_count; ++n) {
      const float* p = m_points[n].position;
      pixels += fill.PointPixels(Vector3(p[0], p[1], p[2]));
    }
    // The surface has already been drawn, so the result is true even when the points are left out.
    if (!budget.TakeFrameWork(fill.WorkOfDraw(pixels))) return true;
    const GlBeginScope points_drawn(GL_POINTS);
    for (int64_t n = 0; n < m_point_count; ++n) {
      const float* p = m_points[n].position;
      gl.Vertex3f(p[0], p[1], p[2]);
    }
  }
  return true;
}

// Each enabled ball adds r * r / (d * d) to a point's value: radius 2 at distance 4 adds 0.25, and
// at distance 2 it adds 1. The gradient sums the offset from the centre times r * r / d^4, which
// is minus half the value's true derivative. It therefore points away from the balls, towards
// falling values, and serves as an outward normal that is not of unit length.
void EffectMetaballs::ComputeField() {
  GridPoint* const points = m_points.get();
  for (int64_t n = 0; n < m_point_count; ++n) {
    GridPoint& p = points[n];
    p.value = 0.0f;
    p.gradient[0] = p.gradient[1] = p.gradient[2] = 0.0f;
  }
  for (const Ball& ball : balls) {
    // Only the value 1 enables a ball; other nonzero values leave it out.
    if (ball.enabled != 1) continue;
    const float r2 = ball.radius * ball.radius;
    for (int64_t n = 0; n < m_point_count; ++n) {
      GridPoint& p = points[n];
      const float dx = p.position[0] - ball.centre_x;
      const float dy = p.position[1] - ball.centre_y;
      const float dz = p.position[2] - ball.centre_z;
      float d2 = dx * dx + dy * dy + dz * dz;
      // A point exactly on the centre would divide by zero. With radius 2 it gets 4 / 0.001 = 4000
      // instead, and no gradient from this ball as its offsets are zero.
      if (d2 == 0.0f) d2 = 0.001f;
      p.value += r2 / d2;
      const float g = r2 / (d2 * d2);
      p.gradient[0] += dx * g;
      p.gradient[1] += dy * g;
      p.gradient[2] += dz * g;
    }
  }
}

// Predicts how many vertices Polygonise will emit without interpolating any. The pattern and mask
// tests must match those in ForEachTriangle, or the budget would be charged for a different
// surface.
std::size_t EffectMetaballs::CountSurfaceVertices(float iso) const {
  // Vertices of each corner pattern's row.
  static const auto kRowVertices = [] {
    std::array<uint8_t, 256> counts{};
    for (int pattern = 0; pattern < 256; ++pattern) {
      // A row lists edge numbers in threes and ends at a negative entry, so a row of two triangles
      // counts 6. The table is built once, on the first call.
      const int8_t* row = marching_cubes::TRIANGLES[pattern];
      int n = 0;
      while (n + 2 < 16 && row[n] >= 0) n += 3;
      counts[static_cast<std::size_t>(pattern)] = static_cast<uint8_t>(n);
    }
    return counts;
  }();
  std::size_t count = 0;
  for (int64_t c = 0; c < m_cube_count; ++c) {
    const uint32_t* corners = m_cubes[c].corners;
    int pattern = 0;
    for (int k = 0; k < 8; ++k) {
      // Bit k marks corner k as below the threshold; a value equal to it counts as inside. Corners
      // 0 and 3 alone below give 1 + 8 = 9.
      if (m_points[corners[k]].value < iso) pattern |= 1 << k;
    }
    if (marching_cubes::EDGE_MASKS[pattern] != 0) count += kRowVertices[static_cast<std::size_t>(pattern)];
  }
  return count;
}

void EffectMetaballs::Polygonise(float iso) const {
  GlApi& gl = RenderRegistry::Gl();
  const GlBeginScope triangles(GL_TRIANGLES);
  ForEachTriangle(iso, [&gl](const float* a, const float* b, const float* c) {
    for (const float* v : {a, b, c}) {
      // In immediate mode a vertex takes the normal current when it is issued, so the normal goes
      // first.
      gl.Normal3f(v[3], v[4], v[5]);
      gl.Vertex3f(v[0], v[1], v[2]);
    }
  });
}

// Visits the surface's triangles cube by cube. The pointers handed to the visitor refer to a local
// array that the next cube overwrites, so they must be used during the call.
void EffectMetaballs::ForEachTriangle(float iso, const TriangleVisit& visit) const {
  // Per edge: position, then normal.
  float vertices[12][6];
  for (int64_t c = 0; c < m_cube_count; ++c) {
    const uint32_t* corners = m_cubes[c].corners;
    int pattern = 0;
    for (int k = 0; k < 8; ++k) {
      if (m_points[corners[k]].value < iso) pattern |= 1 << k;
    }
    const unsigned mask = marching_cubes::EDGE_MASKS[pattern];
    if (mask == 0) continue;
    for (int e = 0; e < 12; ++e) {
      // Only edges the surface crosses are computed; the other slots keep values from earlier
      // cubes, or none, and the triangle row does not refer to them.
      if ((mask & (1u << e)) == 0) continue;
      const GridPoint& a = m_points[corners[marching_cubes::EDGE_CORNERS[e][0]]];
      const GridPoint& b = m_points[corners[marching_cubes::EDGE_CORNERS[e][1]]];
      // A crossed edge has one end below the threshold and the other at or above it, so the
      // divisor is not zero. Values 0.5 and 1.5 with a threshold of 0.75 give t = 0.25, a quarter
      // of the way from a to b. The gradients are blended by the same t.
      const float t = (iso - a.value) / (b.value - a.value);
      for (int k = 0; k < 3; ++k) {
        vertices[e][k] = a.position[k] + t * (b.position[k] - a.position[k]);
        vertices[e][3 + k] = a.gradient[k] + t * (b.gradient[k] - a.gradient[k]);
      }
    }
    const int8_t* row = marching_cubes::TRIANGLES[pattern];
    for (int n = 0; n + 2 < 16 && row[n] >= 0; n += 3) {
      // The second and third corners are exchanged to reverse the winding, because swapping the x
      // and z axes in FillGrid's corner numbering mirrors each cube.
      visit(vertices[row[n]], vertices[row[n + 2]], vertices[row[n + 1]]);
    }
  }
}
