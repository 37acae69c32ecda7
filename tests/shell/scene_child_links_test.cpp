// Every child link of every scene stream of the show set to 0, one at a time:
// the child's part of the graph is then held by nothing but links without a
// count (joints' nodes, bones, portals' regions). Each such stream loads as
// the scene importer loads it, and what a player does with it follows no
// link to an object that has gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/player/player.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/startup/engine_startup.h"
#include "platform/message_box.h"
#include "plugins/scene_player/oxa_scene_importer.h"
#include "shell/builtin_classes.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/shell/shell_test_paths.h"

namespace {

struct ChildLink {
  std::size_t offset;
  uint32_t link_id;
};

// The child links in the memory form of the graph under root: where each is
// and the link ID it holds.
std::vector<ChildLink> child_links(Node* root) {
  std::vector<ChildLink> links;
  Stream stream;
  stream.AddTopLevel(root);
  stream.RegisterAll();
  std::size_t at = 0;
  for (int k = 0; k < stream.GetRegisteredCount(); ++k) {
    Object* object = stream.GetRegistered(k);
    if (stream.IsTopLevel(object)) at += 4 + 9;
    if (Node* node = object->CastTo<Node>()) {
      // Node's part ends with one link per child; a subclass's fields follow it.
      const std::size_t links_end = at + static_cast<std::size_t>(node->Node::GetStreamSize());
      for (int i = 0; i < node->GetQuantity(); ++i) {
        if (!node->GetChild(i)) continue;
        const std::size_t offset = links_end - 4 * static_cast<std::size_t>(node->GetQuantity() - i);
        links.push_back(ChildLink{offset, stream.GetLinkId(node->GetChild(i))});
      }
    }
    at += static_cast<std::size_t>(object->GetStreamSize());
  }
  stream.ClearRegistration();
  return links;
}

// Loads as the scene importer does, then runs the passes and a draw of a player.
void load_and_play(const std::vector<uint8_t>& data) {
  RefPtr<Node> root;
  {
    Stream stream;
    if (!stream.LoadFromMemory(0, static_cast<int>(data.size()), data.data())) return;
    Object* top = stream.GetTopLevel(0);
    root = top != nullptr ? top->CastTo<Node>() : nullptr;
    stream.RegisterAll();
    stream.PostLoadAll();
    stream.ClearRegistration();
  }
  if (!root) return;
  RecordingRenderer renderer;
  RefPtr<Camera> camera(new Camera());
  renderer.SetCamera(camera);
  for (const float t : {0.0f, 1.5f}) {
    root->UpdatePreprocessControllers(t);
    root->UpdateWorldState(t);
    root->UpdatePostprocessControllers(t);
    renderer.DrawScene(root);
  }
  Stream again;
  again.AddTopLevel(root);
  std::vector<uint8_t> saved;
  EXPECT_TRUE(again.SaveToBuffer(saved));
}

TEST(SceneChildLinksTest, EachChildLinkOfTheShowCutInTurnLoadsAndPlays) {
  StartEngine();
  platform::MessageBoxRecorder boxes;
  PlayerC player;
  shell::register_builtin_classes(player);
  ASSERT_TRUE(player.init(nullptr, false));
  ASSERT_EQ(player.load_document(shell_test::content_path("demo.dmo").c_str()), 0);

  const FileListC* files = player.get_file_list();
  int scenes = 0;
  int cuts = 0;
  for (int i = 0; i < files->get_file_count(); ++i) {
    const FileHandleC* file = files->get_file(static_cast<unsigned>(i));
    auto* scene = dynamic_cast<const OxaSceneImporterC*>(file ? file->get_importable() : nullptr);
    if (scene == nullptr || !scene->get_root()) continue;
    ++scenes;
    std::vector<uint8_t> data;
    {
      Stream out;
      out.AddTopLevel(scene->get_root().Get());
      ASSERT_TRUE(out.SaveToBuffer(data));
    }
    for (const ChildLink& link : child_links(scene->get_root().Get())) {
      ASSERT_LE(link.offset + 4, data.size());
      std::vector<uint8_t> cut = data;
      uint32_t stored = 0;
      for (std::size_t b = 0; b < 4; ++b) {
        stored |= static_cast<uint32_t>(cut[link.offset + b]) << (8 * b);
        cut[link.offset + b] = 0;
      }
      ASSERT_EQ(stored, link.link_id) << scene->get_filename() << " at " << link.offset;
      load_and_play(cut);
      ++cuts;
    }
  }
  EXPECT_EQ(scenes, 5);
  EXPECT_GT(cuts, 100);
}

}  // namespace
