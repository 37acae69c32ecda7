/*
 * Keeps one process-wide stack of the compositions being drawn: the constructor pushes its
 * composition unless it is on the stack or the stack is full, and the destructor takes off only
 * what its own guard pushed.
 */
#include "core/scene_plugins/composition_guard.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<const SceneC*>& active_scenes() {
  static std::vector<const SceneC*> scenes;
  return scenes;
}

}  // namespace

CompositionGuardC::CompositionGuardC(const SceneC* scene)
    : m_scene(scene), m_entered(!is_active(scene) && active_scenes().size() < static_cast<std::size_t>(MAX_DEPTH)) {
  if (m_entered) active_scenes().push_back(m_scene);
}

CompositionGuardC::~CompositionGuardC() {
  if (!m_entered) return;
  auto& scenes = active_scenes();
  // The search runs from the back to find the newest entry; next(it).base() turns the reverse
  // iterator into the forward one that erase needs.
  auto it = std::find(scenes.rbegin(), scenes.rend(), m_scene);
  if (it != scenes.rend()) scenes.erase(std::next(it).base());
}

bool CompositionGuardC::is_active(const SceneC* scene) {
  const auto& scenes = active_scenes();
  return std::find(scenes.begin(), scenes.end(), scene) != scenes.end();
}
