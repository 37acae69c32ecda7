#pragma once
// The rows of the scene-graph tree dialog, made from the engine's string trees:
// an item for the file, under it one item per engine object (its type name
// without the "Qsg" prefix and its stream size), its base-class part first, its
// labelled lines, then what it holds. The rows under an item are made when they
// are first asked for.
//
// Ownership: the model owns the root's string tree; items point into it.

#include <memory>
#include <string>
#include <vector>

class Node;
class StringTree;

class SceneTreeModelC {
 public:
  // Picture numbers of the items.
  static constexpr int IMAGE_ROOT = 102;
  static constexpr int IMAGE_BASE = 104;
  static constexpr int IMAGE_OBJECT = 106;
  static constexpr int IMAGE_LABEL = 111;
  static constexpr int IMAGE_LINE = 112;
  // The pictures' numbers in the order of the dialog's picture list.
  static const int IMAGE_ORDER[10];

  struct ItemC {
    std::string text;
    int image = 0;
    bool expandable = false;
  };

  // A model without a root has no items.
  SceneTreeModelC(const char* file_name, const Node* root);
  ~SceneTreeModelC();
  SceneTreeModelC(const SceneTreeModelC&) = delete;
  SceneTreeModelC& operator=(const SceneTreeModelC&) = delete;

  // Ids of the items under the item (the top item under -1); an unknown id has none.
  const std::vector<int>& children(int id);
  // Null for an unknown id.
  const ItemC* item(int id) const;
  int get_item_count() const { return static_cast<int>(m_items.size()); }
  // The position of the picture number in the picture list; -1 when it is not there.
  static int image_index(int image);

 private:
  struct EntryC {
    ItemC item;
    const StringTree* node = nullptr;  // whose contents become the children
    bool filled = false;
    std::vector<int> children;
  };

  // A new item for the node (none for a node without strings); its id or -1.
  int add_item(const StringTree* node, bool base_part);
  void fill(int id);

  std::unique_ptr<StringTree> m_tree;
  std::vector<EntryC> m_items;
  std::vector<int> m_top;
};
