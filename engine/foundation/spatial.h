#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/bounding_sphere.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/matrix3.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/object.h"
#include "engine/foundation/quaternion.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/vector3.h"

class Node;
class PickRecord;
class Renderer;
class RenderStateStack;

// Abstract base of every scene-graph node: local and offset (pivot)
// transforms, world matrices, bound, visibility, the attached render states
// and the chain of procedural effects. A host runs the update passes on a
// scene root once per frame; a renderer walks the graph through DrawIfVisible.
//
// UpdateWorldState keeps the world matrices and the world triple current: world
// rotate = parent's x R(local rotate), world translate = parent's scale x
// (parent's rotate x local translate) + parent's translate, world scale =
// parent's x the largest local scale factor. Drawing uses the world matrix
// with offset only.
class Spatial : public Object {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 121;  // plus 4 per render state

  static int RegisterStreamFactory();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Link(Stream& stream, StreamLink& link) override;
  bool Register(Stream& stream) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  int ExportHostParameters(PlayerContext* context) override;
  Object* FindByName(const char* name) override;
  void CollectByName(const char* name, std::vector<Object*>& found) override;

  virtual void UpdatePreprocessControllers(float time);
  virtual void UpdatePostprocessControllers(float time);
  virtual void Pick(const Vector3& origin, const Vector3& direction, std::vector<PickRecord*>& results);
  virtual void Draw(Renderer& renderer) = 0;
  virtual void DrawEffects(Renderer& renderer);
  // States, effects, TRANSFORM controllers, then the world matrices.
  virtual void UpdateWorldState(float time);
  virtual void ComputeWorldBound() = 0;
  virtual void PassRenderStates(RenderStateStack& stack) = 0;
  // The spatials this one holds a count on besides a node's children (the
  // object an effect node draws), as slots that may be cleared.
  virtual void GetHeldSpatials(std::vector<RefPtr<Spatial>*>& held) { (void)held; }

  // Propagates render states into the subtree; null means "from outside":
  // a stack is made and the ancestors' states are pushed first, and nothing is
  // done when nothing that a resolve reads changed since this subtree's last one.
  void ResolveRenderStates(RenderStateStack* stack);
  void UpdateAncestorBounds();
  void UpdateWorldStateFromRoot(float time);
  void UpdateTransformsAndBounds(float time, bool initiator);
  // Draw unless culled or hidden; reaching the spatial is paid into the
  // frame's work first, drawn or not.
  void DrawIfVisible(Renderer& renderer);
  // Draw, as a step of a draw walk: entering the spatial is paid into the
  // frame's work first, and nothing is drawn once the frame is spent. Walks
  // enter what they draw through here (a portal's region pays its own entry).
  void DrawPaid(Renderer& renderer);
  void PushStatesFromRoot(RenderStateStack& stack);
  void PopStatesToRoot(RenderStateStack& stack);

  // The first attached state of the kind in list order, or null; O(1).
  RefPtr<RenderState> GetRenderState(int kind) const;
  // Replaces the attached state of the same kind (returning it) or puts the
  // state at the front of the list (returning null).
  RefPtr<RenderState> SetRenderState(RenderState* state);
  RefPtr<RenderState> RemoveRenderState(int kind);
  void RemoveAllRenderStates();
  int GetRenderStateCount() const { return static_cast<int>(m_render_states.size()); }
  RenderState* GetRenderStateAt(int index) const;

  bool AttachEffect(EffectState* effect);
  bool DetachEffect(EffectState* effect);
  EffectState* GetEffects() const { return m_effects; }

  Node* GetParent() const { return m_parent; }
  // Number of ancestors, and an upper bound of the levels below this node.
  int GetDepth() const;
  int GetSubtreeHeight() const { return m_subtree_height; }
  // Nodes of the subtree (this one included) whose controller chain is not
  // empty; the controller passes skip subtrees without any.
  int GetControlledCount() const { return m_controlled_count; }

  // World matrix = parent's world matrix x T x R x Rs^-1 x S x Rs of the given fields.
  static Matrix4 ComposeTransform(const Matrix4& base, const Vector3& translate, const Quaternion& rotate,
                                  const Vector3& scale, const Quaternion& scale_rotation);

  Quaternion local_rotate{0.0f, 0.0f, 0.0f, 0.0f};          // 1026
  Vector3 local_translate{0.0f, 0.0f, 0.0f};                // 1025
  Vector3 local_scale{1.0f, 1.0f, 1.0f};                    // 1027
  Quaternion local_scale_rotation{0.0f, 0.0f, 0.0f, 0.0f};  // 1028
  bool visible = true;                                      // 1029
  Quaternion offset_rotate{0.0f, 0.0f, 0.0f, 0.0f};
  Vector3 offset_translate{0.0f, 0.0f, 0.0f};
  Vector3 offset_scale{1.0f, 1.0f, 1.0f};
  Quaternion offset_scale_rotation{0.0f, 0.0f, 0.0f, 0.0f};
  Matrix3 world_rotate = Matrix3::IDENTITY;
  Vector3 world_translate{0.0f, 0.0f, 0.0f};
  float world_scale = 1.0f;
  Matrix4 world_matrix = Matrix4::IDENTITY;
  Matrix4 world_matrix_with_offset = Matrix4::IDENTITY;
  BoundingSphere bound;
  bool force_cull = false;
  bool identity_model = false;

 protected:
  ~Spatial() override;
  Spatial();
  // The world matrices from the parent's world matrix and the local and offset fields.
  void ComputeWorldMatrices();
  // The world rotation, translation and largest scale from the parent's and the local rotation.
  void ComputeWorldTriple(const Matrix3& rotation, bool plain_rotation);
  void RunControllers(int mode, float time);
  void OnControllerChainChanged() override;

 private:
  friend class Node;

  // Adds to the controlled count of this node and its ancestors.
  void AddControlled(int delta);
  // Pushes this node's states, passes the stack on, pops them.
  void ResolveWith(RenderStateStack& stack);
  // Finds the first entry of each kind again; called wherever the list changes.
  void IndexRenderStates();

  Node* m_parent = nullptr;
  int m_subtree_height = 0;
  int m_controlled_count = 0;
  bool m_controlled = false;
  std::vector<RefPtr<RenderState>> m_render_states;
  // The first entry of each kind in m_render_states (held by the list).
  RenderState* m_first_state[RS_QUANTITY] = {};
  RefPtr<EffectState> m_effects;
  // The render-state epoch of this subtree's last resolve from outside; 0 never.
  std::uint64_t m_resolved_epoch = 0;
};
