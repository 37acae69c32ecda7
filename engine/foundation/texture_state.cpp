/*
 * Keeps a fixed row of texture slots as one render state and applies each object operation to all
 * of them. Each override runs the RenderState part first and then hands the slot array to the
 * shared counted_entries helpers. For streaming that order is part of the format: Load, Link and
 * Save must all treat the base before the slots.
 */
#include "engine/foundation/texture_state.h"

#include "engine/foundation/counted_entries.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord TextureState::TYPE("QsgTextureState", &RenderState::TYPE);

TextureState::~TextureState() {
  DetachAllTextures();
}

int TextureState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &TextureState::CreateFromStream, nullptr);
}

Object* TextureState::CreateFromStream(Stream& stream) {
  return stream.LoadNew<TextureState>();
}

int TextureState::RegisterDefaultState() {
  // Installs a state with no textures as the default; ReleaseDefaultState is its counterpart and
  // names it by kind, not by pointer.
  return render_state_detail::InstallDefault(new TextureState());
}

void TextureState::ReleaseDefaultState() {
  render_state_detail::ReleaseDefault(RS_TEXTURE);
}

void TextureState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  // Only the plain data and links are read here; the slots receive their textures in Link.
  counted_entries::Load(stream, link, m_textures);
}

void TextureState::Link(Stream& stream, StreamLink& link) {
  RenderState::Link(stream, link);
  counted_entries::Link(stream, link, m_textures);
}

bool TextureState::Register(Stream& stream) {
  // A refusal by the base also keeps the textures from being registered through this state.
  if (!RenderState::Register(stream)) return false;
  counted_entries::Register(stream, m_textures);
  return true;
}

void TextureState::Save(Stream& stream) const {
  RenderState::Save(stream);
  counted_entries::Save(stream, m_textures);
}

StringTree* TextureState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("quantity =", GetQuantity()));
  tree->AddChild(RenderState::BuildStringTree(true));
  counted_entries::AddTrees(tree, m_textures);
  return tree;
}

int TextureState::GetMemorySize() const {
  return RenderState::GetMemorySize() + 8 * MAX_TEXTURES;
}

int TextureState::GetStreamSize() const {
  // The slot part is the same size however many units hold a texture.
  return RenderState::GetStreamSize() + STREAM_SIZE;
}

Object* TextureState::FindByName(const char* name) {
  // A match in the base part wins over textures of the same name.
  if (Object* found = RenderState::FindByName(name)) return found;
  return counted_entries::FindByName(name, m_textures);
}

void TextureState::CollectByName(const char* name, std::vector<Object*>& found) {
  RenderState::CollectByName(name, found);
  counted_entries::CollectByName(name, found, m_textures);
}

void TextureState::Update(float time) {
  RenderState::Update(time);
  // A texture named by several units, or by other states, updates once a pass.
  for (const RefPtr<Texture>& texture : m_textures) {
    // The result is ignored, since false only means the texture was already updated in this pass.
    if (texture) texture->UpdateOnce(time);
  }
}

void TextureState::SetTexture(int unit, Texture* texture) {
  // Units outside 0 to 3 are silently ignored. Null empties a slot, and slots may be filled in any
  // order, so loops over them must expect gaps.
  if (unit >= 0 && unit < MAX_TEXTURES) m_textures[unit] = texture;
}

Texture* TextureState::GetTexture(int unit) const {
  // Null means either an empty slot or a unit out of range, such as 4.
  return unit >= 0 && unit < MAX_TEXTURES ? m_textures[unit].Get() : nullptr;
}

RefPtr<Texture> TextureState::DetachTexture(int unit) {
  return counted_entries::Detach(unit, m_textures);
}

void TextureState::DetachAllTextures() {
  counted_entries::Clear(m_textures);
}

int TextureState::GetQuantity() const {
  return counted_entries::Count(m_textures);
}
