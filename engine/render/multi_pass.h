#pragma once

#include <cstdint>

#include "engine/foundation/vector3.h"

class BlendingState;
class BumpMap;
class Camera;
class Light;
class Spatial;
class Texture;
class TextureState;
class TriMesh;

// What the multi-pass drawing reads of the scene nodes that ask for it.

struct PlanarReflectionPass {
  Spatial* reflected = nullptr;
  TriMesh* plane = nullptr;
  float reflectance = 0.0f;
  int32_t stencil = 0;
  Vector3 normal{0.0f, 0.0f, 0.0f};  // model space of the plane mesh
  Vector3 point{0.0f, 0.0f, 0.0f};
};

struct PlanarShadowPass {
  Spatial* caster = nullptr;
  TriMesh* plane = nullptr;
  const Light* light = nullptr;
  int32_t stencil = 0;
  Vector3 normal{0.0f, 0.0f, 0.0f};
  Vector3 point{0.0f, 0.0f, 0.0f};
};

struct GlossMapPass {
  Spatial* object = nullptr;
  TextureState* texture_state = nullptr;
  BlendingState* blending = nullptr;
  int32_t unit = 0;
};

// Writes per-vertex light vectors into a mesh's colours during a bump pass.
class BumpLightSource {
 public:
  virtual void ComputeLightVectors(TriMesh* mesh) = 0;

 protected:
  ~BumpLightSource() = default;
};

struct BumpMapPass {
  Spatial* object = nullptr;
  TextureState* texture_state = nullptr;
  BlendingState* blending = nullptr;
  BumpMap* node = nullptr;
  BumpLightSource* lights = nullptr;
};

struct TextureProjectionPass {
  Spatial* subject = nullptr;
  const Camera* projector = nullptr;
  Texture* texture = nullptr;
  TextureState* texture_state = nullptr;  // carries the texture while it is bound
  int32_t unit = -1;                      // -1: the highest free unit
};

// A plane a x + b y + c z + d = 0 with a unit normal.
struct PlaneEquation {
  double a = 0.0, b = 0.0, c = 0.0, d = 0.0;
};

// The world plane of a model-space plane under the mesh's drawing matrix;
// false when the normal has no length.
bool ComputeWorldPlane(const TriMesh& plane, const Vector3& normal, const Vector3& point, PlaneEquation& out);
// I - 2 n n^T with translation -2 d n, column-major for GL.
void BuildReflectionMatrix(const PlaneEquation& plane, float out[16]);
// Projects points from the light onto the plane, column-major for GL; the
// light is (direction towards the light, 0) or (position, 1).
void BuildShadowMatrix(const PlaneEquation& plane, const double light[4], float out[16]);
// World to the projector's eye space (looking down its direction, its up
// vector up), column-major for GL; false when the frame is degenerate.
bool BuildProjectorViewMatrix(const Camera& projector, float out[16]);
// True when the projector's frustum is finite with left < right, bottom < top
// and 0 < near < far.
bool IsProjectorFrustumValid(const Camera& projector);
