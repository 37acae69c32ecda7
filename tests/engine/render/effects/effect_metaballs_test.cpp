/*
 * Drives the metaball effect against a recording GL and checks its surface by geometry and
 * topology rather than by stored output. The marching cubes tables are first proved consistent by
 * themselves, since the later surface tests rest on them. The fixture builds a one-ball effect,
 * runs Update to fill the grid and then Draw to emit it, and turns the recorded calls back into
 * triangles. Further tests reuse one effect across changing grid settings, so they also check what
 * an earlier setting leaves behind. The last ones cover the work budget, controller time and the
 * stream format.
 */
#include "engine/render/effects/effect_metaballs.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/render/effects/marching_cubes_tables.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

using Point = std::array<double, 3>;

struct Triangle {
  Point v[3];
  Point n[3];
};

// Writes the time it is given into one float parameter of its object.
class TimeProbe : public Controller {
 public:
  static inline const TypeRecord TYPE{"QsgTimeProbe", &Controller::TYPE};
  explicit TimeProbe(int param_id) : m_param_id(param_id) {}
  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  bool MatchesParamId(int param_id) const override { return param_id == m_param_id; }
  // Writes through the pointer the object hands out for the parameter id, so the test can read the
  // received time straight from the effect's own field.
  bool Update(float time) override {
    *static_cast<float*>(GetObject()->GetUserData(m_param_id)) = time;
    return true;
  }

 protected:
  ~TimeProbe() override = default;

 private:
  int m_param_id;
};

Point Sub(const Point& a, const Point& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
// Right-handed product: with two sides taken from a triangle's first vertex, it points at a viewer
// who sees the vertices counter-clockwise.
Point Cross(const Point& a, const Point& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Point& a, const Point& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(const Point& a) {
  return std::sqrt(Dot(a, a));
}

class EffectMetaballsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  // A cube grid of the given extent and cells, one ball of radius 10 at the origin.
  static RefPtr<EffectMetaballs> Effect(float size, int cells) {
    RefPtr<EffectMetaballs> effect(new EffectMetaballs());
    effect->grid_size_x = effect->grid_size_y = effect->grid_size_z = size;
    effect->resolution_x = effect->resolution_y = effect->resolution_z = cells;
    // Active counts equal to the resolution make the effect walk the whole allocated grid.
    effect->active_x = effect->active_y = effect->active_z = cells;
    // The fields are enabled, radius, value_a, value_b and then the centre's x, y and z.
    effect->balls[0] = EffectMetaballs::Ball{1, 10.0f, 0, 0, 0, 0, 0};
    return effect;
  }

  // The triangles of the last draw, from the recorded normal and vertex calls.
  std::vector<Triangle> Triangles() const {
    std::vector<Triangle> out;
    const std::vector<GlCall> v = gl.Named("Vertex3f"), n = gl.Named("Normal3f");
    EXPECT_EQ(v.size(), n.size());
    EXPECT_EQ(v.size() % 3, 0u);
    // Normals and vertices are paired by index, which relies on exactly one normal call for each
    // vertex call.
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
      Triangle t;
      for (int k = 0; k < 3; ++k) {
        t.v[k] = {v[i + k].args[0], v[i + k].args[1], v[i + k].args[2]};
        t.n[k] = {n[i + k].args[0], n[i + k].args[1], n[i + k].args[2]};
      }
      out.push_back(t);
    }
    return out;
  }

  // Clearing the log first keeps earlier draws out of the result. Update must come before Draw,
  // because it is Update that applies the grid settings and fills the points.
  std::vector<Triangle> Draw(EffectMetaballs& effect) {
    gl.calls.clear();
    effect.Update(0.0f);
    EXPECT_TRUE(effect.Draw());
    return Triangles();
  }

  // Declared before the scope that refers to it, so it is constructed first and destroyed last.
  RecordingGl gl;
  ScopedGlApi scoped{gl};
};

// Vertices shared between triangles of neighbouring cubes come out bit-equal.
using Key = std::array<float, 3>;
// The recorded doubles came from floats, so narrowing them restores the exact values. Nothing is
// rounded to a tolerance: vertices that differ in the last bit get different keys.
Key KeyOf(const Point& p) {
  return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Connected parts of a triangle list, joined through shared vertices.
int Components(const std::vector<Triangle>& triangles) {
  std::map<Key, int> ids;
  std::vector<int> parent;
  // Each step also points a node at its grandparent, which shortens the chain for later lookups.
  const auto find = [&parent](int a) {
    while (parent[a] != a) a = parent[a] = parent[parent[a]];
    return a;
  };
  for (const Triangle& t : triangles) {
    int first = -1;
    for (const Point& v : t.v) {
      auto it = ids.emplace(KeyOf(v), static_cast<int>(parent.size())).first;
      // The id offered to the map is the next free index, so it equals the size only when the
      // position is new; that vertex then starts as its own root. With two known vertices, a third
      // gets id 2, while a repeated one keeps 0 or 1.
      if (it->second == static_cast<int>(parent.size())) parent.push_back(it->second);
      if (first < 0) first = it->second;
      parent[find(it->second)] = find(first);
    }
  }
  std::set<int> roots;
  for (int i = 0; i < static_cast<int>(parent.size()); ++i) roots.insert(find(i));
  return static_cast<int>(roots.size());
}

TEST(MarchingCubesTables, RowsAreConsistentWithTheEdgeMasksAndCloseInsideTheCube) {
  using namespace marching_cubes;
  // Corners 0 to 3 go round the face at z = 0, and 4 to 7 lie above them in the same order.
  const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  // Stands in for the cut point on an edge. Winding and connectivity can be checked at the middle
  // without any field values.
  const auto midpoint = [&](int e) {
    const int* a = corner[EDGE_CORNERS[e][0]];
    const int* b = corner[EDGE_CORNERS[e][1]];
    return Point{(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0};
  };
  // True when all four end corners of the two edges share one coordinate. The edges between
  // corners 0-1 and 1-2 both lie in z = 0, for example.
  const auto on_one_face = [&](int e1, int e2) {
    for (int axis = 0; axis < 3; ++axis) {
      for (int side = 0; side < 2; ++side) {
        bool both = true;
        for (int e : {e1, e2}) {
          for (int end = 0; end < 2; ++end) both = both && corner[EDGE_CORNERS[e][end]][axis] == side;
        }
        if (both) return true;
      }
    }
    return false;
  };
  for (int pattern = 0; pattern < 256; ++pattern) {
    SCOPED_TRACE(pattern);
    unsigned cut = 0;
    for (int e = 0; e < 12; ++e) {
      // An edge is cut when the bits of its two ends differ. Pattern 1 sets only corner 0, so just
      // the three edges meeting there are cut.
      if (((pattern >> EDGE_CORNERS[e][0]) & 1) != ((pattern >> EDGE_CORNERS[e][1]) & 1)) cut |= 1u << e;
    }
    EXPECT_EQ(EDGE_MASKS[pattern], cut);
    // Inverting all eight bits swaps the two sides of the surface but leaves the same edges cut.
    EXPECT_EQ(EDGE_MASKS[pattern], EDGE_MASKS[255 - pattern]);
    const int8_t* row = TRIANGLES[pattern];
    int length = 0;
    while (length < 16 && row[length] >= 0) ++length;
    // Stops the test here if the row has no terminator, as the checks below depend on a real
    // length.
    ASSERT_LT(length, 16);
    EXPECT_EQ(length % 3, 0);
    for (int k = length; k < 16; ++k) EXPECT_EQ(row[k], -1);
    unsigned used = 0;
    std::map<std::pair<int, int>, int> sides;
    for (int t = 0; t < length; t += 3) {
      for (int k = 0; k < 3; ++k) {
        // Must hold before the entry is used as a shift count and as an index into the twelve
        // edges.
        ASSERT_LT(row[t + k], 12);
        used |= 1u << row[t + k];
        // Sides are stored with their direction, so a neighbour wound the same way round appears
        // as the same key rather than as the reverse.
        ++sides[{row[t + k], row[t + (k + 1) % 3]}];
      }
      // In table order a triangle faces the corners below the iso value.
      const Point normal =
          Cross(Sub(midpoint(row[t + 1]), midpoint(row[t])), Sub(midpoint(row[t + 2]), midpoint(row[t])));
      double towards_low = 0.0;
      for (int k = 0; k < 3; ++k) {
        const int a = EDGE_CORNERS[row[t + k]][0], b = EDGE_CORNERS[row[t + k]][1];
        // A set bit marks a corner below the iso value. The summed directions from high to low
        // corner then tell which way the triangle has to face.
        const int low = (pattern >> a) & 1 ? a : b, high = low == a ? b : a;
        const Point dir{double(corner[low][0] - corner[high][0]), double(corner[low][1] - corner[high][1]),
                        double(corner[low][2] - corner[high][2])};
        towards_low += Dot(normal, dir);
      }
      EXPECT_GT(towards_low, 0.0) << "triangle " << t / 3;
    }
    EXPECT_EQ(used, cut);
    // Sides inside the cube are shared by two triangles running opposite ways;
    // sides on a face are the surface's border there.
    for (const auto& side : sides) {
      const int reverse =
          sides.count({side.first.second, side.first.first}) ? sides.at({side.first.second, side.first.first}) : 0;
      EXPECT_EQ(side.second, 1);
      EXPECT_EQ(reverse, on_one_face(side.first.first, side.first.second) ? 0 : 1)
          << side.first.first << "-" << side.first.second;
    }
  }
  // Alternating corners cut every edge of the two faces: four triangles.
  for (int pattern : {85, 170}) {
    // 85 is binary 01010101, setting corners 0, 2, 4 and 6. Neighbours differ all round both z
    // faces, giving eight cuts, while the edges along z join equal corners and stay whole.
    EXPECT_EQ(EDGE_MASKS[pattern], 0xff);
    EXPECT_EQ(TRIANGLES[pattern][12], -1);
    EXPECT_GE(TRIANGLES[pattern][11], 0);
  }
}

TEST_F(EffectMetaballsTest, OneBallIsAClosedOutwardSphereOfItsRadius) {
  RefPtr<EffectMetaballs> effect = Effect(40.0f, 32);
  const std::vector<Triangle> triangles = Draw(*effect);
  EXPECT_EQ(gl.Names().substr(0, 6), "Begin ");
  EXPECT_EQ(gl.Named("Begin")[0].args[0], GL_TRIANGLES);
  EXPECT_EQ(gl.calls.back().name, "End");
  // Keeps the loops below from passing on an empty or nearly empty surface.
  ASSERT_GT(triangles.size(), 500u);
  std::map<std::pair<Key, Key>, int> sides;
  for (const Triangle& t : triangles) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(Length(t.v[k]), 10.0, 0.15);
      EXPECT_GT(Dot(t.n[k], t.v[k]), 0.0);  // normals point away from the ball
      ++sides[{KeyOf(t.v[k]), KeyOf(t.v[(k + 1) % 3])}];
    }
    const Point centre{(t.v[0][0] + t.v[1][0] + t.v[2][0]) / 3, (t.v[0][1] + t.v[1][1] + t.v[2][1]) / 3,
                       (t.v[0][2] + t.v[1][2] + t.v[2][2]) / 3};
    const Point face = Cross(Sub(t.v[1], t.v[0]), Sub(t.v[2], t.v[0]));
    // A cut close to a grid point can give a sliver whose computed normal has no dependable
    // direction, so those are passed over.
    if (Length(face) > 1e-9) {
      EXPECT_GT(Dot(face, centre), 0.0);  // counter-clockwise seen from outside
    }
  }
  // Closed: every side is met once the other way round.
  int open = 0;
  for (const auto& side : sides) {
    // Two corners of a triangle can fall on the same point; such a side has no opposite to look
    // for.
    if (side.first.first == side.first.second) continue;
    auto reverse = sides.find({side.first.second, side.first.first});
    open += reverse == sides.end() || reverse->second != side.second;
  }
  EXPECT_EQ(open, 0);
  EXPECT_EQ(Components(triangles), 1);
}

TEST_F(EffectMetaballsTest, BallsMergeWhenTheirFieldsAddUpBetweenThem) {
  struct Case {
    float distance;
    int enabled;
    int parts;
    bool bridge;
  };
  // With radius 10 each, balls 25 apart leave a gap of 5 between their spheres, so a single part
  // proves that the fields are summed. At 45 the sum no longer reaches the iso value in between.
  // An enabled value of 2 counts as off, just like 0.
  for (const Case& c : {Case{25, 1, 1, true}, Case{45, 1, 2, false}, Case{25, 2, 1, false}, Case{25, 0, 1, false}}) {
    SCOPED_TRACE(c.distance);
    RefPtr<EffectMetaballs> effect = Effect(80.0f, 48);
    effect->balls[0].centre_x = -c.distance / 2;
    effect->balls[3] = EffectMetaballs::Ball{c.enabled, 10.0f, 0, 0, c.distance / 2, 0, 0};
    const std::vector<Triangle> triangles = Draw(*effect);
    EXPECT_EQ(Components(triangles), c.parts);
    bool near_middle = false, right_side = false;
    for (const Triangle& t : triangles) {
      // A lone ball centred at -12.5 ends near x = -2.5, so it sets neither flag.
      for (const Point& v : t.v) near_middle |= std::abs(v[0])<1.0, right_side |= v[0]> 0.0;
    }
    EXPECT_EQ(near_middle, c.bridge);
    EXPECT_EQ(right_side, c.enabled == 1);
  }
}

TEST_F(EffectMetaballsTest, ActiveCellsCoarsenWithoutReallocatingAndAreClamped) {
  RefPtr<EffectMetaballs> effect = Effect(40.0f, 64);
  const size_t fine = Draw(*effect).size();
  const int64_t allocated = effect->GetAllocatedPoints();
  EXPECT_EQ(allocated, 65 * 65 * 65);
  effect->active_x = effect->active_y = effect->active_z = 16;
  const size_t coarse = Draw(*effect).size();
  // The triangle count grows with the square of the cells per axis: going from 64 to 16 cuts it
  // about 16 times, and the factor 8 leaves room for variation.
  EXPECT_LT(coarse * 8, fine);
  EXPECT_GT(coarse, 0u);
  EXPECT_EQ(effect->GetAllocatedPoints(), allocated);
  EXPECT_EQ(effect->GetCubeCount(), 16 * 16 * 16);
  effect->active_x = 1000;
  effect->Update(0.0f);
  // The clamped count is written back to the field, limited by the allocated resolution.
  EXPECT_EQ(effect->active_x, 64);
  EXPECT_EQ(effect->GetCubeCount(), 64 * 16 * 16);

  // Show grid points: every filled point once.
  effect->active_x = 3, effect->active_y = 4, effect->active_z = 5;
  effect->show_grid_points = 1;
  gl.calls.clear();
  effect->Update(0.0f);
  EXPECT_TRUE(effect->Draw());
  ASSERT_EQ(gl.Count("Begin"), 2);
  EXPECT_EQ(gl.Named("Begin")[1].args[0], GL_POINTS);
  const std::vector<GlCall> vertices = gl.Named("Vertex3f");
  // Triangles and points both go through Vertex3f, so the 4 * 5 * 6 = 120 grid points are taken
  // off the total.
  const int triangle_vertices = static_cast<int>(vertices.size()) - 4 * 5 * 6;
  EXPECT_EQ(triangle_vertices % 3, 0);
  // The grid is centred on the origin, so the last point of a grid of size 40 is at 20 on each
  // axis.
  EXPECT_EQ(vertices.back().args, (std::vector<double>{20, 20, 20}));
}

TEST_F(EffectMetaballsTest, BadGridsDrawNothingAndRecover) {
  struct Case {
    int resolution, active;
    bool valid;
    int64_t allocated;
  };
  // The order matters, as a single effect goes through all the rows. For 1290 cells the count is
  // 1291^3 = 2,151,685,171, just above the signed 32-bit maximum of 2,147,483,647. The rows with 8
  // cells keep their 729 points even when the active count makes the grid invalid.
  const std::vector<Case> cases = {
      {0, 8, false, 0},              // no cells allocated
      {-5, 8, false, 0},             // negative resolution
      {1290, 1290, false, 0},        // (res + 1)^3 beyond 32 bits: refused
      {1 << 30, 1 << 30, false, 0},  // absurd size from a stream
      {1 << 21, 1 << 21, false, 0},  // each axis at the cap, the product 2^63
      {8, 0, false, 9 * 9 * 9},      // allocated, nothing active
      {8, -3, false, 9 * 9 * 9},     // negative active counts
      {8, 8, true, 9 * 9 * 9},       // back to sound values
  };
  RefPtr<EffectMetaballs> effect = Effect(40.0f, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resolution);
    SCOPED_TRACE(c.active);
    effect->resolution_x = effect->resolution_y = effect->resolution_z = c.resolution;
    effect->active_x = effect->active_y = effect->active_z = c.active;
    gl.calls.clear();
    effect->Update(0.0f);
    EXPECT_EQ(effect->IsGridValid(), c.valid);
    EXPECT_EQ(effect->GetAllocatedPoints(), c.allocated);
    EXPECT_EQ(effect->Draw(), c.valid);
    // A refused grid must not emit even an empty Begin and End pair.
    EXPECT_EQ(gl.calls.empty(), !c.valid);
  }
  // A ball on a grid point and a grid of size zero give finite vertices.
  for (float size : {40.0f, 0.0f}) {
    // Eight cells over 40 units put a point exactly on the ball's centre, at distance zero. With
    // size 0 all points coincide there.
    effect->grid_size_x = effect->grid_size_y = effect->grid_size_z = size;
    for (const Triangle& t : Draw(*effect)) {
      // An infinity or NaN in one coordinate carries through the sum, so one check covers three.
      for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(t.v[k][0] + t.v[k][1] + t.v[k][2]));
    }
  }
}

TEST_F(EffectMetaballsTest, EachRefillOfTheGridIsPaidBeforeItRuns) {
  // An update that changes the active counts walks every point and cube of
  // the active grid again: each such walk pays, and one that does not fit
  // leaves nothing to draw until a later update has room.
  RefPtr<EffectMetaballs> effect = Effect(40.0f, 32);
  // Points plus cubes: 35937 + 32768 = 68705 here, and 4913 + 4096 = 9009 for the coarse grid.
  const std::size_t fine = 33 * 33 * 33 + 32 * 32 * 32;
  const std::size_t coarse = 17 * 17 * 17 + 16 * 16 * 16;
  const auto budget = std::make_shared<SceneBudget>("metaballs.oxa");
  const ScopedSceneBudget scoped(budget);
  // The limit is 104741. After one fine and one coarse walk 27027 is left, too little for another
  // fine walk though enough for a coarse one, which is still refused once the frame is spent.
  budget->SetFrameWorkLimit(fine + 4 * coarse);
  budget->BeginFrame();
  effect->Update(0.0f);
  EXPECT_EQ(budget->GetFrameWork(), fine);
  effect->Update(0.0f);  // same counts: nothing walked again
  EXPECT_EQ(budget->GetFrameWork(), fine);
  for (int refill = 0; refill < 4; ++refill) {
    effect->active_x = effect->active_y = effect->active_z = refill % 2 == 0 ? 16 : 32;
    effect->Update(0.0f);
  }
  // The first coarse refill fits; the fine one after it does not, nor does anything later in the frame.
  EXPECT_TRUE(budget->IsFrameSpent());
  // A refused walk is not charged.
  EXPECT_EQ(budget->GetFrameWork(), fine + coarse);
  EXPECT_FALSE(effect->IsGridValid());
  gl.calls.clear();
  EXPECT_FALSE(effect->Draw());
  EXPECT_TRUE(gl.calls.empty());
  budget->BeginFrame();
  effect->Update(0.0f);
  EXPECT_TRUE(effect->IsGridValid());
  // The last refill left the counts at 32, so the new frame pays for a fine walk.
  EXPECT_EQ(budget->GetFrameWork(), fine);
}

TEST_F(EffectMetaballsTest, ControllersRunOnTheShiftedAndScaledTime) {
  RefPtr<EffectMetaballs> effect = Effect(40.0f, 4);
  effect->time_offset = 2.0f;
  effect->time_scale = 0.5f;
  // Ball parameters start at 10253 with seven ids a ball, and offset 4 is the centre's x: 10253 +
  // 35 + 4 = 10292.
  RefPtr<TimeProbe> probe(new TimeProbe(10253 + 7 * 5 + 4));  // ball 5's centre x
  effect->AttachController(probe);
  effect->Update(6.0f);
  // The offset is added before scaling: (6 + 2) * 0.5 = 4, where the other order would give 5. The
  // effect's own time stays unshifted.
  EXPECT_FLOAT_EQ(effect->balls[5].centre_x, 4.0f);
  EXPECT_FLOAT_EQ(effect->GetTime(), 6.0f);
}

TEST_F(EffectMetaballsTest, StreamRoundTripAndTruncatedRecords) {
  RefPtr<EffectMetaballs> effect = Effect(30.0f, 12);
  // Values that differ between axes and fields make a swapped or skipped field show up after
  // loading.
  effect->grid_size_y = 31.0f;
  effect->resolution_z = 13;
  effect->show_grid_points = 1;
  effect->active_y = 7;
  effect->iso_threshold = 0.75f;
  effect->time_offset = 1.5f;
  effect->time_scale = 3.0f;
  effect->balls[7] = EffectMetaballs::Ball{1, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  Stream out;
  out.AddTopLevel(effect);
  std::vector<uint8_t> saved;
  ASSERT_TRUE(out.SaveToBuffer(saved));

  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data()));
  auto* loaded = static_cast<EffectMetaballs*>(in.GetTopLevel(0));
  // The cast above is unchecked, so the exact type is asserted before any field is read.
  ASSERT_TRUE(loaded->IsExactly(EffectMetaballs::TYPE));
  EXPECT_EQ(loaded->grid_size_y, 31.0f);
  EXPECT_EQ(loaded->resolution_x, 12);
  EXPECT_EQ(loaded->resolution_z, 13);
  EXPECT_EQ(loaded->show_grid_points, 1);
  EXPECT_EQ(loaded->active_y, 7);
  EXPECT_EQ(loaded->iso_threshold, 0.75f);
  EXPECT_EQ(loaded->time_offset, 1.5f);
  EXPECT_EQ(loaded->time_scale, 3.0f);
  EXPECT_EQ(loaded->balls[0].enabled, 1);
  EXPECT_EQ(loaded->balls[0].radius, 10.0f);
  const EffectMetaballs::Ball& last = loaded->balls[7];
  EXPECT_EQ((std::vector<float>{float(last.enabled), last.radius, last.value_a, last.value_b, last.centre_x,
                                last.centre_y, last.centre_z}),
            (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
  // Compares addresses, not values: the id of the last ball's last field, 10253 + 49 + 6 = 10308,
  // has to lead to the live member.
  EXPECT_EQ(loaded->GetUserData(10253 + 7 * 7 + 6), &last.centre_z);

  // Every cut of the record fails cleanly.
  for (size_t size = 1; size < saved.size(); size += 7) {
    Stream cut;
    EXPECT_FALSE(cut.LoadFromMemory(0, static_cast<int>(size), saved.data())) << size;
  }
}

}  // namespace
