#pragma once

#include <cstddef>
#include <vector>

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/spatial.h"

// Interior node of the scene graph: a growable array of child slots (empty
// slots are null) that carries every pass down to its children. The node
// holds one reference to each child; a child's parent link is a plain pointer.
class Node : public Spatial {
 public:
  static const TypeRecord TYPE;
  // Deepest nesting a stream may build (the passes recurse once per level).
  static constexpr int MAX_STREAM_DEPTH = 1024;
  // Largest number of slots one growth adds, whatever the stored grow step.
  static constexpr int MAX_GROW_STEP = 1 << 16;

  explicit Node(int quantity = 1, int grow_by = 1);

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

  void UpdatePreprocessControllers(float time) override;
  void UpdatePostprocessControllers(float time) override;
  void Pick(const Vector3& origin, const Vector3& direction, std::vector<PickRecord*>& results) override;
  void Draw(Renderer& renderer) override;
  void UpdateWorldState(float time) override;
  void ComputeWorldBound() override;
  void PassRenderStates(RenderStateStack& stack) override;

  int GetQuantity() const { return static_cast<int>(m_children.size()); }
  int GetUsed() const { return m_used; }
  int GetGrowBy() const { return m_grow_by; }
  void SetGrowBy(int grow_by) { m_grow_by = grow_by; }

  // Null for an empty slot or an index outside the array.
  RefPtr<Spatial> GetChild(int index) const;
  // The previous occupant; beyond the end the array grows to index + grow by
  // slots (at least index + 1). A child that is this node or one of its
  // ancestors is refused (null returned, nothing changed).
  RefPtr<Spatial> SetChild(int index, Spatial* child);
  // The slot the child went to, or -1 for null or a refused child.
  int AttachChild(Spatial* child);
  // The slot the child had, or -1.
  int DetachChild(Spatial* child);
  RefPtr<Spatial> DetachChildAt(int index);

  // True when child may hang below this node without closing a loop.
  bool CanHold(const Spatial* child) const;

 protected:
  ~Node() override;
  // The non-null children's world state and bound.
  void UpdateChildren(float time);
  // UpdateChildren inside a draw: down the whole subtree, every slot walked
  // and every spatial updated is paid into the frame's work before it is, and
  // the walk ends once the frame is spent.
  void UpdateChildrenPaid(float time);
  // Frame units of one spatial's own update: a unit and a check per
  // render-state entry it names.
  static std::size_t UpdateWorkOf(const Spatial& spatial);
  // Frame units of a spatial's bound: a unit per slot a node merges.
  static std::size_t BoundWorkOf(const Spatial& spatial);
  // Draws the children without paying for the slots (the caller has).
  void DrawChildren(Renderer& renderer);
  // Makes this node the child's parent (and the holder of its controlled
  // count), or gives that up when this node is the parent.
  void Adopt(Spatial* child);
  void Release(Spatial* child);
  // Raises the subtree heights of this node and its ancestors for a new child.
  void NoteChildHeight(const Spatial* child);
  // Length of an array of current entries grown by the step (below 1 counts
  // as 1, above MAX_GROW_STEP as MAX_GROW_STEP) and holding at least needed.
  static int GrownSize(int current, int needed, int grow_by);

  std::vector<RefPtr<Spatial>> m_children;
  int m_grow_by;
  int m_used = 0;
};
