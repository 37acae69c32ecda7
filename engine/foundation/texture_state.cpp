#include "engine/foundation/texture_state.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord TextureState::TYPE("QsgTextureState", &RenderState::TYPE);

namespace {

RefPtr<RenderState> g_default;

}  // namespace

TextureState::~TextureState() { DetachAllTextures(); }

int TextureState::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &TextureState::CreateFromStream, nullptr);
}

Object* TextureState::CreateFromStream(Stream& stream) {
  TextureState* state = new TextureState();
  state->Load(stream, stream.CreateLink(state));
  return state;
}

int TextureState::RegisterDefaultState() { return render_state_detail::InstallDefault(g_default, new TextureState()); }

void TextureState::ReleaseDefaultState() { render_state_detail::ReleaseDefault(g_default); }

void TextureState::Load(Stream& stream, StreamLink& link) {
  RenderState::Load(stream, link);
  for (int i = 0; i < MAX_TEXTURES; ++i) stream.ReadLink(link);
}

void TextureState::Link(Stream& stream, StreamLink& link) {
  RenderState::Link(stream, link);
  for (RefPtr<Texture>& texture : m_textures) texture = stream.ResolveLink<Texture>(link);
}

bool TextureState::Register(Stream& stream) {
  if (!RenderState::Register(stream)) return false;
  for (const RefPtr<Texture>& texture : m_textures) {
    if (texture) texture->Register(stream);
  }
  return true;
}

void TextureState::Save(Stream& stream) const {
  RenderState::Save(stream);
  for (const RefPtr<Texture>& texture : m_textures) stream.WriteLink(texture);
}

StringTree* TextureState::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("quantity =", GetQuantity()));
  tree->AddChild(RenderState::BuildStringTree(true));
  for (const RefPtr<Texture>& texture : m_textures) {
    if (texture) tree->AddChild(texture->BuildStringTree(false));
  }
  return tree;
}

int TextureState::GetMemorySize() const { return RenderState::GetMemorySize() + 8 * MAX_TEXTURES; }

int TextureState::GetStreamSize() const { return RenderState::GetStreamSize() + STREAM_SIZE; }

Object* TextureState::FindByName(const char* name) {
  if (Object* found = RenderState::FindByName(name)) return found;
  for (const RefPtr<Texture>& texture : m_textures) {
    if (!texture) continue;
    if (Object* found = texture->FindByName(name)) return found;
  }
  return nullptr;
}

void TextureState::CollectByName(const char* name, std::vector<Object*>& found) {
  RenderState::CollectByName(name, found);
  for (const RefPtr<Texture>& texture : m_textures) {
    if (texture) texture->CollectByName(name, found);
  }
}

void TextureState::Update(float time) {
  RenderState::Update(time);
  for (const RefPtr<Texture>& texture : m_textures) {
    if (texture) texture->Update(time);
  }
}

void TextureState::SetTexture(int unit, Texture* texture) {
  if (unit >= 0 && unit < MAX_TEXTURES) m_textures[unit] = texture;
}

Texture* TextureState::GetTexture(int unit) const {
  return unit >= 0 && unit < MAX_TEXTURES ? m_textures[unit].Get() : nullptr;
}

RefPtr<Texture> TextureState::DetachTexture(int unit) {
  if (unit < 0 || unit >= MAX_TEXTURES) return nullptr;
  RefPtr<Texture> texture = m_textures[unit];
  m_textures[unit] = nullptr;
  return texture;
}

void TextureState::DetachAllTextures() {
  for (RefPtr<Texture>& texture : m_textures) texture = nullptr;
}

int TextureState::GetQuantity() const {
  int quantity = 0;
  for (const RefPtr<Texture>& texture : m_textures) quantity += texture ? 1 : 0;
  return quantity;
}
