/*
 * Draws a caster and the plane that receives its shadow, falling back to plain drawing when a part
 * is absent or the light is ambient. Both objects are force-culled as soon as they are taken and
 * released only inside Draw or by the destructor. The light is referenced but has no cull flag to
 * manage. The file also supplies the helper that derives a plane from a mesh, which serves planar
 * reflections too.
 */
#include "engine/surfaces/planar/planar_shadow.h"

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/opengl_renderer.h"

const TypeRecord PlanarShadow::TYPE("QsgPlanarShadow", &Node::TYPE);

namespace {

// This counter belongs to shadows alone, so a shadow and a planar reflection can hold the same
// number.
int32_t& NextStencilValue() {
  static int32_t next = 1;
  return next;
}

}  // namespace

// Takes the cross product of two edges, so the winding order decides which side the normal faces:
// (0,0,0), (1,0,0), (0,1,0) gives (0,0,1). On false both outputs are left untouched.
bool PlaneOfFirstTriangle(const TriMesh* mesh, Vector3& normal, Vector3& point) {
  if (mesh == nullptr || mesh->GetTriangleQuantity() < 1) return false;
  Vector3 a, b, c;
  mesh->GetTriangle(0, a, b, c);
  Vector3 n = (b - a).Cross(c - a);
  const float length = n.Length();
  // Written as a negated comparison so that a NaN length is rejected along with zero.
  if (!(length > 0.0f)) return false;
  normal = n / length;
  point = a;
  return true;
}

PlanarShadow::PlanarShadow() : Node(1, 1) {}

PlanarShadow::PlanarShadow(Spatial* caster, TriMesh* plane, Light* light)
    : Node(1, 1), m_caster(caster), m_plane(plane), m_light(light) {
  // The postfix increment hands out the current number and leaves the next one for the following
  // shadow.
  stencil_value = NextStencilValue()++;
  TakeReferences();
  PlaneOfFirstTriangle(plane, normal, point_on_plane);
}

PlanarShadow::~PlanarShadow() {
  RestoreOwnCull();
}

int PlanarShadow::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &PlanarShadow::CreateFromStream, nullptr);
}

Object* PlanarShadow::CreateFromStream(Stream& stream) {
  return stream.LoadNew<PlanarShadow>();
}

// Saves before it sets. Repeating it on the same objects would record the forced flag as their
// own.
void PlanarShadow::TakeReferences() {
  if (m_caster) m_caster_own_cull = m_caster->force_cull;
  if (m_plane) m_plane_own_cull = m_plane->force_cull;
  SetCull();
}

void PlanarShadow::RestoreOwnCull() {
  if (m_caster) m_caster->force_cull = m_caster_own_cull;
  if (m_plane) m_plane->force_cull = m_plane_own_cull;
}

void PlanarShadow::SetCull() {
  if (m_caster) m_caster->force_cull = true;
  if (m_plane) m_plane->force_cull = true;
}

void PlanarShadow::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.Read(normal);
  stream.Read(point_on_plane);
  stream.Read(stencil_value);
  // Three links follow the plain values: caster, plane, light. Save and Link keep the same order.
  stream.ReadLink(link);
  stream.ReadLink(link);
  stream.ReadLink(link);
}

void PlanarShadow::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  // A link to an object of another class resolves to null: that pass is skipped.
  m_caster = stream.ResolveLink<Spatial>(link);
  m_plane = stream.ResolveLink<TriMesh>(link);
  m_light = stream.ResolveLink<Light>(link);
  TakeReferences();
}

bool PlanarShadow::Register(Stream& stream) {
  if (!Node::Register(stream)) return false;
  if (m_caster) m_caster->Register(stream);
  if (m_plane) m_plane->Register(stream);
  if (m_light) m_light->Register(stream);
  return true;
}

void PlanarShadow::Save(Stream& stream) const {
  Node::Save(stream);
  stream.Write(normal);
  stream.Write(point_on_plane);
  stream.Write(stencil_value);
  stream.WriteLink(m_caster);
  stream.WriteLink(m_plane);
  stream.WriteLink(m_light);
}

StringTree* PlanarShadow::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatVector3("normal =", normal));
  tree->AddString(FormatVector3("point on plane =", point_on_plane));
  tree->AddString(FormatInt("stencil value =", stencil_value));
  tree->AddChild(Node::BuildStringTree(true));
  if (m_caster) tree->AddChild(m_caster->BuildStringTree(false));
  if (m_plane) tree->AddChild(m_plane->BuildStringTree(false));
  if (m_light) tree->AddChild(m_light->BuildStringTree(false));
  return tree;
}

int PlanarShadow::GetMemorySize() const {
  return Node::GetMemorySize() + 3 * 4 + 2 + 2 * 12 + 4;
}

int PlanarShadow::GetStreamSize() const {
  // Two 12-byte vectors, the stencil value and three links: 24 + 4 + 12 = 40.
  return Node::GetStreamSize() + 40;
}

Object* PlanarShadow::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  // The plane is searched before the light, so it wins when both contain the name. The caster is
  // not searched.
  if (m_plane) {
    if (Object* found = m_plane->FindByName(name)) return found;
  }
  return m_light ? m_light->FindByName(name) : nullptr;
}

void PlanarShadow::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_plane) m_plane->CollectByName(name, found);
  if (m_light) m_light->CollectByName(name, found);
}

void PlanarShadow::Draw(Renderer& renderer) {
  RestoreOwnCull();
  // An ambient light has no direction or position to project from, so it counts as having no
  // shadow.
  if (m_caster && m_plane && m_light && m_light->GetLightType() != Light::LT_AMBIENT) {
    if (OpenGLRenderer* gl = renderer.CastTo<OpenGLRenderer>()) {
      PlanarShadowPass pass;
      pass.caster = m_caster;
      pass.plane = m_plane;
      pass.light = m_light;
      pass.stencil = stencil_value;
      pass.normal = normal;
      pass.point = point_on_plane;
      gl->DrawPlanarShadowPass(pass);
    } else {
      renderer.DrawPlanarShadow(this);
    }
    SetCull();
  } else if (m_caster) {
    // No shadow is possible here, but the objects are still drawn, each by its own cull flag,
    // which RestoreOwnCull has just put back.
    m_caster->DrawIfVisible(renderer);
    if (m_plane) m_plane->DrawIfVisible(renderer);
    // Culled again, or their parents would draw them a second time.
    SetCull();
  } else if (m_plane) {
    m_plane->DrawIfVisible(renderer);
    // There is no caster in this branch, so the plane is the only object to cull again.
    m_plane->force_cull = true;
  }
}

void PlanarShadow::ComputeWorldBound() {
  // Covers the caster and the plane but not the light. Both bounds are read as they stand, so they
  // must be current before this runs.
  if (m_caster && m_plane) {
    bound = m_caster->bound;
    bound.Merge(m_plane->bound);
  } else if (m_caster) {
    bound = m_caster->bound;
  } else if (m_plane) {
    bound = m_plane->bound;
  }
}
