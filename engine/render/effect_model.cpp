/*
 * Draws the owner mesh's triangles or strip from its index container, within the frame's work
 * bound. Draw finds the mesh and hands it to DrawIndices, which takes its count from IndexCount
 * and, unless the renderer has already checked this mesh, has IndicesFit walk the indices.
 * RenderRegistry holds the checked mesh and its work, so both must be current when a draw starts.
 */
#include "engine/render/effect_model.h"

#include <GL/glew.h>

#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_registry.h"

const TypeRecord EffectModel::TYPE("QsgEffectModel", &EffectState::TYPE);

int EffectModel::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &EffectModel::CreateFromStream, &EffectModel::CreateDefault);
}

Object* EffectModel::CreateFromStream(Stream& stream) {
  return stream.LoadNew<EffectModel>();
}

Object* EffectModel::CreateDefault() {
  return new EffectModel();
}

StringTree* EffectModel::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(EffectState::BuildStringTree(true));
  return tree;
}

// Zero means nothing to draw, also for other primitive types; -1 means the count would not fit an
// int.
int EffectModel::IndexCount(const TriMesh& mesh) {
  const int triangles = mesh.GetTriangleQuantity();
  if (triangles <= 0) return 0;
  switch (mesh.GetPrimitiveType()) {
    case TriMesh::PT_TRIANGLES:
      // At the limit, 3 * 2^29 = 1610612736 still fits an int; the test comes before the product
      // because signed overflow is undefined.
      return triangles > (1 << 29) ? -1 : 3 * triangles;
    case TriMesh::PT_TRIANGLE_STRIP:
      return triangles > (1 << 30) ? -1 : triangles + 2;
    default:
      return 0;
  }
}

bool EffectModel::IndicesFit(const TriMesh& mesh, int element_limit) {
  const int count = IndexCount(mesh);
  if (count == 0) return true;
  const SmartIntDataContainer* indices = mesh.GetIndices();
  // The cheap tests come first, so a mesh that fails them costs the frame nothing. They also
  // guarantee that the walk below stays inside the container.
  if (count < 0 || indices == nullptr || indices->GetQuantity() < count || element_limit <= 0) return false;
  if (!SceneBudget::Current()->TakeFrameWork(static_cast<std::size_t>(count))) return false;
  const int32_t* data = indices->GetElements();
  const uint32_t limit = static_cast<uint32_t>(element_limit);
  for (int i = 0; i < count; ++i) {
    // As unsigned, a negative index becomes huge (-1 turns into 4294967295), so one comparison
    // rejects both ends.
    if (static_cast<uint32_t>(data[i]) >= limit) return false;
  }
  return true;
}

void EffectModel::DrawIndices(TriMesh& mesh) {
  const int count = IndexCount(mesh);
  if (count == 0) return;
  std::size_t work = static_cast<std::size_t>(count);
  // For the checked mesh the renderer's figure replaces the index count, and the indices are not
  // walked again.
  if (RenderRegistry::GetCheckedMesh() == &mesh) {
    work = RenderRegistry::GetCheckedDrawWork();
  } else {
    // Outside a renderer's checked draw, at least the vertices bound the indices.
    const SmartDataContainer* vertices = mesh.GetVertices();
    if (!IndicesFit(mesh, vertices != nullptr ? vertices->GetElementCount() : 0)) return;
  }
  if (!SceneBudget::Current()->TakeFrameWork(work)) return;
  SmartIntDataContainer* indices = mesh.GetIndices();
  indices->BindBuffer();
  const unsigned mode = mesh.GetPrimitiveType() == TriMesh::PT_TRIANGLES ? GL_TRIANGLES : GL_TRIANGLE_STRIP;
  // The draw pointer is taken while the index buffer is bound, and the buffer is unbound straight
  // after the call.
  RenderRegistry::Gl().DrawElements(mode, count, GL_UNSIGNED_INT, indices->GetDrawPointer());
  indices->UnbindBuffer();
}

bool EffectModel::Draw() {
  Spatial* owner = GetOwner();
  TriMesh* mesh = owner != nullptr ? owner->CastTo<TriMesh>() : nullptr;
  if (mesh != nullptr) DrawIndices(*mesh);
  return true;
}
