#pragma once

#include <cstdint>
#include <vector>

#include "engine/foundation/normal_groups.h"

// The normal-group builds over one smoothing-group container that the scene's
// budget refused, so that a mesh sharing the data does not walk a refused
// build again. A build is named by what it reads: the containers (by serial),
// the version of the positions, the primitive type and the counts. A build
// over moved positions replaces the refusal of the same build over older ones,
// which no mesh can ask for again.
class NormalGroupRefusals {
 public:
  bool IsRefused(const NormalGroups::Source& source) const;
  void Refuse(const NormalGroups::Source& source);

 private:
  struct Build {
    uint64_t indices = 0;
    uint64_t vertices = 0;
    uint64_t vertices_version = 0;
    int32_t primitive_type = 0;
    int triangles = 0;
    int vertex_count = 0;
  };
  static Build Name(const NormalGroups::Source& source);
  static bool SameData(const Build& a, const Build& b);

  std::vector<Build> m_refused;
};
