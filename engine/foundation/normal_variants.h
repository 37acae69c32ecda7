#pragma once

#include <unordered_map>

#include "engine/foundation/normals_triangles.h"
#include "engine/foundation/ref_ptr.h"

class SmartVector3fDataContainer;

// The normals of one vertex container computed from other triangles than
// those a shared normal container holds (the sub-meshes of one object, each
// with triangles of its own): one container for each set of triangles, so
// that each sub-mesh draws its own normals and each set is built once when
// the vertices move.
class NormalVariants {
 public:
  NormalVariants();
  ~NormalVariants();
  NormalVariants(const NormalVariants&) = delete;
  NormalVariants& operator=(const NormalVariants&) = delete;

  SmartVector3fDataContainer* Find(const NormalsTriangles& triangles) const;
  // A new container of count normals for the triangles, held from the
  // current scene's budget; null when the budget or the allocator refuses it.
  SmartVector3fDataContainer* Add(const NormalsTriangles& triangles, int count);

 private:
  std::unordered_map<NormalsTriangles, RefPtr<SmartVector3fDataContainer>, NormalsTriangles::Hash> m_variants;
};
