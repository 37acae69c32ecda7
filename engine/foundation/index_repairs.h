#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/smart_int_data_container.h"

// Index containers as meshes of fewer vertices read them: a mended copy in
// which every index outside the vertices reads 0. While a set is alive on a
// thread (one post-load pass), each container is scanned once, and meshes that
// share a container and a vertex count share one copy. Copies are held from
// the current scene's budget.
class IndexRepairs {
 public:
  // Becomes the thread's current set until destroyed.
  IndexRepairs();
  ~IndexRepairs();
  IndexRepairs(const IndexRepairs&) = delete;
  IndexRepairs& operator=(const IndexRepairs&) = delete;

  // The container itself when every index lies below vertex_quantity (and at
  // or above 0), else its mended copy; null when the copy is refused. Uses
  // the current set, or one of its own when there is none.
  static RefPtr<SmartIntDataContainer> Fit(SmartIntDataContainer& indices, int vertex_quantity);

 private:
  RefPtr<SmartIntDataContainer> FitHere(SmartIntDataContainer& indices, int vertex_quantity);

  struct Scanned {
    // Held so that no other container takes its address while the set lives.
    RefPtr<SmartIntDataContainer> source;
    int32_t lowest = 0;
    int32_t highest = -1;
    // Per vertex quantity: the copy, or null once refused.
    std::map<int, RefPtr<SmartIntDataContainer>> copies;
  };

  std::unordered_map<const SmartIntDataContainer*, Scanned> m_scanned;
  IndexRepairs* m_previous;
};
