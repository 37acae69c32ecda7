/*
 * Implements a node that passes drawing and picking on to one selected child, while its other
 * children stay in the tree untouched. Loading, saving, sizes and the description extend those of
 * Node with the active index.
 */
#include "engine/foundation/switch_node.h"

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord SwitchNode::TYPE("QsgSwitchNode", &Node::TYPE);

SwitchNode::SwitchNode(int quantity, int grow_by) : Node(quantity, grow_by) {}

int SwitchNode::RegisterStreamFactory() {
  // The leading :: is needed because the member of the same name hides the free function.
  return ::RegisterStreamFactory(TYPE, &SwitchNode::CreateFromStream, nullptr);
}

Object* SwitchNode::CreateFromStream(Stream& stream) {
  return stream.LoadNew<SwitchNode>(1, 1);
}

void SwitchNode::Load(Stream& stream, StreamLink& link) {
  // The base part comes first, in the same order as Save writes it; the index is taken as read and
  // checked on use in ActiveChild.
  Node::Load(stream, link);
  stream.Read(m_active);
}

void SwitchNode::Save(Stream& stream) const {
  Node::Save(stream);
  stream.Write(m_active);
}

StringTree* SwitchNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatInt("active child =", m_active));
  tree->AddChild(Node::BuildStringTree(true));
  return tree;
}

int SwitchNode::GetMemorySize() const {
  return Node::GetMemorySize() + 4;
}

int SwitchNode::GetStreamSize() const {
  // Accounts for m_active and must change along with what Save writes.
  return Node::GetStreamSize() + 4;
}

Spatial* SwitchNode::ActiveChild() const {
  // An index out of range, such as -1, selects nothing, so Draw and Pick do nothing.
  if (m_active < 0 || m_active >= GetQuantity()) return nullptr;
  return m_children[static_cast<std::size_t>(m_active)];
}

void SwitchNode::Draw(Renderer& renderer) {
  if (Spatial* child = ActiveChild()) child->DrawIfVisible(renderer);
}

void SwitchNode::Pick(const Vector3& origin, const Vector3& direction, std::vector<PickRecord*>& results) {
  Spatial* child = ActiveChild();
  // A ray that misses this node's bound skips the child altogether.
  if (child != nullptr && bound.TestRay(origin, direction)) child->Pick(origin, direction, results);
}
