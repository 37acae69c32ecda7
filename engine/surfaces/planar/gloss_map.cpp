/*
 * Sets up the texture and blending states for a gloss pass and passes them, with the subtree to
 * draw, to the renderer. The subtree is force-culled from the moment the constructor or Link takes
 * it; Draw restores its own flag for one pass and then culls it again, and the destructor restores
 * it for good. Load, Link and Save share one fixed order of fields and links.
 */
#include "engine/surfaces/planar/gloss_map.h"

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"
#include "engine/render/opengl_renderer.h"

const TypeRecord GlossMap::TYPE("QsgGlossMap", &Node::TYPE);

GlossMap::GlossMap() : Node(1, 1) {}

GlossMap::GlossMap(Spatial* object, Texture* gloss, int32_t unit) : Node(1, 1), texture_unit(unit), m_object(object) {
  if (m_object) {
    // Read before the next line overwrites it; this is the value Draw and the destructor put back.
    m_object_own_cull = m_object->force_cull;
    m_object->force_cull = true;
  }
  m_texture_state = new TextureState();
  // Only units 0 to 3 are accepted. Any other value leaves the new texture state without the gloss
  // texture.
  if (unit >= 0 && unit < 4) m_texture_state->SetTexture(unit, gloss);
  m_blending_state = new BlendingState();
  m_blending_state->enabled = true;
  // The result is source + destination * source alpha, so the gloss alpha scales what was drawn
  // before. With 0.6 in the frame buffer, a base colour of 0.3 and alpha 0.5 give 0.3 + 0.6 * 0.5
  // = 0.6.
  m_blending_state->source_function = BlendingState::FACTOR_ONE;
  m_blending_state->destination_function = BlendingState::FACTOR_SRC_ALPHA;
  m_blending_state->source_alpha_function = BlendingState::FACTOR_ONE;
  m_blending_state->destination_alpha_function = BlendingState::FACTOR_SRC_ALPHA;
}

GlossMap::~GlossMap() {
  if (m_object) m_object->force_cull = m_object_own_cull;
}

int GlossMap::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &GlossMap::CreateFromStream, nullptr);
}

Object* GlossMap::CreateFromStream(Stream& stream) {
  return stream.LoadNew<GlossMap>();
}

void GlossMap::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.Read(texture_unit);
  // Object, texture state and blending state, in the order Save writes them and Link resolves
  // them.
  for (int i = 0; i < 3; ++i) stream.ReadLink(link);
}

void GlossMap::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  m_object = stream.ResolveLink<Spatial>(link);
  m_texture_state = stream.ResolveLink<TextureState>(link);
  m_blending_state = stream.ResolveLink<BlendingState>(link);
  if (m_object) {
    // The pointer exists only once its link is resolved, so the flag is captured here and not in
    // Load.
    m_object_own_cull = m_object->force_cull;
    m_object->force_cull = true;
  }
}

bool GlossMap::Register(Stream& stream) {
  if (!Node::Register(stream)) return false;
  if (m_object) m_object->Register(stream);
  if (m_texture_state) m_texture_state->Register(stream);
  if (m_blending_state) m_blending_state->Register(stream);
  return true;
}

void GlossMap::Save(Stream& stream) const {
  Node::Save(stream);
  stream.Write(texture_unit);
  stream.WriteLink(m_object);
  stream.WriteLink(m_texture_state);
  stream.WriteLink(m_blending_state);
}

StringTree* GlossMap::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("texture unit =", texture_unit));
  tree->AddChild(Node::BuildStringTree(true));
  if (m_object) tree->AddChild(m_object->BuildStringTree(false));
  if (m_texture_state) tree->AddChild(m_texture_state->BuildStringTree(false));
  if (m_blending_state) tree->AddChild(m_blending_state->BuildStringTree(false));
  return tree;
}

int GlossMap::GetMemorySize() const {
  return Node::GetMemorySize() + 3 * 4 + 4 + 1;
}

int GlossMap::GetStreamSize() const {
  // The texture unit takes 4 bytes and the three links 4 each: 4 + 12 = 16.
  return Node::GetStreamSize() + 16;
}

Object* GlossMap::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  // The two states are searched after the node itself, and the first match wins. The drawn object
  // is not searched.
  if (m_texture_state) {
    if (Object* found = m_texture_state->FindByName(name)) return found;
  }
  return m_blending_state ? m_blending_state->FindByName(name) : nullptr;
}

void GlossMap::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_texture_state) m_texture_state->CollectByName(name, found);
  if (m_blending_state) m_blending_state->CollectByName(name, found);
}

void GlossMap::Draw(Renderer& renderer) {
  if (!m_object) return;
  // Without this the subtree would still carry the forced flag during its own pass.
  m_object->force_cull = m_object_own_cull;
  if (OpenGLRenderer* gl = renderer.CastTo<OpenGLRenderer>()) {
    GlossMapPass pass;
    pass.object = m_object;
    pass.texture_state = m_texture_state;
    pass.blending = m_blending_state;
    pass.unit = texture_unit;
    gl->DrawGlossMapPass(pass);
  } else {
    renderer.DrawGlossMap(this);
  }
  m_object->force_cull = true;
}

void GlossMap::ComputeWorldBound() {
  // Follows the object's bound and ignores this node's children; the object has to be updated
  // first.
  if (m_object) bound = m_object->bound;
}
