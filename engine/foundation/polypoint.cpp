/*
 * Keeps vertices as separate points, with an index list and an active count beside the geometry.
 * Only the active count is streamed on top of the base data; the indices are cleared by Load and
 * made again in PostLoad. Drawing applies the resolved states and hands the object to the
 * renderer.
 */
#include "engine/foundation/polypoint.h"

#include <algorithm>

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Polypoint::TYPE("QsgPolypoint", &Geometry::TYPE);

Polypoint::Polypoint(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                     SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0)
    : Geometry(vertex_quantity, vertices, normals, colors, texture0, new SmartVector2fDataContainer(),
               new SmartVector2fDataContainer(), new SmartVector2fDataContainer(), new SmartVector2fDataContainer(),
               nullptr, nullptr, nullptr, nullptr),
      m_active_quantity(vertex_quantity) {
  RebuildIndices();
}

int Polypoint::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Polypoint::CreateFromStream, nullptr);
}

Object* Polypoint::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Polypoint>();
}

void Polypoint::RebuildIndices() {
  // One index a vertex, held from the scene: without room there are no points.
  ResizeCharged(m_indices, static_cast<std::size_t>(std::max(m_vertex_quantity, 0)), m_indices_charge);
  // The loop follows the vector's real size rather than the vertex quantity, so a refused resize
  // leads to no write out of range.
  for (std::size_t i = 0; i < m_indices.size(); ++i) m_indices[i] = static_cast<int32_t>(i);
}

void Polypoint::Load(Stream& stream, StreamLink& link) {
  Geometry::Load(stream, link);
  // Kept as read for now, because the index count that limits it is known only after PostLoad.
  stream.Read(m_active_quantity);
  // The point indices follow the vertex quantity once PostLoad has checked it.
  m_indices.clear();
}

void Polypoint::PostLoad() {
  Geometry::PostLoad();
  RebuildIndices();
  // Must follow the rebuild: with 5 indices a streamed 8 becomes 5, and -1 becomes 0.
  m_active_quantity = std::max(0, std::min(m_active_quantity, static_cast<int>(m_indices.size())));
}

void Polypoint::Save(Stream& stream) const {
  Geometry::Save(stream);
  stream.Write(m_active_quantity);
}

StringTree* Polypoint::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("active = ", m_active_quantity));
  tree->AddChild(Geometry::BuildStringTree(true));
  return tree;
}

int Polypoint::GetMemorySize() const {
  // A fixed 12 bytes plus four for each index, so 10 vertices add 52; the clamp keeps a negative
  // quantity from lowering the total.
  return Geometry::GetMemorySize() + 12 + 4 * std::max(m_vertex_quantity, 0);
}

int Polypoint::GetStreamSize() const {
  return Geometry::GetStreamSize() + STREAM_SIZE;
}

void Polypoint::Draw(Renderer& renderer) {
  // States go first so that they are in force when the renderer gets the points.
  ApplyResolvedStates(renderer);
  renderer.DrawPolypoint(this);
}
