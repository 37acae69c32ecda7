/*
 * Keeps a splitting plane in model space, carries it into world space on each update, and uses the
 * world plane both to order the drawing of the two sides and to descend to the leaf around a
 * point. Only the model plane is streamed, so an update has to run after loading or after a change
 * to the plane before drawing or searching gives current results.
 */
#include "engine/surfaces/bsp/bsp_node.h"

#include <cmath>

#include "engine/foundation/draw_work.h"
#include "engine/foundation/renderer.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord BspNode::TYPE("QsgBspNode", &Node::TYPE);

BspNode::BspNode() : Node(3, 0) {}

int BspNode::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &BspNode::CreateFromStream, nullptr);
}

Object* BspNode::CreateFromStream(Stream& stream) {
  return stream.LoadNew<BspNode>();
}

void BspNode::LoadPlane(Stream& stream) {
  stream.Read(model_plane.normal);
  stream.Read(model_plane.constant);
}

void BspNode::SavePlane(Stream& stream) const {
  stream.Write(model_plane.normal);
  stream.Write(model_plane.constant);
}

// The base part comes first and the plane after it, in the same order as Save; changing one
// without the other misreads the stream.
void BspNode::Load(Stream& stream, StreamLink& link) {
  Node::Load(stream, link);
  LoadPlane(stream);
}

void BspNode::Save(Stream& stream) const {
  Node::Save(stream);
  SavePlane(stream);
}

StringTree* BspNode::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddChild(Node::BuildStringTree(true));
  return tree;
}

int BspNode::GetMemorySize() const {
  return Node::GetMemorySize() + 2 * 16 + 8;
}

int BspNode::GetStreamSize() const {
  // The three floats of the normal and the constant, as SavePlane writes them.
  return Node::GetStreamSize() + 16;
}

void BspNode::UpdateWorldState(float time) {
  Node::UpdateWorldState(time);
  // The plane carried by the world matrix: normals by the inverse transpose.
  const Matrix4& m = world_matrix;
  // The translation is left out because a normal is a direction; it enters through the transformed
  // point below.
  const Matrix3 linear(m(0, 0), m(0, 1), m(0, 2), m(1, 0), m(1, 1), m(1, 2), m(2, 0), m(2, 1), m(2, 2));
  const Matrix4 inverse = Matrix4::Inverse(Matrix4::FromMatrix3(linear));
  Vector3 normal(inverse(0, 0) * model_plane.normal.x + inverse(1, 0) * model_plane.normal.y +
                     inverse(2, 0) * model_plane.normal.z,
                 inverse(0, 1) * model_plane.normal.x + inverse(1, 1) * model_plane.normal.y +
                     inverse(2, 1) * model_plane.normal.z,
                 inverse(0, 2) * model_plane.normal.x + inverse(1, 2) * model_plane.normal.y +
                     inverse(2, 2) * model_plane.normal.z);
  const float model_length_squared = model_plane.normal.SquaredLength();
  // The point of the plane nearest the origin, where normal.Dot(p) equals the constant. A zero
  // normal has no such point, so the origin stands in and the division is avoided.
  const Vector3 on_plane = model_length_squared > 0.0f
                               ? model_plane.normal * (model_plane.constant / model_length_squared)
                               : Vector3(0.0f, 0.0f, 0.0f);
  normal.Normalize();
  // Gives the world normal the model normal's length. Stretching x by 2 with normal (1, 0, 0) and
  // constant 3 keeps the normal and moves the point (3, 0, 0) to (6, 0, 0), so the constant
  // becomes 6.
  normal *= model_plane.normal.Length();
  world_plane.normal = normal;
  world_plane.constant = normal.Dot(Matrix4::TransformPoint(m, on_plane));
}

Spatial* BspNode::SlotAt(int index) const {
  // Only the upper bound is tested, so the index must not be negative.
  return index < GetQuantity() ? m_children[static_cast<std::size_t>(index)].Get() : nullptr;
}

bool BspNode::SeesAcross(float side_distance, float facing, float cos_squared) {
  // The cone around the view direction reaches the other side when the
  // angle between the direction and the plane's normal (pointing away from
  // the camera's side) is below 90 degrees plus the half angle.
  const float toward_other_side = side_distance > 0.0f ? -facing : facing;
  // Rounding can push the squared cosine above 1, and fmax keeps the root from becoming NaN. With
  // 0.75 the sine is 0.5: from the positive side a facing of 0.3 reaches across, one of 0.6 does
  // not.
  const float sine = std::sqrt(std::fmax(0.0f, 1.0f - cos_squared));
  return toward_other_side > -sine;
}

void BspNode::DrawSides(Renderer& renderer) {
  RefPtr<Camera> camera = renderer.GetCamera();
  if (!camera) return;
  const Plane& plane = world_plane;
  const float h = plane.DistanceTo(camera->GetLocation());
  // Normalized in a copy, since the world normal keeps the model normal's length and s must be a
  // cosine.
  Vector3 normal = plane.normal;
  normal.Normalize();
  Vector3 direction = camera->GetDirection();
  direction.Normalize();
  const float s = normal.Dot(direction);
  const float k = camera->GetCornerCosSquared();
  // On the plane itself the view direction decides which side counts as near.
  const bool positive_side = h > 0.0f || (h == 0.0f && s >= 0.0f);
  RefPtr<Spatial> near_child = positive_side ? GetPositiveChild() : GetNegativeChild();
  RefPtr<Spatial> far_child = positive_side ? GetNegativeChild() : GetPositiveChild();
  // Passing 1 or -1 instead of h carries the decision for h == 0 into SeesAcross, which would
  // treat 0 as the negative side.
  if (far_child && SeesAcross(positive_side ? 1.0f : -1.0f, s, k)) far_child->DrawPaid(renderer);
  if (near_child) near_child->DrawPaid(renderer);
}

void BspNode::Draw(Renderer& renderer) {
  DrawSides(renderer);
}

BspNode* BspNode::GetContainingNode(const Vector3& point) {
  BspNode* node = this;
  while (node != nullptr) {
    if (!DrawWork::Take(DrawWork::NODE)) return nullptr;
    Spatial* positive = node->SlotAt(POSITIVE);
    Spatial* negative = node->SlotAt(NEGATIVE);
    // The COINCIDENT slot is not consulted, so a node with only that child still counts as a leaf.
    if (positive == nullptr && negative == nullptr) return node;
    // A point exactly on the plane goes to the positive side.
    Spatial* next = node->world_plane.DistanceTo(point) < 0.0f ? negative : positive;
    node = next != nullptr ? next->CastTo<BspNode>() : nullptr;
  }
  return nullptr;
}
