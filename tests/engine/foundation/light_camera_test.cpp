/*
 * These tests pin down the geometry of lights and cameras: their defaults, how they take a
 * direction from a node's matrix or a target, what survives saving and loading, and what culling
 * and picking answer. Each test builds its own objects and compares results with values worked out
 * by hand, mostly within a small tolerance. Free objects look along the negated third column of
 * their matrix, whereas target objects keep the unnormalised vector to the target, so its length
 * matters too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/foundation/ambient_light.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/spot_light.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// Wide enough for the rounding of float sines and cosines, such as those of a quarter turn.
constexpr float kTolerance = 1e-4f;

void ExpectNear(const Vector3& expected, const Vector3& actual) {
  EXPECT_NEAR(expected.x, actual.x, kTolerance);
  EXPECT_NEAR(expected.y, actual.y, kTolerance);
  EXPECT_NEAR(expected.z, actual.z, kTolerance);
}

// A matrix with no rotation, so a target placed by it contributes its position alone.
Matrix4 At(const Vector3& p) {
  return Matrix4::Translation(p);
}

class LightCameraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(LightCameraTest, NewLightsHaveTheirDefaults) {
  // The RefPtr owns the light and the plain reference only shortens the lines below, so the
  // pointer has to stay in scope as long as the reference is used.
  RefPtr<SpotLight> spot_ref = new SpotLight();
  SpotLight& spot = *spot_ref;
  ExpectNear(Vector3(0, 0, -1), spot.direction);
  EXPECT_EQ(90.0f, spot.angle);
  EXPECT_EQ(2, spot.view_axis);
  EXPECT_EQ(&spot.angle, spot.GetUserData(1775));
  EXPECT_EQ(&spot.intensity, spot.GetUserData(1130));
  RefPtr<DirectionalLight> directional_ref = new DirectionalLight();
  DirectionalLight& directional = *directional_ref;
  ExpectNear(Vector3(0, 0, 1), directional.direction);
  EXPECT_EQ(2, directional.view_axis);
  EXPECT_TRUE(spot.IsDerived(PointLight::TYPE));
  EXPECT_FALSE(directional.IsDerived(PointLight::TYPE));
  EXPECT_EQ(3, spot.GetLightType());
  EXPECT_EQ(1, directional.GetLightType());
}

// The light looks along the negated third column, so (0, -1, 0) becomes (0, 1, 0).
TEST_F(LightCameraTest, FreeLightsTakeTheirDirectionFromTheNodeMatrix) {
  RefPtr<SpotLight> spot_ref = new SpotLight();
  SpotLight& spot = *spot_ref;
  // A quarter turn about x: the third column is (0, -1, 0).
  const Matrix4 world = Matrix4::FromMatrix3(Matrix3::FromAxisAngle(Vector3(1, 0, 0), HALF_PI));
  spot.UpdateWorldState(world);
  ExpectNear(Vector3(0, 1, 0), spot.direction);
}

// A new light sits at the origin, so the vector to the target equals the target's position, and
// its length of 10 is kept.
TEST_F(LightCameraTest, TargetLightsAimByViewAxisAndFlip) {
  struct Case {
    Vector3 target;
    bool flip;
    float roll;
    Vector3 expected;
  };
  // Roll alone changes nothing, as the 37 degree row shows. The flip reverses a direction along y
  // but leaves one along z as it was, so it is not a plain negation.
  const Case cases[] = {
      {{0, -10, 0}, false, 0, {0, -10, 0}}, {{0, -10, 0}, false, 37, {0, -10, 0}}, {{0, -10, 0}, true, 0, {0, 10, 0}},
      {{0, 0, -10}, false, 0, {0, 0, -10}}, {{0, 0, -10}, true, 45, {0, 0, -10}},
  };
  for (const Case& c : cases) {
    for (int kind = 0; kind < 2; ++kind) {
      RefPtr<SpotLight> spot_ref = new SpotLight();
      SpotLight& spot = *spot_ref;
      RefPtr<DirectionalLight> directional_ref = new DirectionalLight();
      DirectionalLight& directional = *directional_ref;
      Light& light = kind == 0 ? static_cast<Light&>(spot) : static_cast<Light&>(directional);
      light.type = Light::TARGET;
      // Both lights get the settings, but only the one behind `light` is made a target light,
      // updated and checked. Fresh lights for each pass keep one case from leaking into the next.
      spot.view_flip = directional.view_flip = c.flip;
      spot.roll = directional.roll = c.roll;
      light.UpdateTarget(At(c.target));
      ExpectNear(c.expected, kind == 0 ? spot.direction : directional.direction);
    }
  }
}

TEST_F(LightCameraTest, AmbientAndPointLightsIgnoreTargets) {
  RefPtr<AmbientLight> ambient_ref = new AmbientLight();
  AmbientLight& ambient = *ambient_ref;
  RefPtr<PointLight> point_ref = new PointLight();
  PointLight& point = *point_ref;
  // Starting from 5 shows that the 0 expected below is written by the calls and is not just a
  // default.
  ambient.target_distance = point.target_distance = 5;
  ambient.UpdateTarget(At(Vector3(1, 2, 3)));
  point.UpdateTarget(At(Vector3(1, 2, 3)));
  ambient.UpdateTargetDistance();
  point.UpdateTargetDistance();
  EXPECT_EQ(0.0f, ambient.target_distance);
  EXPECT_EQ(0.0f, point.target_distance);
  ExpectNear(Vector3(0, 0, 0), point.location);
}

// Not every field comes back as set. The directional light's location returns to the origin, the
// spot light's view axis of 9 loads as 2, and the ambient light's type of 7 loads as FREE.
TEST_F(LightCameraTest, LightsKeepTheirStreamedFields) {
  RefPtr<PointLight> point(new PointLight());
  point->location = Vector3(1, 2, 3);
  point->diffuse = ColorRGB(0.5f, 0.5f, 0.5f);
  point->attenuate = true;
  RefPtr<DirectionalLight> directional(new DirectionalLight());
  directional->location = Vector3(4, 5, 6);
  directional->direction = Vector3(0, 1, 0);
  directional->view_axis = 1;
  directional->view_flip = true;
  RefPtr<SpotLight> spot(new SpotLight());
  spot->view_axis = 9;
  spot->exponent = 0.5f;
  RefPtr<AmbientLight> ambient(new AmbientLight());
  ambient->ambient = ColorRGB(0.25f, 0.5f, 0.75f);
  ambient->on = false;
  ambient->type = 7;
  // Subtracting a plain object's size leaves the bytes the light adds. For the sum to be 75 that
  // difference must be 79, as 79 + 9 - 13 = 75, so adding or dropping a streamed field breaks this
  // line.
  EXPECT_EQ(75, point->GetStreamSize() - RefPtr<Object>(new Object())->GetStreamSize() + 9 - 13);
  const std::vector<uint8_t> data = SaveObjects({point, directional, spot, ambient});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  // Top-level objects come back in the order they were passed to SaveObjects, so these indices
  // must follow that list.
  PointLight* p = in.GetTopLevel(0)->CastTo<PointLight>();
  DirectionalLight* d = in.GetTopLevel(1)->CastTo<DirectionalLight>();
  SpotLight* s = in.GetTopLevel(2)->CastTo<SpotLight>();
  ExpectNear(Vector3(1, 2, 3), p->location);
  // Exact comparison works because 0.5, like 0.25 and 0.75 below, has an exact binary form.
  EXPECT_EQ(ColorRGB(0.5f, 0.5f, 0.5f), p->diffuse);
  EXPECT_TRUE(p->attenuate);
  ExpectNear(Vector3(0, 0, 0), d->location);
  ExpectNear(Vector3(0, 1, 0), d->direction);
  EXPECT_EQ(1, d->view_axis);
  EXPECT_TRUE(d->view_flip);
  EXPECT_EQ(2, s->view_axis);
  EXPECT_EQ(0.5f, s->exponent);
  AmbientLight* a = in.GetTopLevel(3)->CastTo<AmbientLight>();
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(ColorRGB(0.25f, 0.5f, 0.75f), a->ambient);
  EXPECT_FALSE(a->on);
  EXPECT_EQ(Light::FREE, a->type);
}

// The point light stands at z = 2 above two vertices at the origin. The normal facing it gets the
// full colour and the one facing away gets nothing, not a negative amount.
TEST_F(LightCameraTest, SoftwareLightingAccumulates) {
  RefPtr<PointLight> point_ref = new PointLight();
  PointLight& point = *point_ref;
  point.location = Vector3(0, 0, 2);
  point.diffuse = ColorRGB(1, 1, 1);
  const Vector3 vertices[2] = {{0, 0, 0}, {0, 0, 0}};
  const Vector3 normals[2] = {{0, 0, 1}, {0, 0, -1}};
  const uint8_t mask[2] = {1, 1};
  Vector3 colors[2] = {{0, 0, 0}, {0, 0, 0}};
  point.AccumulateDiffuse(Matrix3::IDENTITY, Vector3(0, 0, 0), 1.0f, vertices, normals, 2, mask, colors);
  ExpectNear(Vector3(1, 1, 1), colors[0]);
  ExpectNear(Vector3(0, 0, 0), colors[1]);
  RefPtr<DirectionalLight> directional_ref = new DirectionalLight();
  DirectionalLight& directional = *directional_ref;
  directional.diffuse = ColorRGB(1, 0, 0);
  directional.direction = Vector3(0, 0, -1);
  // The colours are added to and not reset: red on top of (1, 1, 1) gives (2, 1, 1), with no
  // clamping at 1. The light travels along -z, so it strikes the normal that points along +z.
  directional.AccumulateDiffuse(Matrix3::IDENTITY, Vector3(0, 0, 0), 1.0f, vertices, normals, 2, mask, colors);
  ExpectNear(Vector3(2, 1, 1), colors[0]);
}

// Plane normals point into the frustum, and a distance is the dot product with the normal minus
// the constant. At z = 1.5 the near plane gives 1.5 - 1 = 0.5 and the far plane -1.5 + 2 = 0.5,
// both positive and therefore inside.
TEST_F(LightCameraTest, NewCameraHasTheDefaultFrustumPlanes) {
  RefPtr<Camera> camera_ref = new Camera();
  Camera& camera = *camera_ref;
  EXPECT_EQ(6, camera.GetPlaneQuantity());
  ExpectNear(Vector3(0, 0, 1), camera.GetPlane(Camera::NEAR_PLANE).normal);
  EXPECT_NEAR(1.0f, camera.GetPlane(Camera::NEAR_PLANE).constant, kTolerance);
  ExpectNear(Vector3(0, 0, -1), camera.GetPlane(Camera::FAR_PLANE).normal);
  EXPECT_NEAR(-2.0f, camera.GetPlane(Camera::FAR_PLANE).constant, kTolerance);
  // The side planes lean inward: a point on the axis between near and far is inside all six.
  for (int k = 0; k < 6; ++k) EXPECT_GT(camera.GetPlane(k).DistanceTo(Vector3(0, 0, 1.5f)), 0.0f) << k;
  EXPECT_NEAR(3.1415927f, camera.fov, 1e-6f);
  EXPECT_EQ(&camera.clip_far, camera.GetUserData(1230));
}

TEST_F(LightCameraTest, SetFrustumFromFieldOfView) {
  RefPtr<Camera> camera_ref = new Camera();
  Camera& camera = *camera_ref;
  // The angle is in degrees and spans the full height: the top is 1 * tan(45) = 1, and the aspect
  // of 2 makes the right edge 2.
  camera.SetFrustum(90, 2, 1, 100);
  float n, f, l, r, t, b;
  camera.GetFrustum(n, f, l, r, t, b);
  EXPECT_NEAR(1, t, kTolerance);
  EXPECT_NEAR(-1, b, kTolerance);
  EXPECT_NEAR(2, r, kTolerance);
  EXPECT_NEAR(-2, l, kTolerance);
  EXPECT_EQ(1, camera.clip_near);
  EXPECT_EQ(100, camera.clip_far);
  // The squared cosine between the view axis and a corner ray is near² / (near² + right² + top²),
  // here 1/6.
  EXPECT_NEAR(1.0f / (1 + 4 + 1), camera.GetCornerCosSquared(), kTolerance);
}

// The low six bits of the plane state stand for the frustum planes and are cleared when a sphere
// lies wholly inside them. That state carries over between calls, so it is set back to all ones
// before each unrelated sphere.
TEST_F(LightCameraTest, SpheresAreCulledHierarchically) {
  RefPtr<Camera> camera_ref = new Camera();
  Camera& camera = *camera_ref;
  camera.SetFrustum(90, 1, 1, 100);
  camera.SetFrame(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
  EXPECT_FALSE(camera.CullSphere(Vector3(0, 0, 50), 1));
  EXPECT_EQ(0u, camera.GetPlaneState() & 0x3F);
  camera.SetPlaneState(0xFFFFFFFFu);
  EXPECT_TRUE(camera.CullSphere(Vector3(0, 0, 200), 1));
  camera.SetPlaneState(0xFFFFFFFFu);
  // The centre lies on the far plane at 100, so the sphere straddles it. Only a sphere wholly
  // outside some plane is culled, like the one at 200.
  EXPECT_FALSE(camera.CullSphere(Vector3(0, 0, 100), 5));
}

// The first triangle fails only the near plane: at z = 0.5 the sides reach 0.5 outwards and its
// points go no further than 0.1. The second, at x = -5 and beyond, is also outside a side plane,
// so skipping the near plane does not save it.
TEST_F(LightCameraTest, PolygonCullingCanSkipTheNearPlane) {
  RefPtr<Camera> camera_ref = new Camera();
  Camera& camera = *camera_ref;
  camera.SetFrustum(90, 1, 1, 100);
  const Vector3 behind_near[3] = {{0, 0, 0.5f}, {0.1f, 0, 0.5f}, {0, 0.1f, 0.5f}};
  EXPECT_TRUE(camera.IsPolygonCulled(3, behind_near, false));
  EXPECT_FALSE(camera.IsPolygonCulled(3, behind_near, true));
  const Vector3 left_and_near[3] = {{-5, 0, 0.5f}, {-6, 0, 0.5f}, {-5, 1, 0.5f}};
  EXPECT_TRUE(camera.IsPolygonCulled(3, left_and_near, true));
}

// Six frustum planes leave room for 26 more, so the last 14 of 40 pushes are dropped without
// effect. Popping likewise stops at the frustum's own planes, and surplus pops do nothing.
TEST_F(LightCameraTest, PlanesArePushedUpToThirtyTwoAndPoppedDownToSix) {
  RefPtr<Camera> camera_ref = new Camera();
  Camera& camera = *camera_ref;
  for (int i = 0; i < 40; ++i) camera.PushPlane(Plane(Vector3(1, 0, 0), static_cast<float>(i)));
  EXPECT_EQ(32, camera.GetPlaneQuantity());
  for (int i = 0; i < 40; ++i) camera.PopPlane();
  EXPECT_EQ(6, camera.GetPlaneQuantity());
}

TEST_F(LightCameraTest, CamerasFollowTheirNodesMatrices) {
  RefPtr<Camera> free_camera_ref = new Camera();
  Camera& free_camera = *free_camera_ref;
  // With the identity matrix, left is the first column, up the second, and the direction the third
  // negated.
  free_camera.SetFrameFromMatrix(Matrix4::IDENTITY);
  ExpectNear(Vector3(0, 0, -1), free_camera.GetDirection());
  ExpectNear(Vector3(1, 0, 0), free_camera.GetLeft());
  ExpectNear(Vector3(0, 1, 0), free_camera.GetUp());
  RefPtr<Camera> target_ref = new Camera();
  Camera& target = *target_ref;
  target.type = Camera::TARGET;
  target.SetTargetFromMatrix(At(Vector3(0, 0, 10)));
  ExpectNear(Vector3(0, 0, 10), target.GetDirection());
  EXPECT_NEAR(10, target.target_distance, kTolerance);
  target.inherit_up = true;
  const Matrix4 turned =
      Matrix4::Multiply(At(Vector3(0, 0, 10)), Matrix4::FromMatrix3(Matrix3::FromAxisAngle(Vector3(1, 0, 0), HALF_PI)));
  target.SetTargetFromMatrix(turned);
  // The inherited up vector is the third column of the target's matrix, which the quarter turn
  // makes (0, -1, 0). The second column would have given (0, 0, 1).
  ExpectNear(Vector3(0, -1, 0), target.GetUp());
}

// Pixel 49 of 0 to 99 counts as the centre, since the ray has no sideways part within the
// tolerance. Origin and direction start at 9 to show that the call writes both.
TEST_F(LightCameraTest, PickRayThroughTheCentrePixel) {
  RefPtr<Camera> camera_ref = new Camera();
  Camera& camera = *camera_ref;
  Vector3 origin(9, 9, 9), direction(9, 9, 9);
  ASSERT_TRUE(camera.GetPickRay(49, 49, 100, 100, origin, direction));
  ExpectNear(Vector3(0, 0, 0), origin);
  ExpectNear(Vector3(0, 0, 1), direction);
  camera.SetViewport(0.0f, 0.5f, 1.0f, 0.0f);
  // A pixel can be refused once the viewport changes, so a caller has to test the result before
  // using the ray.
  EXPECT_FALSE(camera.GetPickRay(0, 49, 100, 100, origin, direction));
}

TEST_F(LightCameraTest, CameraRecordHoldsItsPlanes) {
  RefPtr<Camera> camera(new Camera());
  camera->PushPlane(Plane(Vector3(0, 1, 0), 3));
  camera->PushPlane(Plane(Vector3(1, 0, 0), 4));
  camera->type = Camera::TARGET;
  camera->fov = 45;
  RefPtr<Object> plain(new Object());
  // Each plane takes 16 bytes, a normal of three floats and a constant. Six frustum planes and two
  // pushed ones make 128, and with the other 116 the camera adds 244 bytes to a plain object.
  EXPECT_EQ(16 * 8 + 116, camera->GetStreamSize() - plain->GetStreamSize() + 9 - 9);
  const std::vector<uint8_t> data = SaveObjects({camera});
  Stream in;
  ASSERT_TRUE(LoadObjects(in, data));
  Camera* loaded = in.GetTopLevel(0)->CastTo<Camera>();
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(8, loaded->GetPlaneQuantity());
  // Pushed planes follow the six of the frustum, so index 7 is the second one pushed and shows
  // that order survives loading.
  ExpectNear(Vector3(1, 0, 0), loaded->GetPlane(7).normal);
  EXPECT_EQ(Camera::TARGET, loaded->type);
  EXPECT_EQ(45, loaded->fov);
}

}  // namespace
