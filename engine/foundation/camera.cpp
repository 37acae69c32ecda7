/*
 * Keeps a camera's frustum, viewport and world frame, and derives from them the planes used for
 * culling. Setters store their values and then call the matching virtual Apply method.
 * ApplyFrustum turns the frustum extents into side_coefficients, and ApplyFrame combines those
 * with the axes and location into the six world planes, so a frustum change reaches the planes
 * when ApplyFrame next runs. Update does both in that order after the controllers. Extra planes
 * can be pushed behind the first six, and the cull tests walk them all from the last down.
 */
#include "engine/foundation/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/controller.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/string_tree.h"

const TypeRecord Camera::TYPE("QsgCamera", &Object::TYPE);

namespace {

// World matrices here hold the translation in column 3 and the axes in columns 0 to 2.
Vector3 Translation(const Matrix4& m) {
  return Vector3(m(0, 3), m(1, 3), m(2, 3));
}
Vector3 Column(const Matrix4& m, int c) {
  return Vector3(m(0, c), m(1, c), m(2, c));
}
Vector3 Column(const Matrix3& m, int c) {
  return Vector3(m(0, c), m(1, c), m(2, c));
}

}  // namespace

Camera::Camera() {
  for (Plane& plane : m_planes) plane = Plane(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
  InsertUserData(1224, &fov);
  InsertUserData(1225, &target_distance);
  InsertUserData(1226, &far_distance);
  InsertUserData(1227, &near_distance);
  InsertUserData(1228, &ortographics);
  InsertUserData(1229, &roll);
  InsertUserData(1230, &clip_far);
  InsertUserData(1231, &clip_near);
  // The side coefficients come first because the frame planes are built from them.
  ComputeSidePlanes();
  ComputeFramePlanes();
}

int Camera::RegisterStreamFactory() {
  return ::RegisterStreamFactory(TYPE, &Camera::CreateFromStream, nullptr);
}

Object* Camera::CreateFromStream(Stream& stream) {
  return stream.LoadNew<Camera>();
}

void Camera::Load(Stream& stream, StreamLink& link) {
  Object::Load(stream, link);
  stream.Read(near_distance);
  stream.Read(far_distance);
  stream.Read(m_frustum_left);
  stream.Read(m_frustum_right);
  stream.Read(m_frustum_top);
  stream.Read(m_frustum_bottom);
  stream.Read(m_viewport_left);
  stream.Read(m_viewport_right);
  stream.Read(m_viewport_top);
  stream.Read(m_viewport_bottom);
  if (!std::isfinite(m_viewport_left) || !std::isfinite(m_viewport_right) || !std::isfinite(m_viewport_top) ||
      !std::isfinite(m_viewport_bottom)) {
    ResetViewport();
  }
  stream.Read(m_location);
  stream.Read(m_left);
  stream.Read(m_up);
  stream.Read(m_direction);
  int32_t quantity = 0;
  // 16 is the stored size of one plane, three floats of normal and one constant, the same figure
  // GetStreamSize uses.
  stream.ReadCount(quantity, 16);
  // The planes beyond the 32 slots are read and dropped; fewer than six count as six.
  for (int32_t i = 0; i < quantity; ++i) {
    Plane plane(Vector3(0.0f, 0.0f, 0.0f), 0.0f);
    stream.Read(plane.normal);
    stream.Read(plane.constant);
    if (i < MAX_PLANES) m_planes[i] = plane;
  }
  // The loops over m_plane_quantity index m_planes directly, so it must stay within 6 and 32: a
  // stored 40 becomes 32, a stored 3 becomes 6.
  m_plane_quantity =
      std::min(std::max(quantity, static_cast<int32_t>(FRUSTUM_PLANES)), static_cast<int32_t>(MAX_PLANES));
  stream.Read(type);
  stream.Read(fov);
  stream.Read(target_distance);
  stream.Read(ortographics);
  stream.Read(view_axis);
  stream.Read(view_flip);
  stream.Read(inherit_up);
  stream.Read(clip_near);
  stream.Read(clip_far);
  // An unknown type falls back to FREE. view_axis is unsigned, so an upper limit is enough.
  if (type != FREE && type != TARGET) type = FREE;
  if (view_axis > 2) view_axis = 2;
}

void Camera::Save(Stream& stream) const {
  Object::Save(stream);
  stream.Write(near_distance);
  stream.Write(far_distance);
  stream.Write(m_frustum_left);
  stream.Write(m_frustum_right);
  stream.Write(m_frustum_top);
  stream.Write(m_frustum_bottom);
  stream.Write(m_viewport_left);
  stream.Write(m_viewport_right);
  stream.Write(m_viewport_top);
  stream.Write(m_viewport_bottom);
  stream.Write(m_location);
  stream.Write(m_left);
  stream.Write(m_up);
  stream.Write(m_direction);
  // Pushed planes are counted and written too, so Load gets back the whole active list.
  stream.Write(m_plane_quantity);
  for (int i = 0; i < m_plane_quantity; ++i) {
    stream.Write(m_planes[i].normal);
    stream.Write(m_planes[i].constant);
  }
  stream.Write(type);
  stream.Write(fov);
  stream.Write(target_distance);
  stream.Write(ortographics);
  stream.Write(view_axis);
  stream.Write(view_flip);
  stream.Write(inherit_up);
  stream.Write(clip_near);
  stream.Write(clip_far);
}

StringTree* Camera::BuildStringTree(bool full) const {
  if (!full) return StringTree::CreateDeferred(this);
  StringTree* tree = MakeObjectTree(this, TYPE.GetName());
  tree->AddString(FormatFloat("frustum near =", near_distance));
  tree->AddString(FormatFloat("frustum far =", far_distance));
  tree->AddString(FormatFloat("frustum left =", m_frustum_left));
  tree->AddString(FormatFloat("frustum right =", m_frustum_right));
  tree->AddString(FormatFloat("frustum top =", m_frustum_top));
  tree->AddString(FormatFloat("frustum bottom =", m_frustum_bottom));
  tree->AddString(FormatFloat("viewport left =", m_viewport_left));
  tree->AddString(FormatFloat("viewport right =", m_viewport_right));
  tree->AddString(FormatFloat("viewport top =", m_viewport_top));
  tree->AddString(FormatFloat("viewport bottom =", m_viewport_bottom));
  tree->AddString(FormatVector3("location =", m_location));
  tree->AddString(FormatVector3("left vector =", m_left));
  tree->AddString(FormatVector3("up vector =", m_up));
  tree->AddString(FormatVector3("direction vector =", m_direction));
  tree->AddString(FormatInt("plane quantity =", m_plane_quantity));
  tree->AddString(FormatText("type =", type == TARGET ? "TARGET" : "FREE"));
  tree->AddString(FormatFloat("fov =", fov));
  tree->AddString(FormatFloat("target distance =", target_distance));
  tree->AddString(FormatBool("ortographics =", ortographics));
  tree->AddString(FormatFloat("roll =", roll));
  tree->AddString(FormatFloat("clip near =", clip_near));
  tree->AddString(FormatFloat("clip far =", clip_far));
  if (StringTree* base = Object::BuildStringTree(true)) tree->AddChild(base);
  return tree;
}

int Camera::GetMemorySize() const {
  // All 32 plane slots count toward memory, while GetStreamSize counts the active planes only.
  return Object::GetMemorySize() + 120 + 16 * MAX_PLANES + 48;
}

int Camera::GetStreamSize() const {
  // With just the six frustum planes this adds 116 + 96 = 212 bytes to the base size.
  return Object::GetStreamSize() + STREAM_SIZE + 16 * m_plane_quantity;
}

void Camera::Update(float time) {
  // Controllers run first so that the changes they make to this camera go into the planes computed
  // below.
  Controller::UpdateChain(GetFirstController(), time);
  ApplyFrustum();
  ApplyViewport();
  ApplyFrame();
}

// Does nothing here; a derived camera can override it to react to a new target size.
void Camera::ApplyResize(int, int) {}

void Camera::ApplyFrustum() {
  ComputeSidePlanes();
}

void Camera::ApplyViewport() {}

void Camera::ApplyFrame() {
  ComputeFramePlanes();
}

void Camera::ComputeSidePlanes() {
  // With the default near distance 1 and left extent -0.5, the left pair is about (0.894, 0.447).
  // The near distance and an extent must not both be 0, since their root is the divisor.
  const float n = near_distance;
  const float extents[4] = {m_frustum_left, m_frustum_right, m_frustum_bottom, m_frustum_top};
  // Left and bottom take (n, -e), right and top (-n, e), each over sqrt(n^2 + e^2).
  for (int i = 0; i < 4; ++i) {
    const float e = extents[i];
    const float inverse = 1.0f / std::sqrt(n * n + e * e);
    const float sign = (i == 0 || i == 2) ? 1.0f : -1.0f;
    side_coefficients[i][0] = sign * n * inverse;
    side_coefficients[i][1] = -sign * e * inverse;
  }
}

void Camera::ComputeFramePlanes() {
  // The order left, right, bottom, top matches both the extents in ComputeSidePlanes and the first
  // four PlaneIndex values.
  const Vector3* axes[4] = {&m_left, &m_left, &m_up, &m_up};
  for (int i = 0; i < 4; ++i) {
    Plane& plane = m_planes[i];
    plane.normal = side_coefficients[i][0] * *axes[i] + side_coefficients[i][1] * m_direction;
    // The side planes pass through the camera location, so the constant is the normal's dot
    // product with it.
    plane.constant = plane.normal.Dot(m_location);
  }
  const float dot = m_direction.Dot(m_location);
  // Normals point into the frustum, hence the negated direction for the far plane. At the origin
  // looking along +z with distances 1 and 2, far is normal (0, 0, -1) with constant -2 and near is
  // (0, 0, 1) with constant 1.
  m_planes[FAR_PLANE] = Plane(-m_direction, -(dot + far_distance));
  m_planes[NEAR_PLANE] = Plane(m_direction, dot + near_distance);
}

void Camera::SetFrustum(float fov_degrees, float aspect, float near_value, float far_value) {
  // The angle spans the full height, so half of it gives the top extent on the near plane: 90
  // degrees at near 1 gives top 1, and aspect 2 then gives right 2.
  m_frustum_top = std::tan(fov_degrees * DEG_TO_RAD * 0.5f) * near_value;
  m_frustum_bottom = -m_frustum_top;
  m_frustum_right = m_frustum_top * aspect;
  m_frustum_left = -m_frustum_right;
  near_distance = clip_near = near_value;
  far_distance = clip_far = far_value;
  ApplyFrustum();
}

void Camera::SetFrustum(float near_value, float far_value, float left, float right, float top, float bottom) {
  near_distance = clip_near = near_value;
  far_distance = clip_far = far_value;
  m_frustum_left = left;
  m_frustum_right = right;
  m_frustum_top = top;
  m_frustum_bottom = bottom;
  ApplyFrustum();
}

void Camera::SetNear(float value) {
  // The extents are measured on the near plane and stay as they are, so a new near distance also
  // changes the view angle: doubling it halves the slope of the sides.
  near_distance = clip_near = value;
  ApplyFrustum();
}

void Camera::SetFar(float value) {
  far_distance = clip_far = value;
  // The side planes do not depend on the far distance; the far plane picks it up in ApplyFrame.
  ApplyFrustum();
}

void Camera::GetFrustum(float& near_value, float& far_value, float& left, float& right, float& top,
                        float& bottom) const {
  near_value = near_distance;
  far_value = far_distance;
  left = m_frustum_left;
  right = m_frustum_right;
  top = m_frustum_top;
  bottom = m_frustum_bottom;
}

void Camera::SetViewport(float left, float right, float top, float bottom) {
  m_viewport_left = left;
  m_viewport_right = right;
  m_viewport_top = top;
  m_viewport_bottom = bottom;
  ApplyViewport();
}

void Camera::ResetViewport() {
  m_viewport_left = 0.0f;
  m_viewport_right = 1.0f;
  // Viewport fractions grow upward, so top is the larger one.
  m_viewport_top = 1.0f;
  m_viewport_bottom = 0.0f;
}

void Camera::GetViewport(float& left, float& right, float& top, float& bottom) const {
  left = m_viewport_left;
  right = m_viewport_right;
  top = m_viewport_top;
  bottom = m_viewport_bottom;
}

void Camera::SetLocation(const Vector3& location) {
  m_location = location;
  ApplyFrame();
}

void Camera::SetAxes(const Vector3& left, const Vector3& up, const Vector3& direction) {
  m_left = left;
  m_up = up;
  m_direction = direction;
  ApplyFrame();
}

void Camera::SetFrame(const Vector3& location, const Vector3& left, const Vector3& up, const Vector3& direction) {
  m_location = location;
  m_left = left;
  m_up = up;
  m_direction = direction;
  ApplyFrame();
}

void Camera::SetAxesFromMatrix(const Matrix3& rotation) {
  m_left = Column(rotation, 0);
  m_up = Column(rotation, 1);
  // Column 2 is taken as it stands here, while SetFrameFromMatrix negates it.
  m_direction = Column(rotation, 2);
  ApplyFrame();
}

void Camera::SetFrameFromRotation(const Vector3& location, const Matrix3& rotation) {
  // The location has to be stored first, because SetAxesFromMatrix ends by rebuilding the planes
  // from it.
  m_location = location;
  SetAxesFromMatrix(rotation);
}

void Camera::SetFrameFromMatrix(const Matrix4& world) {
  m_location = Translation(world);
  // A TARGET camera takes only its location from the matrix and looks at the stored target
  // position; its left and up vectors stay as they were.
  if (type == TARGET) {
    UpdateDirection();
  } else {
    m_left = Column(world, 0);
    m_up = Column(world, 1);
    m_direction = -Column(world, 2);
  }
  ApplyFrame();
}

void Camera::SetTargetFromMatrix(const Matrix4& world) {
  m_target_position = Translation(world);
  // Up is the target's own z axis when inherited, otherwise the world z axis.
  m_up = inherit_up ? Column(world, 2) : Vector3(0.0f, 0.0f, 1.0f);
  m_left = Vector3(-1.0f, 0.0f, 0.0f);
  // Target position, up and left are stored for either type, but direction, distance and planes
  // follow for a TARGET camera only.
  if (type != TARGET) return;
  UpdateDirection();
  UpdateTargetDistance();
  ApplyFrame();
}

void Camera::UpdateDirection() {
  m_direction = m_target_position - m_location;
}

void Camera::UpdateTargetDistance() {
  target_distance = (m_target_position - m_location).Length();
}

void Camera::PushPlane(const Plane& plane) {
  // A push with all 32 slots in use is ignored.
  if (m_plane_quantity < MAX_PLANES) m_planes[m_plane_quantity++] = plane;
}

void Camera::PopPlane() {
  // The six frustum planes can't be popped.
  if (m_plane_quantity > FRUSTUM_PLANES) --m_plane_quantity;
}

bool Camera::CullSphere(const Vector3& centre, float radius) {
  // Bit k of m_plane_state stands for plane k, and with at most 32 planes the shift stays within
  // the word.
  for (int k = m_plane_quantity - 1; k >= 0; --k) {
    const uint32_t bit = 1u << k;
    if ((m_plane_state & bit) == 0) continue;
    const float d = m_planes[k].DistanceTo(centre);
    if (d <= -radius) return true;
    // With radius 2, a distance of -2 or less culls, 2 or more clears the bit, and anything
    // between leaves the plane active. Bounds nested in this sphere can then skip the cleared
    // planes, but the state has to be restored through SetPlaneState before testing a bound
    // outside it.
    if (d >= radius) m_plane_state &= ~bit;
  }
  return false;
}

bool Camera::IsPolygonCulled(int count, const Vector3* points, bool skip_near) const {
  if (count <= 0 || points == nullptr) return false;
  for (int k = m_plane_quantity - 1; k >= 0; --k) {
    if (skip_near && k == NEAR_PLANE) continue;
    bool all_outside = true;
    // The polygon is culled only when all its points lie beyond the same plane, so one that is
    // outside across two planes still counts as visible. A point exactly on a plane is not
    // outside. Unlike CullSphere, this ignores m_plane_state.
    for (int i = 0; i < count && all_outside; ++i) all_outside = m_planes[k].DistanceTo(points[i]) < 0.0f;
    if (all_outside) return true;
  }
  return false;
}

float Camera::GetCornerCosSquared() const {
  const float n2 = near_distance * near_distance;
  const float w = std::max(std::fabs(m_frustum_left), std::fabs(m_frustum_right));
  const float h = std::max(std::fabs(m_frustum_top), std::fabs(m_frustum_bottom));
  // Squared cosine of the angle between the view direction and the farthest frustum corner; the
  // larger extent on each axis covers frustums that are off centre. The defaults give 1 / (1 +
  // 0.25 + 0.25), about 0.667.
  return n2 / (n2 + w * w + h * h);
}

bool Camera::GetPickRay(int x, int y, int width, int height, Vector3& origin, Vector3& direction) const {
  if (width <= 0 || height <= 0) return false;
  // Both axes are flipped: in a target 100 wide, x = 0 gives 0.99 and x = 99 gives 0. Large
  // fractions thus lead toward m_left and m_up, and pixel rows counted from the top become
  // fractions counted from the bottom.
  const float fx = static_cast<float>(width - x - 1) / static_cast<float>(width);
  const float fy = static_cast<float>(height - y - 1) / static_cast<float>(height);
  // A pixel outside the viewport gives no ray and leaves origin and direction untouched.
  if (fx < m_viewport_left || fx > m_viewport_right || fy < m_viewport_bottom || fy > m_viewport_top) return false;
  const float xv = (1.0f - fx) * m_frustum_left + fx * m_frustum_right;
  const float yv = (1.0f - fy) * m_frustum_bottom + fy * m_frustum_top;
  origin = m_location;
  // This leads from the camera to the pixel's point on the near plane; it is normalized next
  // because BoundingSphere::TestRay expects a unit direction.
  direction = near_distance * m_direction + xv * m_left + yv * m_up;
  direction.NormalizeAbove(1e-6f);
  return true;
}
