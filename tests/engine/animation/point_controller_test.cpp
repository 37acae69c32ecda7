/*
 * Checks how a PointController moves a Polypoint's vertices, turns its normals and moves its
 * owner, using the speeds and axes kept in its PointMotion. Attaching sizes the point arrays to
 * the owner, so the tests attach first and fill in the motion afterwards. Each update applies the
 * control time as a step, so repeated updates with the same time add up. The load tests splice a
 * different point count and arrays into a saved record to see how the controller copes with them.
 */
#include "engine/animation/point_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/math_constants.h"
#include "engine/foundation/polypoint.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

using PointControllerTest = AnimationTest;

// The point count comes from the positions alone, so the normals may be empty. Colours and texture
// coordinates are left empty. The caller must hold the result in a RefPtr.
Polypoint* MakePoints(const std::vector<Vector3>& positions, const std::vector<Vector3>& normals) {
  SmartVector3fDataContainer* vertices = new SmartVector3fDataContainer(static_cast<int>(positions.size()));
  vertices->GetVector() = positions;
  SmartVector3fDataContainer* normal_set = new SmartVector3fDataContainer(static_cast<int>(normals.size()));
  normal_set->GetVector() = normals;
  return new Polypoint(static_cast<int>(positions.size()), vertices, normal_set, new SmartColorRGBDataContainer(),
                       new SmartVector2fDataContainer());
}

// A controller whose control time equals the input time up to 100 s.
RefPtr<PointController> Attach(Polypoint* points) {
  RefPtr<PointController> c(new PointController());
  c->SetMaxTime(100.0f);
  // Attaching sizes the motion arrays to the owner's vertices, so callers index them only after
  // this.
  EXPECT_TRUE(points->AttachController(c));
  return c;
}

TEST_F(PointControllerTest, PointsMoveAndNormalsTurnByTheControlTime) {
  RefPtr<Polypoint> points(MakePoints({Vector3(0, 0, 0), Vector3(5, 0, 0), Vector3(9, 9, 9)},
                                      {Vector3(1, 0, 0), Vector3(0, 0, 0), Vector3(1, 0, 0)}));
  points->SetActiveQuantity(2);
  RefPtr<PointController> c = Attach(points);
  PointMotion& m = c->GetMotion();
  // The arrays cover all three points even though only two are active; the active quantity limits
  // the update, not the storage.
  ASSERT_EQ(3, m.GetPointCount());
  for (int i = 0; i < 3; ++i) {
    m.linear_speeds[i] = 2.0f;
    m.linear_axes[i] = Vector3::UNIT_X;
    m.angular_speeds[i] = PI;  // a quarter turn in half a second
  }
  // Both calls pass the same time and both move the points by 2 * 0.5 = 1. The time is the step,
  // not a position on a timeline. The angular axes are not set here; a normal that ends at (-1, 0,
  // 0) needs them at right angles to X.
  c->Update(0.5f);
  c->Update(0.5f);
  const std::vector<Vector3>& p = points->GetVertices()->GetVector();
  const std::vector<Vector3>& n = points->GetNormals()->GetVector();
  EXPECT_VEC3_NEAR(Vector3(2, 0, 0), p[0]);  // two steps of 1
  EXPECT_VEC3_NEAR(Vector3(7, 0, 0), p[1]);
  EXPECT_VEC3_NEAR(Vector3(9, 9, 9), p[2]);   // beyond the active quantity
  EXPECT_VEC3_NEAR(Vector3(-1, 0, 0), n[0]);  // two quarter turns
  EXPECT_VEC3_NEAR(Vector3(0, 0, 0), n[1]);   // a zero normal stays zero
  EXPECT_VEC3_NEAR(Vector3(1, 0, 0), n[2]);
}

TEST_F(PointControllerTest, SystemMotionMovesTheOwner) {
  // No vertices and no normals: only the local transform moves.
  RefPtr<Polypoint> points(MakePoints({}, {}));
  RefPtr<PointController> c = Attach(points);
  EXPECT_EQ(0, c->GetMotion().GetPointCount());
  PointMotion& m = c->GetMotion();
  m.system_linear_speed = 4.0f;
  m.system_linear_axis = Vector3::UNIT_Y;
  m.system_angular_speed = PI;
  m.system_angular_axis = Vector3::UNIT_Z;
  // Starts from a known rotation, so the result below is the controller's turn alone.
  points->local_rotate = Quaternion::IDENTITY;
  // Half a second gives a move of 4 * 0.5 = 2 along Y and a turn of PI / 2 about Z, which takes
  // the X axis to Y.
  c->Update(0.5f);
  EXPECT_VEC3_NEAR(Vector3(0, 2, 0), points->local_translate);
  // Compares a turned vector rather than the quaternion, since a quaternion and its negative are
  // the same rotation.
  const Vector3 x = Matrix3::MultiplyVector(Quaternion::ToRotationMatrix(points->local_rotate), Vector3::UNIT_X);
  EXPECT_VEC3_NEAR(Vector3(0, 1, 0), x);
}

// The owner's turn adds up over every update: it stays a rotation (unit
// quaternion) through all angles, so a rotation a little off unit length (as
// float rounding leaves one) is mended rather than grown into a stretch.
TEST_F(PointControllerTest, SystemTurnStaysARotationOverManyUpdates) {
  RefPtr<Polypoint> points(MakePoints({}, {}));
  RefPtr<PointController> c = Attach(points);
  PointMotion& m = c->GetMotion();
  m.system_angular_speed = 1.0f;
  m.system_angular_axis = Vector3::UNIT_Z;
  // Its squared length is 0.4096 + 0.600625 = 1.010225, so it is about half a percent too long.
  points->local_rotate = Quaternion(0.64f, 0.0f, 0.0f, -0.775f);
  // 2000 steps of 0.0173 radians make 34.6 radians, about five and a half full turns. The length
  // is checked after every step, so the first update must already have mended the starting value.
  for (int i = 0; i < 2000; ++i) {
    c->Update(0.0173f);
    const Quaternion& q = points->local_rotate;
    ASSERT_NEAR(1.0f, std::sqrt(q.Dot(q)), 1e-4f) << "update " << i;
  }
}

TEST_F(PointControllerTest, StreamKeepsSpeedsAndAxes) {
  RefPtr<Polypoint> points(MakePoints({Vector3(0, 0, 0), Vector3(1, 0, 0)}, {}));
  RefPtr<PointController> c = Attach(points);
  PointMotion& m = c->GetMotion();
  m.system_linear_speed = 1.5f;
  m.system_angular_speed = -2.0f;
  m.system_linear_axis = Vector3(1, 0, 0);
  m.system_angular_axis = Vector3(0, 1, 0);
  // Only the second point is set, so arrays read in the wrong order or one place off would show.
  m.linear_speeds[1] = 3.0f;
  m.angular_axes[1] = Vector3::UNIT_X;

  Stream loaded;
  ASSERT_TRUE(RoundTrip(points, loaded));
  auto* copy = loaded.GetTopLevel(0)->CastTo<Polypoint>();
  ASSERT_NE(nullptr, copy);
  auto* copy_c = copy->GetFirstController()->CastTo<PointController>();
  ASSERT_NE(nullptr, copy_c);
  // The loaded controller must point at the loaded owner, not at the original.
  EXPECT_EQ(copy, copy_c->GetObject());
  const PointMotion& cm = copy_c->GetMotion();
  EXPECT_EQ(1.5f, cm.system_linear_speed);
  EXPECT_EQ(-2.0f, cm.system_angular_speed);
  EXPECT_VEC3_NEAR(Vector3(1, 0, 0), cm.system_linear_axis);
  EXPECT_VEC3_NEAR(Vector3(0, 1, 0), cm.system_angular_axis);
  ASSERT_EQ(2, cm.GetPointCount());
  EXPECT_EQ(3.0f, cm.linear_speeds[1]);
  EXPECT_VEC3_NEAR(Vector3::UNIT_X, cm.angular_axes[1]);
}

// The saved record of a three-point polypoint with its controller, whose
// point count is replaced by claimed and its arrays by count points.
std::vector<uint8_t> PointsWithShortController(int32_t count, int32_t claimed) {
  RefPtr<Polypoint> model(MakePoints({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)}, {}));
  RefPtr<PointController> c(new PointController());
  c->SetMaxTime(100.0f);
  model->AttachController(c);
  const std::vector<uint8_t> data = SaveBytes(model);
  // The record is found by its type name, and the offsets below are counted from the start of that
  // name.
  const std::string type = "QsgPointController";
  const auto found = std::search(data.begin(), data.end(), type.begin(), type.end());
  EXPECT_NE(data.end(), found);
  // Type name, address, empty name, host link, ID, first controller, the
  // controller's 32 bytes and the 32 bytes of system motion.
  const std::size_t at = static_cast<std::size_t>(found - data.begin()) + type.size() + 4 + 4 + 1 + 4 + 4 + 32 + 32;
  // Where the original record goes on: past the count word and the arrays of all three points.
  const std::size_t after = at + 4 + 3 * PointMotion::POINT_STREAM_SIZE;
  StreamBytes b;
  b.bytes.assign(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(at));
  // The claimed count is written separately from the arrays, so a caller can make the two
  // disagree.
  b.Int(claimed);
  for (int i = 0; i < count; ++i) b.Float(2.0f);  // linear speeds
  for (int i = 0; i < count; ++i) b.Float(0.0f);  // angular speeds
  // Linear axes along X, then angular axes along Z. Each array is written whole before the next,
  // not point by point.
  for (int i = 0; i < count; ++i) b.Float(1).Float(0).Float(0);
  for (int i = 0; i < count; ++i) b.Float(0).Float(0).Float(1);
  // The rest of the saved record follows unchanged.
  b.bytes.insert(b.bytes.end(), data.begin() + static_cast<std::ptrdiff_t>(after), data.end());
  return b.bytes;
}

TEST_F(PointControllerTest, LoadedArraysShorterThanThePointsBoundTheLoop) {
  // The count and the arrays agree here, so the record loads; it is only shorter than the three
  // points of its owner.
  const std::vector<uint8_t> data = PointsWithShortController(1, 1);
  Stream loaded;
  ASSERT_TRUE(loaded.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
  auto* points = loaded.GetTopLevel(0)->CastTo<Polypoint>();
  ASSERT_NE(nullptr, points);
  // All three points are active, so the active quantity alone would take the loop past the single
  // entry.
  points->SetActiveQuantity(3);
  auto* c = points->GetFirstController()->CastTo<PointController>();
  ASSERT_NE(nullptr, c);
  ASSERT_EQ(1, c->GetMotion().GetPointCount());
  c->Update(1.0f);
  const std::vector<Vector3>& p = points->GetVertices()->GetVector();
  // The one point with an entry moves by 2 * 1 along X. The other two keep their places at 1 and
  // 2.
  EXPECT_VEC3_NEAR(Vector3(2, 0, 0), p[0]);
  EXPECT_VEC3_NEAR(Vector3(1, 0, 0), p[1]);
  EXPECT_VEC3_NEAR(Vector3(2, 0, 0), p[2]);
}

TEST_F(PointControllerTest, PointCountPastTheDataFailsTheLoad) {
  // A negative count, and 268435456 points. At 32 bytes a point the second needs 2 to the power 33
  // bytes, which is 0 when cut to 32 bits, so the size check must not be done in 32-bit
  // arithmetic.
  for (int32_t claimed : {-1, 1 << 28}) {
    const std::vector<uint8_t> data = PointsWithShortController(1, claimed);
    Stream loaded;
    EXPECT_FALSE(loaded.LoadFromMemory(0, static_cast<int>(data.size()), data.data())) << claimed;
  }
}

TEST_F(PointControllerTest, ControllerOnAnotherClassMovesNothing) {
  RefPtr<TestHolder> holder(new TestHolder());
  RefPtr<PointController> c(new PointController());
  ASSERT_TRUE(holder->AttachController(c));
  // The attach succeeds on a holder that is not a Polypoint, but the controller gets no points.
  // The update returns false even with a system speed set.
  EXPECT_EQ(0, c->GetMotion().GetPointCount());
  c->GetMotion().system_linear_speed = 1.0f;
  EXPECT_FALSE(c->Update(1.0f));
}

}  // namespace
