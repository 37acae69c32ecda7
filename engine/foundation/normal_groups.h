#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/scene_charge.h"

class SceneBudget;
class SmartIntDataContainer;
class SmartVector3fDataContainer;

// The normal-group lists of a mesh's triangles in one flat array: the list of
// triangle t (vertex indices ended by -1, none for a degenerate triangle) lies
// between two offsets. The lists are held from the scene's budget as the heap
// blocks they really take, before they are built.
class NormalGroups {
 public:
  // What the lists are built from: triangles 4 or 5 of the index list, the
  // smoothing groups, and the positions of the first vertex_count vertices.
  struct Source {
    int32_t primitive_type = 4;
    int triangles = 0;
    int vertex_count = 0;
    const SmartIntDataContainer* indices = nullptr;
    const SmartIntDataContainer* smoothing_groups = nullptr;
    const SmartVector3fDataContainer* vertices = nullptr;
  };
  enum class Outcome { BUILT, REFUSED_BYTES, REFUSED_WORK };

  NormalGroups() = default;
  NormalGroups(const NormalGroups&) = delete;
  NormalGroups& operator=(const NormalGroups&) = delete;

  // Builds the lists into groups. With a frame, the walks are paid into it
  // first (three over the triangles, then the entries once counted):
  // REFUSED_WORK when it has no room. REFUSED_BYTES when the scene's budget
  // refuses the lists' bytes; the bytes of a build are bounded from below by
  // its counts and asked for before the triangles are sorted.
  static Outcome Build(const Source& source, SceneBudget* frame, std::unique_ptr<NormalGroups>& groups);

  int GetTriangleCount() const { return m_offsets.empty() ? 0 : static_cast<int>(m_offsets.size()) - 1; }
  // The list of triangle t, ended by -1; null for none.
  const int32_t* GetList(int t) const;
  // The summed lengths of the lists, their ends included.
  std::size_t GetEntryCount() const { return m_entries.size(); }
  std::size_t GetChargedBytes() const { return m_charge.GetBytes(); }

  // The bytes a heap block of that many bytes takes from the allocator.
  static std::size_t HeapBlockBytes(std::size_t bytes);

 private:
  // Entry offsets of the lists, one past the last; equal for a triangle with none.
  std::vector<uint32_t> m_offsets;
  std::vector<int32_t> m_entries;
  SceneCharge m_charge;
};
