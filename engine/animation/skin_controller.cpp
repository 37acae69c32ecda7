/*
 * Moves a mesh's vertices on the CPU by overwriting them in place on each run that has the data
 * and budget for it. Since the old positions are lost that way, PrepareBindPose first copies them,
 * and Update calls it when the copy is absent, outdated or of another size. Bones and influence
 * lists are parallel: the same index names a bone and its list throughout. Loading takes two
 * steps, with Load reading link addresses and influences and Link filling in the bones afterwards.
 */
#include "engine/animation/skin_controller.h"

#include <new>

#include <cstdio>
#include <utility>

#include "engine/foundation/geometry.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord SkinController::TYPE("QsgSkinController", &Controller::TYPE);

namespace {

// Streamed size of an influence: 4 for the vertex, 4 for the weight and 12 for the offset.
constexpr int kInfluenceBytes = 20;

// (x/h, y/h, z/h) of M (p, 1), or the origin when h is 0.
Vector3 Carry(const Matrix4& m, const Vector3& p) {
  // The fourth component of 1 lets the matrix's translation take part.
  const Vector4 v = Matrix4::MultiplyVector(m, Vector4(p.x, p.y, p.z, 1.0f));
  if (v.w == 0.0f) return Vector3::ZERO;
  return Vector3(v.x / v.w, v.y / v.w, v.z / v.w);
}

}  // namespace

SkinController::SkinController() {
  SetMode(MODE_POSTPROCESS);
}

SkinController::~SkinController() = default;

int SkinController::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &SkinController::CreateFromStream, nullptr);
}

Object* SkinController::CreateFromStream(Stream& stream) {
  return stream.LoadNew<SkinController>();
}

// Vertex numbers are not checked here; PrepareBindPose and Update skip those outside the mesh.
// Clearing the prepared mark makes the next preparation include the new bone's vertices.
int SkinController::AddBone(Spatial* bone, std::vector<Influence> influences) {
  m_bones.push_back(bone);
  m_influences.push_back(std::move(influences));
  m_prepared = false;
  return GetBoneQuantity() - 1;
}

Geometry* SkinController::GetGeometry() const {
  return GetObject() != nullptr ? GetObject()->CastTo<Geometry>() : nullptr;
}

int SkinController::TotalInfluences() const {
  int total = 0;
  for (const std::vector<Influence>& list : m_influences) total += static_cast<int>(list.size());
  return total;
}

void SkinController::PrepareBindPose() {
  Geometry* geometry = GetGeometry();
  const int n = geometry != nullptr ? geometry->GetReadableVertexCount() : 0;
  // Set even if the copy fails below. Update also compares the copy's size with the vertex count,
  // so a failed preparation is tried again on a later run.
  m_prepared = true;
  // Swapping with an empty vector gives the storage back, where clear would keep its capacity.
  std::vector<bool>().swap(m_influenced);
  std::vector<Vector3>().swap(m_bind_positions);
  // Held from the scene; without room the skin is left as it stands.
  const auto count = static_cast<std::size_t>(std::max(n, 0));
  // The charge is a position and one whole byte per vertex for its mark, though std::vector<bool>
  // usually packs marks tighter.
  if (!m_bind_charge.Hold(ChargeBytes(count, sizeof(Vector3) + 1))) return;
  try {
    m_influenced.assign(count, false);
    m_bind_positions.assign(count, Vector3::ZERO);
  } catch (const std::bad_alloc&) {
    // Either assign may have thrown, so both vectors are emptied and the charge is returned.
    // Update then sees a size mismatch and leaves the vertices alone.
    std::vector<bool>().swap(m_influenced);
    std::vector<Vector3>().swap(m_bind_positions);
    m_bind_charge.Release();
    return;
  }
  for (int v = 0; v < n; ++v) m_bind_positions[static_cast<std::size_t>(v)] = (*geometry->GetVertices())[v];
  // The weight plays no part here: a vertex listed with weight 0 is marked too, and so does not
  // follow the geometry's own matrix.
  for (const std::vector<Influence>& list : m_influences) {
    for (const Influence& influence : list) {
      if (influence.vertex >= 0 && influence.vertex < n)
        m_influenced[static_cast<std::size_t>(influence.vertex)] = true;
    }
  }
}

std::size_t SkinController::GetUpdateWork() const {
  return 1 + m_influences.size();
}

bool SkinController::Update(float) {
  Geometry* geometry = GetGeometry();
  if (geometry == nullptr) return true;
  // Set before the active test, so the world-space vertices of a skin that has been switched off
  // are not transformed a second time when drawn.
  geometry->identity_model = true;
  if (!IsActive()) return true;
  const int n = geometry->GetReadableVertexCount();
  if (n <= 0) return true;
  // The bind data follow the vertices: prepared again when their count changes.
  if (!m_prepared || static_cast<int>(m_bind_positions.size()) != n) PrepareBindPose();
  // Still unequal means the copy could not be made; no vertex has been written yet.
  if (static_cast<int>(m_bind_positions.size()) != n) return true;
  // The frame pays for every vertex and influence placed; without room the
  // skin stays as it was.
  std::size_t work = static_cast<std::size_t>(n);
  // A mesh of 1000 vertices with two bones of 600 influences each asks for 2200 units. Asking
  // before the first write means a refusal cannot leave a half-placed mesh.
  for (const std::vector<Influence>& list : m_influences) work += list.size();
  if (!SceneBudget::Current()->TakeFrameWork(work)) return true;

  SmartVector3fDataContainer& positions = *geometry->GetVertices();
  // The loop below adds to the positions, so they must start from zero.
  for (int v = 0; v < n; ++v) positions[v] = Vector3::ZERO;
  for (std::size_t b = 0; b < m_bones.size(); ++b) {
    const Spatial* bone = m_bones[b];
    // A bone whose link is empty adds nothing, and its vertices get the sum of their other bones
    // alone.
    if (bone == nullptr) continue;
    for (const Influence& influence : m_influences[b]) {
      if (influence.vertex < 0 || influence.vertex >= n) continue;
      // Weights are used as given, not normalised. Carried points (4,0,0) at 0.75 and (0,8,0) at
      // 0.25 add up to (3,2,0).
      positions[influence.vertex] += influence.weight * Carry(bone->world_matrix, influence.offset);
    }
  }
  // These vertices were zeroed above, so they are placed from the saved copy, not from the vertex
  // array.
  for (int v = 0; v < n; ++v) {
    if (!m_influenced[static_cast<std::size_t>(v)]) {
      positions[v] = Carry(geometry->world_matrix_with_offset, m_bind_positions[static_cast<std::size_t>(v)]);
    }
  }
  // However many skins move the mesh, its normals are rebuilt once, when read.
  geometry->MarkNormalsStale();
  // Must follow both placing loops, as the bound is taken from the finished positions.
  geometry->ComputeModelBound();
  return true;
}

void SkinController::Load(Stream& stream, StreamLink& link) {
  Controller::Load(stream, link);
  m_bones.clear();
  m_influences.clear();
  m_prepared = false;
  int32_t bones = 0;
  // An address and an influence count per bone.
  if (!stream.ReadCount(bones, 8)) return;
  // The links of all bones come first, then all counts, then all influences, in the order Save
  // writes them.
  for (int32_t i = 0; i < bones; ++i) stream.ReadLink(link);
  std::vector<int32_t> counts(static_cast<std::size_t>(bones), 0);
  for (int32_t& count : counts) stream.Read(count);
  std::size_t total = 0;
  for (int32_t count : counts) {
    if (count < 0) {
      stream.Fail();
      return;
    }
    total += static_cast<std::size_t>(count);
  }
  // Checked before any influence list is sized, so an oversized count fails the stream instead of
  // causing a huge allocation. Dividing avoids an overflowing product: 100 bytes left allow 5
  // influences.
  if (total > stream.GetBytesLeft() / kInfluenceBytes) {
    stream.Fail();
    return;
  }
  // The bones stay null until Link resolves them.
  m_bones.assign(static_cast<std::size_t>(bones), nullptr);
  m_influences.resize(static_cast<std::size_t>(bones));
  for (std::size_t b = 0; b < counts.size(); ++b) {
    m_influences[b].resize(static_cast<std::size_t>(counts[b]));
    for (Influence& influence : m_influences[b]) {
      stream.Read(influence.vertex);
      stream.Read(influence.weight);
      stream.Read(influence.offset);
    }
  }
}

void SkinController::Link(Stream& stream, StreamLink& link) {
  Controller::Link(stream, link);
  // Links must be resolved in the order Load read them, after those of the base class.
  for (WeakLink<Spatial>& bone : m_bones) bone = stream.ResolveLink<Spatial>(link);
}

bool SkinController::Register(Stream& stream) {
  if (!Controller::Register(stream)) return false;
  for (Spatial* bone : m_bones) {
    // An empty link is skipped here, yet Save still writes it, which keeps links and influence
    // counts aligned.
    if (bone != nullptr) bone->Register(stream);
  }
  return true;
}

void SkinController::Save(Stream& stream) const {
  Controller::Save(stream);
  stream.Write(static_cast<int32_t>(m_bones.size()));
  for (const Spatial* bone : m_bones) stream.WriteLink(bone);
  for (const std::vector<Influence>& list : m_influences) stream.Write(static_cast<int32_t>(list.size()));
  for (const std::vector<Influence>& list : m_influences) {
    for (const Influence& influence : list) {
      stream.Write(influence.vertex);
      stream.Write(influence.weight);
      stream.Write(influence.offset);
    }
  }
}

StringTree* SkinController::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("bone quantity = ", GetBoneQuantity()));
  tree->AddChild(Controller::BuildStringTree(true));
  StringTree* bones = new StringTree(1, 1, 0, 0);
  bones->SetString(0, "bones");
  for (std::size_t b = 0; b < m_bones.size(); ++b) {
    const Spatial* bone = m_bones[b];
    std::string line;
    if (bone != nullptr && bone->GetName() != nullptr) {
      line = std::string("<") + bone->GetName() + ">";
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "%p", static_cast<const void*>(bone));
      line = address;
    }
    line += " (vertices influenced = " + std::to_string(m_influences[b].size()) + ")";
    bones->AddString(line);
  }
  tree->AddChild(bones);
  return tree;
}

int SkinController::GetMemorySize() const {
  return Controller::GetMemorySize() + 8 * GetBoneQuantity() + kInfluenceBytes * TotalInfluences();
}

// The bone count takes 4 bytes and each bone 8 for its link and influence count. Two bones with 3
// and 5 influences add 4 + 16 + 160 = 180.
int SkinController::GetStreamSize() const {
  return Controller::GetStreamSize() + 4 + 8 * GetBoneQuantity() + kInfluenceBytes * TotalInfluences();
}
