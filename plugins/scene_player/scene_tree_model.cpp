/*
 * Turns the string tree built by the scene's root into a flat vector of rows that refer to one
 * another by index. The constructor makes the file row, id 0, and a row for the root object;
 * children() then fills a row on first request, and fill() appends the new rows, partly through
 * add_item(). Ids stay valid as the vector grows, but a pointer from item() or a reference to a
 * row's child list may not survive a later fill.
 */
#include "plugins/scene_player/scene_tree_model.h"

#include "engine/foundation/node.h"
#include "engine/foundation/string_tree.h"

namespace {

bool is_object_title(const std::string& title) {
  return title.compare(0, 3, "Qsg") == 0;
}

// Handed out by reference for an unknown id, so it has to outlive the call.
const std::vector<int> kNoChildren;

}  // namespace

const int SceneTreeModelC::IMAGE_ORDER[10] = {102, 106, 105, 109, 108, 104, 103, 111, 110, 112};

SceneTreeModelC::SceneTreeModelC(const char* file_name, const Node* root) {
  if (root == nullptr) return;
  m_tree.reset(root->BuildStringTree(true));
  EntryC top;
  top.item.text = file_name != nullptr ? file_name : "";
  top.item.image = IMAGE_ROOT;
  m_items.push_back(top);
  m_top.push_back(0);
  const int node_item = add_item(m_tree.get(), false);
  // The file row has no node to read from; its only child is added here, so fill() must not run
  // for it.
  m_items[0].filled = true;
  if (node_item >= 0) m_items[0].children.push_back(node_item);
  m_items[0].item.expandable = !m_items[0].children.empty();
}

SceneTreeModelC::~SceneTreeModelC() = default;

// For example, 105 stands third in IMAGE_ORDER and gives 2.
int SceneTreeModelC::image_index(int image) {
  for (int i = 0; i < 10; ++i)
    if (IMAGE_ORDER[i] == image) return i;
  return -1;
}

const SceneTreeModelC::ItemC* SceneTreeModelC::item(int id) const {
  return id >= 0 && id < get_item_count() ? &m_items[static_cast<std::size_t>(id)].item : nullptr;
}

int SceneTreeModelC::add_item(const StringTree* node, bool base_part) {
  if (node == nullptr || node->GetStringCount() == 0) return -1;
  const std::string title = node->GetString(0);
  EntryC entry;
  if (is_object_title(title)) {
    entry.item.text = title.substr(3);
    entry.item.image = base_part ? IMAGE_BASE : IMAGE_OBJECT;
  } else {
    entry.item.text = title;
    entry.item.image = IMAGE_LABEL;
  }
  entry.node = node;
  // String 0 is the title, so only a second string or a child node gives the row something to
  // open.
  entry.item.expandable = node->GetStringCount() > 1 || node->GetChildCount() > 0;
  m_items.push_back(std::move(entry));
  return get_item_count() - 1;
}

void SceneTreeModelC::fill(int id) {
  // Adding items moves the entries: work through the id.
  m_items[static_cast<std::size_t>(id)].filled = true;
  const StringTree* node = m_items[static_cast<std::size_t>(id)].node;
  if (node == nullptr) return;
  const std::string title = node->GetString(0);
  std::vector<int> children;
  int first_child = 0;
  // An object's base-class part comes first (none below the object base).
  if (is_object_title(title) && title.compare(0, 9, "QsgObject") != 0) {
    const int base = add_item(node->GetChild(0), true);
    if (base >= 0) children.push_back(base);
    // Child 0 was the base part, so the last loop starts at 1 and does not list it twice.
    first_child = 1;
  }
  for (int i = 1; i < node->GetStringCount(); ++i) {
    EntryC line;
    line.item.text = node->GetString(i);
    line.item.image = IMAGE_LINE;
    line.filled = true;
    m_items.push_back(std::move(line));
    children.push_back(get_item_count() - 1);
  }
  for (int i = first_child; i < node->GetChildCount(); ++i) {
    const int child = add_item(node->GetChild(i), false);
    if (child >= 0) children.push_back(child);
  }
  // The entry is looked up again by id because the additions above may have moved it.
  m_items[static_cast<std::size_t>(id)].children = std::move(children);
}

const std::vector<int>& SceneTreeModelC::children(int id) {
  if (id == -1) return m_top;
  if (id < 0 || id >= get_item_count()) return kNoChildren;
  if (!m_items[static_cast<std::size_t>(id)].filled) fill(id);
  return m_items[static_cast<std::size_t>(id)].children;
}
