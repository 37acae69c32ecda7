/*
 * Keeps a triangle mesh at a chosen level of detail by rewriting index entries in place. A setter
 * stores a target record; Draw first charges the length of the walk to the frame budget, then
 * SelectRecord applies or undoes records one by one and ShowCurrentRecord publishes the level's
 * vertex and triangle counts. The index container and m_current_record have to agree at all times,
 * since each step assumes the state left by the one before. Loading runs through Load, Link and
 * PostLoad, which read, check and publish the records.
 */
#include "engine/surfaces/clod/clod_mesh.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/foundation/renderer.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/surfaces/clod/collapse_record_builder.h"

const TypeRecord ClodMesh::TYPE("QsgClodMesh", &TriMesh::TYPE);

namespace {

constexpr int kRecordHeaderBytes = 20;

// The container's first element when it holds at least count elements, else null.
template <class Container>
auto ElementsFor(Container* container, int count) -> decltype(container->GetElements()) {
  // At least one element is required even for a count of zero, so an empty container gives null.
  // The constructor thus passes an attribute array that is too short as absent, and the builder
  // leaves it unordered.
  if (container == nullptr || container->GetQuantity() < std::max(count, 1)) return nullptr;
  return container->GetElements();
}

}  // namespace

ClodMesh::ClodMesh() = default;

ClodMesh::ClodMesh(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                   SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture_coordinates,
                   int triangle_quantity, SmartIntDataContainer* indices, std::vector<CollapseRecord> records)
    : TriMesh(vertex_quantity, vertices, normals, colors, texture_coordinates, new SmartVector2fDataContainer(),
              new SmartVector2fDataContainer(), new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
              nullptr, nullptr, triangle_quantity, indices, new SmartIntDataContainer()),
      m_records(std::move(records)) {
  // Records passed in mean that the containers are already in level order and are left as they
  // are.
  if (m_records.empty()) {
    CollapseMeshArrays mesh;
    // The builder works on raw pointers, so both counts are first cut to what the containers hold:
    // 100 triangles claimed with 270 indices become 90.
    mesh.vertex_quantity = std::min(std::max(vertex_quantity, 0), vertices ? vertices->GetQuantity() : 0);
    mesh.vertices = ElementsFor(vertices, mesh.vertex_quantity);
    mesh.normals = ElementsFor(normals, mesh.vertex_quantity);
    mesh.colors = ElementsFor(colors, mesh.vertex_quantity);
    mesh.texture_coordinates = ElementsFor(texture_coordinates, mesh.vertex_quantity);
    mesh.triangle_quantity = std::min(std::max(triangle_quantity, 0), indices ? indices->GetQuantity() / 3 : 0);
    mesh.indices = indices ? indices->GetElements() : nullptr;
    CollapseRecordBuilder builder;
    m_records = builder.BuildCollapseRecords(mesh);
    builder.FreeCollapseRecords();
    // The builder packs the surviving triangles to the front and lowers the count, so the tail is
    // cut off: 10 triangles with 2 dropped leave 24 indices.
    if (indices != nullptr) indices->Resize(3 * mesh.triangle_quantity);
  }
  // The index data is at record 0 here, so the bound is computed with the full level's vertex
  // quantity.
  ShowCurrentRecord();
  ComputeModelBound();
}

int ClodMesh::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ClodMesh::CreateFromStream, nullptr);
}

Object* ClodMesh::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ClodMesh>();
}

int ClodMesh::ClampRecord(int record) const {
  if (m_records.empty()) return 0;
  return std::min(std::max(record, 0), GetRecordCount() - 1);
}

void ClodMesh::SetTargetRecord(int record) {
  m_target_record = ClampRecord(record);
}

void ClodMesh::SetTargetForTriangles(int triangles) {
  // Triangle counts fall from record to record.
  const auto finer = std::find_if(m_records.begin(), m_records.end(),
                                  [triangles](const CollapseRecord& r) { return r.triangle_quantity <= triangles; });
  // With counts 100, 98 and 96, a limit of 97 picks record 2. With no records the argument is -1,
  // which ClampRecord turns into 0.
  SetTargetRecord(finer == m_records.end() ? GetRecordCount() - 1 : static_cast<int>(finer - m_records.begin()));
}

void ClodMesh::ShowCurrentRecord() {
  if (m_records.empty()) return;
  const CollapseRecord& r = m_records[static_cast<std::size_t>(m_current_record)];
  m_vertex_quantity = r.vertex_quantity;
  SetTriangleQuantity(r.triangle_quantity);
}

void ClodMesh::SelectRecord() {
  if (m_records.empty()) return;
  // GetTargetRecord is virtual, so an override's value may not have been through SetTargetRecord
  // and is clamped here.
  const int target = ClampRecord(GetTargetRecord());
  SmartIntDataContainer* indices = GetIndices();
  const int size = indices ? indices->GetQuantity() : 0;
  auto write = [&](const CollapseRecord& r, int32_t value) {
    for (int32_t p : r.positions) {
      if (p >= 0 && p < size) (*indices)[p] = value;
    }
  };
  m_current_record = ClampRecord(m_current_record);
  // Record k describes the step from level k - 1 to k, so going coarser advances first and then
  // writes: from 2 to 4 applies records 3 and 4.
  while (m_current_record < target) {
    ++m_current_record;
    write(m_records[static_cast<std::size_t>(m_current_record)],
          m_records[static_cast<std::size_t>(m_current_record)].kept);
  }
  // Going finer undoes the current record before stepping down. The reverse order matters because
  // one entry can be rewritten by several records, for example from 9 to 5 and later from 5 to 2.
  while (m_current_record > target) {
    write(m_records[static_cast<std::size_t>(m_current_record)],
          m_records[static_cast<std::size_t>(m_current_record)].thrown);
    --m_current_record;
  }
  ShowCurrentRecord();
}

std::size_t ClodMesh::CountWalkPositions() const {
  if (m_records.empty()) return 0;
  const int current = ClampRecord(m_current_record);
  const int target = ClampRecord(GetTargetRecord());
  std::size_t count = 0;
  // Forward the records after the current one are applied, backward the current one and those before it down to
  // the one after the target.
  for (int k = std::min(current, target) + 1; k <= std::max(current, target); ++k) {
    count += m_records[static_cast<std::size_t>(k)].positions.size();
  }
  return count;
}

void ClodMesh::Draw(Renderer& renderer) {
  if (m_records_refused) return;
  // Charged before any index is touched, so a refusal leaves the mesh consistent at its current
  // record.
  if (!SceneBudget::Current()->TakeFrameWork(CountWalkPositions())) return;
  SelectRecord();
  ApplyResolvedStates(renderer);
  renderer.DrawTriMesh(this);
}

void ClodMesh::Load(Stream& stream, StreamLink& link) {
  TriMesh::Load(stream, link);
  int32_t current = 0;
  int32_t target = 0;
  int32_t count = 0;
  stream.Read(current);
  stream.Read(target);
  // Swapping with an empty vector gives the memory back, which clear would not; the charge is
  // released after that.
  std::vector<CollapseRecord>().swap(m_records);
  m_records_charge.Release();
  m_records_refused = false;
  if (!stream.ReadCount(count, kRecordHeaderBytes)) return;
  m_records_refused = !ResizeCharged(m_records, static_cast<std::size_t>(count), m_records_charge);
  try {
    CollapseRecord skipped;
    for (int32_t k = 0; k < count; ++k) {
      // Refused records are still read, into one scratch record, so that the stream ends up past
      // them.
      if (!ReadCollapseRecord(m_records_refused ? skipped : m_records[static_cast<std::size_t>(k)], stream)) return;
    }
  } catch (const std::bad_alloc&) {
    std::vector<CollapseRecord>().swap(m_records);
    m_records_charge.Release();
    m_records_refused = true;
    stream.Fail();
    return;
  }
  // Clamping depends on the record count, so these wait until the array is filled; with no records
  // both become 0.
  m_current_record = ClampRecord(current);
  m_target_record = ClampRecord(target);
}

bool ClodMesh::RecordsFitContainers() const {
  const int vertex_count = GetVertices() ? GetVertices()->GetQuantity() : 0;
  const int index_count = GetIndices() ? GetIndices()->GetQuantity() : 0;
  for (std::size_t k = 0; k < m_records.size(); ++k) {
    const CollapseRecord& r = m_records[k];
    if (r.vertex_quantity < 0 || r.vertex_quantity > vertex_count) return false;
    if (r.triangle_quantity < 0 || r.triangle_quantity > index_count / 3) return false;
    // Record 0 has no step leading to it and may carry -1 for both vertices; later records must
    // name real ones.
    const int lowest = k == 0 ? -1 : 0;
    if (r.kept < lowest || r.thrown < lowest || r.kept >= vertex_count || r.thrown >= vertex_count) return false;
    for (int32_t p : r.positions) {
      if (p < 0 || p >= index_count) return false;
    }
  }
  return true;
}

void ClodMesh::Link(Stream& stream, StreamLink& link) {
  TriMesh::Link(stream, link);
  if (!RecordsFitContainers()) {
    stream.RefuseLink();
    m_records.clear();
    // The levels are reset along with the records, since they would otherwise index an empty
    // array.
    m_current_record = m_target_record = 0;
    return;
  }
  ShowCurrentRecord();
}

void ClodMesh::PostLoad() {
  if (m_records.empty()) {
    TriMesh::PostLoad();
    return;
  }
  // Indices past the current level name vertices beyond its quantity: the
  // mesh's checks run over the full mesh.
  m_vertex_quantity = m_records[0].vertex_quantity;
  SetTriangleQuantity(m_records[0].triangle_quantity);
  TriMesh::PostLoad();
  const int vertices = m_vertex_quantity;
  const int triangles = GetTriangleQuantity();
  ShowCurrentRecord();
  // If the base checks lowered the full mesh's counts, the current level may not exceed them: a
  // level of 60 triangles over a mesh cut to 40 shows 40.
  m_vertex_quantity = std::min(m_vertex_quantity, vertices);
  SetTriangleQuantity(std::min(GetTriangleQuantity(), triangles));
}

void ClodMesh::Save(Stream& stream) const {
  TriMesh::Save(stream);
  // The index data is in the state of the current record, so a reader needs this number to
  // continue the walk correctly.
  stream.Write(static_cast<int32_t>(m_current_record));
  stream.Write(static_cast<int32_t>(m_target_record));
  stream.Write(static_cast<int32_t>(m_records.size()));
  for (const CollapseRecord& r : m_records) WriteCollapseRecord(stream, r);
}

StringTree* ClodMesh::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(TriMesh::BuildStringTree(true));
  return tree;
}

int ClodMesh::GetMemorySize() const {
  int size = TriMesh::GetMemorySize() + 20;
  for (const CollapseRecord& r : m_records) size += r.GetMemorySize();
  return size;
}

int ClodMesh::GetStreamSize() const {
  // The 12 bytes are the three 32-bit integers Save writes ahead of the records.
  int size = TriMesh::GetStreamSize() + 12;
  for (const CollapseRecord& r : m_records) size += r.GetStreamSize();
  return size;
}
