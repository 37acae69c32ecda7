/*
 * Checks how keyframe tracks are searched, blended onto a node and read back from a stream. The
 * interval search is tested by itself first, since it turns a time into two key indices and a
 * fraction. The node tests then attach a controller, give it tracks and read the node's local
 * transform after an update. The stream tests cover tracks with one shared list of times and
 * tracks with separate times, first through a round trip and then with hand-written records whose
 * counts are negative or larger than the data.
 */
#include "engine/animation/keyframe_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/foundation/math_constants.h"
#include "engine/foundation/node.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

using KeyframeTest = AnimationTest;

TEST(KeyframeSearchTest, IntervalsFromTheCachedIndex) {
  const float times[] = {0.0f, 1.0f, 2.0f};
  struct Case {
    float t;
    int lower, upper;
    float fraction;
    int cache_after;
  };
  // Run in order: each search starts from the cache the previous one left.
  const Case cases[] = {
      {1.5f, 1, 2, 0.5f, 1},   // forward, cache on the lower key
      {0.5f, 0, 1, 0.5f, 1},   // backward, cache on the upper key
      {1.0f, 1, 1, 0.0f, 1},   // on a key inside the range
      {-3.0f, 0, 0, 0.0f, 0},  // before the first key
      {7.0f, 2, 2, 0.0f, 2},   // after the last key
      {0.25f, 0, 1, 0.25f, 1},
  };
  // Lives outside the loop because the search both reads and rewrites it. Reordering the rows
  // could change the cache values they expect.
  int cache = 0;
  for (const Case& c : cases) {
    // Values that no row expects, so an output the search fails to write shows up as a mismatch.
    int lower = -1;
    int upper = -1;
    float fraction = -1.0f;
    KeyframeController::FindKeyInterval(times, 3, cache, c.t, lower, upper, fraction);
    EXPECT_EQ(c.lower, lower) << c.t;
    EXPECT_EQ(c.upper, upper) << c.t;
    EXPECT_FLOAT_EQ(c.fraction, fraction) << c.t;
    EXPECT_EQ(c.cache_after, cache) << c.t;
  }
  // Equal neighbouring times are stepped over; a cache past the keys restarts at 0.
  const float repeated[] = {0.0f, 1.0f, 1.0f, 3.0f};
  // Only indices 0 to 3 exist here. From 0 the search has to pass the empty interval between the
  // two keys at 1, whose length of 0 could not be divided by, and end between keys 2 and 3: (2 -
  // 1) / (3 - 1) = 0.5.
  cache = 9;
  int lower = 0;
  int upper = 0;
  float fraction = 0.0f;
  KeyframeController::FindKeyInterval(repeated, 4, cache, 2.0f, lower, upper, fraction);
  EXPECT_EQ(2, lower);
  EXPECT_EQ(3, upper);
  EXPECT_FLOAT_EQ(0.5f, fraction);
}

TEST_F(KeyframeTest, SeparateTracksBlendTheLocalTransform) {
  RefPtr<Node> node(new Node());
  RefPtr<KeyframeController> keys(new KeyframeController());
  // Lies above both times passed to Update below, 1 and 9.
  keys->SetMaxTime(100.0f);
  // Each track has its own times, so one update finds a different fraction in each: at time 1 this
  // one is halfway and the rotation, whose keys end at 4, a quarter of the way.
  keys->SetTranslateKeys({0.0f, 2.0f}, {Vector3(0, 0, 0), Vector3(2, 4, 6)});
  const float half = std::sqrt(0.5f);
  // With w first, the second key is a quarter turn about z, as cos 45 and sin 45 degrees are both
  // the square root of a half.
  keys->SetRotateKeys({0.0f, 4.0f}, {Quaternion::IDENTITY, Quaternion(half, 0, 0, half)});
  keys->SetScaleKeys({5.0f}, {3.0f});
  ASSERT_TRUE(node->AttachController(keys));

  keys->Update(1.0f);
  EXPECT_VEC3_NEAR(Vector3(1, 2, 3), node->local_translate);
  // A quarter of the way to a quarter turn about z: 22.5 degrees.
  const Quaternion expected = Quaternion::FromAxisAngle(Vector3::UNIT_Z, PI / 8.0f);
  EXPECT_NEAR(expected.w, node->local_rotate.w, 1e-5f);
  EXPECT_NEAR(expected.z, node->local_rotate.z, 1e-5f);
  // One key holds for every time; the scale is uniform.
  EXPECT_VEC3_NEAR(Vector3(3, 3, 3), node->local_scale);

  keys->Update(9.0f);  // past every key: the last ones
  EXPECT_VEC3_NEAR(Vector3(2, 4, 6), node->local_translate);
  EXPECT_NEAR(half, node->local_rotate.w, 1e-5f);

  keys->SetActive(false);
  // An update that still ran would put (1, 2, 3) here, as the first one did.
  node->local_translate = Vector3(-1, -1, -1);
  keys->Update(1.0f);
  EXPECT_VEC3_NEAR(Vector3(-1, -1, -1), node->local_translate);
}

TEST_F(KeyframeTest, EmptyTrackLeavesItsPartAlone) {
  RefPtr<Node> node(new Node());
  // Scale keys hold one float and write a uniform scale, so three different values can survive
  // only if the scale is not written at all.
  node->local_scale = Vector3(1, 2, 3);
  RefPtr<KeyframeController> keys(new KeyframeController());
  keys->SetMaxTime(10.0f);
  keys->SetTranslateKeys({0.0f, 1.0f}, {Vector3(0, 0, 0), Vector3(1, 0, 0)});
  node->AttachController(keys);
  keys->Update(0.5f);
  EXPECT_VEC3_NEAR(Vector3(0.5f, 0, 0), node->local_translate);
  EXPECT_VEC3_NEAR(Vector3(1, 2, 3), node->local_scale);
}

TEST_F(KeyframeTest, BothFormsSurviveAStream) {
  for (bool shared : {true, false}) {
    RefPtr<Node> node(new Node());
    RefPtr<KeyframeController> keys(new KeyframeController());
    keys->SetMaxTime(10.0f);
    if (shared) {
      keys->SetSharedTimes({0.0f, 2.0f});
      // In the shared form one quantity covers all three tracks, so the rotate track also counts 2
      // keys although none are assigned here; the separate form counts 0 for it.
      keys->SetSharedQuantity(2);
      keys->GetTranslateKeys() = {Vector3(0, 0, 0), Vector3(4, 0, 0)};
      keys->GetScaleKeys() = {1.0f, 3.0f};
    } else {
      keys->SetTranslateKeys({0.0f, 2.0f}, {Vector3(0, 0, 0), Vector3(4, 0, 0)});
      keys->SetScaleKeys({0.0f, 2.0f}, {1.0f, 3.0f});
    }
    node->AttachController(keys);

    Stream loaded;
    ASSERT_TRUE(RoundTrip(node, loaded)) << shared;
    Node* copy = loaded.GetTopLevel(0)->CastTo<Node>();
    ASSERT_NE(nullptr, copy);
    auto* copy_keys = copy->GetFirstController()->CastTo<KeyframeController>();
    ASSERT_NE(nullptr, copy_keys);
    EXPECT_EQ(shared, copy_keys->IsShared());
    EXPECT_EQ(2, copy_keys->GetTranslateQuantity());
    EXPECT_EQ(shared ? 2 : 0, copy_keys->GetRotateQuantity());
    EXPECT_EQ(keys->GetStreamSize(), copy_keys->GetStreamSize());
    // Halfway between the keys at 0 and 2, so the x of 4 gives 2 and the scales 1 and 3 give 2.
    copy_keys->Update(1.0f);
    EXPECT_VEC3_NEAR(Vector3(2, 0, 0), copy->local_translate);
    EXPECT_VEC3_NEAR(Vector3(2, 2, 2), copy->local_scale);
  }
}

// The record of a keyframe controller after the controller fields, as raw bytes.
std::vector<uint8_t> KeyframeStream(const StreamBytes& tail) {
  StreamBytes bytes;
  bytes.Frame("QsgKeyframeController", 1, "", 1, 0, true);
  bytes.Int(0).Float(0).Float(10).Float(0).Float(1).Int(1).UInt(0).UInt(0);
  // The tail has to follow the controller fields directly, since the keyframe part of the record
  // is read from there.
  bytes.bytes.insert(bytes.bytes.end(), tail.bytes.begin(), tail.bytes.end());
  return bytes.bytes;
}

TEST_F(KeyframeTest, MalformedRecords) {
  struct Case {
    const char* what;
    StreamBytes tail;
    bool loads;
    int scale_quantity;
  };
  // One scale key at time 0 with the value 2.
  const StreamBytes one_scale = StreamBytes().Int(1).Float(0).Float(2);
  // A tail starts with a byte, 1 for shared times and 0 for separate ones. The shared form has one
  // quantity; the separate form has a count each for translate, rotate and scale, with a track's
  // times and values right after its count.
  std::vector<Case> cases;
  cases.push_back({"shared, quantity 0", StreamBytes().Byte(1).Int(0), true, 0});
  cases.push_back({"shared, negative quantity", StreamBytes().Byte(1).Int(-4), true, 0});
  cases.push_back({"shared, quantity past the data", StreamBytes().Byte(1).Int(1000).Float(0), false, 0});
  cases.push_back({"separate, negative count", StreamBytes().Byte(0).Int(-1).Int(0).Int(0), true, 0});
  // A negative count has to be taken as 0 and consume no key data. Otherwise the scale count
  // behind the two negative ones would be read from the wrong place and its single key lost.
  StreamBytes negative_then_keys = StreamBytes().Byte(0).Int(-1).Int(INT32_MIN);
  negative_then_keys.bytes.insert(negative_then_keys.bytes.end(), one_scale.bytes.begin(), one_scale.bytes.end());
  cases.push_back({"separate, negative counts before a keyed track", negative_then_keys, true, 1});
  cases.push_back({"separate, huge count", StreamBytes().Byte(0).Int(0x7fffffff).Int(0).Int(0), false, 0});
  // Two translate keys need two times and two vectors, eight floats in all, and only three follow.
  cases.push_back({"separate, truncated keys", StreamBytes().Byte(0).Int(2).Float(0).Float(1).Float(0), false, 0});
  for (const Case& c : cases) {
    const std::vector<uint8_t> data = KeyframeStream(c.tail);
    Stream stream;
    const bool loads = stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data());
    EXPECT_EQ(c.loads, loads) << c.what;
    if (c.loads && loads) {
      auto* keys = stream.GetTopLevel(0)->CastTo<KeyframeController>();
      ASSERT_NE(nullptr, keys);
      // Holds for the rows with the shared byte set too: with no keys to share, the controller
      // loads as separate.
      EXPECT_FALSE(keys->IsShared()) << c.what;
      EXPECT_EQ(0, keys->GetTranslateQuantity()) << c.what;
      EXPECT_EQ(0, keys->GetRotateQuantity()) << c.what;
      EXPECT_EQ(c.scale_quantity, keys->GetScaleQuantity()) << c.what;
      // No object: nothing to do.
      EXPECT_FALSE(keys->Update(1.0f));
    }
  }
}

TEST_F(KeyframeTest, ControllerOnANonSpatialDoesNothing) {
  RefPtr<TestHolder> holder(new TestHolder());
  RefPtr<KeyframeController> keys(new KeyframeController());
  keys->SetTranslateKeys({0.0f}, {Vector3(1, 1, 1)});
  // The attachment itself succeeds; it is the update that finds no spatial object to move and
  // returns false.
  ASSERT_TRUE(holder->AttachController(keys));
  EXPECT_FALSE(keys->Update(0.0f));
}

}  // namespace
