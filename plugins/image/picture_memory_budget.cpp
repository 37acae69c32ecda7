/*
 * Counts the bytes of kept pictures against a limit, using atomics instead of a mutex. take adds
 * to the count and returns a charge whose destructor subtracts the same amount; a move empties its
 * source, so bytes are given back once.
 */
#include "plugins/image/picture_memory_budget.h"

#include <utility>

PictureMemoryChargeC::PictureMemoryChargeC(PictureMemoryChargeC&& other) noexcept
    : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(std::exchange(other.m_bytes, 0)) {}

PictureMemoryChargeC& PictureMemoryChargeC::operator=(PictureMemoryChargeC&& other) noexcept {
  if (this != &other) {
    // Bytes already held go back first, or they would stay counted for good.
    give_back();
    m_budget = std::exchange(other.m_budget, nullptr);
    m_bytes = std::exchange(other.m_bytes, 0);
  }
  return *this;
}

PictureMemoryChargeC::~PictureMemoryChargeC() {
  give_back();
}

void PictureMemoryChargeC::give_back() {
  if (m_budget != nullptr) m_budget->give_back(m_bytes);
  m_budget = nullptr;
  m_bytes = 0;
}

PictureMemoryBudgetC& PictureMemoryBudgetC::process() {
  static PictureMemoryBudgetC budget;
  return budget;
}

bool PictureMemoryBudgetC::has_room(size_t bytes) const {
  const size_t limit = m_limit.load();
  const size_t in_use = m_in_use.load();
  // A lowered limit can lie below the count, and the subtraction would then wrap. The answer may
  // be outdated at once; only take reserves.
  return in_use <= limit && bytes <= limit - in_use;
}

PictureMemoryChargeC PictureMemoryBudgetC::take(size_t bytes) {
  size_t in_use = m_in_use.load();
  for (;;) {
    const size_t limit = m_limit.load();
    if (in_use > limit || bytes > limit - in_use) return PictureMemoryChargeC();
    // A failed exchange reloads in_use, and the room is tested again. With limit 100 and 60 in
    // use, two takes of 30 cannot both succeed: the second sees 90.
    if (m_in_use.compare_exchange_weak(in_use, in_use + bytes)) return PictureMemoryChargeC(this, bytes);
  }
}
