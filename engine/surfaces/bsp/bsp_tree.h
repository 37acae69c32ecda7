#pragma once

#include <deque>

#include "engine/surfaces/bsp/bsp_node.h"
#include "engine/surfaces/bsp/bsp_triangle.h"

using BspTriangleList = std::deque<BspTriangle>;

// A BSP node that builds its subtree from triangles: the first triangle's
// plane splits the others (triangles crossing it are cut) and each side
// becomes a new tree.
class BspTree : public BspNode {
 public:
  static const TypeRecord TYPE;

  BspTree() = default;
  // Consumes the list; an empty list gives a node with a zero plane.
  explicit BspTree(BspTriangleList& triangles);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  StringTree* BuildStringTree(bool full) const override;

  static void AddTriangle(BspTriangleList& list, const Vector3& v0, const Vector3& v1, const Vector3& v2,
                          const Vector3* normals = nullptr, const ColorRGB* colors = nullptr,
                          const Vector2* texture_coordinates = nullptr);

  // The triangles that lie in this node's plane (not streamed).
  const BspTriangleList& GetCoincidentTriangles() const { return m_coincident; }

 protected:
  ~BspTree() override = default;

 private:
  void Build(BspTriangleList& triangles);
  void ClassifyTriangle(const BspTriangle& triangle, BspTriangleList& positive, BspTriangleList& negative);

  BspTriangleList m_coincident;
};
