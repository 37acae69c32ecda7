/*
 * Holds a subject subtree under forced culling and lets it be drawn only from inside this node's
 * own Draw, where a texture is cast on it from a projector camera. Taking the subject saves its
 * force_cull flag and sets it to true; Draw puts the saved flag back for the length of one
 * projection pass, and the destructor gives it back for good. A streamed node gets its subject in
 * Link, not in Load, so the take happens there. Save, Load and Link share one fixed order: texture
 * unit, then subject, projector and texture.
 */
#include "engine/surfaces/planar/projected_texture.h"

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/opengl_renderer.h"

const TypeRecord ProjectedTexture::TYPE("QsgProjectedTexture", &Node::TYPE);

ProjectedTexture::ProjectedTexture() : Node(1, 1) {}

ProjectedTexture::ProjectedTexture(Spatial* subject, Camera* projector, Texture* texture, int32_t unit)
    : Node(1, 1), texture_unit(unit), m_subject(subject), m_projector(projector), m_texture(texture) {
  TakeSubject();
}

// A subject that outlives this node gets its own cull setting back; otherwise it would stay hidden
// with nothing left to draw it.
ProjectedTexture::~ProjectedTexture() {
  if (m_subject) m_subject->force_cull = m_subject_own_cull;
}

// Call this once for each subject taken. A second call on the same subject would save the forced
// true as the subject's own flag, and Draw would then find it culled.
void ProjectedTexture::TakeSubject() {
  if (!m_subject) return;
  m_subject_own_cull = m_subject->force_cull;
  m_subject->force_cull = true;
}

int ProjectedTexture::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &ProjectedTexture::CreateFromStream, nullptr);
}

Object* ProjectedTexture::CreateFromStream(Stream& stream) {
  return stream.LoadNew<ProjectedTexture>();
}

void ProjectedTexture::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.Read(texture_unit);
  // The three link ids are only queued here, null ones included, so that Link can resolve them in
  // the same order.
  for (int i = 0; i < 3; ++i) stream.ReadLink(link);
}

void ProjectedTexture::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  m_subject = stream.ResolveLink<Spatial>(link);
  m_projector = stream.ResolveLink<Camera>(link);
  m_texture = stream.ResolveLink<Texture>(link);
  // The pointer is first valid here, so this is the earliest point at which a loaded subject's
  // flag can be saved and replaced.
  TakeSubject();
}

bool ProjectedTexture::Register(Stream& stream) {
  if (!Node::Register(stream)) return false;
  if (m_subject) m_subject->Register(stream);
  if (m_projector) m_projector->Register(stream);
  if (m_texture) m_texture->Register(stream);
  return true;
}

void ProjectedTexture::Save(Stream& stream) const {
  Node::Save(stream);
  stream.Write(texture_unit);
  stream.WriteLink(m_subject);
  stream.WriteLink(m_projector);
  stream.WriteLink(m_texture);
}

StringTree* ProjectedTexture::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("texture unit =", texture_unit));
  tree->AddChild(Node::BuildStringTree(true));
  if (m_subject) tree->AddChild(m_subject->BuildStringTree(false));
  if (m_projector) tree->AddChild(m_projector->BuildStringTree(false));
  if (m_texture) tree->AddChild(m_texture->BuildStringTree(false));
  return tree;
}

int ProjectedTexture::GetMemorySize() const {
  return Node::GetMemorySize() + 4 * 4 + 4 + 1;
}

int ProjectedTexture::GetStreamSize() const {
  return Node::GetStreamSize() + STREAM_SIZE;
}

Object* ProjectedTexture::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  if (m_projector) {
    if (Object* found = m_projector->FindByName(name)) return found;
  }
  return m_texture ? m_texture->FindByName(name) : nullptr;
}

void ProjectedTexture::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_projector) m_projector->CollectByName(name, found);
  if (m_texture) m_texture->CollectByName(name, found);
}

void ProjectedTexture::Draw(Renderer& renderer) {
  if (!m_subject) return;
  // With a saved flag of false the subject is drawable during the pass; with true it stays culled,
  // as its owner asked.
  m_subject->force_cull = m_subject_own_cull;
  if (OpenGLRenderer* gl = renderer.CastTo<OpenGLRenderer>()) {
    TextureProjectionPass pass;
    pass.subject = m_subject;
    pass.projector = m_projector;
    pass.texture = m_texture;
    pass.texture_state = m_carrier;
    pass.unit = texture_unit;
    gl->DrawTextureProjectionPass(pass);
  } else {
    renderer.DrawTextureProjection(this);
  }
  // Hides the subject again so that a later traversal reaching it by another path does not draw it
  // without the projection.
  m_subject->force_cull = true;
}

void ProjectedTexture::ComputeWorldBound() {
  // Without a subject the bound keeps its previous value.
  if (m_subject) bound = m_subject->bound;
}
