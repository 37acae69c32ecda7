/*
 * Moves a camera with the scene graph: a world update of the node composes its world matrix with
 * its offset and hands the result to the camera. The node holds the camera by a counted reference,
 * which may be null, and passes searches and registration on to it. In a stream the camera is a
 * link: Load reads it, and Link later turns it into a pointer.
 */
#include "engine/foundation/camera_node.h"

#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord CameraNode::TYPE("QsgCameraNode", &Node::TYPE);

CameraNode::CameraNode(int quantity, int grow_by, Camera* camera) : Node(quantity, grow_by), m_camera(camera) {}

CameraNode::~CameraNode() {
  m_camera = nullptr;
}

int CameraNode::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &CameraNode::CreateFromStream, nullptr);
}

Object* CameraNode::CreateFromStream(Stream& stream) {
  // The camera is null at this point and is set by Link.
  return stream.LoadNew<CameraNode>(1, 1, nullptr);
}

void CameraNode::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  stream.ReadLink(link);
}

void CameraNode::Link(Stream& stream, StreamLink& link) {
  // Links are resolved in the order Load read them, base first; otherwise the camera would take a
  // link meant for Node.
  Node::Link(stream, link);
  m_camera = stream.ResolveLink<Camera>(link);
}

bool CameraNode::Register(Stream& stream) {
  if (!Node::Register(stream)) return false;
  if (m_camera) m_camera->Register(stream);
  return true;
}

void CameraNode::Save(Stream& stream) const {
  Node::Save(stream);
  stream.WriteLink(m_camera);
}

StringTree* CameraNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Node::BuildStringTree(true));
  if (m_camera) tree->AddChild(m_camera->BuildStringTree(false));
  return tree;
}

int CameraNode::GetMemorySize() const {
  return Node::GetMemorySize() + 8;
}

int CameraNode::GetStreamSize() const {
  return Node::GetStreamSize() + 4;
}

Object* CameraNode::FindByName(const char* name) {
  if (Object* found = Node::FindByName(name)) return found;
  return m_camera ? m_camera->FindByName(name) : nullptr;
}

void CameraNode::CollectByName(const char* name, std::vector<Object*>& found) {
  Node::CollectByName(name, found);
  if (m_camera) m_camera->CollectByName(name, found);
}

void CameraNode::UpdateWorldState(float time) {
  // The base runs first because the camera matrix is built from world_matrix; the other order
  // would use the matrix from before this update.
  Node::UpdateWorldState(time);
  if (m_camera) m_camera->SetFrameFromMatrix(ComputeCameraMatrix());
}

Matrix4 CameraNode::ComputeCameraMatrix() const {
  return ComposeTransform(world_matrix, offset_translate, offset_rotate, offset_scale, offset_scale_rotation);
}
