/*
 * Draws one composition inside another. Each render reads the parameters, places the nested
 * rectangle and stores its matrix, corners and box, then shifts the device's viewport so that the
 * nested layers can draw in their own coordinates, and puts the viewport back. The hit test,
 * bounding box and transform queries answer from what the last render stored, so they lag behind
 * parameter changes until the next one. The layer loop is a free function because rendering into a
 * texture uses it as well.
 */
#include "core/scene_plugins/scene_effect.h"

#include <algorithm>
#include <cmath>

#include "core/device/device_driver.h"
#include "core/device/device_list.h"
#include "core/device/gui_draw_interface.h"
#include "core/device/viewport_interface.h"
#include "core/document/chunk_io.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/file_handle.h"
#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/file_param.h"
#include "core/params/int_param.h"
#include "core/params/param_list_group.h"
#include "core/params/vector2_param.h"
#include "core/player/frame_clock.h"
#include "core/scene_plugins/composition_guard.h"
#include "core/scene_plugins/scene_importer.h"

namespace {

// The accessors look the parameters up by these ids, so creation and lookup must use the same
// constant. Ids need to differ only inside one group: PARAM_POSITION and PARAM_SCENE are both 0
// but live in different groups.
constexpr std::int32_t GROUP_TRANSFORM = 0;
constexpr std::int32_t GROUP_ATTRIBUTES = 1;
constexpr std::int32_t PARAM_POSITION = 0;
constexpr std::int32_t PARAM_SCALE = 1;
constexpr std::int32_t PARAM_SCENE = 0;
constexpr std::int32_t PARAM_CLEAR_LAYOUT = 1;

// The nested composition a file entry holds, or null when the entry holds anything but a Scene importer.
SceneC* nested_scene(const FileHandleC* file) {
  if (file == nullptr) return nullptr;
  // The cast also gives null for an entry without an importable, so both cases end as no
  // composition.
  const auto* importer = dynamic_cast<const SceneImporterC*>(file->get_importable());
  return importer != nullptr ? importer->get_scene() : nullptr;
}

}  // namespace

void render_composition_layers(SceneC* scene, std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
  FrameClockC& clock = FrameClockC::player();
  for (int l = scene->get_layer_count() - 1; l >= 0 && !clock.was_found_over(); --l) {
    LayerC* layer = scene->get_layer(l);
    if (layer == nullptr || layer->get_time_segment() == nullptr) continue;
    const TimeSegmentC* layer_segment = layer->get_time_segment();
    if (!layer_segment->is_visible(time)) continue;
    // Times are relative to the parent: at time 100, a layer starting at 30 is at 70, and an
    // effect starting at 20 inside it is rendered at 50. The effect's visibility is therefore
    // tested against the layer's time, not the composition's.
    const std::int32_t layer_time = time - layer_segment->get_start();
    for (int e = layer->get_effect_count() - 1; e >= 0; --e) {
      EffectC* effect = layer->get_effect(e);
      if (effect == nullptr || effect->get_time_segment() == nullptr) continue;
      const TimeSegmentC* segment = effect->get_time_segment();
      if (!segment->is_visible(layer_time)) continue;
      // The clock is asked before each visible effect, under the layer's name. The break leaves
      // only the effect loop; the was_found_over test in the outer loop is what stops the
      // remaining layers.
      if (clock.is_over("Layer", layer->get_name())) break;
      effect->render(layer_time - segment->get_start(), devices, time_base);
    }
  }
}

SceneEffectC::SceneEffectC() {
  m_transform = ParamListGroupC::create(this, "Transform", GROUP_TRANSFORM);
  m_attributes = ParamListGroupC::create(this, "Attributes", GROUP_ATTRIBUTES);
  if (m_transform != nullptr) {
    m_transform->add_param(Vector2ParamC::create(m_transform, "Position", Vector2C(0, 0), PARAM_POSITION,
                                                 ParamC::STYLE_POSITION, true, Vector2C(0, 0), Vector2C(0, 0), 0.1F));
    m_transform->add_param(Vector2ParamC::create(m_transform, "Scale", Vector2C(1, 1), PARAM_SCALE, ParamC::STYLE_SCALE,
                                                 true, Vector2C(0, 0), Vector2C(0, 0), 0.01F));
  }
  if (m_attributes != nullptr) {
    m_attributes->add_param(FileParamC::create(m_attributes, "Scene", SuperClassIdC(NULL_SUPERCLASS),
                                               CLASS_SCENE_IMPORT, PARAM_SCENE, ParamC::STYLE_FILE, true));
    IntParamC* clear =
        IntParamC::create(m_attributes, "Clear Layout", 1, PARAM_CLEAR_LAYOUT, ParamC::STYLE_LABELS, true, 0, 1, 1);
    if (clear != nullptr) {
      // The labels give names to the two values of the range 0 to 1; render clears only when the
      // value is exactly 1.
      clear->add_label(1, "On");
      clear->add_label(0, "Off");
    }
    m_attributes->add_param(clear);
  }
}

SceneEffectC::SceneEffectC(EditableC* source) : EffectC(source) {}

SceneEffectC::~SceneEffectC() {
  // After restore two objects can point to the same groups, so only the one without an original
  // may release them; otherwise they would be released twice.
  if (get_original() == nullptr) {
    release_object(m_transform);
    release_object(m_attributes);
  }
}

SceneEffectC* SceneEffectC::create() {
  return new SceneEffectC();
}

EditableC* SceneEffectC::create_linked(EditableC* source) {
  return new SceneEffectC(source);
}

// Copies values into the groups this effect already has, so the two effects stay independent. A
// group missing on either side is passed over.
void SceneEffectC::copy(const EditableC* source) {
  EffectC::copy(source);
  const auto* other = dynamic_cast<const SceneEffectC*>(source);
  if (other == nullptr) return;
  if (m_transform != nullptr && other->m_transform != nullptr) m_transform->copy(other->m_transform);
  if (m_attributes != nullptr && other->m_attributes != nullptr) m_attributes->copy(other->m_attributes);
}

// Unlike copy, this takes over the group pointers themselves, so both objects then share the same
// groups.
void SceneEffectC::restore(EditableC* source) {
  EffectC::restore(source);
  auto* other = dynamic_cast<SceneEffectC*>(source);
  if (other == nullptr) return;
  m_transform = other->m_transform;
  m_attributes = other->m_attributes;
}

int SceneEffectC::save(ChunkWriterC* writer) {
  const struct {
    std::uint32_t id;
    // The first entry has no part because its chunk holds the base class data, written by
    // EffectC::save. A missing group still gets its chunk, left empty, so the sequence of chunks
    // is the same for every effect.
    EditableC* part;
  } chunks[] = {{0x1000, nullptr}, {0x2000, m_transform}, {0x3000, m_attributes}};
  for (const auto& chunk : chunks) {
    int result = writer->begin_chunk(chunk.id, 1);
    if (result != CHUNK_WRITE_OK) return result;
    if (chunk.id == 0x1000)
      result = EffectC::save(writer);
    else if (chunk.part != nullptr)
      result = chunk.part->save(writer);
    if (result != CHUNK_WRITE_OK) return result;
    result = writer->end_chunk();
    if (result != CHUNK_WRITE_OK) return result;
  }
  return CHUNK_WRITE_OK;
}

int SceneEffectC::load(ChunkReaderC* reader) {
  return chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    // Unknown versions and ids count as success, so they do not end the walk; the parameters they
    // would have set keep their current values.
    if (version != 1) return CHUNK_OK;
    switch (id) {
      case 0x1000:
        return EffectC::load(reader);
      case 0x2000:
        return m_transform != nullptr ? m_transform->load(reader) : CHUNK_OK;
      case 0x3000:
        return m_attributes != nullptr ? m_attributes->load(reader) : CHUNK_OK;
      default:
        return CHUNK_OK;
    }
  });
}

int SceneEffectC::get_param_group_count() {
  return 2;
}

ParamGroupC* SceneEffectC::get_param_group(int i) {
  if (i == 0) return m_transform;
  if (i == 1) return m_attributes;
  return nullptr;
}

ClassIdC SceneEffectC::get_class_id() const {
  return CLASS_SCENE_EFFECT;
}

const char* SceneEffectC::get_class_name() const {
  return "Scene Effect";
}

// This and the next three accessors return null when the group is missing, the id is not found or
// the parameter has another type. Callers must check; render falls back to its own defaults.
Vector2ParamC* SceneEffectC::position_param() const {
  return m_transform != nullptr ? dynamic_cast<Vector2ParamC*>(m_transform->find_param(PARAM_POSITION)) : nullptr;
}

Vector2ParamC* SceneEffectC::scale_param() const {
  return m_transform != nullptr ? dynamic_cast<Vector2ParamC*>(m_transform->find_param(PARAM_SCALE)) : nullptr;
}

FileParamC* SceneEffectC::scene_param() const {
  return m_attributes != nullptr ? dynamic_cast<FileParamC*>(m_attributes->find_param(PARAM_SCENE)) : nullptr;
}

IntParamC* SceneEffectC::clear_param() const {
  return m_attributes != nullptr ? dynamic_cast<IntParamC*>(m_attributes->find_param(PARAM_CLEAR_LAYOUT)) : nullptr;
}

void SceneEffectC::accept_file(std::int32_t time, FileHandleC* file) {
  FileParamC* param = scene_param();
  if (param == nullptr) return;
  // The change is recorded through the effect's undo object: it stands in for the parameter's own
  // during set_value, and the own one is put back afterwards.
  UndoC* own = param->get_undo();
  param->set_undo(get_undo());
  param->set_value(time, file);
  param->set_undo(own);
}

ParamC* SceneEffectC::get_standard_param(int kind) {
  if (kind == STANDARD_POSITION) return position_param();
  if (kind == STANDARD_SCALE) return scale_param();
  return nullptr;
}

// Counts how many edges lie to the right of the point on its height; an odd number means inside.
// For corners at -25 and 25 on both axes and the point (0, 0), the right edge crosses at x = 25
// and flips the result, while the left one at -25 does not, so the answer is true.
bool SceneEffectC::hit_test(const Vector2C& point) {
  bool inside = false;
  for (int i = 0, j = 3; i < 4; j = i++) {
    const Vector2C& a = m_corners[i];
    const Vector2C& b = m_corners[j];
    // Each edge includes its lower y and excludes its upper one, so a corner shared by two edges
    // is not counted twice. Level edges fail both tests, which also keeps the division below from
    // having a zero divisor.
    if ((a.y <= point.y && point.y < b.y) || (b.y <= point.y && point.y < a.y)) {
      const float x = a.x + (b.x - a.x) * (point.y - a.y) / (b.y - a.y);
      if (x > point.x) inside = !inside;
    }
  }
  return inside;
}

void SceneEffectC::initialize(int, DeviceListC*, TimeBaseC*) {}

void SceneEffectC::render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
  // 1. The values at the time.
  Vector2C position(0, 0);
  Vector2C scale(1, 1);
  std::int32_t clear = 1;
  FileHandleC* file = nullptr;
  // Starts as the effect's own time and is passed to the file parameter to fill in; the nested
  // layers are drawn at this time, not at the effect's.
  std::int32_t file_time = time;
  if (Vector2ParamC* p = position_param()) p->get_value(time, position);
  if (Vector2ParamC* p = scale_param()) p->get_value(time, scale);
  if (IntParamC* p = clear_param()) p->get_value(time, &clear);
  if (FileParamC* p = scene_param()) p->get_value(time, &file, &file_time);

  // 2. Scaling first, then the translation.
  Matrix2C scaling;
  scaling.set_scale(scale);
  Matrix2C translation;
  translation.set_trans(position);
  // Points are multiplied from the left, so the left matrix acts first. With scale 2 and position
  // 10, a corner at 25 lands on 25 * 2 + 10 = 60; the other order would give 70 and scale the
  // position too.
  m_transform_matrix = scaling * translation;

  // 3. The rectangle: the nested layout's size, or 50 x 50 without a composition. Only a Scene
  // importer's composition counts; any other importable is treated as none.
  SceneC* scene = nested_scene(file);
  const float width = scene != nullptr ? static_cast<float>(scene->get_layout_width()) : 50.0F;
  const float height = scene != nullptr ? static_cast<float>(scene->get_layout_height()) : 50.0F;
  const float hw = width / 2.0F;
  const float hh = height / 2.0F;
  // The rectangle is centred on the origin, which makes the position its centre. The corners go
  // round the outline in order, as hit_test joins neighbouring ones into edges.
  const Vector2C corners[4] = {Vector2C(-hw, -hh), Vector2C(hw, -hh), Vector2C(hw, hh), Vector2C(-hw, hh)};
  for (int i = 0; i < 4; ++i) m_corners[i] = corners[i] * m_transform_matrix;
  // A negative scale swaps the sides, so the box is built from the minimum and maximum of all
  // corners. This comes before the device checks, so the box and corners are current even when
  // nothing gets drawn.
  m_bbox.min = m_corners[0];
  m_bbox.max = m_corners[0];
  for (const Vector2C& c : m_corners) {
    m_bbox.min = Vector2C(std::min(m_bbox.min.x, c.x), std::min(m_bbox.min.y, c.y));
    m_bbox.max = Vector2C(std::max(m_bbox.max.x, c.x), std::max(m_bbox.max.y, c.y));
  }

  // 4. Device and viewport.
  if (scene == nullptr || devices == nullptr) return;
  auto* device = dynamic_cast<DeviceDriverC*>(devices->find_by_super_class(SuperClassIdC(SUPERCLASS_DEVICEDRIVER)));
  if (device == nullptr) return;
  auto* viewport = dynamic_cast<ViewportInterfaceC*>(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  if (viewport == nullptr) return;

  // A box without extent (a scale of 0) shows nothing.
  const float box_width = std::fabs(m_bbox.max.x - m_bbox.min.x);
  const float box_height = std::fabs(m_bbox.max.y - m_bbox.min.y);
  // The box sizes are divisors below. Writing the test as not greater than 0 also catches NaN, for
  // which a plain comparison with <= 0 would be false.
  if (!(box_width > 0.0F) || !(box_height > 0.0F) || !std::isfinite(box_width) || !std::isfinite(box_height)) return;

  // A composition that shows itself is drawn once, not again inside itself.
  CompositionGuardC guard(scene);
  if (!guard.entered()) return;

  // 5. Remap the viewport so that the nested layout falls on the box.
  const BBox2C old_layout = viewport->get_layout_rect();
  const BBox2C old_view = viewport->get_view_rect();
  // Nested units per outer unit: a layout 200 wide shown at scale 0.5 has a box 100 wide, so the
  // factor is 2.
  const float sx = width / box_width;
  const float sy = height / box_height;
  const BBox2C box = m_bbox;
  // Turns outer coordinates into nested ones. With that factor of 2 and a box from 50 to 150, x =
  // 50 becomes 0 and x = 150 becomes 200; a view from 0 to 400 becomes -100 to 700, which puts the
  // nested layout exactly on the box.
  const auto map = [&](const Vector2C& q) { return Vector2C((q.x - box.min.x) * sx, (q.y - box.min.y) * sy); };
  const BBox2C new_view(map(old_view.min), map(old_view.max));
  // The nested layout is cut to the outer one, mapped into the same coordinates, so the nested
  // drawing does not reach past the outer layout.
  const BBox2C new_layout =
      BBox2C(Vector2C(0, 0), Vector2C(width, height)).trim(BBox2C(map(old_layout.min), map(old_layout.max)));
  viewport->set_layout_rect(new_layout);
  viewport->set_view_rect(new_view);

  // 6. Clear the nested layout.
  if (clear == 1) {
    // Clearing is skipped when the device has no such interface; the layers are then drawn over
    // what is already there.
    if (auto* gui = dynamic_cast<GuiDrawInterfaceC*>(device->query_interface(SuperClassIdC(SUPERCLASS_GUIDRAW)))) {
      gui->begin_gui_draw();
      gui->fill_layout(*scene->get_layout_color());
      gui->end_gui_draw();
    }
  }

  // 7. The nested layers and effects.
  render_composition_layers(scene, file_time, devices, time_base);

  // 8. Put the viewport back.
  viewport->set_layout_rect(old_layout);
  viewport->set_view_rect(old_view);
}

BBox2C SceneEffectC::get_bbox() {
  return m_bbox;
}

// Points into the effect, so the matrix changes with the next render and is gone with the effect.
const Matrix2C* SceneEffectC::get_transform() {
  return &m_transform_matrix;
}

SceneEffectDescC::SceneEffectDescC()
    : SceneClassDescC(CLASS_TYPE_EFFECT, CLASS_SCENE_EFFECT, SUPERCLASS_EFFECT, "Scene Effect",
                      "int://SceneEffect.html", []() -> ReleasableObjectC* { return new SceneEffectC(); }) {}

// The descriptor is built on the first call, and every call returns the same object; it has static
// storage and must not be deleted.
SceneEffectDescC* scene_effect_desc() {
  static SceneEffectDescC desc;
  return &desc;
}
