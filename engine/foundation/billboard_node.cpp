/*
 * Turns a node about its own y axis toward the camera, doing that work at draw time. The update
 * pass records the time and refreshes the bound; Draw then takes the renderer's camera, and
 * UpdateFacing works out the turn, applies it to the world triple and the matrices and updates the
 * children from them. The turn is kept in m_facing, so PlaceWithLastTurn can place the node again
 * without a camera.
 */
#include "engine/foundation/billboard_node.h"

#include <cfloat>
#include <cmath>

#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BillboardNode::TYPE("QsgBillboardNode", &Node::TYPE);

// -FLT_MAX is the lowest finite float and stands until the first UpdateWorldState.
BillboardNode::BillboardNode(int quantity, int grow_by) : Node(quantity, grow_by), m_last_time(-FLT_MAX) {}

int BillboardNode::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &BillboardNode::CreateFromStream, nullptr);
}

Object* BillboardNode::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BillboardNode>(1, 1);
}

StringTree* BillboardNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatFloat("last update time =", m_last_time));
  tree->AddChild(Node::BuildStringTree(true));
  return tree;
}

int BillboardNode::GetMemorySize() const {
  return Node::GetMemorySize() + 4;
}

void BillboardNode::UpdateWorldState(float time) {
  m_last_time = time;
  ComputeWorldBound();
}

void BillboardNode::Draw(Renderer& renderer) {
  RefPtr<Camera> camera = renderer.GetCamera();
  if (camera) UpdateFacing(*camera);
  Node::Draw(renderer);
}

void BillboardNode::UpdateFacing(const Camera& camera) {
  ComputeUnturnedTriple();
  // The camera location in the node's model space.
  const Vector3 c = Vector3::MultiplyMatrix(camera.GetLocation() - world_translate, world_rotate) / world_scale;
  // The height c.y is left out, which keeps the turn about the y axis: c = (3, 7, 4) gives length
  // 5, s = 0.6 and k = 0.8.
  const float length_squared = c.x * c.x + c.z * c.z;
  // Identity serves a first placement with the camera on the node's y axis, where dividing by the
  // length would fail.
  Matrix3 facing = Matrix3::IDENTITY;
  if (length_squared < FLT_EPSILON) {
    // No turn is defined; the children keep their last world state, unless
    // they have never been placed.
    if (m_children_placed) return;
  } else {
    const float length = std::sqrt(length_squared);
    const float s = c.x / length;
    const float k = c.z / length;
    facing = Matrix3(k, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, k);
    world_rotate = Matrix3::Multiply(world_rotate, facing);
  }
  m_facing = facing;
  ComputeMatrices(facing);
  // The children build on the node's matrices, so this has to follow ComputeMatrices.
  if (m_placement.IsDue(m_last_time, this)) UpdateChildrenPaid(m_last_time);
  m_children_placed = true;
}

void BillboardNode::PlaceWithLastTurn() {
  ComputeUnturnedTriple();
  world_rotate = Matrix3::Multiply(world_rotate, m_facing);
  ComputeMatrices(m_facing);
}

void BillboardNode::ComputeUnturnedTriple() {
  ComputeWorldTriple(Quaternion::ToRotationMatrix(local_rotate), false);
}

void BillboardNode::ComputeMatrices(const Matrix3& facing) {
  // The node's matrices, turned like its triple, are what its children build on.
  const Spatial* parent = GetParent();
  const Matrix4& base = parent != nullptr ? parent->world_matrix : Matrix4::IDENTITY;
  Matrix4 m = Matrix4::Multiply(base, Matrix4::Translation(local_translate));
  // The turn multiplies the local rotation from the right, as it does world_rotate, so triple and
  // matrices agree.
  m = Matrix4::Multiply(m, Matrix4::FromMatrix3(Matrix3::Multiply(Quaternion::ToRotationMatrix(local_rotate), facing)));
  Matrix4::ScaleInRotatedFrame(local_scale_rotation, m, local_scale);
  world_matrix = m;
  world_matrix_with_offset =
      ComposeTransform(world_matrix, offset_translate, offset_rotate, offset_scale, offset_scale_rotation);
}
