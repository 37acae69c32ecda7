/*
 * Compares the engine's quaternion key tracks with a second implementation in double precision,
 * then follows the tracks through host chunks, streams and the controller that writes them to a
 * node. The reference helpers build on one another: products and logarithms give the control
 * points, and two levels of spherical interpolation give the expected rotation. MakeTrack builds
 * the engine side from the same keys, sorting and preparing them before they are evaluated. The
 * controller tests need a pushed PlayerContext for the time base and for updates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "engine/animation/quaternion_key_track.h"
#include "engine/animation/quaternion_veld_controller.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "tests/engine/animation/veld_test_fixture.h"

namespace {

// Reference quaternion arithmetic in double precision, written from the formulas.
struct Q {
  double w, x, y, z;
};
Q Add(Q a, Q b) {
  return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}
Q Scale(Q a, double s) {
  return {a.w * s, a.x * s, a.y * s, a.z * s};
}
double Dot(Q a, Q b) {
  return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z;
}
// The product depends on the order of its factors, so Mul(a, b) and Mul(b, a) differ in general.
Q Mul(Q a, Q b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}
// Divides by the squared length, so it also inverts a quaternion that is a little off unit length.
// A zero quaternion has no inverse and must not be passed.
Q Inv(Q a) {
  return Scale({a.w, -a.x, -a.y, -a.z}, 1.0 / Dot(a, a));
}
// Expects a unit quaternion and returns its axis times half the rotation angle, with w = 0. The
// clamp keeps acos from returning NaN when rounding leaves w just past 1, and near zero the ratio
// of angle to sine is taken as its limit, 1.
Q Log(Q a) {
  const double angle = std::acos(std::max(-1.0, std::min(1.0, a.w)));
  const double s = std::sin(angle);
  const double f = s > 1e-9 ? angle / s : 1.0;
  return {0.0, a.x * f, a.y * f, a.z * f};
}
// Undoes Log. It reads only x, y and z, so the w of its argument is ignored.
Q Exp(Q a) {
  const double angle = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  const double f = angle > 1e-9 ? std::sin(angle) / angle : 1.0;
  return {std::cos(angle), a.x * f, a.y * f, a.z * f};
}
// Does not pick the shorter way round; the caller has to give p and q suitable signs. The phase
// grows by PI for each spin, so at t = 1 the result is q for an even count and -q, the same
// rotation, for an odd one. Equal inputs return p early, because the sine would be 0.
Q SlerpSpin(double t, Q p, Q q, int spins) {
  const double angle = std::acos(std::max(-1.0, std::min(1.0, Dot(p, q))));
  if (angle < 1e-9) return p;
  const double s = std::sin(angle);
  const double phase = M_PI * spins * t;
  return Add(Scale(p, std::sin((1 - t) * angle - phase) / s), Scale(q, std::sin(t * angle + phase) / s));
}
// The outer weight 2t(1 - t) is 0 at both ends and 0.5 halfway, so the curve passes through q0
// and, up to sign with spins, q1; a and b only bend it between them. Spins go into both inner
// steps and not into the outer one.
Q Squad(double t, Q q0, Q a, Q b, Q q1, int spins) {
  return SlerpSpin(2 * t * (1 - t), SlerpSpin(t, q0, q1, spins), SlerpSpin(t, a, b, spins), 0);
}
// Needs a real rotation: the identity has no axis, and n would be 0.
Q AxisOf(Q q) {
  const double n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  return {0.0, q.x / n, q.y / n, q.z / n};
}
Q AxisAngle(double ax, double ay, double az, double angle) {
  const double n = std::sqrt(ax * ax + ay * ay + az * az);
  const double s = std::sin(angle / 2) / n;
  return {std::cos(angle / 2), ax * s, ay * s, az * s};
}

// The spins of a key belong to the interval that ends at it, so those of the first key are not
// used by the interpolation.
struct RefKey {
  Q q;
  int time;
  int spins;
};

// Incoming and outgoing control points of key i with zero shape values.
void Inner(const RefKey* p, const RefKey& k, const RefKey* n, Q& incoming, Q& outgoing) {
  // lp is the turn from the previous key to this one and ln the turn from this key to the next. A
  // neighbour on the far side is negated first, so the difference is taken the short way, unless
  // spins are asked for; then the axis alone is used.
  Q lp{0, 0, 0, 0}, ln{0, 0, 0, 0};
  if (p) lp = k.spins ? Log(AxisOf(k.q)) : Log(Mul(Inv(Dot(p->q, k.q) < 0 ? Scale(p->q, -1) : p->q), k.q));
  if (n) ln = n->spins ? Log(AxisOf(n->q)) : Log(Mul(Inv(k.q), Dot(n->q, k.q) < 0 ? Scale(n->q, -1) : n->q));
  // An end key has one neighbour and uses that turn for both sides.
  if (!p) lp = ln;
  if (!n) ln = lp;
  double b = 1, c = 1;
  // Weights for unequal intervals, which add up to 2. For keys at 0, 100 and 300, the middle one
  // gets b = 2 * 100 / 300 = 0.667 and c = 2 * 200 / 300 = 1.333. At an end key both stay 1.
  if (p && n) {
    b = 2.0 * (k.time - p->time) / (n->time - p->time);
    c = 2.0 * (n->time - k.time) / (n->time - p->time);
  }
  const double kk = 0.5;
  // With b = c = 1 the weights are 0.5 and -0.5, so equal turns on both sides cancel and the
  // control points are the key itself. That holds for end keys, and so a track of two keys without
  // spins follows the plain spherical interpolation.
  const double w1 = 1 - b * kk, w2 = -b * kk, w3 = c * kk, w4 = c * kk - 1;
  outgoing = Mul(k.q, Exp(Scale(Add(Scale(lp, w3), Scale(ln, w4)), 0.5)));
  incoming = Mul(k.q, Exp(Scale(Add(Scale(lp, w1), Scale(ln, w2)), 0.5)));
}

Quaternion ToEngine(Q q) {
  return Quaternion(static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z));
}

::testing::AssertionResult SameRotation(Q expected, const Quaternion& got) {
  // Adds up the differences of the four components, so a quaternion and its negative count as
  // different although they turn alike. The engine has to match the reference in sign too.
  const double d = std::fabs(expected.w - got.w) + std::fabs(expected.x - got.x) + std::fabs(expected.y - got.y) +
                   std::fabs(expected.z - got.z);
  if (d < 2e-4) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected (" << expected.w << ", " << expected.x << ", " << expected.y << ", "
                                       << expected.z << ") got (" << got.w << ", " << got.x << ", " << got.y << ", "
                                       << got.z << ")";
}

std::unique_ptr<QuaternionKeyTrack> MakeTrack(const std::vector<RefKey>& keys, int flags) {
  auto track = std::make_unique<QuaternionKeyTrack>();
  track->SetFlags(flags);
  for (const RefKey& k : keys) {
    QuaternionKey* key = track->AddKey();
    key->SetValue(ToEngine(k.q));
    key->SetTime(k.time);
    key->SetSpinCount(k.spins);
  }
  // Keys may be given in any order: they are sorted first, because Prepare works from the
  // neighbours of each key.
  track->SortKeys();
  track->Prepare();
  return track;
}

using QuaternionVeldTest = VeldFixture;

TEST(QuaternionKeyTrackTest, EaseCurveScalesAndShapesTheInterval) {
  // Fields are the time, the ease at the start, the ease at the end and the expected result. In
  // the first case the scale is 1 / (2 - 0.5) and the curve is 0.0625 / 1.5 / 0.5 = 0.0833. No
  // ease leaves the time as it is, and eases that add up to more than 1 are scaled down to 1.
  struct Case {
    float t, a, b, u;
  } cases[] = {
      {0.25f, 0.5f, 0.0f, 0.25f * 0.25f * (1.0f / 1.5f) / 0.5f},
      {0.0f, 0.5f, 0.5f, 0.0f},
      {1.0f, 0.5f, 0.5f, 1.0f},
      {0.3f, 0.0f, 0.0f, 0.3f},
      // 0.8 and 0.8 act as 0.5 and 0.5: k = 1, the first half is t t / 0.5.
      {0.25f, 0.8f, 0.8f, 0.125f},
      {0.75f, 0.8f, 0.8f, 1.0f - 0.0625f / 0.5f},
  };
  for (const Case& c : cases) EXPECT_NEAR(QuaternionKeyTrack::EaseCurve(c.t, c.a, c.b), c.u, 1e-5f) << c.t;
}

TEST(QuaternionKeyTrackTest, SlerpAndSquadFollowTheReference) {
  const Q q0 = {1, 0, 0, 0};
  // w is the cosine of half the angle: 0.342 belongs to 70 degrees, so this is a turn of 140. The
  // four-digit rounding stays well inside the tolerance of SameRotation.
  const Q q80 = {0.342, 0, 0, 0.9397};
  // Two keys 140 degrees apart about Z: halfway is 70 degrees for both interpolations.
  for (int flags : {2, 4}) {
    auto track = MakeTrack({{q0, 0, 0}, {q80, 6816, 0}}, flags);
    EXPECT_TRUE(SameRotation(SlerpSpin(0.5, q0, q80, 0), track->Evaluate(3408))) << flags;
    EXPECT_TRUE(SameRotation({std::cos(35 * M_PI / 180), 0, 0, std::sin(35 * M_PI / 180)}, track->Evaluate(3408)))
        << flags;
  }
  // Three keys over unequal intervals, the last with one spin.
  struct Case {
    // Tick 40 lies in the first interval, 180 and 290 in the second. The spin on the last key also
    // changes the first interval, through the incoming control point of the middle key, which is
    // why tick 40 is tried with both counts.
    int last_spins;
    int tick;
  } cases[] = {{0, 40}, {0, 180}, {1, 40}, {1, 180}, {1, 290}};
  for (const Case& c : cases) {
    const std::vector<RefKey> keys = {
        {q0, 0, 0}, {AxisAngle(0, 0, 1, 1.4), 100, 0}, {AxisAngle(1, 1, 0, 2.6), 300, c.last_spins}};
    auto track = MakeTrack(keys, 4);
    std::vector<Q> in(3), out(3);
    for (int i = 0; i < 3; ++i) {
      Inner(i > 0 ? &keys[i - 1] : nullptr, keys[i], i < 2 ? &keys[i + 1] : nullptr, in[i], out[i]);
    }
    // The index of the key that ends the interval. Ticks 40 and 180 both give u = 0.4, from 40 /
    // 100 and 80 / 200, and 290 gives 0.95. The curve leaves the earlier key by its outgoing point
    // and reaches the later one by its incoming point.
    const int i = c.tick < 100 ? 1 : 2;
    const double u = static_cast<double>(c.tick - keys[i - 1].time) / (keys[i].time - keys[i - 1].time);
    const Q expected = Squad(u, keys[i - 1].q, out[i - 1], in[i], keys[i].q, keys[i].spins);
    EXPECT_TRUE(SameRotation(expected, track->Evaluate(c.tick))) << c.last_spins << " at " << c.tick;
  }
}

TEST(QuaternionKeyTrackTest, OutOfRangeTypesFoldOrHold) {
  const Q a = {1, 0, 0, 0};
  const Q b = AxisAngle(0, 1, 0, 1.0);
  // The later key is given first, so the held values also depend on the sort.
  auto track = MakeTrack({{b, 300, 0}, {a, 100, 0}}, 2);
  EXPECT_TRUE(SameRotation(a, track->Evaluate(50))) << "held before the first key";
  EXPECT_TRUE(SameRotation(b, track->Evaluate(400))) << "held after the last key";
  track->SetOrtBefore(2);
  track->SetOrtAfter(3);
  // The keys span 200 ticks, and times outside are shifted by that length: 50 + 200 = 250 before
  // the start and 350 - 200 = 150 after the end.
  EXPECT_EQ(track->Evaluate(50), track->Evaluate(250));
  EXPECT_EQ(track->Evaluate(350), track->Evaluate(150));
  // Equal key times never divide.
  auto same = MakeTrack({{a, 100, 0}, {b, 100, 0}, {a, 100, 0}}, 4);
  // Folding a time into a span of length 0 is the hardest case, so it is switched on after the
  // last key. The times tried lie before, on and after the shared key time.
  same->SetOrtAfter(2);
  same->Prepare();
  for (int t : {0, 100, 200}) {
    const Quaternion q = same->Evaluate(t);
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z)) << t;
  }
  const QuaternionKeyTrack empty;
  // With no keys there is nothing to hold, so the result is the identity.
  EXPECT_EQ(empty.Evaluate(10), Quaternion::IDENTITY);
}

TEST(QuaternionKeyTrackTest, HostChunksRoundTripAndBoundTheKeyCount) {
  auto track = MakeTrack({{{1, 0, 0, 0}, 0, 0}, {AxisAngle(1, 0, 0, 1.0), 64, 2}}, 2);
  track->SetOrtAfter(3);
  track->GetKey(1)->SetTension(0.25f);
  MemoryChunkWriterC writer;
  ASSERT_EQ(track->SaveHost(writer), 0);
  std::vector<uint8_t> data = writer.get_data();
  {
    // This reader is closed off in its own block, because the bytes it reads are changed further
    // down.
    MemoryChunkReaderC reader;
    ASSERT_EQ(reader.open_memory(data.data(), data.size(), nullptr, 0), 0);
    QuaternionKeyTrack loaded;
    EXPECT_EQ(loaded.LoadHost(reader), 0);
    EXPECT_EQ(loaded.GetFlags(), 2);
    EXPECT_EQ(loaded.GetOrtAfter(), 3);
    ASSERT_EQ(loaded.GetKeyCount(), 2);
    EXPECT_EQ(loaded.GetKey(1)->GetSpinCount(), 2);
    EXPECT_EQ(loaded.GetKey(1)->GetTension(), 0.25f);
    EXPECT_EQ(loaded.Evaluate(32), track->Evaluate(32));
  }
  // Key chunk: 12-byte header after the 15-byte header chunk, then the count.
  const uint32_t huge = 1000000;
  // Overwrites the count at byte 27 with a million, far more keys than the chunk holds. The load
  // must report an error and keep no keys.
  std::memcpy(data.data() + 15 + 12, &huge, 4);
  MemoryChunkReaderC reader;
  ASSERT_EQ(reader.open_memory(data.data(), data.size(), nullptr, 0), 0);
  QuaternionKeyTrack loaded;
  EXPECT_NE(loaded.LoadHost(reader), 0);
  EXPECT_EQ(loaded.GetKeyCount(), 0);
}

TEST_F(QuaternionVeldTest, StreamTrackIsSortedAndDrivesTheFieldWithoutExport) {
  RefPtr<Node> node = new Node();
  node->SetName("Box01");
  RefPtr<QuaternionVeldController> c = new QuaternionVeldController();
  c->SetHostLink(true);
  c->SetParamId(1026);
  const Q a = {1, 0, 0, 0};
  const Q b = AxisAngle(0, 0, 1, 1.2);
  auto track = std::make_unique<QuaternionKeyTrack>();
  track->SetFlags(2);
  // The later key comes first, and neither SortKeys nor Prepare is called, so the order and a
  // usable track have to come from the load.
  for (const RefKey& k : {RefKey{b, 2048, 0}, RefKey{a, 0, 0}}) {
    QuaternionKey* key = track->AddKey();
    key->SetValue(ToEngine(k.q));
    key->SetTime(k.time);
  }
  c->SetKeyTrack(std::move(track));
  node->AttachController(c);
  std::vector<uint8_t> data;
  {
    Stream out;
    out.AddTopLevel(node);
    ASSERT_TRUE(out.SaveToBuffer(data));
  }
  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
  auto* loaded_node = in.GetTopLevel(0)->CastTo<Node>();
  auto* loaded = loaded_node->GetFirstController()->CastTo<QuaternionVeldController>();
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->GetKeyTrack(), nullptr);
  EXPECT_EQ(loaded->GetKeyTrack()->GetStartTime(), 0);
  loaded->SetHostLink(true);
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  // The keys lie at ticks 0 and 2048, and half a second is 1024 ticks, so the update lands halfway
  // between them.
  loaded->Update(0.5f);
  EXPECT_TRUE(SameRotation(SlerpSpin(0.5, a, b, 0), loaded_node->local_rotate));

  // A stream cut inside the track fails.
  Stream cut;
  EXPECT_FALSE(cut.LoadFromMemory(0, static_cast<int>(data.size()) - 10, data.data()));
}

TEST_F(QuaternionVeldTest, RawKeysBuildTheTrackAndAFailedTimingCheckLeavesTheField) {
  RefPtr<Node> node = new Node();
  node->SetName("Box01");
  // A rotation that neither the keys nor an identity result would give, so a later write to the
  // field would show.
  node->local_rotate = Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
  RefPtr<QuaternionVeldController> c = new QuaternionVeldController();
  c->SetHostLink(true);
  c->SetParamId(1026);
  c->SetKeyType(VeldController::KEY_TCB);
  auto keys = std::make_unique<VeldKeyList>(44, 2);
  // 11 words make the 44 bytes of a key: time in seconds, the quaternion with w first, the spin
  // count, then ease in, ease out, tension, continuity and bias.
  const float raw[2][11] = {{0.0f, 1, 0, 0, 0, 0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f},
                            {0.5f, 0, 1, 0, 0, 0, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f}};
  for (int i = 0; i < 2; ++i) std::memcpy(keys->GetKey(i), raw[i], 44);
  // Byte 20 is the sixth word, the spin count. It is stored as an integer, so it cannot be given
  // in the float table.
  keys->SetWord(1, 20, 3);
  c->SetKeys(std::move(keys));
  node->AttachController(c);
  EXPECT_EQ(c->ResolveHostFiles(nullptr), 1) << "no time base yet: the raw keys stay";
  ASSERT_NE(c->GetKeys(), nullptr);
  {
    // The pushed context supplies the time base missing above. The raw keys are then turned into a
    // track and released, and 0.5 seconds becomes tick 1024.
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    EXPECT_EQ(c->ResolveHostFiles(&record), 0);
  }
  EXPECT_EQ(c->GetKeys(), nullptr);
  const QuaternionKeyTrack* track = c->GetKeyTrack();
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->GetFlags(), 4);
  ASSERT_EQ(track->GetKeyCount(), 2);
  const QuaternionKey* second = track->GetKey(1);
  EXPECT_EQ(second->GetTime(), 1024);
  EXPECT_EQ(second->GetSpinCount(), 3);
  EXPECT_EQ(second->GetValue(), Quaternion(0, 1, 0, 0));
  EXPECT_EQ((std::vector<float>{second->GetEaseIn(), second->GetEaseOut(), second->GetTension(),
                                second->GetContinuity(), second->GetBias()}),
            (std::vector<float>{0.6f, 0.7f, 0.8f, 0.9f, 1.0f}));

  auto off_grid = std::make_unique<VeldKeyList>(44, 1);
  // At 1024 ticks for half a second, 0.51 seconds comes to 1044.48, which is not a whole tick.
  off_grid->SetFloat(0, 0, 0.51f);
  c->SetKeys(std::move(off_grid));
  {
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    EXPECT_EQ(c->BuildKeyTrack(), 1);
  }
  // The failed build leaves an empty track in place of the earlier one with two keys, not a null
  // pointer.
  ASSERT_NE(c->GetKeyTrack(), nullptr);
  EXPECT_EQ(c->GetKeyTrack()->GetKeyCount(), 0);
  // One box over the whole test, so the first call without a time base raised none.
  EXPECT_EQ(m_boxes.calls().size(), 1u);
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  // Evaluating an empty track gives the identity, so the controller must check for keys before it
  // writes, or the node would lose its rotation.
  c->Update(0.25f);
  EXPECT_EQ(node->local_rotate, Quaternion(0.5f, 0.5f, 0.5f, 0.5f)) << "an empty track writes nothing";
}

}  // namespace
