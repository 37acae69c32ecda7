/*
 * Declares the render state that assigns textures to texture units. A texture's index in the slot
 * array is its unit number, and the state shares ownership of what it holds through RefPtr. One
 * texture may sit in several slots or states at once.
 */
#pragma once

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/texture.h"

// Render state of kind texture: the textures of texture units 0 to 3.
class TextureState : public RenderState {
 public:
  static const TypeRecord TYPE;
  // Sets the array length, the accepted unit range and both size figures, so changing it also
  // changes the streamed size.
  static constexpr int MAX_TEXTURES = 4;
  static constexpr int STREAM_SIZE = 4 * MAX_TEXTURES;

  TextureState() = default;

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_TEXTURE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;
  // The state's controllers, then each texture's update.
  void Update(float time) override;

  void SetTexture(int unit, Texture* texture);
  // Borrowed pointer: the caller must take its own reference to keep the texture beyond the slot's
  // hold.
  Texture* GetTexture(int unit) const;
  // Returned as a RefPtr so that the texture can outlive its removal from the slot.
  RefPtr<Texture> DetachTexture(int unit);
  void DetachAllTextures();
  int GetQuantity() const;

 protected:
  // Protected, so outside code can neither delete a state directly nor create one on the stack.
  ~TextureState() override;

 private:
  RefPtr<Texture> m_textures[MAX_TEXTURES];
};
