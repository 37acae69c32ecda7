#pragma once
// Bytes of derived memory held from a scene's budget by one object for one
// allocation (a field, a grid, a history, a tessellation). Move-only; gives
// its bytes back when released or destroyed.

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "engine/foundation/scene_budget.h"

class SceneCharge {
 public:
  SceneCharge() = default;
  SceneCharge(SceneCharge&& other) noexcept;
  SceneCharge& operator=(SceneCharge&& other) noexcept;
  SceneCharge(const SceneCharge&) = delete;
  SceneCharge& operator=(const SceneCharge&) = delete;
  ~SceneCharge() { Release(); }

  // Holds exactly that many bytes, from the budget already held or else the
  // current one; false, holding nothing, when they do not fit.
  bool Hold(std::size_t bytes);
  void Release();
  std::size_t GetBytes() const { return m_bytes; }

 private:
  std::shared_ptr<SceneBudget> m_budget;
  std::size_t m_bytes = 0;
};

// Bytes of count elements of the given size, saturating.
std::size_t ChargeBytes(std::size_t count, std::size_t element_size);
// a + b, saturating.
std::size_t SaturatingAdd(std::size_t a, std::size_t b);

// Resizes the vector to count elements under the charge; when the budget or
// the allocator refuses, the vector is emptied, the charge released and the
// answer false.
template <typename T>
bool ResizeCharged(std::vector<T>& values, std::size_t count, SceneCharge& charge) {
  if (!charge.Hold(ChargeBytes(count, sizeof(T)))) {
    std::vector<T>().swap(values);
    return false;
  }
  try {
    values.resize(count);
  } catch (const std::bad_alloc&) {
    std::vector<T>().swap(values);
    charge.Release();
    return false;
  }
  return true;
}
