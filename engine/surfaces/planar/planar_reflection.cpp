/*
 * Draws a subtree with its reflection in a plane mesh, or just whichever of the two is present.
 * TakeReferences saves both force-cull flags and sets them; Draw brackets its work with
 * RestoreOwnCull and SetCull, and the destructor ends with RestoreOwnCull. The plane equation is
 * computed once, at construction, or read from the stream, and travels to the renderer with the
 * stencil value and reflectance.
 */
#include "engine/surfaces/planar/planar_reflection.h"

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/opengl_renderer.h"
#include "engine/surfaces/planar/planar_shadow.h"

const TypeRecord PlanarReflection::TYPE("QsgPlanarReflection", &Node::TYPE);

namespace {

// One counter shared by all reflections constructed from a subtree and plane, starting at 1.
// Loaded ones take their value from the stream instead.
int32_t& NextStencilValue() {
  static int32_t next = 1;
  return next;
}

}  // namespace

PlanarReflection::PlanarReflection() : Node(1, 1) {}

PlanarReflection::PlanarReflection(Spatial* reflected, TriMesh* plane, float reflectance_value)
    : Node(1, 1), reflectance(reflectance_value), m_reflected(reflected), m_plane(plane) {
  stencil_value = NextStencilValue()++;
  TakeReferences();
  // If the mesh is null, empty or its first triangle has no area, normal and point_on_plane keep
  // their zero defaults. Nothing in this class recomputes them when the mesh moves.
  PlaneOfFirstTriangle(plane, normal, point_on_plane);
}

PlanarReflection::~PlanarReflection() {
  RestoreOwnCull();
}

int PlanarReflection::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &PlanarReflection::CreateFromStream, nullptr);
}

Object* PlanarReflection::CreateFromStream(Stream& stream) {
  return stream.LoadNew<PlanarReflection>();
}

// Call once for each newly set pair of references. A second call would save the forced true as the
// objects' own value, and RestoreOwnCull could then no longer undo it.
void PlanarReflection::TakeReferences() {
  if (m_reflected) m_reflected_own_cull = m_reflected->force_cull;
  if (m_plane) m_plane_own_cull = m_plane->force_cull;
  SetCull();
}

void PlanarReflection::RestoreOwnCull() {
  if (m_reflected) m_reflected->force_cull = m_reflected_own_cull;
  if (m_plane) m_plane->force_cull = m_plane_own_cull;
}

void PlanarReflection::SetCull() {
  if (m_reflected) m_reflected->force_cull = true;
  if (m_plane) m_plane->force_cull = true;
}

void PlanarReflection::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.Read(normal);
  stream.Read(point_on_plane);
  stream.Read(stencil_value);
  stream.Read(reflectance);
  // The first link is the reflected subtree and the second the plane, as in Save and Link.
  stream.ReadLink(link);
  stream.ReadLink(link);
}

void PlanarReflection::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  m_reflected = stream.ResolveLink<Spatial>(link);
  m_plane = stream.ResolveLink<TriMesh>(link);
  TakeReferences();
}

bool PlanarReflection::Register(Stream& stream) {
  if (!Node::Register(stream)) return false;
  if (m_reflected) m_reflected->Register(stream);
  if (m_plane) m_plane->Register(stream);
  return true;
}

void PlanarReflection::Save(Stream& stream) const {
  Node::Save(stream);
  stream.Write(normal);
  stream.Write(point_on_plane);
  stream.Write(stencil_value);
  stream.Write(reflectance);
  stream.WriteLink(m_reflected);
  stream.WriteLink(m_plane);
}

StringTree* PlanarReflection::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatVector3("normal =", normal));
  tree->AddString(FormatVector3("point on plane =", point_on_plane));
  tree->AddString(FormatInt("stencil value =", stencil_value));
  tree->AddString(FormatFloat("reflectance = ", reflectance));
  tree->AddChild(Node::BuildStringTree(true));
  if (m_reflected) tree->AddChild(m_reflected->BuildStringTree(false));
  if (m_plane) tree->AddChild(m_plane->BuildStringTree(false));
  return tree;
}

int PlanarReflection::GetMemorySize() const {
  return Node::GetMemorySize() + 2 * 4 + 4 + 2 + 2 * 12 + 4;
}

int PlanarReflection::GetStreamSize() const {
  // Two vectors of 12 bytes, the stencil value, the reflectance and two links: 24 + 4 + 4 + 8 =
  // 40.
  return Node::GetStreamSize() + 40;
}

Object* PlanarReflection::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  // Only the plane is searched beyond the node itself; names in the reflected subtree are not
  // found through here.
  return m_plane ? m_plane->FindByName(name) : nullptr;
}

void PlanarReflection::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_plane) m_plane->CollectByName(name, found);
}

void PlanarReflection::Draw(Renderer& renderer) {
  // Has to come before every branch, since DrawIfVisible below should judge the objects by their
  // own flags.
  RestoreOwnCull();
  if (m_reflected && m_plane) {
    if (OpenGLRenderer* gl = renderer.CastTo<OpenGLRenderer>()) {
      PlanarReflectionPass pass;
      pass.reflected = m_reflected;
      pass.plane = m_plane;
      pass.reflectance = reflectance;
      pass.stencil = stencil_value;
      pass.normal = normal;
      pass.point = point_on_plane;
      gl->DrawPlanarReflectionPass(pass);
    } else {
      renderer.DrawPlanarReflection(this);
    }
  } else if (m_reflected) {
    // With no plane there is nothing to mirror in, so the subtree is drawn plainly.
    m_reflected->DrawIfVisible(renderer);
  } else if (m_plane) {
    m_plane->DrawIfVisible(renderer);
  }
  // Reached from every branch, so neither object stays drawable through its other parents after
  // this node is done.
  SetCull();
}

void PlanarReflection::ComputeWorldBound() {
  if (m_reflected && m_plane) {
    // Starts from a copy of the first bound and grows it to take in the plane. With neither
    // object, the previous bound is left as it was.
    bound = m_reflected->bound;
    bound.Merge(m_plane->bound);
  } else if (m_reflected) {
    bound = m_reflected->bound;
  } else if (m_plane) {
    bound = m_plane->bound;
  }
}
