#pragma once
// A square of the half side given in the plane z = depth, facing +z: two
// triangles with an effect model, as the player effect's tests draw them.

#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effect_model.h"

inline RefPtr<TriMesh> SquareMesh(float half, float depth) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(4));
  RefPtr<SmartVector3fDataContainer> normals(new SmartVector3fDataContainer(4));
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    (*vertices)[i] = Vector3(half * corners[i][0], half * corners[i][1], depth);
    (*normals)[i] = Vector3(0.0f, 0.0f, 1.0f);
  }
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(6));
  const int order[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) (*indices)[i] = order[i];
  RefPtr<TriMesh> mesh(new TriMesh(4, vertices, normals, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, 2, indices, nullptr));
  mesh->AttachEffect(new EffectModel());
  return mesh;
}
