#pragma once
// The effect that plays an engine scene inside a layer: each frame it brings
// the scene of its "Scene" file to the layer time (scaled and shifted), sets
// the chosen camera's projection over its layout rectangle and draws the
// scene through its renderer. Veld controllers of the scene find their demo
// parameters in the effect's registry.
//
// Ownership: the effect owns its two groups, its registry and one count on
// its renderer; an undo copy shares the groups and registry of its source.

#include <cstdint>

#include "core/document/effect.h"
#include "core/values/bbox2.h"
#include "core/values/matrix2.h"
#include "core/values/vector2.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/renderer.h"

class Camera;
class OxaParamRegistryC;
class OxaPlayerAttributesC;
class OxaPlayerTransformC;
class OxaSceneImporterC;
class Renderer;

// The layout of one frame: transform, box, aspect and corners.
struct OxaLayoutC {
  Matrix2C transform;
  BBox2C bbox;
  float aspect = 1.0f;
  Vector2C corners[4];
};

// What the effect computes from its parameters, kept apart from GL.
namespace oxa_frame {
OxaLayoutC compute_layout(const Vector2C& scale, const Vector2C& position, const Vector2C& size);
// Seconds of the scene at a layer time in ticks.
float scene_time(std::int32_t ticks, const class TimeBaseC& time_base, float time_scale, float time_shift);
// Orthographic extents (h, v) of a camera over a layout size.
void ortho_extents(const Camera& camera, const Vector2C& size, float* h, float* v);
// Vertical field of view in degrees for a perspective camera.
float perspective_fov(const Camera& camera);
// glDepthRange's two values for the camera's clip planes.
void depth_range(const Camera& camera, double* near_value, double* far_value);
}  // namespace oxa_frame

class OxaPlayerEffectC : public EffectC {
 public:
  static constexpr std::uint32_t CHUNK_BASE = 0x1000;
  static constexpr std::uint32_t CHUNK_RENDER_TIME = 0x1500;
  static constexpr std::uint32_t CHUNK_TRANSFORM = 0x2000;
  static constexpr std::uint32_t CHUNK_ATTRIBUTES = 0x3000;
  static constexpr std::uint32_t CHUNK_REGISTRY = 0x4000;
  static constexpr int LOAD_REGISTRY_FAILED = 5;
  static constexpr int RENDERER_WIDTH = 320;
  static constexpr int RENDERER_HEIGHT = 200;

  OxaPlayerEffectC();
  explicit OxaPlayerEffectC(EditableC* source) : EffectC(source) {}

  OxaPlayerEffectC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  // Re-runs the Scene notification first, so the groups match the Scene file.
  int get_param_group_count() override;
  ParamGroupC* get_param_group(int i) override;
  ClassIdC get_class_id() const override;
  const char* get_class_name() const override;
  void accept_file(std::int32_t time, FileHandleC* file) override;
  ParamC* get_standard_param(int kind) override;
  bool hit_test(const Vector2C& point) override;
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  void render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  BBox2C get_bbox() override { return m_layout.bbox; }
  const Matrix2C* get_transform() override { return &m_layout.transform; }

  Renderer* get_renderer() const { return m_renderer.Get(); }
  OxaParamRegistryC* get_registry() const { return m_registry; }
  OxaPlayerTransformC* get_transform_group() const { return m_transform_group; }
  OxaPlayerAttributesC* get_attributes_group() const { return m_attributes_group; }
  OxaSceneImporterC* get_scene() const { return m_scene; }
  // Also ends the "registry loaded with the effect" state.
  void set_scene(OxaSceneImporterC* scene) {
    m_scene = scene;
    m_registry_loaded = false;
  }
  // True from a load until the next Scene change: the registry came from the document.
  bool has_loaded_registry() const { return m_registry_loaded; }
  std::int32_t get_last_render_time() const { return m_last_render_time; }
  float get_aspect() const { return m_layout.aspect; }
  const OxaLayoutC& get_layout() const { return m_layout; }

 protected:
  ~OxaPlayerEffectC() override;

 private:
  void draw_scene(std::int32_t time, TimeBaseC* time_base, class ViewportInterfaceC* viewport);
  // After the scene's update or draw ran out of memory: the scene is dropped
  // and the renderer replaced.
  void drop_scene();

  OxaPlayerTransformC* m_transform_group = nullptr;
  OxaPlayerAttributesC* m_attributes_group = nullptr;
  OxaParamRegistryC* m_registry = nullptr;
  RefPtr<Renderer> m_renderer;
  OxaSceneImporterC* m_scene = nullptr;
  bool m_registry_loaded = false;
  OxaLayoutC m_layout;
  std::int32_t m_last_render_time = 0;
};

// Multiplies the GL modelview matrix by the camera's view transform.
void apply_camera_view(const Camera& camera);
