/*
 * Keeps the vertex data, shaders and resolved render states of a drawable leaf, and carries them
 * through streaming, updating and drawing. A loaded geometry goes through Load, Link and PostLoad,
 * the last of which cuts the vertex quantity to what the containers hold. PassRenderStates fills
 * the state table that Draw later applies. Normals are a cache of the vertices: movers raise the
 * version of the vertices, and a reader compares versions and source triangles, rebuilds if the
 * frame budget allows, and stamps the result.
 */
#include "engine/foundation/geometry.h"

#include <algorithm>
#include <cstring>

#include "engine/foundation/controller.h"
#include "engine/foundation/render_state_stack.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/transform_composer.h"

const TypeRecord Geometry::TYPE("QsgGeometry", &Spatial::TYPE);

namespace {

template <class Container>
bool HasEntries(const RefPtr<Container>& container) {
  return container && container->HasEntries();
}

template <class Container>
int Count(const RefPtr<Container>& container) {
  return container ? container->GetQuantity() : 0;
}

template <class Container>
void RegisterIfFilled(const RefPtr<Container>& container, Stream& stream) {
  if (HasEntries(container)) container->Register(stream);
}

void RegisterIfPresent(const RefPtr<Object>& object, Stream& stream) {
  if (object) object->Register(stream);
}

// A shader or constants object resolved only when it is of the named class.
Object* ResolveNamed(Stream& stream, StreamLink& link, const char* type_name) {
  Object* object = stream.ResolveLink<Object>(link);
  if (object != nullptr && !DerivesFromTypeName(object, type_name)) {
    // The link is used up by now even though the object has the wrong class, so the links that
    // follow still resolve in step.
    stream.RefuseLink();
    return nullptr;
  }
  return object;
}

void RunAllControllers(const Object* object, float time) {
  if (object != nullptr) Controller::UpdateChain(object->GetFirstController(), time);
}

}  // namespace

// Compares names up the chain of type records, so a class can be recognised without including its
// header. A null object or name gives false.
bool DerivesFromTypeName(const Object* object, const char* type_name) {
  if (object == nullptr || type_name == nullptr) return false;
  for (const TypeRecord* r = object->GetTypeRecord(); r != nullptr; r = r->GetBaseType()) {
    if (std::strcmp(r->GetName(), type_name) == 0) return true;
  }
  return false;
}

// Starts with empty containers rather than null ones; the shaders, constants and render states
// stay null.
Geometry::Geometry()
    : m_vertices(new SmartVector3fDataContainer()),
      m_normals(new SmartVector3fDataContainer()),
      m_colors(new SmartColorRGBDataContainer()),
      m_cgfx_texture(new SmartVector2fDataContainer()) {
  for (RefPtr<SmartVector2fDataContainer>& set : m_textures) set = new SmartVector2fDataContainer();
}

Geometry::Geometry(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                   SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
                   SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
                   SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture,
                   Object* vertex_shader, Object* pixel_shader, Object* vertex_constants, Object* pixel_constants)
    : m_vertex_quantity(vertex_quantity),
      m_vertex_shader(vertex_shader),
      m_pixel_shader(pixel_shader),
      m_vertex_constants(vertex_constants),
      m_pixel_constants(pixel_constants),
      m_vertices(vertices),
      m_normals(normals),
      m_colors(colors),
      m_textures{texture0, texture1, texture2, texture3},
      m_cgfx_texture(cgfx_texture) {
  // Null and empty colours are both replaced, while colours that hold entries are kept. The
  // quantity test keeps a zero or negative size from reaching the container.
  if (HasEntries(m_cgfx_texture) && !HasEntries(m_colors) && vertex_quantity > 0) {
    // A CgFX effect reads colours with its coordinates: white ones.
    m_colors = new SmartColorRGBDataContainer(vertex_quantity);
    for (ColorRGB& c : m_colors->GetVector()) c = ColorRGB(1.0f, 1.0f, 1.0f);
  }
  // During construction this virtual call runs Geometry's own version, even when a derived class
  // overrides it.
  ComputeModelBound();
}

// Lets go of the states, then the shaders, then the constants, while the vertex containers are
// still held; those go with the members afterwards.
Geometry::~Geometry() {
  for (RefPtr<RenderState>& state : m_states) state = nullptr;
  SetVertexShader(nullptr);
  SetPixelShader(nullptr);
  SetVertexShaderConstants(nullptr);
  SetPixelShaderConstants(nullptr);
}

int Geometry::RegisterStreamFactory() {
  // No create function is passed, since Geometry's constructors are protected and a stream can
  // only make derived objects.
  return ::RegisterStreamFactory(TYPE, nullptr, nullptr);
}

void Geometry::Load(Stream& stream, StreamLink& link) {
  Spatial::Load(stream, link);
  int32_t quantity = 0;
  stream.Read(quantity);
  m_vertex_quantity = quantity;
  stream.Read(model_bound.centre);
  stream.Read(model_bound.radius);
  // The 12 links are eight containers and four shader objects. With 4 bytes for the quantity and
  // 16 for the bound, 4 bytes a link make up the 68 of STREAM_SIZE.
  for (int i = 0; i < 12; ++i) stream.ReadLink(link);
}

// Takes the links in the order Save wrote them: each shader is followed by its constants, unlike
// the order of the members. Swapping two lines would give an object to the wrong member or have it
// refused.
void Geometry::Link(Stream& stream, StreamLink& link) {
  Spatial::Link(stream, link);
  m_vertices = stream.ResolveLink<SmartVector3fDataContainer>(link);
  m_normals = stream.ResolveLink<SmartVector3fDataContainer>(link);
  m_colors = stream.ResolveLink<SmartColorRGBDataContainer>(link);
  for (RefPtr<SmartVector2fDataContainer>& set : m_textures) set = stream.ResolveLink<SmartVector2fDataContainer>(link);
  m_cgfx_texture = stream.ResolveLink<SmartVector2fDataContainer>(link);
  m_vertex_shader = ResolveNamed(stream, link, "QsgVertexShader");
  m_vertex_constants = ResolveNamed(stream, link, "QsgShaderConstants");
  m_pixel_shader = ResolveNamed(stream, link, "QsgPixelShader");
  m_pixel_constants = ResolveNamed(stream, link, "QsgShaderConstants");
}

bool Geometry::Register(Stream& stream) {
  // A false from the base ends the registration here, so the containers and shaders are not
  // visited.
  if (!Spatial::Register(stream)) return false;
  RegisterIfFilled(m_vertices, stream);
  // StoredNormals goes through GetNormals unless overridden, so registering may first rebuild
  // stale normals. The cast is needed because Register changes the object.
  if (const SmartVector3fDataContainer* normals = StoredNormals()) {
    if (normals->HasEntries()) const_cast<SmartVector3fDataContainer*>(normals)->Register(stream);
  }
  RegisterIfFilled(m_colors, stream);
  for (const RefPtr<SmartVector2fDataContainer>& set : m_textures) RegisterIfFilled(set, stream);
  RegisterIfFilled(m_cgfx_texture, stream);
  RegisterIfPresent(m_vertex_shader, stream);
  RegisterIfPresent(m_vertex_constants, stream);
  RegisterIfPresent(m_pixel_shader, stream);
  RegisterIfPresent(m_pixel_constants, stream);
  return true;
}

void Geometry::Save(Stream& stream) const {
  Spatial::Save(stream);
  stream.Write(static_cast<int32_t>(m_vertex_quantity));
  stream.Write(model_bound.centre);
  stream.Write(model_bound.radius);
  stream.WriteLink(m_vertices);
  stream.WriteLink(StoredNormals());
  stream.WriteLink(m_colors);
  for (const RefPtr<SmartVector2fDataContainer>& set : m_textures) stream.WriteLink(set);
  stream.WriteLink(m_cgfx_texture);
  stream.WriteLink(m_vertex_shader);
  stream.WriteLink(m_vertex_constants);
  stream.WriteLink(m_pixel_shader);
  stream.WriteLink(m_pixel_constants);
}

StringTree* Geometry::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatBound("model bound =", model_bound));
  tree->AddString(FormatInt("vertex quantity =", m_vertex_quantity));
  tree->AddChild(Spatial::BuildStringTree(true));
  if (m_vertices) tree->AddChild(m_vertices->BuildStringTree(false));
  // Reads the member rather than GetNormals, so describing the normals starts no rebuild.
  if (m_normals) tree->AddChild(m_normals->BuildStringTree(false));
  if (m_colors) tree->AddChild(m_colors->BuildStringTree(false));
  for (const RefPtr<SmartVector2fDataContainer>& set : m_textures) {
    if (set) tree->AddChild(set->BuildStringTree(false));
  }
  if (m_cgfx_texture) tree->AddChild(m_cgfx_texture->BuildStringTree(false));
  return tree;
}

int Geometry::GetMemorySize() const {
  // Counts 4 bytes for the quantity, 16 for the model bound and 8 for each reference: eight
  // containers, one per render-state kind and four shader objects.
  return Spatial::GetMemorySize() + 4 + 16 + 8 * (8 + RS_QUANTITY + 4);
}

int Geometry::GetStreamSize() const {
  return Spatial::GetStreamSize() + STREAM_SIZE;
}

void Geometry::PostLoad() {
  Spatial::PostLoad();
  // No per-vertex container may be read past its end. (Containers are only
  // measured here: PostLoad runs over the stream's registered objects, which
  // must all stay alive.)
  int quantity = std::max(0, std::min(m_vertex_quantity, Count(m_vertices)));
  // An empty container sets no limit. With a stated quantity of 100, 80 positions, no normals and
  // 60 colours, the result is 60; a negative quantity has already become 0.
  auto limit = [&quantity](const auto& container) {
    if (HasEntries(container)) quantity = std::min(quantity, container->GetQuantity());
  };
  limit(m_normals);
  limit(m_colors);
  for (const RefPtr<SmartVector2fDataContainer>& set : m_textures) limit(set);
  limit(m_cgfx_texture);
  m_vertex_quantity = quantity;
}

void Geometry::ApplyResolvedStates(Renderer& renderer) {
  // Only the first state slot is tested, as a sign that PassRenderStates has run. Until then a
  // draw applies neither shaders nor states.
  if (!HasResolvedStates()) return;
  renderer.ApplyShaders(this);
  renderer.ApplyStates(m_states);
}

void Geometry::Draw(Renderer& renderer) {
  ApplyResolvedStates(renderer);
}

// The constants are not children of this node, so their controllers are run from here; null
// constants are skipped.
void Geometry::UpdateWorldState(float time) {
  Spatial::UpdateWorldState(time);
  RunAllControllers(m_vertex_constants, time);
  RunAllControllers(m_pixel_constants, time);
}

void Geometry::ComputeWorldBound() {
  const float scale = std::max(local_scale.x, std::max(local_scale.y, local_scale.z));
  // Without a rotation the sphere is only scaled and moved, which saves building a matrix. A local
  // scale of (1, 3, 2) turns a model radius of 2 into 6 in both branches.
  if (TransformComposer::IsIdentityRotation(local_rotate)) {
    bound = BoundingSphere(scale * TransformComposer::IdentityTimes(model_bound.centre) + local_translate,
                           scale * model_bound.radius);
  } else {
    bound = model_bound.Transform(Quaternion::ToRotationMatrix(local_rotate), local_translate, scale);
  }
}

// Has the stack write its result into this geometry's own table, which ApplyResolvedStates hands
// to the renderer.
void Geometry::PassRenderStates(RenderStateStack& stack) {
  stack.Resolve(m_states);
}

int Geometry::GetReadableVertexCount() const {
  return std::max(0, std::min(m_vertex_quantity, Count(m_vertices)));
}

void Geometry::ComputeModelBound() {
  const int count = GetReadableVertexCount();
  // The count is 0 whenever the container is null, so the pointer is fetched only when there are
  // positions to read.
  model_bound.ComputeFromPoints(count, count > 0 ? m_vertices->GetElements() : nullptr);
}

// Marks every filled container static first, then turns positions and normals to dynamic if a
// morph or skin controller is in the chain. The order matters, as the second step overrides the
// first. Colours and texture coordinates stay static.
void Geometry::ChooseBufferUsage() {
  bool dynamic = false;
  for (Controller* c = GetFirstController(); c != nullptr; c = c->GetNextController()) {
    if (DerivesFromTypeName(c, "QsgMorphVeldController") || DerivesFromTypeName(c, "QsgSkinController")) dynamic = true;
  }
  auto set_static = [](auto& container) {
    if (HasEntries(container)) container->SetUsage(SmartDataContainer::USAGE_STATIC);
  };
  set_static(m_vertices);
  set_static(m_normals);
  set_static(m_colors);
  for (RefPtr<SmartVector2fDataContainer>& set : m_textures) set_static(set);
  set_static(m_cgfx_texture);
  if (dynamic) {
    if (HasEntries(m_vertices)) m_vertices->SetUsage(SmartDataContainer::USAGE_DYNAMIC);
    if (HasEntries(m_normals)) m_normals->SetUsage(SmartDataContainer::USAGE_DYNAMIC);
  }
}

void Geometry::SetData(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                       SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
                       SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
                       SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture) {
  m_vertex_quantity = vertex_quantity;
  // Has to be decided before the assignment below, after which the two pointers are equal. Passing
  // the same container again, or a null or empty one, keeps the present model bound even if the
  // contents have changed.
  const bool new_vertices = vertices != m_vertices.Get() && vertices != nullptr && vertices->HasEntries();
  m_vertices = vertices;
  m_normals = normals;
  m_colors = colors;
  m_textures[0] = texture0;
  m_textures[1] = texture1;
  m_textures[2] = texture2;
  m_textures[3] = texture3;
  m_cgfx_texture = cgfx_texture;
  if (new_vertices) ComputeModelBound();
}

// Replaces the containers instead of resizing them, so another geometry that shares the old ones
// keeps its data. A quantity of 0 or less leaves them all null. The model bound stays as it was
// until ComputeModelBound runs.
void Geometry::Reallocate(int vertex_quantity) {
  m_vertex_quantity = vertex_quantity;
  m_vertices = nullptr;
  m_normals = nullptr;
  m_colors = nullptr;
  for (RefPtr<SmartVector2fDataContainer>& set : m_textures) set = nullptr;
  m_cgfx_texture = nullptr;
  if (vertex_quantity <= 0) return;
  m_vertices = new SmartVector3fDataContainer(vertex_quantity);
  m_normals = new SmartVector3fDataContainer(vertex_quantity);
  m_colors = new SmartColorRGBDataContainer(vertex_quantity);
  for (RefPtr<SmartVector2fDataContainer>& set : m_textures) set = new SmartVector2fDataContainer(vertex_quantity);
  m_cgfx_texture = new SmartVector2fDataContainer(vertex_quantity);
}

SmartVector2fDataContainer* Geometry::GetTextureCoordinates(int set) const {
  return set >= 0 && set < TEXTURE_SETS ? m_textures[set].Get() : nullptr;
}

Vector3* Geometry::GetVector3fData(const RefPtr<SmartVector3fDataContainer>& container) {
  return container ? container->GetElements() : nullptr;
}

// Goes through GetNormals, so asking for the pointer can start a rebuild. The pointer belongs to
// the container chosen for this geometry's triangles.
Vector3* Geometry::GetNormalData() const {
  SmartVector3fDataContainer* normals = GetNormals();
  return normals != nullptr ? normals->GetElements() : nullptr;
}

SmartVector3fDataContainer* Geometry::GetNormals() const {
  // A geometry is never a const object (it lives on the heap, reference
  // counted): its normals are a cache of its vertices, refreshed on reading.
  if (AreNormalsStale()) const_cast<Geometry*>(this)->UpdateNormals();
  // Looked up after the update, because a rebuild may have added a container for these triangles.
  return NormalsHolder(GetNormalsTriangles());
}

// Suppose the main container holds normals of triangles A and the reader has triangles B. If a
// variant for B exists, it is returned. If not, the main container comes back, and AreNormalsStale
// sees from its different triangles that B's normals have yet to be built. Normals without source
// triangles serve every reader.
SmartVector3fDataContainer* Geometry::NormalsHolder(const NormalsTriangles& triangles) const {
  if (!m_normals || triangles.IsNone()) return m_normals;
  const NormalsTriangles& built = m_normals->GetSourceTriangles();
  if (built.IsNone() || built == triangles) return m_normals;
  SmartVector3fDataContainer* variant = m_normals->FindVariant(triangles);
  return variant != nullptr ? variant : m_normals.Get();
}

void Geometry::MarkNormalsStale() {
  // Only the version moves here. Every geometry that shares these vertices sees the difference at
  // its next read, so several moves in a frame cost one rebuild.
  if (m_vertices) m_vertices->MarkChanged();
}

uint64_t Geometry::VerticesVersion() const {
  return m_vertices ? m_vertices->GetVersion() : 0;
}

bool Geometry::AreNormalsStale() const {
  const uint64_t version = VerticesVersion();
  // With no container to carry a stamp, the version kept in this geometry is compared. Both start
  // at 0, so vertices that have not changed ask for no work.
  if (!m_normals) return version != m_normals_source_version;
  const NormalsTriangles triangles = GetNormalsTriangles();
  const SmartVector3fDataContainer* holder = NormalsHolder(triangles);
  const NormalsTriangles& built = holder->GetSourceTriangles();
  // Normals that stand as given have nothing to rebuild from triangles others computed them from.
  if (triangles.IsNone()) return built.IsNone() && holder->GetSourceVersion() != version;
  // Stale for either of two reasons: the vertices have moved on since the stamp, or the normals
  // came from other triangles. Normals with no recorded triangles are judged by version alone.
  return holder->GetSourceVersion() != version || (!built.IsNone() && built != triangles);
}

void Geometry::StampNormals(uint64_t vertices_version) {
  // Recorded even when a container exists, so that the answer still holds for a geometry without
  // one.
  m_normals_source_version = vertices_version;
  if (!m_normals) return;
  const NormalsTriangles triangles = GetNormalsTriangles();
  SmartVector3fDataContainer* holder = NormalsHolder(triangles);
  // A reader without triangles must not stamp normals that others computed from theirs: it would
  // wipe the record of the source triangles and pass old normals off as fresh.
  if (triangles.IsNone() && !holder->GetSourceTriangles().IsNone()) return;
  holder->SetSourceVersion(vertices_version);
  holder->SetSourceTriangles(triangles);
}

void Geometry::UpdateNormals() {
  if (!AreNormalsStale()) return;
  // Read before the work, so a change of the vertices during the rebuild leaves the normals stale
  // instead of being hidden by the stamp.
  const uint64_t version = VerticesVersion();
  // A refused rebuild is not stamped, so the next reader tries again. ComputeModelNormals does
  // nothing in this class, so there the stamp simply accepts the normals as they stand.
  if (ComputeModelNormalsWithin(*SceneBudget::Current())) StampNormals(version);
}

bool Geometry::ComputeModelNormalsWithin(SceneBudget& frame) {
  // The work is paid for before it is done, one unit per readable vertex. The count cannot be
  // negative, which the cast to an unsigned type depends on. An override of ComputeModelNormals
  // that walks more than the vertices needs its own version of this method to charge for it.
  if (!frame.TakeFrameWork(static_cast<std::size_t>(GetReadableVertexCount()))) return false;
  ComputeModelNormals();
  return true;
}

ColorRGB* Geometry::GetColorData() const {
  return m_colors ? m_colors->GetElements() : nullptr;
}
