/*
 * Draws a scene file as a layer through OpenGL and offers the scene's exported parameters as
 * additional groups. render reads the scene parameter, works out the layout, pushes a context
 * record and calls draw_scene, which updates the node tree, sets projection and view from the
 * chosen camera and runs the renderer. m_scene is the current importer, and m_registry_loaded
 * makes the registry's groups visible before a scene has been set. If memory runs out during a
 * draw, the scene is dropped and the renderer is made anew.
 */
#include "plugins/scene_player/oxa_player_effect.h"

#include <GL/glew.h>

#include <cmath>
#include <new>

#include "core/device/device_driver.h"
#include "core/device/device_list.h"
#include "core/device/viewport_interface.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/file_handle.h"
#include "core/document/time_base.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/vector2_param.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/math_constants.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/renderer.h"
#include "engine/surfaces/view_detail/view_detail.h"
#include "plugins/scene_player/oxa_ids.h"
#include "plugins/scene_player/oxa_param_group.h"
#include "plugins/scene_player/oxa_param_registry.h"
#include "plugins/scene_player/oxa_player_attributes.h"
#include "plugins/scene_player/oxa_player_transform.h"
#include "plugins/scene_player/oxa_renderer_factory.h"
#include "plugins/scene_player/oxa_scene_importer.h"

namespace oxa_frame {

// With size 320 by 200, scale 1 and position 0 the box runs from (-160, -100) to (160, 100). The
// corners lie at the full size instead of half of it and do not go through the transform.
OxaLayoutC compute_layout(const Vector2C& scale, const Vector2C& position, const Vector2C& size) {
  OxaLayoutC layout;
  Matrix2C scaling;
  scaling.set_scale(scale);
  Matrix2C translation;
  translation.set_trans(position);
  layout.transform = scaling * translation;
  Vector2C low(-size.x * 0.5f, -size.y * 0.5f);
  Vector2C high(size.x * 0.5f, size.y * 0.5f);
  low *= layout.transform;
  high *= layout.transform;
  layout.bbox = BBox2C(low, high);
  // A zero scale counts as square to avoid a division by zero; the sign is dropped, so mirroring
  // leaves the aspect positive.
  layout.aspect = scale.x == 0.0f || scale.y == 0.0f ? 1.0f : std::fabs(scale.x / scale.y);
  layout.corners[0] = Vector2C(-size.x, -size.y);
  layout.corners[1] = Vector2C(size.x, -size.y);
  layout.corners[2] = Vector2C(size.x, size.y);
  layout.corners[3] = Vector2C(-size.x, size.y);
  return layout;
}

// Ticks are converted to units of 1/1024 second and scaled back, so 2048 units are 2 seconds. The
// shift is added after the scaling: with scale 0.5 and shift 1 those 2 seconds become scene time
// 2.
float scene_time(std::int32_t ticks, const TimeBaseC& time_base, float time_scale, float time_shift) {
  const auto seconds = static_cast<float>(time_base.convert_from_ticks(ticks, 1024.0) * (1.0 / 1024.0));
  return seconds * time_scale + time_shift;
}

// PI / 360 turns the full angle in degrees into half of it in radians. A fov of 90 at target
// distance 100 gives h = 100, and a size of 320 by 200 (ratio 1.6) gives v = 62.5.
void ortho_extents(const Camera& camera, const Vector2C& size, float* h, float* v) {
  const float half = std::tan(camera.fov * PI / 360.0f) * camera.target_distance;
  const float ratio = size.x == 0.0f || size.y == 0.0f ? 1.0f : std::fabs(size.x / size.y);
  *h = half;
  *v = half / ratio;
}

// The tangent and arctangent cancel out, so an angle between 0 and 180 degrees comes back
// unchanged apart from rounding.
float perspective_fov(const Camera& camera) {
  return 2.0f * std::atan(std::tan(camera.fov * PI / 360.0f)) * 180.0f / PI;
}

// Expresses the clip planes as fractions of the near to far span: near 10, far 110 and clip planes
// at 35 and 85 give 0.25 and 0.75. Equal distances use a span of 1 to avoid dividing by zero.
void depth_range(const Camera& camera, double* near_value, double* far_value) {
  const double n = camera.near_distance;
  const double span = camera.far_distance == camera.near_distance ? 1.0 : camera.far_distance - n;
  *near_value = (camera.clip_near - n) / span;
  *far_value = (camera.clip_far - n) / span;
}

}  // namespace oxa_frame

namespace {

// Stores a read-back GL matrix (column-major) into the record's four forms.
void RecordMatrix(PlayerContext& record, int quantity, const float column_major[16]) {
  float plain[16];
  for (int r = 0; r < 4; ++r) {
    // Transposes to row-major: a translation in x moves from element 12 to element 3.
    for (int c = 0; c < 4; ++c) plain[r * 4 + c] = column_major[c * 4 + r];
  }
  record.set_matrix(quantity, plain);
}

}  // namespace

// Without a factory the renderer stays null; draw_scene then still updates the scene and sets the
// camera, but draws nothing.
OxaPlayerEffectC::OxaPlayerEffectC()
    : m_transform_group(new OxaPlayerTransformC(static_cast<EffectC*>(this))),
      m_attributes_group(new OxaPlayerAttributesC(this)),
      m_registry(new OxaParamRegistryC()) {
  const OxaRendererFactory& factory = GetOxaRendererFactory();
  if (factory.create != nullptr) m_renderer = factory.create(RENDERER_WIDTH, RENDERER_HEIGHT);
}

OxaPlayerEffectC::~OxaPlayerEffectC() {
  if (get_original() == nullptr) {
    release_object(m_transform_group);
    release_object(m_attributes_group);
    release_object(m_registry);
  }
}

OxaPlayerEffectC* OxaPlayerEffectC::create() {
  return new OxaPlayerEffectC();
}

EditableC* OxaPlayerEffectC::create_linked(EditableC* source) {
  return new OxaPlayerEffectC(source);
}

// Copies into the groups this effect already has, so both effects keep separate ones. restore
// takes over the pointers instead, which is why the destructor of an undo copy releases nothing.
void OxaPlayerEffectC::copy(const EditableC* source) {
  const auto* other = dynamic_cast<const OxaPlayerEffectC*>(source);
  if (other == nullptr) return;
  EffectC::copy(source);
  if (m_transform_group != nullptr) m_transform_group->copy(other->m_transform_group);
  if (m_attributes_group != nullptr) m_attributes_group->copy(other->m_attributes_group);
  if (m_registry != nullptr) m_registry->copy(other->m_registry);
}

void OxaPlayerEffectC::restore(EditableC* source) {
  auto* other = dynamic_cast<OxaPlayerEffectC*>(source);
  if (other == nullptr) return;
  EffectC::restore(source);
  m_transform_group = other->m_transform_group;
  m_attributes_group = other->m_attributes_group;
  m_registry = other->m_registry;
}

int OxaPlayerEffectC::save(ChunkWriterC* writer) {
  writer->begin_chunk(CHUNK_BASE, 1);
  EffectC::save(writer);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_RENDER_TIME, 1);
  writer->write_i32(m_last_render_time);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_TRANSFORM, 1);
  m_transform_group->save(writer);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_ATTRIBUTES, 1);
  const int result = m_attributes_group->save(writer);
  writer->end_chunk();
  writer->begin_chunk(CHUNK_REGISTRY, 1);
  m_registry->save(writer);
  writer->end_chunk();
  return result;
}

int OxaPlayerEffectC::load(ChunkReaderC* reader) {
  int r;
  // Chunks are recognised by ID, so their order is free, and an unknown ID or a version other than
  // 1 is passed over. The chunk is closed before an error is returned.
  while ((r = reader->open_chunk()) == CHUNK_OK) {
    int result = CHUNK_OK;
    if (reader->get_chunk_version() == 1) {
      switch (reader->get_chunk_id()) {
        case CHUNK_BASE:
          result = EffectC::load(reader);
          break;
        case CHUNK_RENDER_TIME:
          result = reader->read_i32(m_last_render_time);
          break;
        case CHUNK_TRANSFORM:
          result = m_transform_group->load(reader);
          break;
        case CHUNK_ATTRIBUTES:
          result = m_attributes_group->load(reader);
          break;
        case CHUNK_REGISTRY:
          if (m_registry->load(reader) != CHUNK_OK) {
            reader->close_chunk();
            return LOAD_REGISTRY_FAILED;
          }
          break;
        default:
          break;
      }
    }
    const int closed = reader->close_chunk();
    if (result != CHUNK_OK && result != CHUNK_END) return result;
    if (closed != CHUNK_OK && closed != CHUNK_END) return closed;
  }
  if (r != CHUNK_END) return r;
  // With no scene set, the next Scene check sees the importer as new and relabels the cameras,
  // while the loaded flag keeps it from exporting over the loaded registry.
  m_scene = nullptr;
  m_registry_loaded = true;
  return CHUNK_OK;
}

int OxaPlayerEffectC::get_param_group_count() {
  // Runs the scene check first, because it can fill or empty the registry whose groups are counted
  // on the next line. The last render time stands in, since the caller passes none.
  m_attributes_group->on_param_changed(OxaPlayerAttributesC::SCENE, m_last_render_time);
  return m_scene != nullptr || m_registry_loaded ? 2 + m_registry->get_group_count() : 2;
}

ParamGroupC* OxaPlayerEffectC::get_param_group(int i) {
  if (i == 0) return m_transform_group;
  if (i == 1) return m_attributes_group;
  if (i < 2 || (m_scene == nullptr && !m_registry_loaded)) return nullptr;
  OxaParamGroupC* group = m_registry->get_group(i - 2);
  // The registry's copy and load create groups without an effect, so the link is set whenever a
  // group is handed out. Index 2 is the group with the lowest key.
  if (group != nullptr) group->set_second_owner(this);
  return group;
}

ClassIdC OxaPlayerEffectC::get_class_id() const {
  return CLASS_OXA_PLAYER_EFFECT;
}

const char* OxaPlayerEffectC::get_class_name() const {
  return OXA_PLAYER_NAME;
}

void OxaPlayerEffectC::accept_file(std::int32_t time, FileHandleC* file) {
  auto* scene = static_cast<FileParamC*>(m_attributes_group->get_param(OxaPlayerAttributesC::SCENE));
  // The new file is recorded in the effect's own undo when there is one, and the parameter then
  // gets its former undo back.
  UndoC* undo = get_undo();
  if (undo != nullptr) {
    UndoC* previous = scene->start_edit(undo);
    scene->set_value(time, file);
    scene->set_undo(previous);
  } else {
    scene->set_value(time, file);
  }
}

ParamC* OxaPlayerEffectC::get_standard_param(int kind) {
  if (kind == STANDARD_POSITION) return m_transform_group->get_param(OxaPlayerTransformC::POSITION);
  if (kind == STANDARD_SCALE) return m_transform_group->get_param(OxaPlayerTransformC::SCALE);
  return nullptr;
}

bool OxaPlayerEffectC::hit_test(const Vector2C& point) {
  const BBox2C& box = m_layout.bbox;
  return box.min.x <= point.x && point.x <= box.max.x && box.min.y <= point.y && point.y <= box.max.y;
}

void OxaPlayerEffectC::initialize(int, DeviceListC*, TimeBaseC* time_base) {
  // Keeps a copy for code that gets no time base passed, such as the export pass on a scene
  // change.
  if (time_base != nullptr) plugin_time_base() = *time_base;
  const OxaRendererFactory& factory = GetOxaRendererFactory();
  if (m_renderer && factory.scan_capabilities != nullptr) factory.scan_capabilities(m_renderer.Get());
}

void OxaPlayerEffectC::render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
  auto* scene_param = static_cast<FileParamC*>(m_attributes_group->get_param(OxaPlayerAttributesC::SCENE));
  FileHandleC* file = nullptr;
  std::int32_t file_time = 0;
  scene_param->get_value(time, &file, &file_time);
  // Storing the scene also ends the "registry loaded with the effect" state.
  set_scene(file != nullptr ? dynamic_cast<OxaSceneImporterC*>(file->get_importable()) : nullptr);
  if (m_scene == nullptr || devices == nullptr || time_base == nullptr) return;
  DeviceInterfaceC* device = devices->find_by_class(CLASS_OPENGL_DEVICEDRIVER);
  if (device == nullptr) return;
  auto* viewport = dynamic_cast<ViewportInterfaceC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  if (viewport == nullptr) return;

  // The early returns come before this push, so they leave no unmatched entry on the attribute
  // stack.
  glPushAttrib(0xFFFFF);
  // Set after the checks above, so a call that draws nothing for lack of a scene or device does
  // not move the time at which get_param_group_count looks up the scene.
  m_last_render_time = time;
  Vector2C scale(1.0f, 1.0f);
  Vector2C position(0.0f, 0.0f);
  Vector2C size(320.0f, 200.0f);
  static_cast<Vector2ParamC*>(m_transform_group->get_param(OxaPlayerTransformC::SCALE))->get_value(time, scale);
  static_cast<Vector2ParamC*>(m_transform_group->get_param(OxaPlayerTransformC::POSITION))->get_value(time, position);
  static_cast<Vector2ParamC*>(m_attributes_group->get_param(OxaPlayerAttributesC::SIZE))->get_value(time, size);
  m_layout = oxa_frame::compute_layout(scale, position, size);

  PlayerContext record(PlayerContext::CONTEXT_RENDER);
  record.device = dynamic_cast<DeviceDriverC*>(device);
  record.time_base = time_base;
  record.device_list = devices;
  record.param_registry = m_registry;
  record.set_ticks(time);
  {
    // draw_scene writes matrices and the eye position into this record through
    // current_player_context(), so it must be pushed before the call.
    ScopedPlayerContext pushed(&record);
    const std::shared_ptr<SceneBudget>& scene_budget = m_scene->get_budget();
    // Every layer that draws this scene in a frame of the player shares the frame's work.
    scene_budget->BeginSharedFrame();
    const ScopedSceneBudget budget(scene_budget);
    try {
      draw_scene(time, time_base, viewport);
    } catch (const std::bad_alloc&) {
      // By now draw_scene has unwound and given up its own references to root and camera, while
      // the budget and the record are still in force.
      drop_scene();
    }
  }
  glPopAttrib();
}

// Lets go of the old renderer before creating the next one. A second memory failure leaves it
// null, which draw_scene and initialize accept.
void OxaPlayerEffectC::drop_scene() {
  m_scene->drop_scene();
  // The renderer may have been left halfway through the scene: a new one starts clean.
  m_renderer = nullptr;
  const OxaRendererFactory& factory = GetOxaRendererFactory();
  try {
    if (factory.create != nullptr) m_renderer = factory.create(RENDERER_WIDTH, RENDERER_HEIGHT);
    if (m_renderer && factory.scan_capabilities != nullptr) factory.scan_capabilities(m_renderer.Get());
  } catch (const std::bad_alloc&) {
    m_renderer = nullptr;
  }
}

void OxaPlayerEffectC::draw_scene(std::int32_t time, TimeBaseC* time_base, ViewportInterfaceC* viewport) {
  const RefPtr<Node> root = m_scene->get_root();
  if (!root) return;
  float time_shift = 0.0f;
  float time_scale = 1.0f;
  std::int32_t camera_index = 0;
  std::int32_t override_state = 0;
  Vector2C size(320.0f, 200.0f);
  static_cast<FloatParamC*>(m_transform_group->get_param(OxaPlayerTransformC::TIME_SHIFT))
      ->get_value(time, &time_shift);
  static_cast<FloatParamC*>(m_transform_group->get_param(OxaPlayerTransformC::TIME_SCALE))
      ->get_value(time, &time_scale);
  static_cast<IntParamC*>(m_attributes_group->get_param(OxaPlayerAttributesC::CAMERA))->get_value(time, &camera_index);
  static_cast<IntParamC*>(m_attributes_group->get_param(OxaPlayerAttributesC::OVERRIDE_STATE))
      ->get_value(time, &override_state);
  static_cast<Vector2ParamC*>(m_attributes_group->get_param(OxaPlayerAttributesC::SIZE))->get_value(time, size);
  const float seconds = oxa_frame::scene_time(time, *time_base, time_scale, time_shift);

  // World state comes before the bounds that are built from it, and the parent's bound follows the
  // root's. The post-process controllers run last, when both are settled.
  root->ResolveRenderStates(nullptr);
  root->UpdatePreprocessControllers(seconds);
  root->UpdateWorldState(seconds);
  root->ComputeWorldBound();
  if (Node* parent = root->GetParent()) {
    parent->ComputeWorldBound();
    parent->UpdateAncestorBounds();
  }
  root->UpdatePostprocessControllers(seconds);

  const CameraNode* camera_node = m_scene->get_camera(camera_index);
  Camera* camera = camera_node != nullptr ? camera_node->GetCamera() : nullptr;
  // Without a camera nothing is drawn, but the controllers have already moved the scene to this
  // time.
  if (camera == nullptr) return;
  const RefPtr<Camera> camera_hold(camera);
  camera->Update(seconds);

  if (camera->ortographics) {
    float h = 0.0f;
    float v = 0.0f;
    oxa_frame::ortho_extents(*camera, size, &h, &v);
    viewport->set_ortho(m_layout.bbox, -h, h, v, -v, camera->clip_near, camera->clip_far);
  } else {
    viewport->set_perspective(m_layout.bbox, oxa_frame::perspective_fov(*camera), m_layout.aspect, camera->clip_near,
                              camera->clip_far);
  }
  PlayerContext& record = *current_player_context();
  float gl_matrix[16] = {};
  // Reads back what the viewport call above has put into OpenGL, so the record holds the
  // projection really in use.
  glGetFloatv(GL_PROJECTION_MATRIX, gl_matrix);
  RecordMatrix(record, PlayerContext::PROJECTION, gl_matrix);
  // apply_camera_view multiplies onto the current matrix, so the modelview stack must be selected
  // first.
  glMatrixMode(GL_MODELVIEW);

  Renderer* renderer = m_renderer.Get();
  if (renderer != nullptr) renderer->SetCamera(camera);
  apply_camera_view(*camera);
  const Vector3& eye = camera->GetLocation();
  record.eye_position[0] = eye.x;
  record.eye_position[1] = eye.y;
  record.eye_position[2] = eye.z;
  record.eye_position[3] = 1.0f;
  float view[16] = {};
  glGetFloatv(GL_MODELVIEW_MATRIX, view);
  RecordMatrix(record, PlayerContext::VIEW, view);
  double near_value = 0.0;
  double far_value = 1.0;
  oxa_frame::depth_range(*camera, &near_value, &far_value);
  // OpenGL clamps both values to 0..1, so clip planes beyond the near or far distance end at these
  // limits. The default range is set again at the end.
  glDepthRange(near_value, far_value);

  if (renderer != nullptr) {
    const OxaRendererFactory& factory = GetOxaRendererFactory();
    if (factory.enable_vertex_array != nullptr) factory.enable_vertex_array(renderer);
    // With the override on, the renderer's states are locked as they stand: no defaults are
    // applied, and the shaders are not disabled after the draw.
    if (override_state != 0) {
      renderer->SetStatesLocked(true);
    } else {
      renderer->SetStatesLocked(false);
      renderer->ApplyDefaultStates();
    }
    UpdateViewDetail(root.Get(), *renderer);
    if (renderer->BeginScene()) {
      renderer->DrawScene(root.Get());
      renderer->EndScene();
    }
    if (override_state == 0) renderer->DisableShaders();
    // Detached even when BeginScene fails, so the renderer does not keep this frame's camera.
    renderer->SetCamera(nullptr);
  }
  glDepthRange(0.0, 1.0);
}

// Multiplies the view transform onto the current matrix. OpenGL applies the last call to a vertex
// first, so a point is moved relative to the camera, rolled about the viewing axis, turned into
// camera axes and finally given the turn for the view axis.
void apply_camera_view(const Camera& camera) {
  const auto normalised = [](Vector3 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length > 1e-6f) v = Vector3(v.x / length, v.y / length, v.z / length);
    return v;
  };
  const auto cross = [](const Vector3& a, const Vector3& b) {
    return Vector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
  };
  const Vector3& direction = camera.GetDirection();
  // OpenGL looks along -z, so f points backwards. Direction (0, 0, -1) with up (0, 1, 0) gives f =
  // (0, 0, 1), r = (1, 0, 0) and up = (0, 1, 0), an identity basis. The second cross product
  // corrects an up vector that is not perpendicular to the direction.
  const Vector3 f = normalised(Vector3(-direction.x, -direction.y, -direction.z));
  const Vector3 u = normalised(camera.GetUp());
  const Vector3 r = normalised(cross(u, f));
  const Vector3 up = normalised(cross(f, r));
  double roll_sign = -1.0;
  if (camera.type == Camera::TARGET) {
    // Axes outside 0..2 get no turn.
    switch (camera.view_axis) {
      case 0:
        glRotated(90.0, 0.0, camera.view_flip ? -1.0 : 1.0, 0.0);
        break;
      case 1:
        if (camera.view_flip) glRotated(180.0, 0.0, 0.0, 1.0);
        glRotated(90.0, -1.0, 0.0, 0.0);
        break;
      case 2:
        if (camera.view_flip) glRotated(180.0, 0.0, 1.0, 0.0);
        break;
      default:
        break;
    }
    if (camera.view_flip) roll_sign = 1.0;
  }
  // In column-major order r, up and f form the rows, which is the inverse of the camera's
  // orientation and takes world directions into camera space.
  const float basis[16] = {r.x, up.x, f.x, 0.0f, r.y, up.y, f.y, 0.0f, r.z, up.z, f.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
  glMultMatrixf(basis);
  glRotated(roll_sign * camera.roll, f.x, f.y, f.z);
  const Vector3& location = camera.GetLocation();
  glTranslatef(-location.x, -location.y, -location.z);
}
