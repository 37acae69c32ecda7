#pragma once

#include "engine/foundation/node.h"
#include "engine/foundation/plane.h"

// A node split by a plane: child slot 0 holds what lies on the positive
// side, slot 1 what lies in the plane, slot 2 the negative side. It draws
// the far side before the near one, and the far side only when the view
// cone reaches across the plane.
class BspNode : public Node {
 public:
  static const TypeRecord TYPE;
  enum Slot { POSITIVE = 0, COINCIDENT = 1, NEGATIVE = 2 };

  BspNode();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  void Draw(Renderer& renderer) override;
  // Node's update, then the world plane from the world matrix.
  void UpdateWorldState(float time) override;

  RefPtr<Spatial> GetPositiveChild() const { return GetChild(POSITIVE); }
  RefPtr<Spatial> GetNegativeChild() const { return GetChild(NEGATIVE); }
  RefPtr<Spatial> SetPositiveChild(Spatial* child) { return SetChild(POSITIVE, child); }
  RefPtr<Spatial> SetNegativeChild(Spatial* child) { return SetChild(NEGATIVE, child); }
  RefPtr<Spatial> DetachPositiveChild() { return DetachChildAt(POSITIVE); }
  RefPtr<Spatial> DetachNegativeChild() { return DetachChildAt(NEGATIVE); }

  // The leaf reached by descending by the world plane's side of the point;
  // null when the descent meets a missing child or one that is no BspNode.
  // Each level is paid into the frame's work before it is visited: null once
  // the frame is spent.
  BspNode* GetContainingNode(const Vector3& point);

  // True when a view cone with apex on one side of the plane (facing along
  // direction, with the squared cosine of its half angle) reaches the other side.
  static bool SeesAcross(float side_distance, float facing, float cos_squared);

  Plane model_plane{Vector3(0.0f, 0.0f, 0.0f), 0.0f};
  Plane world_plane{Vector3(0.0f, 0.0f, 0.0f), 0.0f};

 protected:
  ~BspNode() override = default;
  void LoadPlane(Stream& stream);
  void SavePlane(Stream& stream) const;
  // The positive, then negative child, drawn far side first.
  void DrawSides(Renderer& renderer);
  // The child in the slot, or null for an empty one or one beyond the array.
  Spatial* SlotAt(int index) const;
};
