#pragma once

#include <vector>

#include "engine/foundation/matrix4.h"
#include "engine/foundation/object.h"
#include "engine/foundation/vector3.h"
#include "engine/foundation/weak_link.h"

class ConvexRegion;
class Renderer;

// A convex polygon (door, window) in the model space of the region that
// holds it, leading to an adjacent region. The adjacent region is a weak
// link, not a counted reference: regions and portals form cycles.
class Portal : public Object {
 public:
  static const TypeRecord TYPE;

  Portal() = default;
  Portal(std::vector<Vector3> model_vertices, ConvexRegion* adjacent, bool open);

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

  // World vertices = the holding region's world matrix applied to the model
  // vertices; paid into the frame's work, and not done again for the matrix
  // they were last placed by.
  void UpdateWorldVertices(const Matrix4& world);
  // Narrows the camera's culling volume by the portal's edges and draws the
  // adjacent region; nothing for a closed, culled or degenerate portal, or
  // once the frame's work is spent (the culling and planes are paid first).
  void Draw(Renderer& renderer);

  int GetVertexCount() const { return static_cast<int>(m_model_vertices.size()); }
  const std::vector<Vector3>& GetModelVertices() const { return m_model_vertices; }
  const std::vector<Vector3>& GetWorldVertices() const { return m_world_vertices; }
  ConvexRegion* GetAdjacentRegion() const { return m_adjacent; }
  void SetAdjacentRegion(ConvexRegion* region);

  bool open = false;

 protected:
  ~Portal() override = default;

 private:
  std::vector<Vector3> m_model_vertices;
  std::vector<Vector3> m_world_vertices;
  Matrix4 m_placed_by{};
  bool m_placed = false;
  WeakLink<ConvexRegion> m_adjacent;
};
