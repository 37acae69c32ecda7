/*
 * Hands a mesh either its own index container or a copy that fits its vertex count. Live sets form
 * a stack per thread: creating one makes it current and destroying it restores the one before, so
 * they must end in reverse order. A container's range is kept after the first scan, so its indices
 * must not change while the set lives.
 */
#include "engine/foundation/index_repairs.h"

#include <algorithm>

namespace {

thread_local IndexRepairs* t_current = nullptr;

}  // namespace

IndexRepairs::IndexRepairs() : m_previous(t_current) {
  t_current = this;
}

IndexRepairs::~IndexRepairs() {
  t_current = m_previous;
}

RefPtr<SmartIntDataContainer> IndexRepairs::Fit(SmartIntDataContainer& indices, int vertex_quantity) {
  if (t_current != nullptr) return t_current->FitHere(indices, vertex_quantity);
  IndexRepairs alone;
  return alone.FitHere(indices, vertex_quantity);
}

RefPtr<SmartIntDataContainer> IndexRepairs::FitHere(SmartIntDataContainer& indices, int vertex_quantity) {
  auto found = m_scanned.find(&indices);
  if (found == m_scanned.end()) {
    Scanned scanned;
    scanned.source = &indices;
    const std::vector<int32_t>& stored = indices.GetVector();
    if (!stored.empty()) {
      const auto range = std::minmax_element(stored.begin(), stored.end());
      scanned.lowest = *range.first;
      scanned.highest = *range.second;
    }
    found = m_scanned.emplace(&indices, std::move(scanned)).first;
  }
  Scanned& scanned = found->second;
  // An empty container keeps lowest 0 and highest -1, so it passes even for 0 vertices.
  if (scanned.lowest >= 0 && scanned.highest < vertex_quantity) return RefPtr<SmartIntDataContainer>(&indices);
  const auto known = scanned.copies.find(vertex_quantity);
  if (known != scanned.copies.end()) return known->second;

  RefPtr<SmartIntDataContainer> copy(new SmartIntDataContainer());
  if (copy->ResizeCharged(indices.GetQuantity())) {
    std::vector<int32_t>& mended = copy->GetVector();
    const std::vector<int32_t>& stored = indices.GetVector();
    for (std::size_t i = 0; i < stored.size(); ++i) {
      const int32_t index = stored[i];
      // With 4 vertices, the indices 0, 3, 4, -1 become 0, 3, 0, 0.
      mended[i] = index >= 0 && index < vertex_quantity ? index : 0;
    }
    copy->SetUsage(indices.GetUsage());
  } else {
    copy = nullptr;
  }
  // A refused copy is stored as null, so it is not attempted again.
  scanned.copies.emplace(vertex_quantity, copy);
  return copy;
}
