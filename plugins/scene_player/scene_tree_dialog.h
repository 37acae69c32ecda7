#pragma once

class Node;

// Shows the scene graph under the root as a tree of its objects, titled with
// the file name; returns when the dialog is closed.
void show_scene_tree_dialog(const char* title, Node* root);
