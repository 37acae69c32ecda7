// The scene-graph tree dialog on the virtual display.
#include <gtest/gtest.h>

#include <string>

#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/startup/engine_startup.h"
#include "plugins/scene_player/scene_tree_dialog.h"

namespace {

TEST(SceneTreeDialogGlTest, OpensOnTheFileExpandsObjectsWhenAskedAndCloses) {
  StartEngine();
  RefPtr<Node> root = new Node();
  root->SetName("Root");
  RefPtr<CameraNode> eye = new CameraNode(1, 1, new Camera());
  eye->SetName("Eye");
  root->AttachChild(eye);
  RefPtr<Node> group = new Node();
  group->SetName("Group");
  root->AttachChild(group);

  // Every other check sits inside the callback, so this flag is what makes the test fail when the
  // dialog never opens or the callback never runs.
  bool shown = false;
  show_scene_tree_dialog("scene.oxa", root.Get(), [&shown](platform::TreeDialogC& dialog) {
    shown = true;
    EXPECT_EQ(dialog.view_text(), "Scene Graph Tree");
    // Expectations only: the dialog must be closed on every path.
    EXPECT_EQ(dialog.row_count({}), 1);
    EXPECT_EQ(dialog.row_text({0}), "scene.oxa");
    EXPECT_TRUE(dialog.expand({0}));
    EXPECT_EQ(dialog.row_count({0}), 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the text after the bracket stays free.
    EXPECT_EQ(dialog.row_text({0, 0}).rfind("Node <Root> [", 0), 0u) << dialog.row_text({0, 0});
    EXPECT_EQ(dialog.row_count({0, 0}), 1) << "a placeholder until expanded";
    EXPECT_TRUE(dialog.expand({0, 0}));
    // At least four rows: the base part, one line or more, and the two attached children. Group
    // was attached last, so its row is parts - 1.
    const int parts = dialog.row_count({0, 0});
    EXPECT_GE(parts, 4);
    EXPECT_EQ(dialog.row_text({0, 0, 0}).rfind("Spatial <Root>", 0), 0u);
    EXPECT_EQ(dialog.row_text({0, 0, parts - 1}).rfind("Node <Group>", 0), 0u);
    // Row 0 has a single child, so the path already fails at its first 7. A path to no row counts
    // -1, which keeps it apart from a row with no children.
    EXPECT_FALSE(dialog.expand({0, 7, 7, 7}));
    EXPECT_EQ(dialog.row_count({5}), -1);
    dialog.close();
  });
  EXPECT_TRUE(shown);
}

}  // namespace
