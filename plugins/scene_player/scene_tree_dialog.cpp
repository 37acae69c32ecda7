#include "plugins/scene_player/scene_tree_dialog.h"

#include <memory>

#include "engine/foundation/node.h"
#include "engine/foundation/string_tree.h"

void show_scene_tree_dialog(const char*, Node* root) {
  if (root == nullptr) return;
  const std::unique_ptr<StringTree> tree(root->BuildStringTree(true));
}
