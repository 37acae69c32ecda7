#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/object.h"
#include "engine/foundation/string_tree.h"

// One level of an object's debug tree: its title and its own lines.
struct StringTreeLevel {
  std::string title;
  std::vector<std::string> lines;
};

// The object's tree (expanded from the deferred node, as the tree dialog does)
// and the base-class parts under it, following child 0 down to the Object
// part; at most max_levels levels, so a tree that nests for ever still ends.
inline std::vector<StringTreeLevel> BasePartLevels(const Object& object, int max_levels = 8) {
  std::vector<StringTreeLevel> levels;
  const std::unique_ptr<StringTree> root(object.BuildStringTree(false));
  const StringTree* node = root.get();
  while (node != nullptr && static_cast<int>(levels.size()) < max_levels) {
    StringTreeLevel level;
    level.title = node->GetString(0);
    for (int i = 1; i < node->GetStringCount(); ++i) level.lines.push_back(node->GetString(i));
    levels.push_back(level);
    if (level.title.rfind("QsgObject", 0) == 0) break;
    node = node->GetChild(0);
  }
  return levels;
}

// True when text begins with prefix.
inline bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}
