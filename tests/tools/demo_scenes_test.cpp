// Every engine scene of the show survives its stream: the document carries the
// scenes as streams, so a class without a stream record would vanish from the show.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/foundation/camera_node.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "tools/demo_scene_3d.h"
#include "tools/demo_scene_flight.h"
#include "tools/demo_scene_hall.h"
#include "tools/demo_scene_machine.h"
#include "tools/demo_scene_sparks.h"

namespace {

// Each scene is built in code and checked twice: its material shininess is tested straight from
// the builder, then the tree is written to memory, read back and compared by camera count and root
// name. Both tests run once for each case listed at the end, with the engine started before and
// stopped after. The two recursive walks go down only where a Spatial is also a Node, so leaves
// end them. A case's name serves as the test's suffix and as the name the loaded root must carry.
struct SceneCase {
  const char* name;
  std::function<RefPtr<Node>()> build;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SceneCase.
void PrintTo(const SceneCase& c, std::ostream* os) {
  *os << c.name;
}

class DemoScenesTest : public ::testing::TestWithParam<SceneCase> {
 protected:
  void SetUp() override { StartEngine(); }
  void TearDown() override { StopEngine(); }
};

// Counts the spatial itself, then adds its children's totals; an empty child slot adds 0.
int count_cameras(const Spatial* spatial) {
  if (!spatial) return 0;
  int n = dynamic_cast<const CameraNode*>(spatial) ? 1 : 0;
  if (const Node* node = dynamic_cast<const Node*>(spatial))
    for (int i = 0; i < node->GetQuantity(); ++i) n += count_cameras(node->GetChild(i).Get());
  return n;
}

// OpenGL refuses a specular exponent above 128, so a material's shininess (0 to 1)
// out of range would leave the previous one in place.
void expect_materials_in_range(const Spatial* spatial) {
  if (!spatial) return;
  // Without a material the cast gives null and the checks are skipped, but the children are still
  // visited.
  const RefPtr<RenderState> state = spatial->GetRenderState(RS_MATERIAL);
  if (const auto* material = dynamic_cast<const MaterialState*>(state.Get())) {
    EXPECT_GE(material->shininess, 0.0f) << spatial->GetName();
    EXPECT_LE(material->shininess, 1.0f) << spatial->GetName();
  }
  if (const Node* node = dynamic_cast<const Node*>(spatial))
    for (int i = 0; i < node->GetQuantity(); ++i) expect_materials_in_range(node->GetChild(i).Get());
}

TEST_P(DemoScenesTest, MaterialsStayInRange) {
  const RefPtr<Node> root = GetParam().build();
  expect_materials_in_range(root.Get());
}

TEST_P(DemoScenesTest, SavesAndLoadsWithItsCameras) {
  std::vector<uint8_t> bytes;
  int cameras = 0;
  {
    // The inner scope drops this root and the writing stream before loading, so only the bytes and
    // the camera count carry over.
    const RefPtr<Node> root = GetParam().build();
    ASSERT_TRUE(root);
    cameras = count_cameras(root.Get());
    // Without this, a scene with no cameras would pass the later comparison as 0 against 0.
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

// The generator names the runs by scene, as in Show/DemoScenesTest.MaterialsStayInRange/Forge;
// GoogleTest needs these names to be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Show, DemoScenesTest,
                         ::testing::Values(SceneCase{"Forge", demo_scene_3d::build_forge},
                                           SceneCase{"Machine", demo_scene_machine::build_machine},
                                           SceneCase{"Sparks", demo_scene_sparks::build_sparks},
                                           SceneCase{"Hall", demo_scene_hall::build_hall},
                                           SceneCase{"Flight", demo_scene_flight::build_flight}),
                         [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

}  // namespace
