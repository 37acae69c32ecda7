// The debug tree of every classic animation class shows its base class's own
// lines under child 0, level by level down to the Object part.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/ik_controller.h"
#include "engine/animation/ik_goal.h"
#include "engine/animation/ik_joint.h"
#include "engine/animation/keyframe_controller.h"
#include "engine/animation/particle_controller.h"
#include "engine/animation/particles.h"
#include "engine/animation/point_controller.h"
#include "engine/animation/skin_controller.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/string_tree_levels.h"

namespace {

// A base part as it must appear: its title begins with title, its first and
// last own lines with first and last.
struct Part {
  std::string title, first, last;
};

// The title prefix is short enough to fit any of the Qsg classes, so this level is told apart
// mainly by its lines, from the min time to the repeat one.
const Part kControllerPart{"Qsg", "min time =", "repeat ="};
const Part kObjectPart{"QsgObject", "ID =", "host link"};

struct Case {
  const char* kind;
  // A factory, so that each object is made in its own turn of the loop, after StartEngine, and
  // goes straight into a RefPtr.
  std::function<Object*()> make;
  std::vector<Part> base_parts;  // under the object's own level, outermost first
};

TEST(BasePartTreeTest, EachBaseLevelShowsItsOwnLinesDownToTheObject) {
  StartEngine();
  const std::vector<Case> cases = {
      {"QsgKeyframeController", [] { return new KeyframeController(); }, {kControllerPart, kObjectPart}},
      {"QsgPointController", [] { return new PointController(); }, {kControllerPart, kObjectPart}},
      {"QsgParticleController", [] { return new ParticleController(); }, {kControllerPart, kObjectPart}},
      {"QsgSkinController", [] { return new SkinController(); }, {kControllerPart, kObjectPart}},
      {"QsgIKController", [] { return new IKController(); }, {kControllerPart, kObjectPart}},
      {"QsgIKGoal", [] { return new IKGoal(); }, {kObjectPart}},
      {"QsgIKJoint", [] { return new IKJoint(); }, {kObjectPart}},
      {"QsgParticles",
       [] { return new Particles(); },
       {{"QsgGeometry", "model bound =", "vertex quantity ="},
        {"QsgSpatial", "local rotate =", "force cull ="},
        kObjectPart}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    RefPtr<Object> object(c.make());
    // A recognizable id; the last check of the loop looks for it in the Object part, which shows
    // that the lines come from this very object.
    object->SetId(4711);
    const std::vector<StringTreeLevel> levels = BasePartLevels(*object);
    // One level more than the base parts, for the object's own class. A controller has 3 levels,
    // an IKGoal 2 and Particles 4.
    EXPECT_EQ(levels.size(), c.base_parts.size() + 1);
    // The loop below indexes levels by base part, so a wrong count must stop here; continue still
    // lets the remaining classes be checked.
    if (levels.size() != c.base_parts.size() + 1) continue;
    EXPECT_TRUE(StartsWith(levels[0].title, c.kind)) << levels[0].title;
    for (size_t i = 0; i < c.base_parts.size(); ++i) {
      const Part& want = c.base_parts[i];
      // Level 0 is the class itself, hence the shift by one: base part 0 is found in level 1.
      const StringTreeLevel& got = levels[i + 1];
      SCOPED_TRACE(want.title);
      EXPECT_TRUE(StartsWith(got.title, want.title)) << got.title;
      // front and back of an empty list are undefined, so an empty level is reported and passed
      // over.
      if (got.lines.empty()) {
        ADD_FAILURE() << "no lines";
        continue;
      }
      EXPECT_TRUE(StartsWith(got.lines.front(), want.first)) << got.lines.front();
      EXPECT_TRUE(StartsWith(got.lines.back(), want.last)) << got.lines.back();
    }
    EXPECT_EQ(levels.back().lines.front(), "ID = 4711");
  }
}

}  // namespace
