/*
 * Keeps an array of child slots, some of them possibly empty, and carries updates, drawing,
 * picking, searches and streaming down to the children. Attaching and detaching go through Adopt
 * and Release, which keep the parent pointer, the controller counts and the render state epoch in
 * step with the slots. World updates run downwards while bounds are gathered on the way back up.
 * During a draw, walks are paid for through DrawWork and stop when a payment is refused.
 */
#include "engine/foundation/node.h"

#include <algorithm>
#include <cstdint>

#include "engine/foundation/draw_work.h"
#include "engine/foundation/render_state_epoch.h"
#include "engine/foundation/render_state_stack.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Node::TYPE("QsgNode", &Spatial::TYPE);

namespace {

// Asks for the lines of a node the update reads and writes, so that the next
// sibling's misses overlap this one's work.
void PrefetchForUpdate(const Spatial* s) {
  if (s == nullptr) return;
  const char* p = reinterpret_cast<const char*>(s);
  // The second argument asks for write access. A leaf may be smaller than a Node, but a prefetch
  // past its end does not fault.
  for (std::size_t line = 0; line < sizeof(Node); line += 64) __builtin_prefetch(p + line, 1);
}

// Set while a draw updates a subtree: its walks pay as they go.
thread_local bool t_paid_update = false;

}  // namespace

Node::Node(int quantity, int grow_by)
    : m_children(static_cast<std::size_t>(quantity > 0 ? quantity : 0)), m_grow_by(grow_by) {}

// Children can outlive the node through other references, so each is detached to clear its parent
// pointer.
Node::~Node() {
  for (int i = 0; i < GetQuantity(); ++i) DetachChildAt(i);
}

int Node::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Node::CreateFromStream, nullptr);
}

Object* Node::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Node>(1, 1);
}

void Node::Load(Stream& stream, StreamLink& link) {
  Spatial::Load(stream, link);
  int32_t grow_by = 1;
  stream.Read(grow_by);
  m_grow_by = grow_by;
  if (stream.GetVersion().GetNumber() == 100) {
    int32_t stored_used = 0;
    stream.Read(stored_used);  // never trusted: recounted by Link
  }
  int32_t count = 0;
  stream.ReadCount(count, 4);
  for (int i = 0; i < GetQuantity(); ++i) DetachChildAt(i);
  m_children.clear();
  m_children.resize(static_cast<std::size_t>(count));
  m_used = 0;
  // One link is read per slot, empty ones included, and Link resolves them in the same order.
  for (int32_t i = 0; i < count; ++i) stream.ReadLink(link);
}

void Node::Link(Stream& stream, StreamLink& link) {
  Spatial::Link(stream, link);
  // Walked once: the top of this node's tree, and its depth.
  const Spatial* top = this;
  int depth = 0;
  for (; top->GetParent() != nullptr; top = top->GetParent()) ++depth;
  for (int i = 0; i < GetQuantity(); ++i) {
    // Resolved before any test, so that a skipped child still uses up its link and the later slots
    // stay aligned.
    Spatial* child = stream.ResolveLink<Spatial>(link);
    if (child == nullptr) continue;
    // A stream builds a tree: a child already held by another node, or by an
    // earlier slot of this one, stays where it is; nothing above is walked.
    if (child->GetParent() != nullptr) continue;
    // A child without a parent closes a loop only as the top of this tree.
    if (child == top) {
      stream.RefuseLink();
      continue;
    }
    // depth counts the ancestors of this node: with 3 above it and a child of height 2, the sum is
    // 3 + 1 + 2 = 6.
    if (depth + 1 + child->GetSubtreeHeight() > MAX_STREAM_DEPTH) {
      stream.RefuseLink();  // nested too deeply to walk
      continue;
    }
    SetChild(i, child);
  }
}

bool Node::Register(Stream& stream) {
  // A false result from the base ends the walk here, before the children and the light of a
  // derived node.
  if (!Spatial::Register(stream)) return false;
  for (const RefPtr<Spatial>& child : m_children) {
    if (child) child->Register(stream);
  }
  return true;
}

void Node::Save(Stream& stream) const {
  Spatial::Save(stream);
  stream.Write(static_cast<int32_t>(m_grow_by));
  stream.Write(static_cast<int32_t>(m_children.size()));
  for (const RefPtr<Spatial>& child : m_children) stream.WriteLink(child);
}

StringTree* Node::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("quantity =", GetQuantity()));
  tree->AddString(FormatInt("grow by =", m_grow_by));
  tree->AddString(FormatInt("used =", m_used));
  tree->AddChild(Spatial::BuildStringTree(true));
  for (const RefPtr<Spatial>& child : m_children) {
    if (child) tree->AddChild(child->BuildStringTree(false));
  }
  return tree;
}

int Node::GetMemorySize() const {
  return Spatial::GetMemorySize() + 12 + 8 * GetQuantity();
}

int Node::GetStreamSize() const {
  return Spatial::GetStreamSize() + 8 + 4 * GetQuantity();
}

Object* Node::FindByName(const char* name) {
  if (Object* found = Spatial::FindByName(name)) return found;
  for (const RefPtr<Spatial>& child : m_children) {
    if (!child) continue;
    if (Object* found = child->FindByName(name)) return found;
  }
  return nullptr;
}

void Node::CollectByName(const char* name, std::vector<Object*>& found) {
  Spatial::CollectByName(name, found);
  for (const RefPtr<Spatial>& child : m_children) {
    if (child) child->CollectByName(name, found);
  }
}

void Node::UpdatePreprocessControllers(float time) {
  Spatial::UpdatePreprocessControllers(time);
  for (const RefPtr<Spatial>& child : m_children) {
    // Adopt and Release keep this count current through AddControlled, so a subtree with a count
    // of 0 is skipped whole.
    if (child && child->m_controlled_count > 0) child->UpdatePreprocessControllers(time);
  }
}

void Node::UpdatePostprocessControllers(float time) {
  Spatial::UpdatePostprocessControllers(time);
  for (const RefPtr<Spatial>& child : m_children) {
    if (child && child->m_controlled_count > 0) child->UpdatePostprocessControllers(time);
  }
}

void Node::Pick(const Vector3& origin, const Vector3& direction, std::vector<PickRecord*>& results) {
  // A ray that misses the bound skips the whole subtree, so picking relies on bounds from a
  // finished update.
  if (!bound.TestRay(origin, direction)) return;
  for (const RefPtr<Spatial>& child : m_children) {
    if (child) child->Pick(origin, direction, results);
  }
}

// With 10 slots and 7 in use, 3 empty slots are paid for here; a refused payment leaves the
// children undrawn.
void Node::Draw(Renderer& renderer) {
  // Every slot walked is paid: the empty ones here, each child as it is
  // reached, drawn or not.
  if (!DrawWork::Take(DrawWork::EMPTY_SLOT * static_cast<std::size_t>(GetQuantity() - m_used))) return;
  DrawChildren(renderer);
}

void Node::DrawChildren(Renderer& renderer) {
  for (const RefPtr<Spatial>& child : m_children) {
    if (child) child->DrawIfVisible(renderer);
  }
}

std::size_t Node::UpdateWorkOf(const Spatial& spatial) {
  return DrawWork::NODE + static_cast<std::size_t>(spatial.GetRenderStateCount());
}

// ComputeWorldBound visits every slot of a node, empty or not, so the slot count is its cost;
// other spatials add nothing.
std::size_t Node::BoundWorkOf(const Spatial& spatial) {
  const Node* node = spatial.CastTo<Node>();
  return node != nullptr ? static_cast<std::size_t>(node->GetQuantity()) : 0;
}

void Node::UpdateChildren(float time) {
  const bool paid = t_paid_update;
  if (paid && !DrawWork::Take(DrawWork::EMPTY_SLOT * static_cast<std::size_t>(GetQuantity() - m_used))) return;
  const std::size_t count = m_children.size();
  for (std::size_t i = 0; i < count; ++i) {
    Spatial* child = m_children[i];
    if (child == nullptr) continue;
    // Paid before the child is touched. On refusal this child and its later siblings keep their
    // previous world state and bounds.
    if (paid && !DrawWork::Take(UpdateWorkOf(*child) + BoundWorkOf(*child))) return;
    if (i + 1 < count) PrefetchForUpdate(m_children[i + 1]);
    // The order matters: a child node updates its own children and their bounds in this call, and
    // ComputeWorldBound then merges those fresh bounds.
    child->UpdateWorldState(time);
    child->ComputeWorldBound();
  }
}

// Marks the updates below as paid for this thread. The destructor of Restore puts the former value
// back on every way out, so a nested call does not end the paid mode of the outer one.
void Node::UpdateChildrenPaid(float time) {
  const bool outer = t_paid_update;
  t_paid_update = true;
  struct Restore {
    bool value;
    ~Restore() { t_paid_update = value; }
  } restore{outer};
  UpdateChildren(time);
}

void Node::UpdateWorldState(float time) {
  Spatial::UpdateWorldState(time);
  UpdateChildren(time);
}

// The first child's bound replaces the old one, so nothing of the former extent lingers. A node
// without children keeps its bound as it is.
void Node::ComputeWorldBound() {
  bool first = true;
  for (const RefPtr<Spatial>& child : m_children) {
    if (!child) continue;
    if (first) {
      bound = child->bound;
      first = false;
    } else {
      bound.Merge(child->bound);
    }
  }
}

void Node::PassRenderStates(RenderStateStack& stack) {
  for (const RefPtr<Spatial>& child : m_children) {
    if (child) child->ResolveWith(stack);
  }
}

// Moves the parent pointer and the child's controller count from the old parent to this node. The
// old parent's slot is not cleared here.
void Node::Adopt(Spatial* child) {
  if (child->m_parent == this) return;
  RenderStateEpoch::Advance();
  const int controlled = child->m_controlled_count;
  if (child->m_parent != nullptr) child->m_parent->AddControlled(-controlled);
  child->m_parent = this;
  AddControlled(controlled);
}

void Node::Release(Spatial* child) {
  // A child since adopted elsewhere must keep its new parent: if B adopts a child that A still has
  // in a slot, emptying A's slot changes neither the pointer nor the counts.
  if (child->m_parent != this) return;
  RenderStateEpoch::Advance();
  child->m_parent = nullptr;
  AddControlled(-child->m_controlled_count);
}

// Raises heights up the parent chain and stops at the first ancestor already tall enough. A child
// of height 2 under a node of height 0, whose parent has 1, makes them 3 and 4. Release lowers
// nothing, so a height may exceed the present tree.
void Node::NoteChildHeight(const Spatial* child) {
  int height = child->m_subtree_height + 1;
  for (Spatial* s = this; s != nullptr && s->m_subtree_height < height; s = s->m_parent, ++height) {
    s->m_subtree_height = height;
  }
}

// The step is at least 1 and at most MAX_GROW_STEP, and 64-bit sums keep the addition from
// overflowing. With current 5, needed 6 and grow_by 4 the result is 9; with grow_by 0 it is 6.
int Node::GrownSize(int current, int needed, int grow_by) {
  const int64_t step = std::min(std::max(grow_by, 1), MAX_GROW_STEP);
  const int64_t size = std::max(static_cast<int64_t>(needed), static_cast<int64_t>(current) + step);
  return static_cast<int>(std::min<int64_t>(size, INT32_MAX));
}

RefPtr<Spatial> Node::GetChild(int index) const {
  if (index < 0 || index >= GetQuantity()) return nullptr;
  return m_children[static_cast<std::size_t>(index)];
}

// Refuses this node itself and its ancestors, since holding one would close a loop that the
// recursive walks never leave.
bool Node::CanHold(const Spatial* child) const {
  for (const Spatial* s = this; s != nullptr; s = s->GetParent()) {
    if (s == child) return false;
  }
  return true;
}

// Returns the child that was in the slot. Null can mean an empty slot, an index past the old end
// or a refusal. A null child empties the slot, or just grows the array when the index lies beyond
// it.
RefPtr<Spatial> Node::SetChild(int index, Spatial* child) {
  if (index < 0 || (child != nullptr && !CanHold(child))) return nullptr;
  if (index >= GetQuantity()) {
    // Grow enough whatever the stored grow step.
    m_children.resize(static_cast<std::size_t>(GrownSize(index, index + 1, m_grow_by)));
    if (child != nullptr) {
      Adopt(child);
      ++m_used;
      NoteChildHeight(child);
    }
    m_children[static_cast<std::size_t>(index)] = child;
    return nullptr;
  }
  RefPtr<Spatial>& slot = m_children[static_cast<std::size_t>(index)];
  // This reference keeps the old child alive through Release and the overwriting of the slot, even
  // when the same child is set again.
  RefPtr<Spatial> previous = slot;
  if (previous) {
    Release(previous);
    --m_used;
  }
  if (child != nullptr) {
    Adopt(child);
    ++m_used;
    NoteChildHeight(child);
  }
  slot = child;
  return previous;
}

// Fills the first empty slot, so a new child may land before older ones; the array grows only when
// no slot is free. Returns the index, or -1 for null or a child that would close a loop.
int Node::AttachChild(Spatial* child) {
  if (child == nullptr || !CanHold(child)) return -1;
  int index = -1;
  for (int i = 0; i < GetQuantity(); ++i) {
    if (!m_children[static_cast<std::size_t>(i)]) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    index = GetQuantity();
    m_children.resize(static_cast<std::size_t>(GrownSize(index, index + 1, m_grow_by)));
  }
  Adopt(child);
  ++m_used;
  NoteChildHeight(child);
  m_children[static_cast<std::size_t>(index)] = child;
  return index;
}

int Node::DetachChild(Spatial* child) {
  if (child == nullptr) return -1;
  for (int i = 0; i < GetQuantity(); ++i) {
    if (m_children[static_cast<std::size_t>(i)].Get() == child) {
      DetachChildAt(i);
      return i;
    }
  }
  return -1;
}

// Empties the slot without removing it, so the other children keep their indices. The returned
// reference keeps the child alive while Release writes to it and hands it on to the caller.
RefPtr<Spatial> Node::DetachChildAt(int index) {
  if (index < 0 || index >= GetQuantity()) return nullptr;
  RefPtr<Spatial>& slot = m_children[static_cast<std::size_t>(index)];
  RefPtr<Spatial> child = std::move(slot);
  slot = nullptr;
  if (child) {
    Release(child);
    --m_used;
  }
  return child;
}
