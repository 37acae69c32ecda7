#pragma once

#include <cstdint>

#include "engine/foundation/matrix3.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/object.h"
#include "engine/foundation/plane.h"
#include "engine/foundation/vector3.h"

// The engine's view: a frustum in camera space, a viewport as fractions of
// the target surface, a world frame, culling planes derived from the two, and
// the values the host builds its projection from.
class Camera : public Object {
 public:
  static const TypeRecord TYPE;
  enum Type { FREE = 0, TARGET = 1 };
  enum PlaneIndex { LEFT_PLANE, RIGHT_PLANE, BOTTOM_PLANE, TOP_PLANE, FAR_PLANE, NEAR_PLANE };
  static constexpr int FRUSTUM_PLANES = 6;
  static constexpr int MAX_PLANES = 32;
  static constexpr int STREAM_SIZE = 116;  // plus 16 per plane

  Camera();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // A stored viewport with a fraction that is not finite keeps the default.
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  // Controllers, then ApplyFrustum, ApplyViewport, ApplyFrame.
  virtual void Update(float time);
  virtual void ApplyResize(int width, int height);
  virtual void ApplyFrustum();
  virtual void ApplyViewport();
  virtual void ApplyFrame();

  void SetFrustum(float fov_degrees, float aspect, float near_value, float far_value);
  void SetFrustum(float near_value, float far_value, float left, float right, float top, float bottom);
  void SetNear(float value);
  void SetFar(float value);
  void GetFrustum(float& near_value, float& far_value, float& left, float& right, float& top, float& bottom) const;
  void SetViewport(float left, float right, float top, float bottom);
  void GetViewport(float& left, float& right, float& top, float& bottom) const;
  void SetLocation(const Vector3& location);
  void SetAxes(const Vector3& left, const Vector3& up, const Vector3& direction);
  void SetFrame(const Vector3& location, const Vector3& left, const Vector3& up, const Vector3& direction);
  void SetAxesFromMatrix(const Matrix3& rotation);
  void SetFrameFromRotation(const Vector3& location, const Matrix3& rotation);
  void SetFrameFromMatrix(const Matrix4& world);
  void SetTargetFromMatrix(const Matrix4& world);
  void UpdateDirection();
  void UpdateTargetDistance();

  void PushPlane(const Plane& plane);
  void PopPlane();
  // True when the sphere lies outside an active plane; clears the bits of
  // the planes it lies wholly inside.
  bool CullSphere(const Vector3& centre, float radius);
  bool IsPolygonCulled(int count, const Vector3* points, bool skip_near) const;
  float GetCornerCosSquared() const;
  bool GetPickRay(int x, int y, int width, int height, Vector3& origin, Vector3& direction) const;

  const Vector3& GetLocation() const { return m_location; }
  const Vector3& GetLeft() const { return m_left; }
  const Vector3& GetUp() const { return m_up; }
  const Vector3& GetDirection() const { return m_direction; }
  const Plane& GetPlane(int index) const { return m_planes[index]; }
  int GetPlaneQuantity() const { return m_plane_quantity; }
  uint32_t GetPlaneState() const { return m_plane_state; }
  void SetPlaneState(uint32_t state) { m_plane_state = state; }
  const Vector3& GetTargetPosition() const { return m_target_position; }

  // The side-plane pairs (left, right, bottom, top) from ApplyFrustum.
  float side_coefficients[4][2] = {};
  uint8_t view_axis = 2;
  bool view_flip = false;
  bool inherit_up = false;
  int32_t type = FREE;
  float near_distance = 1.0f;     // 1227
  float far_distance = 2.0f;      // 1226
  float fov = 3.1415927f;         // 1224, degrees
  float target_distance = 10.0f;  // 1225
  bool ortographics = false;      // 1228
  float roll = 0.0f;              // 1229, degrees
  float clip_near = 1.0f;         // 1231
  float clip_far = 2.0f;          // 1230

 protected:
  ~Camera() override = default;
  // The default viewport, the whole target, without applying it.
  void ResetViewport();

  float m_frustum_left = -0.5f;
  float m_frustum_right = 0.5f;
  float m_frustum_top = 0.5f;
  float m_frustum_bottom = -0.5f;
  float m_viewport_left = 0.0f;
  float m_viewport_right = 1.0f;
  float m_viewport_top = 1.0f;
  float m_viewport_bottom = 0.0f;
  Vector3 m_location{0.0f, 0.0f, 0.0f};
  Vector3 m_left{1.0f, 0.0f, 0.0f};
  Vector3 m_up{0.0f, 1.0f, 0.0f};
  Vector3 m_direction{0.0f, 0.0f, 1.0f};
  uint32_t m_plane_state = 0xFFFFFFFFu;
  int32_t m_plane_quantity = FRUSTUM_PLANES;
  Plane m_planes[MAX_PLANES];
  Vector3 m_target_position{0.0f, 0.0f, 0.0f};

 private:
  void ComputeSidePlanes();
  void ComputeFramePlanes();
};
