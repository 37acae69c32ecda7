/*
 * Declares a node that holds a subtree by reference instead of attaching it as a child, along with
 * the states its gloss pass needs. Between draws the subtree's force-cull flag stays set, and its
 * own value is kept here.
 */
#pragma once

#include <cstdint>

#include "engine/foundation/blending_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"

// Draws a subtree twice: its specular highlights, then its base colour with
// a gloss texture whose alpha scales the highlights underneath.
class GlossMap : public Node {
 public:
  static const TypeRecord TYPE;

  GlossMap();
  // Builds both states itself; gloss is placed at the given unit, if that is 0 to 3.
  GlossMap(Spatial* object, Texture* gloss, int32_t unit);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;
  void Draw(Renderer& renderer) override;
  // Hands out the address of the reference, so a caller can replace the object as well as read it.
  void GetHeldSpatials(std::vector<RefPtr<Spatial>*>& held) override { held.push_back(&m_object); }
  void ComputeWorldBound() override;

  Spatial* GetObject() const { return m_object; }
  TextureState* GetTextureState() const { return m_texture_state; }
  BlendingState* GetBlendingState() const { return m_blending_state; }
  // The flag the object had when it was taken, not the forced one it carries between draws.
  bool GetObjectOwnForceCull() const { return m_object_own_cull; }

  int32_t texture_unit = 0;

 protected:
  ~GlossMap() override;

 private:
  RefPtr<Spatial> m_object;
  RefPtr<TextureState> m_texture_state;
  RefPtr<BlendingState> m_blending_state;
  bool m_object_own_cull = false;
};
