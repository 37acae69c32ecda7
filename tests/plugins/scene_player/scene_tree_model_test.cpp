/*
 * Checks the tree model against a small graph built afresh for each test: Root holding a camera
 * node Eye and then a node Group. The tests walk it by ids: children(-1) gives the file item,
 * children of that gives the root object, and item(id) gives the text, image and expandable flag.
 * Asking for children also creates them, so the order of calls matters wherever items are counted.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/startup/engine_startup.h"
#include "plugins/scene_player/scene_tree_model.h"

namespace {

class SceneTreeModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartEngine();
    m_root = new Node();
    m_root->SetName("Root");
    RefPtr<CameraNode> eye = new CameraNode(1, 1, new Camera());
    eye->SetName("Eye");
    m_root->AttachChild(eye);
    RefPtr<Node> group = new Node();
    group->SetName("Group");
    m_root->AttachChild(group);
  }

  // The item under the parent whose text begins with the prefix; -1 when none.
  static int find(SceneTreeModelC& model, int parent, const std::string& prefix) {
    // Asking for the children creates them if they were not made yet, so a search can raise the
    // item count. The first match in child order wins.
    for (int id : model.children(parent))
      if (model.item(id)->text.compare(0, prefix.size(), prefix) == 0) return id;
    return -1;
  }

  // Holds the graph for the whole test. The models get only the raw pointer and are locals of the
  // test bodies, so they are gone before this reference is released.
  RefPtr<Node> m_root;
};

// The file item holds the root object; an object shows its base-class part first,
// then its lines, then what it holds; type names lose their prefix.
TEST_F(SceneTreeModelTest, ObjectsShowTheirBasePartLinesAndChildren) {
  SceneTreeModelC model("scene.oxa", m_root.Get());
  ASSERT_EQ(model.children(-1).size(), 1u);
  const int file = model.children(-1)[0];
  EXPECT_EQ(model.item(file)->text, "scene.oxa");
  EXPECT_EQ(model.item(file)->image, SceneTreeModelC::IMAGE_ROOT);
  ASSERT_EQ(model.children(file).size(), 1u);
  const int root = model.children(file)[0];
  EXPECT_EQ(model.item(root)->text.rfind("Node <Root> [", 0), 0u) << model.item(root)->text;
  EXPECT_NE(model.item(root)->text.find("kb]"), std::string::npos);
  EXPECT_EQ(model.item(root)->image, SceneTreeModelC::IMAGE_OBJECT);

  const std::vector<int> parts = model.children(root);
  // Stops the test here when the list is short, since parts[0] and parts.back() are read below.
  ASSERT_GE(parts.size(), 3u);
  struct Case {
    const char* prefix;
    int image;
    bool expandable;
  };
  // The quantity line reads 2 because SetUp attached two children, Eye and Group. Only the plain
  // line is not expandable.
  const Case expected[] = {
      {"Spatial <Root>", SceneTreeModelC::IMAGE_BASE, true},
      {"quantity = 2", SceneTreeModelC::IMAGE_LINE, false},
      {"CameraNode <Eye>", SceneTreeModelC::IMAGE_OBJECT, true},
      {"Node <Group>", SceneTreeModelC::IMAGE_OBJECT, true},
  };
  for (const Case& c : expected) {
    const int id = find(model, root, c.prefix);
    ASSERT_GE(id, 0) << c.prefix;
    EXPECT_EQ(model.item(id)->image, c.image) << c.prefix;
    EXPECT_EQ(model.item(id)->expandable, c.expandable) << c.prefix;
  }
  EXPECT_EQ(model.item(parts[0])->text.rfind("Spatial", 0), 0u) << "the base part comes first";
  EXPECT_EQ(model.item(parts.back())->text.rfind("Node <Group>", 0), 0u) << "the children come last";
  // Down to the object base, which has no base part of its own.
  const int spatial = find(model, root, "Spatial");
  // Walks two base steps: Node to Spatial, then Spatial to Object. If Spatial were not found, the
  // search would run under -1, meet only the file item and return -1, so the assert below still
  // catches it.
  const int object = find(model, spatial, "Object <Root>");
  ASSERT_GE(object, 0);
  EXPECT_EQ(model.item(object)->image, SceneTreeModelC::IMAGE_BASE);
  for (int id : model.children(object)) EXPECT_EQ(model.item(id)->image, SceneTreeModelC::IMAGE_LINE);
}

// Items under an item are made only when they are asked for, once.
TEST_F(SceneTreeModelTest, ChildrenAreMadeWhenFirstAsked) {
  SceneTreeModelC model("scene.oxa", m_root.Get());
  const int file = model.children(-1)[0];
  const int root = model.children(file)[0];
  // Taken before the root's children are asked for, so the difference to the later count is
  // exactly the items that request made.
  const int before = model.get_item_count();
  const std::vector<int> parts = model.children(root);
  const int after = model.get_item_count();
  EXPECT_EQ(after, before + static_cast<int>(parts.size()));
  // The root's children exist by now, so this search adds nothing and the count must stay at its
  // last value.
  const int eye = find(model, root, "CameraNode");
  EXPECT_EQ(model.get_item_count(), after) << "the camera node's items wait";
  const std::vector<int> eye_parts = model.children(eye);
  // The blank after Camera keeps the prefix from matching a CameraNode text.
  EXPECT_GE(find(model, eye, "Camera "), 0);
  EXPECT_EQ(model.get_item_count(), after + static_cast<int>(eye_parts.size()));
  EXPECT_EQ(model.children(eye), eye_parts) << "asked again, the same items";
}

TEST_F(SceneTreeModelTest, NoRootOrUnknownIdsGiveNothing) {
  SceneTreeModelC empty("scene.oxa", nullptr);
  EXPECT_TRUE(empty.children(-1).empty());
  EXPECT_EQ(empty.item(0), nullptr);
  SceneTreeModelC model("scene.oxa", m_root.Get());
  // -1 is left out because it names the top level. The item count stands for the first id past the
  // end, and the others lie below and far above the range.
  for (int id : {-2, model.get_item_count(), 1 << 30}) {
    EXPECT_TRUE(model.children(id).empty()) << id;
    EXPECT_EQ(model.item(id), nullptr) << id;
  }
  EXPECT_EQ(SceneTreeModelC::image_index(SceneTreeModelC::IMAGE_ROOT), 0);
  EXPECT_EQ(SceneTreeModelC::image_index(SceneTreeModelC::IMAGE_LINE), 9);
  EXPECT_EQ(SceneTreeModelC::image_index(107), -1);
}

}  // namespace
