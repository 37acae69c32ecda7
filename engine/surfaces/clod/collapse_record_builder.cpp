/*
 * Simplifies a triangle mesh by collapsing its cheapest edge again and again, and turns the
 * history into records that can be replayed. The topology callbacks keep one heap record per edge
 * in a min-heap ordered by cost, while vertices and triangles that disappear are given slots from
 * the end of the arrays downward. What survives fills the front, so every level is a prefix.
 * BuildCollapseRecords drives the order: load triangles, build the heap, collapse, number the
 * rest, reorder the caller's arrays and derive the records from the new indices.
 */
#include "engine/surfaces/clod/collapse_record_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace {

// Triangle attributes hold the triangle's input number + 1 (0: none yet).
TopologyAttribute EncodeInput(int number) {
  // The shift by one keeps input triangle 0 distinct from a null attribute; null decodes to -1.
  return reinterpret_cast<TopologyAttribute>(static_cast<intptr_t>(number) + 1);
}

int DecodeInput(TopologyAttribute attribute) {
  return static_cast<int>(reinterpret_cast<intptr_t>(attribute)) - 1;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Reorders one array by the new-to-old map.
template <class T>
void Reorder(T* data, const std::vector<int>& new_to_old) {
  if (data == nullptr) return;
  // The copy is needed because the array is overwritten while it is being read. A map of {2, 0, 1}
  // turns A, B, C into C, A, B.
  const std::vector<T> old(data, data + new_to_old.size());
  for (std::size_t j = 0; j < new_to_old.size(); ++j) data[j] = old[static_cast<std::size_t>(new_to_old[j])];
}

}  // namespace

CollapseRecordBuilder::~CollapseRecordBuilder() {
  // Has to happen in this class: edge records are deleted by the OnEdgeRemoved override, which a
  // base class destructor could no longer reach.
  FreeCollapseRecords();
}

std::unique_ptr<MeshTopology> CollapseRecordBuilder::Create() const {
  return std::make_unique<CollapseRecordBuilder>();
}

void CollapseRecordBuilder::OnVertexInserted(int vertex, bool created, TopologyAttribute*) {
  // A vertex can vanish and return within one collapse while triangles are renamed. Erasing it
  // here leaves just the vertices that are really gone in the set.
  if (created && m_heap_active) m_removed_vertices.erase(vertex);
}

void CollapseRecordBuilder::OnVertexRemoved(int vertex, bool gone, TopologyAttribute) {
  if (gone && m_heap_active) m_removed_vertices.insert(vertex);
}

// Writes the slot and the record's back reference together; the callbacks find an edge's heap
// entry through that position. The slot the record came from is not cleared.
void CollapseRecordBuilder::Place(int position, EdgeHeapRecord* record) {
  if (static_cast<int>(m_heap.size()) <= position) m_heap.resize(static_cast<std::size_t>(position) + 1);
  m_heap[static_cast<std::size_t>(position)] = record;
  record->position = position;
}

void CollapseRecordBuilder::OnEdgeInserted(const EdgeKey& edge, bool created, TopologyAttribute* attribute) {
  EdgeHeapRecord* record = static_cast<EdgeHeapRecord*>(*attribute);
  if (created) {
    // Position -1 means not in the heap. While the mesh is being loaded the record stays that way
    // until InitializeHeap places it.
    record = new EdgeHeapRecord{edge, -1, -1.0f};
    *attribute = record;
  }
  if (!m_heap_active || record == nullptr) return;
  if (record->position >= 0) {
    UpdateCost(record->position, ComputeEdgeCost(edge));
  } else {
    // InsertWithCost expects the record to be waiting in the first slot past the heap's end.
    Place(m_heap_count, record);
    InsertWithCost(ComputeEdgeCost(edge));
  }
}

void CollapseRecordBuilder::OnEdgeRemoved(const EdgeKey&, bool gone, TopologyAttribute attribute) {
  if (!gone) return;
  EdgeHeapRecord* record = static_cast<EdgeHeapRecord*>(attribute);
  if (record == nullptr) return;
  if (record->position >= 0) {
    // No computed cost is below zero, so this value lifts the record to the root, where RemoveTop
    // can take it out. A record already out of the heap is just deleted.
    UpdateCost(record->position, -FLT_MAX);
    RemoveTop();
  }
  delete record;
}

void CollapseRecordBuilder::OnTriangleInserted(const TriangleKey&, bool created, TopologyAttribute* attribute) {
  // The number comes from a member because the insert call has no argument for it, so it must be
  // set before InsertTriangle.
  if (created) *attribute = EncodeInput(m_next_input_number);
}

void CollapseRecordBuilder::RemoveTriangle(const TriangleKey& triangle) {
  const auto it = GetTriangles().find(triangle);
  if (it != GetTriangles().end()) {
    const int n = DecodeInput(it->second);
    if (n >= 0 && m_next_triangle_slot >= 0) {
      for (int k = 0; k < 3; ++k) {
        // Stores the corners the triangle had in the input, not those after earlier collapses,
        // since MakeRecords replays the collapses from the full mesh. Slots fill backward: of 4
        // triangles, the first removed lands in slot 3.
        m_triangle_slots[static_cast<std::size_t>(3 * m_next_triangle_slot + k)] = m_mesh.indices[3 * n + k];
      }
      --m_next_triangle_slot;
    }
  }
  MeshTopology::RemoveTriangle(triangle.t0, triangle.t1, triangle.t2);
}

float CollapseRecordBuilder::ComputeEdgeCost(const EdgeKey& edge) const {
  const UniqueSet<TriangleKey>* triangles = GetEdgeTriangles(edge.a, edge.b);
  // FLT_MAX marks an edge that must not collapse; the main loop stops when it reaches the root.
  // Boundary edges and edges shared by more than two triangles get it.
  if (triangles == nullptr || triangles->GetCount() != 2) return FLT_MAX;
  const Vector3* p = m_mesh.vertices;
  const TriangleKey& t = (*triangles)[0];
  const TriangleKey& u = (*triangles)[1];
  const Vector3 n1 = (p[t.t1] - p[t.t0]).Cross(p[t.t2] - p[t.t0]);
  const Vector3 n2 = (p[u.t1] - p[u.t0]).Cross(p[u.t2] - p[u.t0]);
  // The normals are not normalized, so a bend weighs more between large triangles. An edge of
  // length 1 between two perpendicular right triangles with legs of 1 costs 10 + 1 = 11; a flat
  // one costs 10.
  const float cost = 10.0f * (p[edge.b] - p[edge.a]).Length() + n1.Cross(n2).Length();
  // Positions that are not finite never collapse.
  return std::isfinite(cost) ? std::min(cost, FLT_MAX) : FLT_MAX;
}

// Moves costlier parents down and writes the record once, at its final place. Equal costs stop the
// climb.
void CollapseRecordBuilder::SiftUp(int position) {
  EdgeHeapRecord* record = m_heap[static_cast<std::size_t>(position)];
  while (position > 0) {
    const int parent = (position - 1) / 2;
    EdgeHeapRecord* above = m_heap[static_cast<std::size_t>(parent)];
    if (!(record->cost < above->cost)) break;
    Place(position, above);
    position = parent;
  }
  Place(position, record);
}

void CollapseRecordBuilder::SiftDown(int position) {
  EdgeHeapRecord* record = m_heap[static_cast<std::size_t>(position)];
  for (;;) {
    int child = 2 * position + 1;
    if (child >= m_heap_count) break;
    const int right = child + 1;
    // The cheaper child moves up, so it stays no costlier than its sibling; a tie takes the left
    // one.
    if (right < m_heap_count &&
        m_heap[static_cast<std::size_t>(child)]->cost > m_heap[static_cast<std::size_t>(right)]->cost) {
      child = right;
    }
    EdgeHeapRecord* below = m_heap[static_cast<std::size_t>(child)];
    if (!(record->cost > below->cost)) break;
    Place(position, below);
    position = child;
  }
  Place(position, record);
}

void CollapseRecordBuilder::UpdateCost(int position, float cost) {
  EdgeHeapRecord* record = m_heap[static_cast<std::size_t>(position)];
  // In a min-heap a higher cost can violate the order just below the record and a lower one just
  // above it, so one direction is enough.
  if (cost > record->cost) {
    record->cost = cost;
    SiftDown(position);
  } else if (cost < record->cost) {
    record->cost = cost;
    SiftUp(position);
  }
}

void CollapseRecordBuilder::InsertWithCost(float cost) {
  m_heap[static_cast<std::size_t>(m_heap_count)]->cost = cost;
  ++m_heap_count;
  SiftUp(m_heap_count - 1);
}

void CollapseRecordBuilder::RemoveTop() {
  if (m_heap_count <= 0) return;
  EdgeHeapRecord* top = m_heap[0];
  --m_heap_count;
  if (m_heap_count > 0) {
    // The last record fills the root and sinks to its place. The old top gets -1 afterwards, so
    // OnEdgeRemoved will not look for it in the heap.
    Place(0, m_heap[static_cast<std::size_t>(m_heap_count)]);
    SiftDown(0);
  }
  top->position = -1;
}

void CollapseRecordBuilder::BuildHeap() {
  if (m_heap_count <= 0) return;
  // Runs from the parents up to the root, so both subtrees are already heaps when a record sinks
  // into them.
  for (int i = (m_heap_count - 1) / 2; i >= 0; --i) SiftDown(i);
}

void CollapseRecordBuilder::InitializeHeap() {
  m_heap_count = static_cast<int>(GetEdges().size());
  m_heap.assign(2 * GetEdges().size(), nullptr);
  int position = 0;
  for (const auto& entry : GetEdges()) {
    EdgeHeapRecord* record = static_cast<EdgeHeapRecord*>(entry.second.attribute);
    Place(position++, record);
    // Costs have to wait for this point: an edge's triangle count is final once all input
    // triangles are inserted.
    record->cost = ComputeEdgeCost(entry.first);
  }
  BuildHeap();
}

bool CollapseRecordBuilder::IsInterior(int vertex) const {
  const UniqueSet<EdgeKey>* edges = GetVertexEdges(vertex);
  if (edges == nullptr) return false;
  // A vertex on a boundary fails this test and so is never thrown away, which preserves the mesh's
  // outline.
  return std::all_of(edges->begin(), edges->end(), [this](const EdgeKey& e) {
    const UniqueSet<TriangleKey>* t = GetEdgeTriangles(e.a, e.b);
    return t != nullptr && t->GetCount() == 2;
  });
}

bool CollapseRecordBuilder::CollapseCreatesDuplicate(int kept, int thrown) const {
  const UniqueSet<TriangleKey>* triangles = GetVertexTriangles(thrown);
  if (triangles == nullptr) return false;
  for (const TriangleKey& t : *triangles) {
    // Triangles holding both ends disappear in the collapse and cannot become duplicates.
    if (t.t0 == kept || t.t1 == kept || t.t2 == kept) continue;
    for (int j = 0; j < 3; ++j) {
      if (t[j] != thrown) continue;
      // For thrown 7, kept 2 and triangle (4, 7, 9), o is 9 and p is 4, so (2, 9, 4) and its
      // mirror (2, 4, 9) are looked up.
      const int o = t[(j + 1) % 3];
      const int p = t[(j + 2) % 3];
      if (HasTriangle(kept, o, p) || HasTriangle(kept, p, o)) return true;
    }
  }
  return false;
}

void CollapseRecordBuilder::CollapseCheapestEdge() {
  // Copied, because the heap record is deleted once the edge leaves the topology.
  const EdgeKey edge = m_heap[0]->edge;
  const int ends[2][2] = {{edge.b, edge.a}, {edge.a, edge.b}};  // {kept, thrown}
  for (const auto& pair : ends) {
    const int kept = pair[0];
    const int thrown = pair[1];
    if (!IsInterior(thrown)) continue;
    // Swapping the ends would not help: a duplicate means both ends form a triangle with the same
    // two other vertices, so the test fails either way.
    if (CollapseCreatesDuplicate(kept, thrown)) break;
    // Taken out first, while the edge is still at the root; CollapseEdge rearranges the heap.
    RemoveTop();
    CollapseEdge(kept, thrown);
    return;
  }
  // Parks the edge so that the loop moves on. A later collapse nearby may compute its cost anew
  // and bring it back.
  UpdateCost(0, FLT_MAX);
}

void CollapseRecordBuilder::TakeVertexSlot(int vertex) {
  // A vertex keeps the first slot it is given. Filling from the end puts the vertices lost
  // earliest last.
  if (m_next_vertex_slot < 0 || m_old_to_new[static_cast<std::size_t>(vertex)] >= 0) return;
  m_new_to_old[static_cast<std::size_t>(m_next_vertex_slot)] = vertex;
  m_old_to_new[static_cast<std::size_t>(vertex)] = m_next_vertex_slot;
  --m_next_vertex_slot;
}

void CollapseRecordBuilder::CollapseEdge(int kept, int thrown) {
  m_removed_vertices.clear();
  const UniqueSet<TriangleKey>* at_edge = GetEdgeTriangles(kept, thrown);
  // The removals change the topology's own sets, so the loops here run over copies.
  const std::vector<TriangleKey> removed =
      at_edge ? std::vector<TriangleKey>(at_edge->begin(), at_edge->end()) : std::vector<TriangleKey>();
  for (const TriangleKey& t : removed) RemoveTriangle(t);

  if (const UniqueSet<TriangleKey>* at_thrown = GetVertexTriangles(thrown)) {
    const std::vector<TriangleKey> moved(at_thrown->begin(), at_thrown->end());
    for (const TriangleKey& t : moved) {
      const int number = DecodeInput(FindTriangle(t.t0, t.t1, t.t2));
      // The base version is called directly because this triangle survives under new corners and
      // must not use up a slot.
      MeshTopology::RemoveTriangle(t.t0, t.t1, t.t2);
      int corners[3] = {t.t0, t.t1, t.t2};
      for (int& c : corners) {
        if (c == thrown) c = kept;
      }
      // The renamed triangle inherits its input number, which later leads back to its original
      // corners.
      m_next_input_number = number;
      InsertTriangle(corners[0], corners[1], corners[2]);
      m_next_input_number = -1;
    }
  }

  if (const UniqueSet<TriangleKey>* at_kept = GetVertexTriangles(kept)) {
    // Covers the edges opposite the kept vertex too, since their triangles changed shape. The set
    // prevents repeated work on shared edges.
    std::set<EdgeKey> edges;
    for (const TriangleKey& t : *at_kept) {
      for (int k = 0; k < 3; ++k) edges.insert(EdgeKey(t[k], t[(k + 1) % 3]));
    }
    for (const EdgeKey& e : edges) {
      const EdgeHeapRecord* record = static_cast<const EdgeHeapRecord*>(GetEdgeAttribute(e));
      if (record != nullptr && record->position >= 0) UpdateCost(record->position, ComputeEdgeCost(e));
    }
  }

  // Done after the renamed triangles are back, when the set holds its final content. The raw
  // record still uses input vertex numbers; ReorderArrays translates them.
  for (int v : m_removed_vertices) TakeVertexSlot(v);
  m_raw_records.push_back(
      RawRecord{kept, thrown, static_cast<int>(m_removed_vertices.size()), static_cast<int>(removed.size())});
}

void CollapseRecordBuilder::NumberRemainingVertices() {
  // With 10 vertices, 3 of them removed, 5 in use and 2 unused, the removed ones hold slots 9 to
  // 7, the used ones get 6 to 2 and the unused ones 1 and 0. Every slot is then filled, as Reorder
  // requires.
  for (const auto& v : GetVertices()) TakeVertexSlot(v.first);
  // Vertices no triangle uses keep their order in the slots below the used ones.
  int slot = 0;
  for (int v = 0; v < m_mesh.vertex_quantity && slot <= m_next_vertex_slot; ++v) {
    if (m_old_to_new[static_cast<std::size_t>(v)] >= 0) continue;
    m_new_to_old[static_cast<std::size_t>(slot)] = v;
    m_old_to_new[static_cast<std::size_t>(v)] = slot++;
  }
  m_next_vertex_slot = -1;
}

// Triangles that outlast all collapses take the lowest slots, again with their input corners, so
// that each level's triangles form a prefix.
void CollapseRecordBuilder::FlushRemainingTriangles() {
  for (const auto& t : GetTriangles()) {
    const int n = DecodeInput(t.second);
    if (n < 0 || m_next_triangle_slot < 0) continue;
    for (int k = 0; k < 3; ++k) {
      m_triangle_slots[static_cast<std::size_t>(3 * m_next_triangle_slot + k)] = m_mesh.indices[3 * n + k];
    }
    --m_next_triangle_slot;
  }
}

void CollapseRecordBuilder::ReorderArrays() {
  Reorder(m_mesh.vertices, m_new_to_old);
  Reorder(m_mesh.normals, m_new_to_old);
  Reorder(m_mesh.colors, m_new_to_old);
  Reorder(m_mesh.texture_coordinates, m_new_to_old);
  for (std::size_t k = 0; k < m_triangle_slots.size(); ++k) {
    // The slots hold input vertex numbers in a separate array, so the indices can be overwritten
    // directly.
    m_mesh.indices[k] = m_old_to_new[static_cast<std::size_t>(m_triangle_slots[k])];
  }
  for (RawRecord& r : m_raw_records) {
    r.kept = m_old_to_new[static_cast<std::size_t>(r.kept)];
    r.thrown = m_old_to_new[static_cast<std::size_t>(r.thrown)];
  }
}

std::vector<CollapseRecord> CollapseRecordBuilder::MakeRecords() const {
  std::vector<CollapseRecord> records(m_raw_records.size() + 1);
  records[0].vertex_quantity = m_mesh.vertex_quantity;
  records[0].triangle_quantity = m_mesh.triangle_quantity;
  int32_t* indices = m_mesh.indices;
  // Ascending index positions per vertex, kept in step with the index array,
  // so that each step looks only at the thrown vertex's entries.
  std::vector<std::vector<int32_t>> at(static_cast<std::size_t>(m_mesh.vertex_quantity));
  for (int i = 0; i < 3 * m_mesh.triangle_quantity; ++i) at[static_cast<std::size_t>(indices[i])].push_back(i);
  for (std::size_t k = 1; k < records.size(); ++k) {
    const RawRecord& raw = m_raw_records[k - 1];
    CollapseRecord& r = records[k];
    r.kept = raw.kept;
    r.thrown = raw.thrown;
    r.vertex_quantity = records[k - 1].vertex_quantity - raw.vertices_removed;
    r.triangle_quantity = records[k - 1].triangle_quantity - raw.triangles_removed;
    // Entries from here on belong to triangles already gone at this level and are left alone:
    // going from 20 triangles to 18 makes the limit 54.
    const int32_t limit = 3 * r.triangle_quantity;
    std::vector<int32_t>& thrown = at[static_cast<std::size_t>(r.thrown)];
    for (int32_t p : thrown) {
      if (p >= limit) continue;
      indices[p] = r.kept;
      r.positions.push_back(p);
    }
    // Skipped positions can be forgotten too, because the limit does not rise again.
    thrown.clear();
    std::vector<int32_t>& kept = at[static_cast<std::size_t>(r.kept)];
    std::vector<int32_t> merged;
    merged.reserve(kept.size() + r.positions.size());
    // Both lists are ascending, so merging keeps the order, and a later collapse of the kept
    // vertex finds the entries it took over.
    std::merge(kept.begin(), kept.end(), r.positions.begin(), r.positions.end(), std::back_inserter(merged));
    kept.swap(merged);
  }
  // Undoes the replay in reverse, leaving the caller's indices at record 0, the full mesh.
  for (std::size_t k = records.size(); k-- > 1;) {
    for (int32_t p : records[k].positions) indices[p] = records[k].thrown;
  }
  return records;
}

int CollapseRecordBuilder::DropBadTriangles(int vertex_quantity, int triangle_quantity, int32_t* indices) {
  std::set<TriangleKey> seen;  // one orientation per triangle
  int kept = 0;
  for (int t = 0; t < triangle_quantity; ++t) {
    const int32_t a = indices[3 * t];
    const int32_t b = indices[3 * t + 1];
    const int32_t c = indices[3 * t + 2];
    const bool in_range =
        a >= 0 && b >= 0 && c >= 0 && a < vertex_quantity && b < vertex_quantity && c < vertex_quantity;
    if (!in_range || a == b || b == c || a == c) continue;
    if (seen.count(TriangleKey(a, b, c)) != 0 || seen.count(TriangleKey(a, c, b)) != 0) continue;
    seen.insert(TriangleKey(a, b, c));
    // Packing in place works because kept never exceeds t, so no unread triangle is overwritten.
    indices[3 * kept] = a;
    indices[3 * kept + 1] = b;
    indices[3 * kept + 2] = c;
    ++kept;
  }
  return kept;
}

std::vector<CollapseRecord> CollapseRecordBuilder::BuildCollapseRecords(CollapseMeshArrays& mesh) {
  // Clears any earlier build, so one builder can be used for several meshes.
  FreeCollapseRecords();
  if (mesh.vertex_quantity < 0) mesh.vertex_quantity = 0;
  if (mesh.indices == nullptr || mesh.vertices == nullptr || mesh.triangle_quantity < 0) mesh.triangle_quantity = 0;
  // The caller's struct receives the lowered count, which it needs to trim its index array.
  mesh.triangle_quantity = DropBadTriangles(mesh.vertex_quantity, mesh.triangle_quantity, mesh.indices);
  m_mesh = mesh;
  const int v_count = mesh.vertex_quantity;
  const int t_count = mesh.triangle_quantity;
  m_next_vertex_slot = v_count - 1;
  m_next_triangle_slot = t_count - 1;
  m_new_to_old.assign(static_cast<std::size_t>(v_count), -1);
  m_old_to_new.assign(static_cast<std::size_t>(v_count), -1);
  m_triangle_slots.assign(3 * static_cast<std::size_t>(t_count), 0);

  for (int t = 0; t < t_count; ++t) {
    m_next_input_number = t;
    InsertTriangle(mesh.indices[3 * t], mesh.indices[3 * t + 1], mesh.indices[3 * t + 2]);
  }
  m_next_input_number = -1;
  InitializeHeap();

  // Switched on after the heap exists: until then the callbacks just create edge records. Each
  // pass below either collapses an edge or parks it at FLT_MAX.
  m_heap_active = true;
  while (m_heap_count > 0 && m_heap[0]->cost != FLT_MAX) CollapseCheapestEdge();
  NumberRemainingVertices();
  FlushRemainingTriangles();
  m_heap_active = false;

  // Must precede MakeRecords, which replays the collapses on the renumbered indices.
  ReorderArrays();
  return MakeRecords();
}

void CollapseRecordBuilder::FreeCollapseRecords() {
  m_heap_active = false;
  // Comes before the heap is cleared, because OnEdgeRemoved looks up the remaining edges by their
  // heap positions.
  RemoveAllTriangles();
  m_heap.clear();
  m_heap_count = 0;
  m_new_to_old.clear();
  m_old_to_new.clear();
  m_triangle_slots.clear();
  m_raw_records.clear();
  m_removed_vertices.clear();
}

// Checks both heap rules: each record knows its own slot, and no parent costs more than its child.
bool CollapseRecordBuilder::IsHeapValid() const {
  for (int i = 0; i < m_heap_count; ++i) {
    const EdgeHeapRecord* record = m_heap[static_cast<std::size_t>(i)];
    if (record == nullptr || record->position != i) return false;
    if (i > 0 && m_heap[static_cast<std::size_t>((i - 1) / 2)]->cost > record->cost) return false;
  }
  return true;
}

bool CollapseRecordBuilder::PrintHeap(const std::string& path) const {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "w"));
  if (!file) return false;
  int level_end = 0;
  for (int i = 0; i < m_heap_count; ++i) {
    const EdgeHeapRecord* r = m_heap[static_cast<std::size_t>(i)];
    std::fprintf(file.get(), "%d= <%d,%d> %f\n", r->position, r->edge.a, r->edge.b, static_cast<double>(r->cost));
    if (i == level_end) {
      std::fprintf(file.get(), "\n");
      // Index of the last entry in the next level: 0, 2, 6, 14, so a blank line follows each full
      // level.
      level_end = 2 * level_end + 2;
    }
  }
  return std::ferror(file.get()) == 0;
}
