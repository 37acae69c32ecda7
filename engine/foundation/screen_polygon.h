/*
 * Declares a streamable object that shares ownership of one TriMesh. It is either built from
 * vertex arrays or default-constructed and then filled by Load and Link.
 */
#pragma once

#include "engine/foundation/object.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/tri_mesh.h"

class Renderer;

// A polygon drawn in screen space: an Object holding a TriMesh fanned from
// its vertex 0. The renderer draws nothing for it.
class ScreenPolygon : public Object {
 public:
  static const TypeRecord TYPE;
  // Bytes this class adds to the base's stream size, for the mesh link that Save writes.
  static constexpr int STREAM_SIZE = 4;

  // Leaves the mesh unset until Link resolves one.
  ScreenPolygon() = default;
  ScreenPolygon(int vertex_quantity, SmartVector3fDataContainer* vertices, SmartVector3fDataContainer* normals,
                SmartColorRGBDataContainer* colors, SmartVector2fDataContainer* texture0,
                SmartVector2fDataContainer* texture1, SmartVector2fDataContainer* texture2,
                SmartVector2fDataContainer* texture3, SmartVector2fDataContainer* cgfx_texture);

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

  void Draw(Renderer& renderer);
  // The pointer is borrowed: a caller that keeps it beyond this object's life needs its own
  // reference. It can be null.
  TriMesh* GetMesh() const { return m_mesh; }

 protected:
  // Protected, so outside code cannot delete the object directly or create it on the stack.
  ~ScreenPolygon() override = default;

 private:
  RefPtr<TriMesh> m_mesh;
};
