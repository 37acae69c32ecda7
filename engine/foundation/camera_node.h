#pragma once

#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

// Node that carries a camera placed by the node's world matrix with its offset.
class CameraNode : public Node {
 public:
  static const TypeRecord TYPE;

  explicit CameraNode(int quantity = 1, int grow_by = 1, Camera* camera = nullptr);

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
  void UpdateWorldState(float time) override;

  // World matrix x the offset transform: the matrix the camera takes.
  Matrix4 ComputeCameraMatrix() const;
  Camera* GetCamera() const { return m_camera; }
  void SetCamera(Camera* camera) { m_camera = camera; }

 protected:
  ~CameraNode() override;

 private:
  RefPtr<Camera> m_camera;
};
