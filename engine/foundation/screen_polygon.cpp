/*
 * Builds a triangle fan over the given vertex arrays and keeps it as one TriMesh, to which
 * streaming, name search and drawing are passed on. A loaded polygon gets its mesh in two steps:
 * Load reads the link, and Link later resolves it to the object. The mesh can be null, so the
 * methods that call into it test it first.
 */
#include "engine/foundation/screen_polygon.h"

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord ScreenPolygon::TYPE("QsgScreenPolygon", &Object::TYPE);

ScreenPolygon::ScreenPolygon(int vertex_quantity, SmartVector3fDataContainer* vertices,
                             SmartVector3fDataContainer* normals, SmartColorRGBDataContainer* colors,
                             SmartVector2fDataContainer* texture0, SmartVector2fDataContainer* texture1,
                             SmartVector2fDataContainer* texture2, SmartVector2fDataContainer* texture3,
                             SmartVector2fDataContainer* cgfx_texture) {
  // A fan over n vertices has n - 2 triangles: 5 vertices give 3 triangles and 9 indices, 0 1 2, 0
  // 2 3, 0 3 4. Fewer than 3 vertices give no triangles rather than a negative count.
  const int triangles = vertex_quantity > 2 ? vertex_quantity - 2 : 0;
  RefPtr<SmartIntDataContainer> indices = AcquireSmartIntDataContainer(new SmartIntDataContainer(3 * triangles));
  for (int i = 1; i <= triangles; ++i) {
    (*indices)[3 * (i - 1)] = 0;
    (*indices)[3 * (i - 1) + 1] = i;
    (*indices)[3 * (i - 1) + 2] = i + 1;
  }
  m_mesh = new TriMesh(vertex_quantity, vertices, normals, colors, texture0, texture1, texture2, texture3, cgfx_texture,
                       nullptr, nullptr, triangles, indices, new SmartIntDataContainer());
}

int ScreenPolygon::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ScreenPolygon::CreateFromStream, nullptr);
}

Object* ScreenPolygon::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ScreenPolygon>();
}

void ScreenPolygon::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  // The base part is read first, matching the order in Save, where the mesh link follows the
  // base's data.
  stream.ReadLink(link);
}

void ScreenPolygon::Link(Stream& stream, StreamLink& link) {
  Object::Link(stream, link);
  m_mesh = stream.ResolveLink<TriMesh>(link);
}

bool ScreenPolygon::Register(Stream& stream) {
  // A false answer from the base ends the walk here, so the mesh is not registered through this
  // object again.
  if (!Object::Register(stream)) return false;
  if (m_mesh) m_mesh->Register(stream);
  return true;
}

void ScreenPolygon::Save(Stream& stream) const {
  Object::Save(stream);
  stream.WriteLink(m_mesh);
}

StringTree* ScreenPolygon::BuildStringTree(bool full) const {
  // The short form defers this object's tree; the full form below asks the mesh for its short
  // form, so one call does not expand the whole graph.
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  if (m_mesh) tree->AddChild(m_mesh->BuildStringTree(false));
  return tree;
}

int ScreenPolygon::GetMemorySize() const {
  return Object::GetMemorySize() + 8;
}

int ScreenPolygon::GetStreamSize() const {
  return Object::GetStreamSize() + STREAM_SIZE;
}

Object* ScreenPolygon::FindByName(const char* name) {
  // The object itself wins over its mesh when both match; CollectByName gathers from both, in the
  // same order.
  if (Object* found = Object::FindByName(name)) return found;
  return m_mesh ? m_mesh->FindByName(name) : nullptr;
}

void ScreenPolygon::CollectByName(const char* name, std::vector<Object*>& found) {
  Object::CollectByName(name, found);
  if (m_mesh) m_mesh->CollectByName(name, found);
}

void ScreenPolygon::Draw(Renderer& renderer) {
  // Shaders and states are applied before the draw call, and only for a mesh whose states are
  // resolved; the draw call is made either way.
  if (m_mesh && m_mesh->HasResolvedStates()) {
    renderer.ApplyShaders(m_mesh);
    renderer.ApplyStates(m_mesh->GetStates());
  }
  renderer.DrawScreenPolygon(this);
}
