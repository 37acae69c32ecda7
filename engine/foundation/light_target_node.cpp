/*
 * A Node that also holds a counted reference to one light, possibly null, and aims that light from
 * its own world matrix on each world update. The overrides run Node's version and then deal with
 * the light, so stream data and searches keep the order node and children first, light last.
 */
#include "engine/foundation/light_target_node.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord LightTargetNode::TYPE("QsgLightTargetNode", &Node::TYPE);

LightTargetNode::LightTargetNode(int quantity, int grow_by, Light* light) : Node(quantity, grow_by), m_light(light) {}

LightTargetNode::~LightTargetNode() {
  m_light = nullptr;
}

int LightTargetNode::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &LightTargetNode::CreateFromStream, nullptr);
}

Object* LightTargetNode::CreateFromStream(Stream& stream) {
  return stream.LoadNew<LightTargetNode>(1, 1, nullptr);
}

// Takes in the one link that follows Node's data; Save writes it even for a null light. Link must
// resolve it at the same position, after the child links.
void LightTargetNode::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.ReadLink(link);
}

void LightTargetNode::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  m_light = stream.ResolveLink<Light>(link);
}

bool LightTargetNode::Register(Stream& stream) {
  if (!Node::Register(stream)) return false;
  if (m_light) m_light->Register(stream);
  return true;
}

void LightTargetNode::Save(Stream& stream) const {
  Node::Save(stream);
  stream.WriteLink(m_light);
}

StringTree* LightTargetNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Node::BuildStringTree(true));
  if (m_light) tree->AddChild(m_light->BuildStringTree(false));
  return tree;
}

int LightTargetNode::GetMemorySize() const {
  return Node::GetMemorySize() + 8;
}

int LightTargetNode::GetStreamSize() const {
  return Node::GetStreamSize() + 4;
}

Object* LightTargetNode::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  return m_light ? m_light->FindByName(name) : nullptr;
}

void LightTargetNode::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_light) m_light->CollectByName(name, found);
}

// Node's pass comes first because it brings world_matrix up to date; aimed before it, the light
// would follow the matrix of the previous update.
void LightTargetNode::UpdateWorldState(float time) {
  Node::UpdateWorldState(time);
  if (m_light) m_light->UpdateTarget(world_matrix);
}
