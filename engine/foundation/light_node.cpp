/*
 * Lets a scene node hold one light and pass it the node's placement on each update. The overrides
 * run the Node part first and then deal with the light, which may be null. Loading takes two
 * steps: Load reads only a link, and Link later turns it into the light, so m_light is not usable
 * between them.
 */
#include "engine/foundation/light_node.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord LightNode::TYPE("QsgLightNode", &Node::TYPE);

LightNode::LightNode(int quantity, int grow_by, Light* light) : Node(quantity, grow_by), m_light(light) {}

LightNode::~LightNode() {
  m_light = nullptr;
}

int LightNode::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &LightNode::CreateFromStream, nullptr);
}

Object* LightNode::CreateFromStream(Stream& stream) {
  return stream.LoadNew<LightNode>(1, 1, nullptr);
}

void LightNode::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.ReadLink(link);
}

void LightNode::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  // Links are resolved in the order they were read, hence after those of Node.
  m_light = stream.ResolveLink<Light>(link);
}

bool LightNode::Register(Stream& stream) {
  if (!Node::Register(stream)) return false;
  // The light is registered only when the base accepts the node.
  if (m_light) m_light->Register(stream);
  return true;
}

void LightNode::Save(Stream& stream) const {
  Node::Save(stream);
  stream.WriteLink(m_light);
}

StringTree* LightNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Node::BuildStringTree(true));
  if (m_light) tree->AddChild(m_light->BuildStringTree(false));
  return tree;
}

int LightNode::GetMemorySize() const {
  return Node::GetMemorySize() + 8;
}

int LightNode::GetStreamSize() const {
  return Node::GetStreamSize() + 4;
}

Object* LightNode::FindByName(const char* name) {
  // A match in the node part wins over a light of the same name.
  if (Object* found = Node::FindByName(name)) return found;
  return m_light ? m_light->FindByName(name) : nullptr;
}

void LightNode::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_light) m_light->CollectByName(name, found);
}

void LightNode::UpdateWorldState(float time) {
  Node::UpdateWorldState(time);
  if (m_light) {
    // The base has to run first so that the light receives the matrix of this update. Placement
    // comes before the light's controllers, so it uses the values they left last time.
    m_light->UpdateWorldState(world_matrix_with_offset);
    m_light->Update(time);
  }
}
