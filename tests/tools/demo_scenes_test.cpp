// Every engine scene of the show survives its stream: the document carries the
// scenes as streams, so a class without a stream record would vanish from the show.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "tools/demo_scene_3d.h"
#include "tools/demo_scene_flight.h"
#include "tools/demo_scene_hall.h"
#include "tools/demo_scene_machine.h"
#include "tools/demo_scene_sparks.h"

namespace {

struct SceneCase {
  const char* name;
  std::function<RefPtr<Node>()> build;
};

class DemoScenesTest : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override { StartEngine(); }
  void TearDown() override { StopEngine(); }
};

int count_cameras(const Spatial* spatial) {
  if (!spatial) return 0;
  int n = dynamic_cast<const CameraNode*>(spatial) ? 1 : 0;
  if (const Node* node = dynamic_cast<const Node*>(spatial))
    for (int i = 0; i < node->GetQuantity(); ++i) n += count_cameras(node->GetChild(i).Get());
  return n;
}

TEST_P(DemoScenesTest, SavesAndLoadsWithItsCameras) {
  std::vector<uint8_t> bytes;
  int cameras = 0;
  {
    const RefPtr<Node> root = GetParam().build();
    ASSERT_TRUE(root);
    cameras = count_cameras(root.Get());
    ASSERT_GT(cameras, 0) << "the player needs a camera";
    Stream out;
    ASSERT_TRUE(out.AddTopLevel(root.Get()));
    ASSERT_TRUE(out.SaveToBuffer(bytes));
  }
  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(bytes.size()), bytes.data()));
  ASSERT_EQ(in.GetTopLevelCount(), 1);
  const Node* loaded = dynamic_cast<const Node*>(in.GetTopLevel(0));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(count_cameras(loaded), cameras);
  EXPECT_STREQ(loaded->GetName(), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Show, DemoScenesTest,
                         ::testing::Values(SceneCase{"Forge", demo_scene_3d::build_forge},
                                           SceneCase{"Machine", demo_scene_machine::build_machine},
                                           SceneCase{"Sparks", demo_scene_sparks::build_sparks},
                                           SceneCase{"Hall", demo_scene_hall::build_hall},
                                           SceneCase{"Flight", demo_scene_flight::build_flight}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

}  // namespace
