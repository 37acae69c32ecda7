#pragma once

#include <cstdint>

#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"

// Draws a subtree with a picture cast on it from a projector camera, like a
// slide projector: the texture lands where the projector's frustum meets the
// subtree, combined by the texture's apply mode.
class ProjectedTexture : public Node {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 16;

  ProjectedTexture();
  // A unit of -1 takes the highest free texture unit at draw time.
  ProjectedTexture(Spatial* subject, Camera* projector, Texture* texture, int32_t unit = -1);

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
  void GetHeldSpatials(std::vector<RefPtr<Spatial>*>& held) override { held.push_back(&m_subject); }
  void ComputeWorldBound() override;

  Spatial* GetSubject() const { return m_subject; }
  Camera* GetProjector() const { return m_projector; }
  Texture* GetTexture() const { return m_texture; }
  bool GetSubjectOwnForceCull() const { return m_subject_own_cull; }

  int32_t texture_unit = -1;

 protected:
  ~ProjectedTexture() override;

 private:
  void TakeSubject();

  RefPtr<Spatial> m_subject;
  RefPtr<Camera> m_projector;
  RefPtr<Texture> m_texture;
  RefPtr<TextureState> m_carrier = new TextureState();
  bool m_subject_own_cull = false;
};
