/*
 * Feeds a camera's target from the scene graph: a world update passes the node's bare world
 * matrix, with no offset composed in, to the camera. With no camera set, searches, registration
 * and the string tree cover the node alone. In a stream the camera is one link after Node's data,
 * so Save, Load and Link have to keep the same order.
 */
#include "engine/foundation/camera_target_node.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord CameraTargetNode::TYPE("QsgCameraTargetNode", &Node::TYPE);

CameraTargetNode::CameraTargetNode(int quantity, int grow_by, Camera* camera)
    : Node(quantity, grow_by), m_camera(camera) {}

CameraTargetNode::~CameraTargetNode() {
  m_camera = nullptr;
}

int CameraTargetNode::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &CameraTargetNode::CreateFromStream, nullptr);
}

Object* CameraTargetNode::CreateFromStream(Stream& stream) {
  return stream.LoadNew<CameraTargetNode>(1, 1, nullptr);
}

void CameraTargetNode::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.ReadLink(link);
}

void CameraTargetNode::Link(Stream& stream, StreamLink& link) {
  Node::Link(stream, link);
  m_camera = stream.ResolveLink<Camera>(link);
}

bool CameraTargetNode::Register(Stream& stream) {
  // A false from Node ends registration here: the camera is not visited and the caller gets false.
  if (!Node::Register(stream)) return false;
  if (m_camera) m_camera->Register(stream);
  return true;
}

void CameraTargetNode::Save(Stream& stream) const {
  Node::Save(stream);
  stream.WriteLink(m_camera);
}

StringTree* CameraTargetNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Node::BuildStringTree(true));
  // Node's part is built in full, but the camera is added deferred, so its own tree is not
  // expanded here.
  if (m_camera) tree->AddChild(m_camera->BuildStringTree(false));
  return tree;
}

int CameraTargetNode::GetMemorySize() const {
  return Node::GetMemorySize() + 8;
}

int CameraTargetNode::GetStreamSize() const {
  // The 4 bytes are the camera link that Save writes.
  return Node::GetStreamSize() + 4;
}

Object* CameraTargetNode::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  return m_camera ? m_camera->FindByName(name) : nullptr;
}

void CameraTargetNode::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_camera) m_camera->CollectByName(name, found);
}

void CameraTargetNode::UpdateWorldState(float time) {
  Node::UpdateWorldState(time);
  if (m_camera) m_camera->SetTargetFromMatrix(world_matrix);
}
