/*
 * Turns a square grid of 16-bit heights into a triangle mesh whose density follows the eye.
 * Initialize builds a quadtree of blocks and queues its root; from then on the ring queue holds
 * the active blocks, which persist from frame to frame. ResetBlocks reopens them, Simplify merges
 * or splits them and then enables grid vertices in the visible ones, and Draw has BuildMesh bisect
 * triangles down to the enabled vertices. These steps share the queue, the block flags and the
 * enabled flags, so their order matters. Stitched pages also point into each other's vertex
 * records.
 */
#include "engine/surfaces/terrain/terrain_page.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <utility>

#include "engine/foundation/node.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord TerrainPage::TYPE("QsgTerrainPage", &TriMesh::TYPE);

namespace {

// Marks a grid sample that has no mesh vertex yet. Real indices cannot reach it: the largest page
// has 129 * 129 = 16641 samples.
constexpr uint16_t kNoVertex = 0xFFFF;
constexpr float kInverse65535 = 1.5259022e-5f;
enum Neighbour { NEXT_ROW, PREVIOUS_ROW, NEXT_COL, PREVIOUS_COL };

// Low byte first, whatever the machine's byte order; WriteUInt16 is the mirror of it.
bool ReadUInt16(Stream& stream, uint16_t& value) {
  uint8_t bytes[2] = {0, 0};
  const bool ok = stream.Read(bytes, 2);
  value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return ok;
}

void WriteUInt16(Stream& stream, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  stream.Write(bytes, 2);
}

}  // namespace

TerrainPage::TerrainPage() = default;

TerrainPage::TerrainPage(int size, std::vector<uint16_t> heights, const Vector2& origin, float minimum_elevation,
                         float maximum_elevation, float spacing)
    : TriMesh(0, new SmartVector3fDataContainer(), new SmartVector3fDataContainer(), new SmartColorRGBDataContainer(),
              new SmartVector2fDataContainer(), new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
              new SmartVector2fDataContainer(), new SmartVector2fDataContainer(), nullptr, nullptr, 0,
              new SmartIntDataContainer(), new SmartIntDataContainer()) {
  const bool usable = IsValidSize(size) && heights.size() == static_cast<std::size_t>(size) * size &&
                      std::isfinite(spacing) && spacing > 0.0f;
  // Leaving here keeps m_size at 0, which makes IsValid false.
  if (!usable) return;
  m_size = static_cast<uint16_t>(size);
  m_heights = std::move(heights);
  m_origin = origin;
  m_minimum_elevation = minimum_elevation;
  m_maximum_elevation = maximum_elevation;
  m_spacing = spacing;
  Initialize();
  EnsureContainers();
}

// Neighbours hold raw pointers to this page's vertex records, so the links are cut while the
// records still exist.
TerrainPage::~TerrainPage() {
  Unstitch();
}

int TerrainPage::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &TerrainPage::CreateFromStream, nullptr);
}

Object* TerrainPage::CreateFromStream(Stream& stream) {
  return stream.LoadNew<TerrainPage>();
}

bool TerrainPage::IsValidSize(int size) {
  if (size < MIN_SIZE || size > MAX_SIZE) return false;
  const int n = size - 1;
  // A power of two shares no bit with its predecessor: size 129 gives 128 & 127 = 0, while size
  // 100 gives 99 & 98 = 98.
  return (n & (n - 1)) == 0;
}

// Expects the size, heights, elevations and spacing to be set and checked already. When the budget
// or the allocator refuses, the working arrays stay empty, so IsValid is false while the heights
// remain.
void TerrainPage::Initialize() {
  const int size = m_size;
  m_inverse_spacing = 1.0f / m_spacing;
  m_inverse_size_minus_one = 1.0f / static_cast<float>(size - 1);
  m_multiplier = (m_maximum_elevation - m_minimum_elevation) * kInverse65535;
  m_pixel_tolerance = 1.0f;
  // Minus one makes Simplify derive the tolerance from the renderer on its next run.
  m_world_tolerance = -1.0f;
  m_needs_rebuild = true;
  DropWorkingArrays();
  const std::size_t samples = static_cast<std::size_t>(size) * size;
  // A full quadtree down to stride 1: size 5 gives 5 * 3 / 3 = 5 blocks, a root and four children.
  // Size 129 gives 5461, which fits the queue's 16-bit entries.
  const std::size_t block_count = static_cast<std::size_t>(size * (size - 2) / 3);
  // Room for the finest level alone, 5 - 5 / 4 = 4 blocks for size 5. Active blocks never overlap,
  // so splitting and merging cannot need more.
  const std::size_t queue_capacity = block_count - block_count / 4;
  const std::size_t bytes = samples * (sizeof(uint16_t) + sizeof(TerrainVertex)) + block_count * sizeof(TerrainBlock) +
                            queue_capacity * sizeof(uint16_t);
  if (!m_arrays_charge.Hold(bytes)) return;
  try {
    m_lookup.assign(samples, kNoVertex);
    m_vertices_grid.assign(samples, TerrainVertex());
    m_blocks.assign(block_count, TerrainBlock());
    m_queue.assign(queue_capacity, 0);
  } catch (const std::bad_alloc&) {
    DropWorkingArrays();
    return;
  }
  m_blocks[0].Initialize(*this, 0, 0, 0, (size - 1) / 2, true);
  m_blocks[0].ComputeErrors(*this, 0);
  const TerrainBlock& root = m_blocks[0];
  model_bound.centre = (root.box_min + root.box_max) * 0.5f;
  model_bound.radius = (root.box_max - root.box_min).Length() * 0.5f;
  m_queue[0] = 0;
  m_front = 0;
  // A page of size 3 has a queue of one entry, where the rear wraps straight back to 0.
  m_rear = 1 % GetQueueCapacity();
  m_queue_length = 1;
  m_blocks_to_process = 0;
}

// Swapping with an empty vector gives the memory back, which clear() would not, so the charge can
// be released with it.
void TerrainPage::DropWorkingArrays() {
  std::vector<uint16_t>().swap(m_lookup);
  std::vector<TerrainVertex>().swap(m_vertices_grid);
  std::vector<TerrainBlock>().swap(m_blocks);
  std::vector<uint16_t>().swap(m_queue);
  m_arrays_charge.Release();
  m_front = m_rear = m_queue_length = m_blocks_to_process = 0;
}

// Containers are sized for full detail and BuildMesh then fills just the front of them. Those
// already large enough, such as ones from a stream, are kept.
bool TerrainPage::EnsureContainers() {
  if (!IsValid()) return false;
  const int samples = m_size * m_size;
  // Two triangles of three indices for each grid cell: size 5 needs 6 * 4 * 4 = 96.
  const int index_entries = 6 * (m_size - 1) * (m_size - 1);
  const bool make_vertices = !m_vertices || m_vertices->GetQuantity() < samples;
  const bool make_texture = !m_textures[0] || m_textures[0]->GetQuantity() < samples;
  const SmartIntDataContainer* indices = GetIndices();
  const bool make_indices = indices == nullptr || indices->GetQuantity() < index_entries;
  const std::size_t bytes = (make_vertices ? samples * sizeof(Vector3) : 0) +
                            (make_texture ? samples * sizeof(Vector2) : 0) +
                            (make_indices ? index_entries * sizeof(int32_t) : 0);
  if (bytes == 0) return true;
  // Asks for the bytes already held plus the new ones, since containers made by an earlier call
  // still count.
  if (m_containers_charge.Hold(m_containers_charge.GetBytes() + bytes)) {
    try {
      // Set in place: the model bound stays the blocks' one.
      if (make_vertices) m_vertices = new SmartVector3fDataContainer(samples);
      if (make_texture) m_textures[0] = new SmartVector2fDataContainer(samples);
      if (make_indices) {
        const RefPtr<SmartIntDataContainer> index(new SmartIntDataContainer(index_entries));
        SetData(m_vertex_quantity, m_vertices, m_normals, m_colors, m_textures[0], m_textures[1], m_textures[2],
                m_textures[3], m_cgfx_texture, GetTriangleQuantity(), index, GetSmoothingGroups());
      }
      return true;
    } catch (const std::bad_alloc&) {
    }
  }
  // Left without a mesh: nothing the page made stays.
  SetData(0, new SmartVector3fDataContainer(), m_normals, m_colors, new SmartVector2fDataContainer(), m_textures[1],
          m_textures[2], m_textures[3], m_cgfx_texture, 0, new SmartIntDataContainer(), GetSmoothingGroups());
  m_containers_charge.Release();
  return false;
}

void TerrainPage::Load(Stream& stream, StreamLink& link) {
  TriMesh::Load(stream, link);
  uint16_t size = 0;
  ReadUInt16(stream, size);
  // Stays 0 until every field is accepted, so a failed load leaves a page that is not valid.
  m_size = 0;
  // The remaining length is checked before the heights are allocated; size 129 needs 33282 bytes.
  if (!IsValidSize(size) || stream.GetBytesLeft() < 2u * size * size) {
    stream.Fail();
    return;
  }
  m_heights.assign(static_cast<std::size_t>(size) * size, 0);
  for (uint16_t& h : m_heights) ReadUInt16(stream, h);
  stream.Read(m_origin);
  stream.Read(m_minimum_elevation);
  stream.Read(m_maximum_elevation);
  stream.Read(m_spacing);
  if (stream.HasFailed() || !std::isfinite(m_spacing) || m_spacing <= 0.0f) {
    stream.Fail();
    return;
  }
  m_size = size;
  Initialize();
}

void TerrainPage::Save(Stream& stream) const {
  // The mesh part is stored with the full quantities.
  TerrainPage& self = const_cast<TerrainPage&>(*this);
  const int vertices = m_vertex_quantity;
  const int triangles = GetTriangleQuantity();
  // BuildMesh lowers these quantities to what the last mesh used. They are raised for the write so
  // that a loaded page finds room for full detail, and put back afterwards.
  self.m_vertex_quantity = m_size * m_size;
  self.SetTriangleQuantity(2 * (m_size - 1) * (m_size - 1));
  TriMesh::Save(stream);
  self.m_vertex_quantity = vertices;
  self.SetTriangleQuantity(triangles);
  WriteUInt16(stream, m_size);
  for (uint16_t h : m_heights) WriteUInt16(stream, h);
  stream.Write(m_origin);
  stream.Write(m_minimum_elevation);
  stream.Write(m_maximum_elevation);
  stream.Write(m_spacing);
}

StringTree* TerrainPage::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(TriMesh::BuildStringTree(true));
  return tree;
}

int TerrainPage::GetMemorySize() const {
  const int samples = m_size * m_size;
  return TriMesh::GetMemorySize() + 96 + samples * (static_cast<int>(sizeof(TerrainVertex)) + 2 + 2) +
         GetBlockCount() * static_cast<int>(sizeof(TerrainBlock)) + 2 * GetQueueCapacity();
}

// Has to change together with Save: two bytes per height plus the fixed fields around them.
int TerrainPage::GetStreamSize() const {
  return TriMesh::GetStreamSize() + 22 + 2 * m_size * m_size;
}

// Maps the stored 0..65535 linearly onto the elevation range: between 0 and 100, a sample of 32768
// gives about 50. The indices are not checked.
float TerrainPage::GetSampleHeight(int x, int y) const {
  return static_cast<float>(m_heights[static_cast<std::size_t>(x + m_size * y)]) * m_multiplier + m_minimum_elevation;
}

Vector3 TerrainPage::GetSamplePosition(int x, int y) const {
  return Vector3(m_origin.x + static_cast<float>(x) * m_spacing, m_origin.y + static_cast<float>(y) * m_spacing,
                 GetSampleHeight(x, y));
}

float TerrainPage::GetHeight(float x, float y) const {
  if (!IsValid()) return FLT_MAX;
  const float gx = (x - m_origin.x) * m_inverse_spacing;
  const float gy = (y - m_origin.y) * m_inverse_spacing;
  const float last = static_cast<float>(m_size - 1);
  // The negated test refuses NaN too. Points on the last row and column count as outside because
  // the interpolation reads samples c + 1 and r + 1.
  if (!(gx >= 0.0f && gx < last && gy >= 0.0f && gy < last)) return FLT_MAX;
  const int c = static_cast<int>(std::floor(gx));
  const int r = static_cast<int>(std::floor(gy));
  const float u = gx - static_cast<float>(c);
  const float v = gy - static_cast<float>(r);
  auto h = [this](int i, int j) { return GetSampleHeight(i, j); };
  // Cell diagonals alternate like a chessboard, the pattern bisection yields at full detail, so
  // the result lies on the finest mesh. Odd cells are cut along u + v = 1, even ones along u = v.
  // The weights sum to 1: an odd cell at u = 0.25, v = 0.5 takes 0.25 of h(c, r), 0.25 of h(c + 1,
  // r) and 0.5 of h(c, r + 1).
  if (((c + r) & 1) != 0) {
    if (u + v <= 1.0f) return h(c, r) * (1.0f - u - v) + h(c + 1, r) * u + h(c, r + 1) * v;
    return h(c + 1, r + 1) * (u + v - 1.0f) + h(c, r + 1) * (1.0f - u) + h(c + 1, r) * (1.0f - v);
  }
  const float w = u - v;
  if (w > 0.0f) return h(c + 1, r) * w + h(c, r) * (1.0f - u) + h(c + 1, r + 1) * v;
  return h(c, r) * (1.0f - v) + h(c, r + 1) * (v - u) + h(c + 1, r + 1) * u;
}

// Squares the width that pixel_tolerance pixels cover at unit distance: near 1, right 0.5, width
// 1000 and one pixel give 0.001 squared, or 1e-6. Simplify calls this only while the tolerance is
// -1, so a changed frustum or render width needs another call.
void TerrainPage::ComputeWorldTolerance(const Renderer& renderer, float pixel_tolerance) {
  m_pixel_tolerance = pixel_tolerance;
  RefPtr<Camera> camera = renderer.GetCamera();
  float near_value = 0.0f, far_value, left, right = 0.0f, top, bottom;
  if (camera) camera->GetFrustum(near_value, far_value, left, right, top, bottom);
  const float denominator = near_value * static_cast<float>(renderer.GetWidth());
  // Without a usable camera every error is tested vertex by vertex.
  m_world_tolerance = denominator > 0.0f ? std::pow(2.0f * right * pixel_tolerance / denominator, 2.0f) : 0.0f;
}

// Drops the block silently when the queue is full or the page has no arrays.
void TerrainPage::PushQueue(int block) {
  if (m_queue.empty() || m_queue_length >= GetQueueCapacity()) return;
  m_queue[static_cast<std::size_t>(m_rear)] = static_cast<uint16_t>(block);
  m_rear = (m_rear + 1) % GetQueueCapacity();
  ++m_queue_length;
}

int TerrainPage::PopQueue() {
  if (m_queue_length <= 0) return -1;
  const int block = m_queue[static_cast<std::size_t>(m_front)];
  m_front = (m_front + 1) % GetQueueCapacity();
  --m_queue_length;
  return block;
}

// Counts from the front without a range check. Callers keep i below the queue length, which also
// rules out a capacity of zero in the modulo.
int TerrainPage::GetQueueItem(int i) const {
  return m_queue[static_cast<std::size_t>((m_front + i) % GetQueueCapacity())];
}

// Reopens the active blocks of the last frame, so refinement starts from the previous result
// instead of the root. After a finished pass m_blocks_to_process is 0, and without this call
// SimplifyBlocks would do nothing.
void TerrainPage::ResetBlocks() {
  if (!IsValid()) return;
  // The stored length: a full queue has its rear back at its front.
  m_blocks_to_process = m_queue_length;
  for (int i = 0; i < m_queue_length; ++i) {
    TerrainBlock& block = GetBlock(GetQueueItem(i));
    if (block.Has(TerrainBlock::PROCESSED) || block.Has(TerrainBlock::VISIBLE) || block.Has(TerrainBlock::TESTED)) {
      block.DisableVertices(*this);
      block.ResetFlags();
    }
  }
}

void TerrainPage::ComputeBlockInterval(TerrainBlock& block, const Vector3& eye, const Vector3& direction,
                                       bool directional) {
  if (directional) {
    block.ComputeIntervalDirectional(*this, eye, direction, m_world_tolerance);
  } else {
    block.ComputeInterval(*this, eye, m_world_tolerance);
  }
}

void TerrainPage::Simplify(const Renderer& renderer, const Vector3& eye, const Vector3& direction, bool directional) {
  if (!IsValid()) return;
  RefPtr<Camera> camera = renderer.GetCamera();
  if (!camera) return;
  // The frame's vertices serve this simplification and the rebuild it asks
  // for; past the budget the draw asks again and draws nothing.
  m_needs_rebuild = true;
  m_rebuild_vertices_taken = TakeRebuildVertices();
  if (!m_rebuild_vertices_taken) return;
  if (m_world_tolerance == -1.0f) ComputeWorldTolerance(renderer, m_pixel_tolerance);
  SimplifyBlocks(*camera, eye, direction, directional);
  SimplifyVertices(eye, direction, directional);
  m_needs_rebuild = true;
}

// Runs until no queued block is open, which m_blocks_to_process counts. A finished block carries
// PROCESSED and goes back to the rear, so the queue ends up holding the whole active set, visible
// or not.
void TerrainPage::SimplifyBlocks(const Camera& camera, const Vector3& eye, const Vector3& direction, bool directional) {
  const Matrix4 placement = ComputePlacement();
  while (m_blocks_to_process > 0 && m_queue_length > 0) {
    const int b = PopQueue();
    TerrainBlock& block = GetBlock(b);
    if (block.Has(TerrainBlock::PROCESSED)) {
      PushQueue(b);
      continue;
    }
    --m_blocks_to_process;

    const int parent = (b - 1) / 4;
    // The children of block p are 4p + 1 to 4p + 4 and are pushed together. With b = 5 popped, an
    // item 2 of 8 also has parent (8 - 1) / 4 = 1, so the next three entries are the siblings 6, 7
    // and 8. The root has no siblings and is kept out by b >= 1.
    const bool first_sibling = b >= 1 && (b - 1) % 4 == 0;
    if (first_sibling && m_queue_length >= 3 && GetQueueItem(2) >= 1 && (GetQueueItem(2) - 1) / 4 == parent) {
      bool keep = false;
      for (int s = b; s < b + 4; ++s) {
        ComputeBlockInterval(GetBlock(s), eye, direction, directional);
        keep = keep || GetBlock(s).max_error > GetBlock(s).interval_low;
      }
      // No sibling needs its detail, so the parent takes the place of all four. Siblings still
      // open must leave the count, or the loop would circle forever among processed blocks. The
      // split below uses the same comparison, so the parent is not split again in this pass.
      if (!keep) {
        block.ResetFlags();
        for (int i = 0; i < 3; ++i) {
          TerrainBlock& sibling = GetBlock(PopQueue());
          if (!sibling.Has(TerrainBlock::PROCESSED)) --m_blocks_to_process;
          sibling.ResetFlags();
        }
        TerrainBlock& merged = GetBlock(parent);
        merged.ResetFlags();
        ComputeBlockInterval(merged, eye, direction, directional);
        PushQueue(parent);
        ++m_blocks_to_process;
        continue;
      }
    }

    // Comes after the merge, so that hidden siblings can be merged as well.
    if (!block.Has(TerrainBlock::TESTED)) block.TestVisibility(placement, camera);

    // Stride 1 is the finest level; there 4 * b + 1 would lie past the end of m_blocks.
    if (block.stride > 1 && block.Has(TerrainBlock::VISIBLE)) {
      bool split = false;
      for (int c = 4 * b + 1; c <= 4 * b + 4; ++c) {
        TerrainBlock& child = GetBlock(c);
        ComputeBlockInterval(child, eye, direction, directional);
        split = split || child.max_error > child.interval_low;
      }
      // One child over its threshold is enough, but all four are queued so that they cover the
      // parent's area and can later be merged as a group. The parent itself leaves the queue.
      if (split) {
        for (int c = 4 * b + 1; c <= 4 * b + 4; ++c) {
          GetBlock(c).ResetFlags();
          PushQueue(c);
        }
        m_blocks_to_process += 4;
        continue;
      }
    }

    block.flags |= TerrainBlock::PROCESSED;
    PushQueue(b);
  }
}

// Runs once the active set is final, because merging a block resets its flags without disabling
// its vertices.
void TerrainPage::SimplifyVertices(const Vector3& eye, const Vector3& direction, bool directional) {
  for (int i = 0; i < m_queue_length; ++i) {
    TerrainBlock& block = GetBlock(GetQueueItem(i));
    if (block.Has(TerrainBlock::VISIBLE)) block.SimplifyVertices(*this, eye, direction, directional);
  }
}

bool TerrainPage::IntersectFrustum(const Camera& camera) {
  if (!IsValid()) return false;
  TerrainBlock& root = GetBlock(0);
  root.TestVisibility(ComputePlacement(), camera);
  const bool visible = root.Has(TerrainBlock::VISIBLE);
  // If the root is itself active, call this between ResetBlocks and Simplify: ResetBlocks reads
  // the flags to decide whose vertices to disable, and BuildMesh draws only blocks marked VISIBLE.
  root.ResetFlags();
  return visible;
}

Matrix4 TerrainPage::ComputePlacement() const {
  if (identity_model) return Matrix4::IDENTITY;
  const Node* parent = GetParent();
  const Matrix4 local = ComposeTransform(parent != nullptr ? parent->world_matrix : Matrix4::IDENTITY, local_translate,
                                         local_rotate, local_scale, local_scale_rotation);
  return ComposeTransform(local, offset_translate, offset_rotate, offset_scale, offset_scale_rotation);
}

// Triangles share corners, so m_lookup hands back the index of a sample already written. In a page
// of size 5, grid index 7 is x = 2, y = 1 with texture coordinates (0.5, 0.25).
int TerrainPage::AddMeshVertex(int grid_index) {
  uint16_t& slot = m_lookup[static_cast<std::size_t>(grid_index)];
  if (slot != kNoVertex) return slot;
  const int x = grid_index % m_size;
  const int y = grid_index / m_size;
  (*m_vertices)[m_mesh_vertices] = GetSamplePosition(x, y);
  (*m_textures[0])[m_mesh_vertices] =
      Vector2(static_cast<float>(x) * m_inverse_size_minus_one, static_cast<float>(y) * m_inverse_size_minus_one);
  slot = static_cast<uint16_t>(m_mesh_vertices);
  return m_mesh_vertices++;
}

// Takes grid indices: apex is the right-angled corner, left and right are the ends of the
// hypotenuse. While the midpoint of the hypotenuse is enabled the triangle is cut there, one half
// by recursion and the other by the next turn of the loop, both with the same winding. At the root
// of a size 5 page, (0, 20, 4) has middle 12, the centre sample.
void TerrainPage::RenderTriangle(int apex, int left, int right) {
  for (;;) {
    int d;
    // With the winding RenderBlock starts from, these cases pick the leg that runs along a row, so
    // d is 1 when the legs are one sample long and no midpoint exists. Diagonal legs give at least
    // m_size + 1.
    if (right > apex && left > apex) {
      d = right - apex;
    } else if (right > apex) {
      d = apex - left;
    } else if (left > apex) {
      d = left - apex;
    } else {
      d = apex - right;
    }
    const int middle = (left + right) / 2;
    if (d <= 1 || !m_vertices_grid[static_cast<std::size_t>(middle)].enabled) break;
    RenderTriangle(middle, apex, left);
    left = right;
    right = apex;
    apex = middle;
  }
  SmartIntDataContainer& indices = *GetIndices();
  if (m_index_count + 3 > indices.GetQuantity()) return;
  indices[m_index_count++] = AddMeshVertex(apex);
  indices[m_index_count++] = AddMeshVertex(right);
  indices[m_index_count++] = AddMeshVertex(left);
  ++m_mesh_triangles;
}

// The block spans 2 * stride samples, with a and b on its first row and f and c on its last.
// Parity picks the first diagonal: b to f when even, a to c when odd.
void TerrainPage::RenderBlock(const TerrainBlock& block) {
  const int s = block.stride;
  const int a = block.x + m_size * block.y;
  const int b = a + 2 * s;
  const int f = a + 2 * s * m_size;
  const int c = f + 2 * s;
  if (block.IsEven()) {
    RenderTriangle(a, f, b);
    RenderTriangle(c, b, f);
  } else {
    RenderTriangle(b, a, c);
    RenderTriangle(f, c, a);
  }
}

void TerrainPage::BuildMesh() {
  if (!IsValid()) return;
  m_mesh_vertices = 0;
  m_mesh_triangles = 0;
  m_index_count = 0;
  if (EnsureContainers()) {
    // Mesh indices hold for one build, so the lookup starts empty each time.
    std::fill(m_lookup.begin(), m_lookup.end(), kNoVertex);
    for (int i = 0; i < m_queue_length; ++i) {
      const TerrainBlock& block = GetBlock(GetQueueItem(i));
      if (block.Has(TerrainBlock::VISIBLE)) RenderBlock(block);
    }
  }
  // Also reached when the containers are refused; both counts are then 0 and Draw stops at them.
  m_vertex_quantity = m_mesh_vertices;
  SetTriangleQuantity(m_mesh_triangles);
}

bool TerrainPage::TakeRebuildVertices() const {
  return SceneBudget::Current()->TakeFrameWork(static_cast<std::size_t>(m_size) * m_size);
}

void TerrainPage::Draw(Renderer& renderer) {
  if (!IsValid()) return;
  if (m_needs_rebuild) {
    // Uses the vertices Simplify already took or asks for them here. On refusal m_needs_rebuild
    // stays set, so the next Draw tries again.
    if (!m_rebuild_vertices_taken && !TakeRebuildVertices()) return;
    m_rebuild_vertices_taken = false;
    m_needs_rebuild = false;
    BuildMesh();
  }
  if (GetTriangleQuantity() <= 0) return;
  ApplyResolvedStates(renderer);
  renderer.DrawTriMesh(this);
}

// Pairs sample i of this page's last row with sample i of the first row of next, hence the equal
// sizes. Each links to the other, so enabling one enables both. Corners are left out: a page
// corner is never a midpoint in RenderTriangle, so its enabled flag is not read there.
void TerrainPage::StitchNextRow(TerrainPage* next) {
  if (next == nullptr || next == this || next->m_size != m_size || !IsValid() || !next->IsValid()) return;
  // Earlier partners are released on both sides first, or a page no longer in m_stitched would
  // keep pointers into these vertices.
  UnstitchNextRow(m_stitched[NEXT_ROW]);
  if (next->m_stitched[PREVIOUS_ROW] != nullptr) next->m_stitched[PREVIOUS_ROW]->UnstitchNextRow(next);
  for (int i = 1; i + 1 < m_size; ++i) {
    GetVertex(i, m_size - 1).links[0] = &next->GetVertex(i, 0);
    next->GetVertex(i, 0).links[1] = &GetVertex(i, m_size - 1);
  }
  m_stitched[NEXT_ROW] = next;
  next->m_stitched[PREVIOUS_ROW] = this;
}

// Does nothing for a page that is not the current partner, so another pair's links stay whole.
void TerrainPage::UnstitchNextRow(TerrainPage* next) {
  if (next == nullptr || m_stitched[NEXT_ROW] != next) return;
  for (int i = 1; i + 1 < m_size; ++i) {
    GetVertex(i, m_size - 1).links[0] = nullptr;
    next->GetVertex(i, 0).links[1] = nullptr;
  }
  m_stitched[NEXT_ROW] = nullptr;
  next->m_stitched[PREVIOUS_ROW] = nullptr;
}

// Works like the row case with the link slots swapped: the last column uses links[1], the first
// column of next uses links[0].
void TerrainPage::StitchNextCol(TerrainPage* next) {
  if (next == nullptr || next == this || next->m_size != m_size || !IsValid() || !next->IsValid()) return;
  UnstitchNextCol(m_stitched[NEXT_COL]);
  if (next->m_stitched[PREVIOUS_COL] != nullptr) next->m_stitched[PREVIOUS_COL]->UnstitchNextCol(next);
  for (int i = 1; i + 1 < m_size; ++i) {
    GetVertex(m_size - 1, i).links[1] = &next->GetVertex(0, i);
    next->GetVertex(0, i).links[0] = &GetVertex(m_size - 1, i);
  }
  m_stitched[NEXT_COL] = next;
  next->m_stitched[PREVIOUS_COL] = this;
}

void TerrainPage::UnstitchNextCol(TerrainPage* next) {
  if (next == nullptr || m_stitched[NEXT_COL] != next) return;
  for (int i = 1; i + 1 < m_size; ++i) {
    GetVertex(m_size - 1, i).links[1] = nullptr;
    next->GetVertex(0, i).links[0] = nullptr;
  }
  m_stitched[NEXT_COL] = nullptr;
  next->m_stitched[PREVIOUS_COL] = nullptr;
}

// Links to previous pages are cut through those pages, since the unstitch methods work from the
// side that holds next.
void TerrainPage::Unstitch() {
  UnstitchNextRow(m_stitched[NEXT_ROW]);
  UnstitchNextCol(m_stitched[NEXT_COL]);
  if (m_stitched[PREVIOUS_ROW] != nullptr) m_stitched[PREVIOUS_ROW]->UnstitchNextRow(this);
  if (m_stitched[PREVIOUS_COL] != nullptr) m_stitched[PREVIOUS_COL]->UnstitchNextCol(this);
}
