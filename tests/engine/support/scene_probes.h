#pragma once
// Looking into scenes from tests: a node that counts what reaches it, and the
// first camera a tree holds.

#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/ref_ptr.h"

// Counts the draws that reach it and its world-state updates.
class Probe : public Node {
 public:
  Probe() : Node(0, 1) {}
  void Draw(Renderer&) override { ++draws; }
  void UpdateWorldState(float time) override {
    Node::UpdateWorldState(time);
    ++updates;
  }
  int draws = 0;
  int updates = 0;
};

// The camera of the first camera node found, depth first; null for none.
inline Camera* FirstCamera(const Node& node) {
  for (int i = 0; i < node.GetQuantity(); ++i) {
    RefPtr<Spatial> child = node.GetChild(i);
    if (!child) continue;
    if (const auto* held = child->CastTo<CameraNode>()) return held->GetCamera();
    if (const auto* inner = child->CastTo<Node>()) {
      if (Camera* found = FirstCamera(*inner)) return found;
    }
  }
  return nullptr;
}
