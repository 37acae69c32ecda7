// What one update of a controller may do, as effects that run controllers at
// many times in one frame pay it: the keys searched, the points moved.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "engine/animation/euler_veld_controller.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/animation/point_controller.h"
#include "engine/animation/veld_key_list.h"
#include "engine/foundation/polypoint.h"
#include "tests/engine/animation/animation_test_support.h"

namespace {

using ControllerUpdateWorkTest = AnimationTest;

// In the rows below this controller counts one unit for itself and one for each key, so Keyed(10)
// adds 11 and Keyed(1000) adds 1,001.
RefPtr<FloatVeldController> Keyed(int keys) {
  RefPtr<FloatVeldController> c(new FloatVeldController());
  c->SetKeyType(VeldController::KEY_STEP);
  c->SetKeys(std::make_unique<VeldKeyList>(8, static_cast<std::size_t>(keys)));
  return c;
}

// Names the children in the composite's three slots.
void SetChildren(CompositeVeldController& composite, Controller* x, Controller* y, Controller* z) {
  composite.GetChildren() = {x, y, z};
}

TEST_F(ControllerUpdateWorkTest, AnUpdateAnswersTheKeysAndPointsItWalks) {
  // Everything a row builds stays held while its work is asked.
  std::vector<RefPtr<Object>> held;
  // Takes a reference before a temporary RefPtr such as Keyed(10) drops its own at the end of the
  // expression, so the raw pointer given back stays valid. It comes back as a plain Object, which
  // is why callers cast it down again.
  const auto hold = [&held](Object* object) {
    held.emplace_back(object);
    return object;
  };
  // The builders capture held by reference and run only in the loop at the end, so held has to be
  // declared before the rows.
  const struct Row {
    const char* what;
    std::function<Controller*()> build;
    std::size_t work;
  } rows[] = {
      {"a controller without keys", [&] { return static_cast<Controller*>(hold(new PointController())); }, 1},
      {"1,000 keys", [&] { return static_cast<Controller*>(hold(Keyed(1000).Get())); }, 1001},
      {"a composite over three keyed children",
       [&] {
         auto* euler = static_cast<EulerVeldController*>(hold(new EulerVeldController()));
         SetChildren(*euler, static_cast<Controller*>(hold(Keyed(10).Get())),
                     static_cast<Controller*>(hold(Keyed(20).Get())), static_cast<Controller*>(hold(Keyed(30).Get())));
         return static_cast<Controller*>(euler);
       },
       1 + 11 + 21 + 31},
      {"a composite naming one child in every slot",
       [&] {
         auto* euler = static_cast<EulerVeldController*>(hold(new EulerVeldController()));
         // One child in three slots counts once: 1 + 101 = 102, not 1 + 3 * 101 = 304.
         auto* child = static_cast<Controller*>(hold(Keyed(100).Get()));
         SetChildren(*euler, child, child, child);
         return static_cast<Controller*>(euler);
       },
       1 + 101},
      // Each layer's three composites name all three of the next: 3^500 paths,
      // but each composite runs once a time, and its keyed children with it.
      {"layers of composites naming the next layer",
       [&] {
         constexpr int kLayers = 500;
         // The layers are built from the bottom up, starting with a single keyed controller of
         // work 2 that fills all three slots.
         std::vector<Controller*> next = {hold(Keyed(1).Get())->CastTo<Controller>(), nullptr, nullptr};
         next[1] = next[2] = next[0];
         for (int layer = 0; layer < kLayers; ++layer) {
           std::vector<Controller*> here;
           for (int i = 0; i < 3; ++i) {
             auto* euler = static_cast<EulerVeldController*>(hold(new EulerVeldController()));
             SetChildren(*euler, next[0], next[1], next[2]);
             here.push_back(euler);
           }
           // The layer just built becomes the one that the next three composites name.
           next = here;
         }
         // The sum is 1 for this top, 1,500 for the layers and 6 for the keys, 1,507 in all. The
         // one keyed child counts again for each of the three bottom composites, but not for each
         // slot within one of them.
         auto* top = static_cast<EulerVeldController*>(hold(new EulerVeldController()));
         SetChildren(*top, next[0], next[1], next[2]);
         return static_cast<Controller*>(top);
       },
       1 + 3 * 500 + 3 * 2},
      {"a composite naming itself",
       [&] {
         auto* euler = static_cast<EulerVeldController*>(hold(new EulerVeldController()));
         // The link back to itself adds nothing and the count still ends.
         SetChildren(*euler, euler, nullptr, nullptr);
         return static_cast<Controller*>(euler);
       },
       1},
      {"4,096 points",
       [&] {
         auto* points = static_cast<Polypoint*>(
             hold(new Polypoint(4096, new SmartVector3fDataContainer(4096), nullptr, nullptr, nullptr)));
         RefPtr<PointController> c(new PointController());
         // The points enter the count through this attachment; the same kind of controller without
         // an object counts 1 in the first row.
         EXPECT_TRUE(points->AttachController(c));
         return static_cast<Controller*>(hold(c.Get()));
       },
       1 + 4096},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // No update has run by this point, so the count has to come from the keys, children and points
    // as they were set up.
    EXPECT_EQ(row.work, row.build()->GetUpdateWork());
  }
}

}  // namespace
