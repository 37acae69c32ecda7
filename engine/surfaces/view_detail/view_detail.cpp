/*
 * Walks the scene below a root, depth first, and sets the detail of each terrain page and
 * continuous-LOD mesh it reaches. UpdateViewDetail works out the size of a pixel once and hands it
 * down in a View. Pages and meshes are not searched for children. World matrices are read as they
 * stand, so they must be up to date before the call.
 */
#include "engine/surfaces/view_detail/view_detail.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/foundation/camera.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/node.h"
#include "engine/foundation/renderer.h"
#include "engine/surfaces/clod/clod_mesh.h"
#include "engine/surfaces/terrain/terrain_page.h"

namespace {

struct View {
  const Renderer& renderer;
  const Camera& camera;
  float pixel_at_unit_distance;  // width of one pixel one unit in front of the eye
};

void SimplifyPage(TerrainPage& page, const View& view) {
  const Matrix4 to_model = Matrix4::Inverse(page.world_matrix_with_offset);
  const Vector3& eye = view.camera.GetLocation();
  const Vector3 model_eye = Matrix4::TransformPoint(to_model, eye);
  // Subtracting the transformed eye removes the translation; the length is reset because a scaled
  // page would change it.
  Vector3 direction = Matrix4::TransformPoint(to_model, eye + view.camera.GetDirection()) - model_eye;
  const float length = direction.Length();
  if (length > 0.0f) direction = direction * (1.0f / length);
  page.ResetBlocks();
  page.Simplify(view.renderer, model_eye, direction, false);
}

void SelectClodLevel(ClodMesh& mesh, const View& view) {
  const Matrix4& world = mesh.world_matrix_with_offset;
  float scale = 0.0f;
  // The largest axis scale keeps the sphere around a mesh that is scaled unevenly.
  for (int c = 0; c < 3; ++c) scale = std::max(scale, Vector3(world(0, c), world(1, c), world(2, c)).Length());
  const float radius = mesh.model_bound.radius * scale;
  const Vector3 centre = Matrix4::TransformPoint(world, mesh.model_bound.centre);
  const float distance = (centre - view.camera.GetLocation()).Length();
  if (distance <= radius || view.pixel_at_unit_distance <= 0.0f) {
    mesh.SetTargetForTriangles(INT_MAX);
    return;
  }
  // Radius 1 at distance 10 with 0.001 per pixel gives 100 pixels, a disc of about 31416, and at
  // 12 per triangle a target of about 2617.
  const float pixels = radius / (distance * view.pixel_at_unit_distance);
  const float triangles = 3.1415927f * pixels * pixels / kPixelsPerClodTriangle;
  // Clamped before the cast, since converting a float beyond the int range is undefined.
  mesh.SetTargetForTriangles(triangles >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(triangles));
}

void Visit(Spatial& spatial, const View& view) {
  if (TerrainPage* page = spatial.CastTo<TerrainPage>()) {
    SimplifyPage(*page, view);
  } else if (ClodMesh* mesh = spatial.CastTo<ClodMesh>()) {
    SelectClodLevel(*mesh, view);
  } else if (Node* node = spatial.CastTo<Node>()) {
    for (int i = 0; i < node->GetQuantity(); ++i) {
      if (RefPtr<Spatial> child = node->GetChild(i)) Visit(*child, view);
    }
  }
}

}  // namespace

void UpdateViewDetail(Spatial* root, const Renderer& renderer) {
  const RefPtr<Camera> camera = renderer.GetCamera();
  if (root == nullptr || !camera) return;
  float near_value = 0.0f, far_value, left, right = 0.0f, top, bottom;
  camera->GetFrustum(near_value, far_value, left, right, top, bottom);
  const float denominator = near_value * static_cast<float>(renderer.GetWidth());
  const View view{renderer, *camera, denominator > 0.0f ? 2.0f * right / denominator : 0.0f};
  Visit(*root, view);
}
