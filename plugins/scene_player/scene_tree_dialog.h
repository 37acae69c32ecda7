#pragma once

#include <functional>

#include "platform/tree_dialog.h"

class Node;

// Shows the scene graph under the root as a tree of its objects, titled with
// the file name; returns when the dialog is closed (at once without a display).
// on_shown, when given, runs once the dialog is on the screen.
void show_scene_tree_dialog(const char* title, Node* root,
                            const std::function<void(platform::TreeDialogC&)>& on_shown = {});
