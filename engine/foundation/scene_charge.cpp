/*
 * Ties counted bytes to an object's lifetime: Hold takes them from a budget, and Release, a move
 * or destruction passes them on or gives them back.
 */
#include "engine/foundation/scene_charge.h"

#include <limits>
#include <utility>

SceneCharge::SceneCharge(SceneCharge&& other) noexcept
    : m_budget(std::move(other.m_budget)), m_bytes(std::exchange(other.m_bytes, 0)) {}

SceneCharge& SceneCharge::operator=(SceneCharge&& other) noexcept {
  if (this != &other) {
    Release();
    m_budget = std::move(other.m_budget);
    m_bytes = std::exchange(other.m_bytes, 0);
  }
  return *this;
}

bool SceneCharge::Hold(std::size_t bytes) {
  // The budget is copied before Release drops it, so a repeated Hold stays with the same scene
  // whatever scope is current.
  std::shared_ptr<SceneBudget> budget = m_budget ? m_budget : SceneBudget::Current();
  // Old bytes go back first: with limit 100, a charge of 60 can become 80.
  Release();
  if (!budget->TakeBytes(bytes)) return false;
  m_budget = std::move(budget);
  m_bytes = bytes;
  return true;
}

void SceneCharge::Release() {
  if (m_budget) m_budget->GiveBackBytes(m_bytes);
  m_budget.reset();
  m_bytes = 0;
}

std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}

std::size_t ChargeBytes(std::size_t count, std::size_t element_size) {
  // Dividing tests for overflow without multiplying; the saturated result then exceeds any smaller
  // limit.
  if (element_size != 0 && count > std::numeric_limits<std::size_t>::max() / element_size) {
    return std::numeric_limits<std::size_t>::max();
  }
  return count * element_size;
}
