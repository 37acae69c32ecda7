/*
 * Checks morph animation at two levels: key tracks evaluated directly on a mesh at an integer
 * tick, and whole controllers driven by seconds, host resolution or a stream round trip. Small
 * helpers build the pieces: position lists become target containers, and lists of times become
 * tracks whose keys either name one target or carry a list of weights. An evaluation writes the
 * blended positions into the mesh's vertex container and returns how many vertices it wrote, so 0
 * means the blend was refused. Seconds become ticks at 2048 a second, and updates and track builds
 * run with a player record pushed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "engine/animation/morph_veld_controller.h"
#include "engine/foundation/geometry.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/animation/veld_test_fixture.h"

namespace {

// A geometry over given positions that counts its normal rebuilds.
class CountingGeometry : public Geometry {
 public:
  explicit CountingGeometry(const std::vector<Vector3>& positions)
      : Geometry(static_cast<int>(positions.size()), Container(positions), nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) {}
  // Counts without computing anything, so the stale flag the tests watch is cleared by the base
  // class around this call, not in here.
  void ComputeModelNormals() override { ++normal_rebuilds; }
  int normal_rebuilds = 0;

  static SmartVector3fDataContainer* Container(const std::vector<Vector3>& positions) {
    // The container goes out as a bare pointer: the receiver has to take the reference that keeps
    // it alive, as the geometry and the target lists do.
    auto* container = new SmartVector3fDataContainer(static_cast<int>(positions.size()));
    container->GetVector() = positions;
    return container;
  }

 protected:
  // Protected, so a mesh cannot live on the stack; the tests hold each one in a RefPtr.
  ~CountingGeometry() override = default;
};

// Targets of one vertex each at (x, 0, 0), plus a second vertex at (0, x, 0).
MorphKeyTrack::Targets Targets(const std::vector<float>& xs) {
  MorphKeyTrack::Targets targets;
  for (float x : xs) {
    targets.emplace_back(CountingGeometry::Container({Vector3(x, 0, 0), Vector3(0, x, 0)}));
  }
  return targets;
}

std::unique_ptr<MorphKeyTrack> TargetTrack(const std::vector<std::pair<int, int>>& time_target) {
  auto track = std::make_unique<MorphKeyTrack>();
  // Set before the first AddKey, because the cast below relies on it: a flagged track makes target
  // keys, an unflagged one weight keys.
  track->SetFlags(MorphKeyTrack::FLAG_TARGETS);
  for (const auto& k : time_target) {
    auto* key = static_cast<MorphTargetKey*>(track->AddKey());
    key->SetTime(k.first);
    key->SetTarget(k.second);
  }
  return track;
}

std::unique_ptr<MorphKeyTrack> WeightTrack(const std::vector<std::pair<int, std::vector<float>>>& keys) {
  // Without the target flag, AddKey makes weight keys. The lists go in as given, so they may be
  // empty or differ in length from key to key.
  auto track = std::make_unique<MorphKeyTrack>();
  for (const auto& k : keys) {
    auto* key = static_cast<MorphWeightKey*>(track->AddKey());
    key->SetTime(k.first);
    key->GetWeights() = k.second;
  }
  return track;
}

using MorphVeldTest = VeldFixture;

TEST_F(MorphVeldTest, TwoTargetKeysBlendLinearlyAndNormalsFollow) {
  RefPtr<CountingGeometry> mesh = new CountingGeometry({Vector3(9, 9, 9), Vector3(9, 9, 9)});
  RefPtr<MorphVeldController> c = new MorphVeldController();
  c->SetHostLink(true);
  c->GetTargets() = Targets({4.0f, 8.0f});
  c->SetKeyTrack(TargetTrack({{0, 0}, {100, 1}}));
  mesh->AttachController(c);
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  // Tick 25 is a quarter of the way from key 0 to key 100, so x = 4 + 0.25 * (8 - 4) = 5. The mesh
  // started at 9, which shows that the blend replaces the old positions instead of adding to them.
  c->Update(25.0f / 2048.0f);
  EXPECT_VEC3_NEAR(Vector3(5.0f, 0, 0), mesh->GetVertices()->GetVector()[0]);
  EXPECT_VEC3_NEAR(Vector3(0, 5.0f, 0), mesh->GetVertices()->GetVector()[1]);
  // The normals follow when next read, once however often they are read.
  EXPECT_TRUE(mesh->AreNormalsStale());
  mesh->GetNormals();
  mesh->GetNormalData();
  EXPECT_EQ(mesh->normal_rebuilds, 1);
  EXPECT_FALSE(mesh->AreNormalsStale());
}

TEST_F(MorphVeldTest, HermiteCurveThroughTargetKeysFollowsItsTangents) {
  // Four keys, targets at x = 1, 4, 2, 7; shapes give tension and tangent weights.
  const float xs[4] = {1.0f, 4.0f, 2.0f, 7.0f};
  const float shapes[4][7] = {{0.2f, 0, 0, 0.3f, 0.6f, 0.4f, 0.5f},
                              {0.0f, 0, 0, 0.5f, 0.25f, 0.7f, 0.1f},
                              {0.0f, 0, 0, 0.2f, 0.9f, 0.3f, 0.6f},
                              {0.4f, 0, 0, 0.5f, 0.5f, 0.5f, 0.5f}};
  auto track = TargetTrack({{0, 0}, {100, 1}, {200, 2}, {300, 3}});
  for (int k = 0; k < 4; ++k) {
    // Shape parameters are numbered from 1, the table's columns from 0: column 0 is parameter 1,
    // the tension, and columns 3 to 6 are parameters 4 to 7, the tangent weights.
    for (int p = 1; p <= 7; ++p) track->GetKey(k)->SetShape(p, shapes[k][p - 1]);
  }
  const MorphKeyTrack::Targets targets = Targets({xs[0], xs[1], xs[2], xs[3]});
  // Outgoing / incoming tangents at a key from the neighbours, then the ends.
  const auto tout = [&](int k) { return shapes[k][5] * (xs[k] - xs[k - 1]) + shapes[k][6] * (xs[k + 1] - xs[k]); };
  // Both lambdas read the neighbours on either side, so they hold only for the inner keys 1 and 2.
  // For example tout(1) = 0.7 * 3 + 0.1 * -2 = 1.9 and tin(2) = 0.2 * -2 + 0.9 * 5 = 4.1.
  const auto tin = [&](int k) { return shapes[k][3] * (xs[k] - xs[k - 1]) + shapes[k][4] * (xs[k + 1] - xs[k]); };
  const auto hermite = [](float f, float p0, float p1, float m0, float m1) {
    const float f2 = f * f, f3 = f2 * f;
    return (2 * f3 - 3 * f2 + 1) * p0 + (3 * f2 - 2 * f3) * p1 + (f3 - 2 * f2 + f) * m0 + (f3 - f2) * m1;
  };
  // On a key's own tick the curve passes through its target. Tick 130 is 0.3 of the way from key 1
  // to key 2 and gives about 3.59. An end key lacks one neighbour, so its tangent comes from the
  // tension and the inner key's tangent: at key 0, (1 - 0.2) / 2 * (3 * 3 - 1) = 3.2.
  struct Case {
    int tick;
    float expected;
  } cases[] = {
      {0, xs[0]},
      {100, xs[1]},
      {200, xs[2]},
      {300, xs[3]},
      {130, hermite(0.3f, xs[1], xs[2], tout(1), tin(2))},
      {30, hermite(0.3f, xs[0], xs[1], (1 - shapes[0][0]) / 2 * (3 * (xs[1] - xs[0]) - tin(1)), tin(1))},
      {270, hermite(0.7f, xs[2], xs[3], tout(2), (1 - shapes[3][0]) / 2 * (3 * (xs[3] - xs[2]) - tout(2)))},
  };
  for (const Case& k : cases) {
    RefPtr<CountingGeometry> mesh = new CountingGeometry({Vector3(0, 0, 0), Vector3(0, 0, 0)});
    EXPECT_EQ(track->Evaluate(targets, *mesh, k.tick), 2);
    EXPECT_NEAR(mesh->GetVertices()->GetVector()[0].x, k.expected, 1e-4f) << k.tick;
  }
}

TEST_F(MorphVeldTest, WeightKeysSumTheTargetsWeighted) {
  const MorphKeyTrack::Targets targets = Targets({2.0f, 6.0f});
  struct Case {
    std::unique_ptr<MorphKeyTrack> track;
    int tick;
    float x;
  };
  // Halfway, the weights {1, 0} and {0, 1} blend to a half each: 0.5 * 2 + 0.5 * 6 = 4. A track
  // without keys shows the first target in full, x = 2. An empty weight list counts as zeros,
  // leaving 0.5 * 2 = 1.
  Case cases[] = {{WeightTrack({{0, {1, 0}}, {100, {0, 1}}}), 50, 4.0f},
                  {WeightTrack({}), 50, 2.0f},
                  {WeightTrack({{0, {1, 0}}, {100, {}}}), 50, 1.0f}};
  for (Case& k : cases) {
    RefPtr<CountingGeometry> mesh = new CountingGeometry({Vector3(9, 9, 9), Vector3(9, 9, 9)});
    k.track->Evaluate(targets, *mesh, k.tick);
    EXPECT_VEC3_NEAR(Vector3(k.x, 0, 0), mesh->GetVertices()->GetVector()[0]);
  }
}

// A track reads vertices x sources a frame; past the frame's room it writes nothing.
TEST_F(MorphVeldTest, TracksPastTheFramesRoomWriteNothing) {
  const MorphKeyTrack::Targets targets = Targets({2.0f, 6.0f});
  struct Case {
    const char* what;
    std::unique_ptr<MorphKeyTrack> track;
    std::size_t reads;
  } cases[] = {{"weights: two vertices of two targets", WeightTrack({{0, {1, 0}}, {100, {0, 1}}}), 4},
               {"targets: two vertices of two keys", TargetTrack({{0, 0}, {100, 1}}), 4}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs one read short of the need, then with exactly enough. Each run has its own budget and
    // mesh, so no work or positions carry over. The refusal is whole: with room for 3 of the 4
    // reads, not even the first vertex is written.
    for (const std::size_t room : {c.reads - 1, c.reads}) {
      auto budget = std::make_shared<SceneBudget>("morph.oxa");
      budget->SetFrameWorkLimit(room);
      const ScopedSceneBudget scope(budget);
      RefPtr<CountingGeometry> mesh = new CountingGeometry({Vector3(9, 9, 9), Vector3(9, 9, 9)});
      EXPECT_EQ(c.track->Evaluate(targets, *mesh, 50), room < c.reads ? 0 : 2);
      EXPECT_EQ(mesh->GetVertices()->GetVector()[0].x == 9.0f, room < c.reads);
    }
  }
}

TEST_F(MorphVeldTest, RawKeysBuildTheTrackAndLoopOutOfRange) {
  RefPtr<CountingGeometry> mesh = new CountingGeometry({Vector3(0, 0, 0), Vector3(0, 0, 0)});
  RefPtr<MorphVeldController> c = new MorphVeldController();
  c->SetHostLink(true);
  c->SetOutOfRangeType(VeldController::ORT_AFTER, 2);
  c->GetTargets() = Targets({0.0f, 8.0f, 3.0f});
  auto keys = std::make_unique<MorphVeldController::RawKeyList>(3);
  (*keys)[0].weights = {0.0f};
  (*keys)[1].time = 0.0625f;  // tick 128
  (*keys)[1].weights = {1.9f};
  (*keys)[2].time = 0.03125f;  // no weight: no target
  c->SetKeys(std::move(keys));
  mesh->AttachController(c);
  c->UpdateTimeRange();
  // The range ends at the latest time among the raw keys, not at the last key in the list, which
  // lies at 0.03125.
  EXPECT_EQ(c->GetMaxTime(), 0.0625f);
  EXPECT_EQ(c->ResolveHostFiles(nullptr), 1) << "no time base yet";
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  // 0 means resolved: with a time base at hand the raw keys become a track. The weight 1.9 is cut
  // to target 1, and the key without weights is dropped, leaving two keys.
  EXPECT_EQ(c->ResolveHostFiles(&record), 0);
  ASSERT_NE(c->GetKeyTrack(), nullptr);
  ASSERT_EQ(c->GetKeyTrack()->GetKeyCount(), 2);
  EXPECT_EQ(static_cast<MorphTargetKey*>(c->GetKeyTrack()->GetKey(1))->GetTarget(), 1);
  EXPECT_EQ(c->GetKeyTrack()->GetKey(1)->GetTime(), 128);
  // Tick 160 is past the last key at 128, so it wraps to 32, a quarter of the way: 0 + 0.25 * (8 -
  // 0) = 2.
  c->Update(160.0f / 2048.0f);
  EXPECT_VEC3_NEAR(Vector3(2.0f, 0, 0), mesh->GetVertices()->GetVector()[0]) << "tick 160 loops to 32";

  c->SetKeyType(VeldController::KEY_STEP);
  EXPECT_EQ(c->BuildKeyTrack(), 1);
  EXPECT_EQ(c->GetKeyTrack()->GetKeyCount(), 0) << "step keys hold no key";
  // A track with keys would put x at 0 here, so the 2 left from the last update shows that an
  // empty track writes nothing.
  c->Update(0.0f);
  EXPECT_VEC3_NEAR(Vector3(2.0f, 0, 0), mesh->GetVertices()->GetVector()[0]) << "the mesh keeps its positions";
}

TEST_F(MorphVeldTest, TargetIndexOfAWeightOutsideIntSaturates) {
  // Fractions are cut toward zero, values beyond the int range stop at its ends, and NaN becomes
  // 0. The targets named need not exist, since the track is only built, not evaluated.
  const struct {
    float weight;
    int32_t target;
  } cases[] = {{3e9f, INT32_MAX}, {-3e9f, INT32_MIN}, {NAN, 0}, {INFINITY, INT32_MAX}, {2.9f, 2}, {-2.9f, -2}};
  RefPtr<MorphVeldController> c = new MorphVeldController();
  c->SetHostLink(true);
  auto keys = std::make_unique<MorphVeldController::RawKeyList>(std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    (*keys)[i].time = 0.03125f * static_cast<float>(i);  // one grid frame apart
    (*keys)[i].weights = {cases[i].weight};
  }
  c->SetKeys(std::move(keys));
  PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
  ScopedPlayerContext pushed(&record);
  ASSERT_EQ(c->BuildKeyTrack(), 1);
  ASSERT_EQ(c->GetKeyTrack()->GetKeyCount(), static_cast<int>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(static_cast<MorphTargetKey*>(c->GetKeyTrack()->GetKey(static_cast<int>(i)))->GetTarget(), cases[i].target)
        << cases[i].weight;
  }
}

TEST_F(MorphVeldTest, OutsideTargetsAndSizesNeverReachBeyondTheMesh) {
  // The mesh shares its vertex container with target 0; three-vertex target 1 is larger than the mesh.
  auto* shared = CountingGeometry::Container({Vector3(1, 1, 1)});
  RefPtr<CountingGeometry> mesh = new CountingGeometry({Vector3(5, 5, 5)});
  // From here the mesh and target 0 hold the same container, so writing to the mesh also changes
  // that target.
  mesh->SetData(1, shared, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  MorphKeyTrack::Targets targets;
  targets.emplace_back(shared);
  targets.emplace_back(CountingGeometry::Container({Vector3(2, 2, 2), Vector3(3, 3, 3), Vector3(4, 4, 4)}));
  targets.emplace_back(nullptr);

  EXPECT_EQ(TargetTrack({{0, 1}})->Evaluate(targets, *mesh, 0), 1) << "bounded by the mesh";
  EXPECT_EQ(shared->GetVector().size(), 1u);
  EXPECT_VEC3_NEAR(Vector3(2, 2, 2), shared->GetVector()[0]);
  // Below the list, the null entry, one past the end and far past it. The key at 0 is valid, yet
  // one unusable target in the pair refuses the whole blend.
  for (int bad : {-1, 2, 3, 1000}) {
    EXPECT_EQ(TargetTrack({{0, 1}, {100, bad}})->Evaluate(targets, *mesh, 50), 0) << bad;
  }
  EXPECT_VEC3_NEAR(Vector3(2, 2, 2), shared->GetVector()[0]);
  EXPECT_EQ(WeightTrack({{0, {1}}})->Evaluate({}, *mesh, 0), 0) << "no targets";
  RefPtr<CountingGeometry> wide = new CountingGeometry({Vector3(0, 0, 0), Vector3(0, 0, 0)});
  // Target 0 now has fewer vertices than this mesh and is left out entirely, so vertex 1 is target
  // 1's (3, 3, 3) alone.
  WeightTrack({{0, {1, 1}}})->Evaluate(targets, *wide, 0);
  EXPECT_VEC3_NEAR(Vector3(3, 3, 3), wide->GetVertices()->GetVector()[1]) << "the one-vertex target takes no part";

  {
    RefPtr<MorphVeldController> c = new MorphVeldController();
    c->GetTargets() = targets;
  }
  // With the controller and this list gone, the mesh holds the last reference; the bare pointer is
  // valid below only because of it.
  targets.clear();
  EXPECT_EQ(mesh->GetVertices(), shared) << "the mesh's container outlives the controller";
  EXPECT_EQ(shared->GetVector().size(), 1u);
}

TEST_F(MorphVeldTest, RecordsRoundTripAndBadCountsFail) {
  RefPtr<Node> node = new Node();
  RefPtr<MorphVeldController> c = new MorphVeldController();
  auto keys = std::make_unique<MorphVeldController::RawKeyList>(1);
  (*keys)[0].time = 0.5f;
  (*keys)[0].shape[6] = 0.75f;
  (*keys)[0].weights = {0.25f, 0.5f};
  c->SetKeys(std::move(keys));
  c->GetTargets() = Targets({1.0f, 2.0f});
  // Keys are added out of time order and with unequal weight counts on purpose: the loaded track
  // starts at 0, and its one-weight key comes back as {1, 0}.
  c->SetKeyTrack(WeightTrack({{64, {0.0f, 1.0f}}, {0, {1.0f}}}));
  node->AttachController(c);
  std::vector<uint8_t> data;
  {
    Stream out;
    out.AddTopLevel(node);
    ASSERT_TRUE(out.SaveToBuffer(data));
  }
  {
    Stream in;
    ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
    auto* loaded = in.GetTopLevel(0)->CastTo<Node>()->GetFirstController()->CastTo<MorphVeldController>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetKeys()->size(), 1u);
    EXPECT_EQ((*loaded->GetKeys())[0].shape[6], 0.75f);
    EXPECT_EQ((*loaded->GetKeys())[0].weights, (std::vector<float>{0.25f, 0.5f}));
    ASSERT_EQ(loaded->GetTargets().size(), 2u);
    ASSERT_TRUE(loaded->GetTargets()[1]);
    EXPECT_EQ(loaded->GetTargets()[1]->GetVector()[0].x, 2.0f);
    const MorphKeyTrack* track = loaded->GetKeyTrack();
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->GetKeyCount(), 2);
    EXPECT_EQ(track->GetStartTime(), 0) << "sorted";
    EXPECT_EQ(static_cast<MorphWeightKey*>(track->GetKey(0))->GetWeights(), (std::vector<float>{1.0f, 0.0f}));
  }
  Stream cut;
  // Five bytes short, the load has to report failure instead of returning a partial scene.
  EXPECT_FALSE(cut.LoadFromMemory(0, static_cast<int>(data.size()) - 5, data.data()));
  // The raw weight count sits just before the two weights.
  const float weights[2] = {0.25f, 0.5f};
  uint8_t pattern[8];
  std::memcpy(pattern, weights, 8);
  auto at = std::search(data.begin(), data.end(), pattern, pattern + 8);
  ASSERT_NE(at, data.end());
  // As a count of four-byte weights this asks for 1 GiB, far more than the buffer holds, so the
  // load must fail. The bytes are copied in because the count may not be aligned for an int32_t.
  const int32_t huge = 0x10000000;
  std::memcpy(&*(at - 4), &huge, 4);
  Stream oversized;
  EXPECT_FALSE(oversized.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
}

}  // namespace
