/*
 * Renders a nested composition into an off-screen buffer that can then be bound as a texture. The
 * importers share a process-wide table with one buffer for each rounded size and hold only an
 * index into it; creating, destroying or switching an importer marks the table stale, and the next
 * initialization or evaluation rebuilds it. Importers of equal rounded size draw into the same
 * buffer, so evaluate_at must run before bind_texture, with no other importer of that size
 * evaluated in between.
 */
#include "core/scene_plugins/scene_to_image_importer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/device/device_driver.h"
#include "core/device/device_list.h"
#include "core/device/graphics_buffer.h"
#include "core/device/viewport_interface.h"
#include "core/document/chunk_io.h"
#include "core/document/chunk_reader.h"
#include "core/document/chunk_writer.h"
#include "core/document/file_handle.h"
#include "core/document/scene.h"
#include "core/player/frame_clock.h"
#include "core/scene_plugins/composition_guard.h"
#include "core/scene_plugins/scene_effect.h"
#include "core/scene_plugins/scene_importer.h"

namespace {

// The sizes are the rounded ones and act as the key of the table. The buffer is null when it could
// not be made; the entry stays so that the indices after it keep their meaning.
struct BufferEntryC {
  GraphicsBufferC* buffer = nullptr;
  int width = 0;
  int height = 0;
};

// Process-wide: the live importers and the buffers they share.
struct SharedStateC {
  // The pointers are not owned: each importer adds itself when constructed and must take itself
  // off when destroyed. The buffers, in contrast, are owned by the table.
  std::vector<SceneToImageImporterC*> importers;
  std::vector<BufferEntryC> buffers;
  bool up_to_date = false;
};

SharedStateC& shared() {
  static SharedStateC state;
  return state;
}

void release_buffers(std::vector<BufferEntryC>& table) {
  for (BufferEntryC& entry : table) release_object(entry.buffer);
  table.clear();
}

DeviceDriverC* drawing_device(DeviceListC* devices) {
  if (devices == nullptr) return nullptr;
  return dynamic_cast<DeviceDriverC*>(devices->find_by_super_class(SuperClassIdC(SUPERCLASS_DEVICEDRIVER)));
}

}  // namespace

// Rounds to the nearer power of two with a bias toward the larger one; a side of 0 or less gives
// 0. Sides above MAX_TEXTURE_SIDE are cut to it first.
int round_to_power_of_two_scene(int side) {
  if (side <= 0) return 0;
  const int n = std::min(side, SceneToImageImporterC::MAX_TEXTURE_SIDE);
  // Doubling from the lowest set bit ends at the smallest power of two not below n, and at once
  // when n is a power of two already.
  int p = n & -n;  // the lowest set bit
  while (p < n) p *= 2;
  // The lower power wins only when the distance down to it is less than half the distance up. For
  // 640 that is 128 against (1024 - 640) / 2 = 192, so 512; for 800 it is 288 against 112, so
  // 1024. An exact power compares with 0 and is kept.
  return n - p / 2 < (p - n) / 2 ? p / 2 : p;
}

SceneToImageImporterC::SceneToImageImporterC() {
  SharedStateC& state = shared();
  if (std::find(state.importers.begin(), state.importers.end(), this) == state.importers.end()) {
    state.importers.push_back(this);
  }
  m_listed = true;
  // The new importer has no place in the table yet, so the next use has to rebuild it.
  state.up_to_date = false;
}

// An undo copy does not join the list, so rebuild_buffers gives it no index.
SceneToImageImporterC::SceneToImageImporterC(EditableC* source) : ImageImportableC(source) {}

SceneToImageImporterC::~SceneToImageImporterC() {
  if (!m_listed) return;
  SharedStateC& state = shared();
  state.importers.erase(std::remove(state.importers.begin(), state.importers.end(), this), state.importers.end());
  // While other importers remain, the buffers stay until the next rebuild sorts out which sizes
  // are still needed. The last importer releases them itself, as no rebuild may follow.
  if (!state.importers.empty()) {
    state.up_to_date = false;
  } else {
    release_buffers(state.buffers);
    state.up_to_date = false;
  }
}

SceneToImageImporterC* SceneToImageImporterC::create() {
  return new SceneToImageImporterC();
}

EditableC* SceneToImageImporterC::create_linked(EditableC* source) {
  return new SceneToImageImporterC(source);
}

void SceneToImageImporterC::set_alive(std::uint8_t alive) {
  ImageImportableC::set_alive(alive);
  // Rebuilding passes over importers that are not alive, so a change of this state can change
  // which sizes are needed.
  shared().up_to_date = false;
}

void SceneToImageImporterC::copy(const EditableC* source) {
  const auto* other = dynamic_cast<const SceneToImageImporterC*>(source);
  if (other == nullptr) return;
  // Only the pointer is copied, so both importers show the same file entry.
  m_scene_file = other->m_scene_file;
  m_name = other->m_name;
  m_buffer_index = other->m_buffer_index;
}

void SceneToImageImporterC::restore(EditableC* source) {
  copy(source);
}

int SceneToImageImporterC::save(ChunkWriterC* writer) {
  int result = writer->begin_chunk(0x1000, 1);
  // Each step runs only if the one before succeeded, so the first error is what the caller gets.
  // The file is stored as its index in the saved list, with -1 for none.
  if (result == CHUNK_WRITE_OK) result = writer->write_name(m_name.c_str());
  if (result == CHUNK_WRITE_OK)
    result = writer->write_i32(m_scene_file != nullptr ? m_scene_file->get_save_index() : -1);
  if (result == CHUNK_WRITE_OK) result = writer->end_chunk();
  return result;
}

int SceneToImageImporterC::load(ChunkReaderC* reader) {
  return chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (id != 0x1000 || version != 1) return CHUNK_OK;
    char name[256];
    std::int32_t index = -1;
    int result = reader->read_string(name);
    if (result == CHUNK_OK) result = reader->read_i32(index);
    if (result != CHUNK_OK) return result;
    // The name is set only after both reads succeeded, so a broken chunk leaves the importer
    // unchanged.
    m_name = name;
    // Indices below -1 name no entry; the patcher checks the rest against the file list.
    if (index >= 0) reader->add_file_patch(&m_scene_file, index);
    return CHUNK_OK;
  });
}

const char* SceneToImageImporterC::get_filename() const {
  return m_name.c_str();
}

bool SceneToImageImporterC::create_new(void*) {
  m_name = "Scene to Image";
  return true;
}

bool SceneToImageImporterC::open_editor(DeviceListC*, TimeBaseC*, void*) {
  return true;
}

bool SceneToImageImporterC::has_editor() const {
  return true;
}

void SceneToImageImporterC::initialize(int reason, DeviceListC* devices, TimeBaseC*) {
  // For other reasons nothing is done here; evaluate_at rebuilds a stale table by itself.
  if (reason == INIT_START) rebuild_buffers(devices);
}

int SceneToImageImporterC::get_reference_count() {
  return m_scene_file != nullptr ? 1 : 0;
}

FileHandleC* SceneToImageImporterC::get_reference(int i) {
  return i == 0 ? m_scene_file : nullptr;
}

SuperClassIdC SceneToImageImporterC::get_super_class_id() const {
  return SuperClassIdC(SUPERCLASS_IMAGEIMPORT);
}

ClassIdC SceneToImageImporterC::get_class_id() const {
  return CLASS_SCENETOIMAGE_IMPORT;
}

const char* SceneToImageImporterC::get_class_name() const {
  return "Scene to Image";
}

SceneC* SceneToImageImporterC::get_nested_scene() const {
  if (m_scene_file == nullptr) return nullptr;
  const auto* importer = dynamic_cast<const SceneImporterC*>(m_scene_file->get_importable());
  return importer != nullptr ? importer->get_scene() : nullptr;
}

const char* SceneToImageImporterC::get_info() {
  static char info[256];
  if (const SceneC* scene = get_nested_scene()) {
    std::snprintf(info, sizeof info, "%d x %d", scene->get_layout_width(), scene->get_layout_height());
  }
  return info;
}

// Works out the needed sizes, keeps the buffers that still fit, releases the others and creates
// what is missing. Layouts of 640 x 480 and 600 x 500 both round to 512 x 512 and so share one
// buffer.
void SceneToImageImporterC::rebuild_buffers(DeviceListC* devices) {
  SharedStateC& state = shared();
  if (state.up_to_date) return;
  state.up_to_date = true;

  // 1. Sizes and indices.
  std::vector<BufferEntryC> table;
  for (SceneToImageImporterC* importer : state.importers) {
    if (importer->get_alive() == 0) continue;
    const SceneC* scene = importer->get_nested_scene();
    if (scene == nullptr) {
      importer->m_buffer_index = -1;
      continue;
    }
    const int width = round_to_power_of_two_scene(scene->get_layout_width());
    const int height = round_to_power_of_two_scene(scene->get_layout_height());
    auto it = std::find_if(table.begin(), table.end(),
                           [&](const BufferEntryC& e) { return e.width == width && e.height == height; });
    if (it == table.end()) {
      table.push_back({nullptr, width, height});
      it = table.end() - 1;
    }
    importer->m_buffer_index = static_cast<std::int32_t>(it - table.begin());
  }

  // 2. Buffers of sizes still in use move over.
  for (BufferEntryC& entry : table) {
    auto old = std::find_if(state.buffers.begin(), state.buffers.end(),
                            [&](const BufferEntryC& e) { return e.width == entry.width && e.height == entry.height; });
    if (old != state.buffers.end()) {
      entry.buffer = old->buffer;
      // The pointer now belongs to the new table. Removing the old entry keeps the release in step
      // 3 from freeing a buffer that is still in use.
      state.buffers.erase(old);
    }
  }

  // 3. The rest go.
  release_buffers(state.buffers);

  // 4. New buffers for the new sizes.
  DeviceDriverC* device = drawing_device(devices);
  if (device == nullptr) {
    // Nothing can be made without a device: give up the moved buffers too, and try again later.
    release_buffers(table);
    // The importers already hold indices into the table just given up. The shared one is empty
    // now, so the range checks in evaluate_at and bind_texture turn them away until a rebuild
    // succeeds.
    state.up_to_date = false;
    return;
  }
  for (BufferEntryC& entry : table) {
    if (entry.buffer != nullptr) continue;
    GraphicsBufferC* buffer = device->create_graphics_buffer();
    // A buffer that fails to initialize is released and its entry stays null, which evaluate_at
    // and bind_texture check for.
    if (buffer != nullptr && !buffer->init(GraphicsBufferC::MODE_COPY_TO_TEXTURE, entry.width, entry.height)) {
      release_object(buffer);
      buffer = nullptr;
    }
    entry.buffer = buffer;
  }
  state.buffers = std::move(table);
}

void SceneToImageImporterC::evaluate_at(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) {
  SharedStateC& state = shared();
  // 1-2. The buffer.
  if (!state.up_to_date) rebuild_buffers(devices);
  SceneC* scene = get_nested_scene();
  // The index is checked against the current table because a rebuild without a device leaves it
  // empty while the index keeps its value.
  if (scene == nullptr || m_buffer_index < 0 || m_buffer_index >= static_cast<std::int32_t>(state.buffers.size()))
    return;
  GraphicsBufferC* buffer = state.buffers[static_cast<std::size_t>(m_buffer_index)].buffer;
  if (buffer == nullptr) return;

  // 3. The device draws into the buffer.
  DeviceDriverC* device = drawing_device(devices);
  if (device == nullptr) return;
  // A composition that shows itself is rendered once, not again inside itself.
  CompositionGuardC guard(scene);
  if (!guard.entered()) return;
  // Past the frame's time nothing more is drawn, into a buffer either; the nested layers read the
  // clock again before each effect.
  if (FrameClockC::player().was_found_over()) return;
  // The target in use is remembered rather than assumed to be the screen: this call may come from
  // inside another composition's rendering, which must continue in its own buffer.
  GraphicsBufferC* previous = device->set_render_target(buffer);

  // 4. An initialised buffer with a viewport.
  auto* viewport = dynamic_cast<ViewportInterfaceC*>(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  if (buffer->get_state() == 1 || viewport == nullptr) {
    // The target was switched already, so this exit has to switch it back; the earlier ones left
    // before the switch.
    device->set_render_target(previous);
    return;
  }

  // 5-6. The nested layout fills the buffer.
  const BBox2C old_layout = viewport->get_layout_rect();
  const BBox2C old_view = viewport->get_view_rect();
  device->begin_draw();
  // Layout and view are both the whole nested layout, so a 640 x 480 composition is stretched over
  // its 512 x 512 buffer.
  const BBox2C layout(Vector2C(0, 0), Vector2C(static_cast<float>(scene->get_layout_width()),
                                               static_cast<float>(scene->get_layout_height())));
  viewport->set_layout_rect(layout);
  viewport->set_view_rect(layout);
  device->clear(DeviceDriverC::CLEAR_ALL, scene->get_layout_color(), 1.0F, 0);
  device->push_state();

  // 7. The nested layers.
  render_composition_layers(scene, time, devices, time_base);

  // 8. Back to what was there.
  viewport->set_layout_rect(old_layout);
  viewport->set_view_rect(old_view);
  // The closing calls mirror the opening ones, and the render target goes back last, so that
  // ending and flushing the drawing still apply to the buffer.
  device->pop_state();
  device->end_draw();
  device->flush();
  device->set_render_target(previous);
}

std::int32_t SceneToImageImporterC::get_duration(TimeBaseC*) {
  const SceneC* scene = get_nested_scene();
  return scene != nullptr ? scene->get_end_time() : 0;
}

float SceneToImageImporterC::get_start_time(TimeBaseC*) {
  return 0.0F;
}

float SceneToImageImporterC::get_end_time(TimeBaseC*) {
  return scene_end_time(get_nested_scene());
}

ClassIdC SceneToImageImporterC::get_preferred_effect() const {
  return ClassIdC(0, 100);
}

bool SceneToImageImporterC::equals(const ImportableC*) const {
  return false;
}

// This and get_height report the layout's size, not the rounded one of the buffer, so the image
// keeps the proportions of the composition.
float SceneToImageImporterC::get_width() {
  const SceneC* scene = get_nested_scene();
  return scene != nullptr ? static_cast<float>(scene->get_layout_width()) : 0.0F;
}

float SceneToImageImporterC::get_height() {
  const SceneC* scene = get_nested_scene();
  return scene != nullptr ? static_cast<float>(scene->get_layout_height()) : 0.0F;
}

// The picture exists only in the graphics buffer, so the pixel queries report an empty image and a
// null pointer; bind_texture is the way to reach it.
std::int32_t SceneToImageImporterC::get_pixel_width() {
  return 0;
}
std::int32_t SceneToImageImporterC::get_pixel_height() {
  return 0;
}
std::int32_t SceneToImageImporterC::get_pixel_pitch() {
  return 0;
}
std::int32_t SceneToImageImporterC::get_pixel_bits() {
  return 0;
}
const std::uint8_t* SceneToImageImporterC::get_pixels() {
  return nullptr;
}

// Binds whatever the buffer holds and renders nothing itself. Without a valid index or buffer it
// returns without touching the device, so the texture bound before stays bound.
void SceneToImageImporterC::bind_texture(DeviceInterfaceC* device, std::uint32_t flags) {
  const SharedStateC& state = shared();
  if (m_buffer_index < 0 || m_buffer_index >= static_cast<std::int32_t>(state.buffers.size())) return;
  GraphicsBufferC* buffer = state.buffers[static_cast<std::size_t>(m_buffer_index)].buffer;
  if (buffer != nullptr) buffer->bind_texture(device, flags);
}

// This and the three index queries below look at the table shared by all importers. A rebuild can
// reorder it, so an index should not be kept across one; an index out of range gives null or 0.
int SceneToImageImporterC::get_buffer_count() {
  return static_cast<int>(shared().buffers.size());
}

GraphicsBufferC* SceneToImageImporterC::get_buffer(int index) {
  const auto& buffers = shared().buffers;
  return index >= 0 && index < static_cast<int>(buffers.size()) ? buffers[static_cast<std::size_t>(index)].buffer
                                                                : nullptr;
}

int SceneToImageImporterC::get_buffer_width(int index) {
  const auto& buffers = shared().buffers;
  return index >= 0 && index < static_cast<int>(buffers.size()) ? buffers[static_cast<std::size_t>(index)].width : 0;
}

int SceneToImageImporterC::get_buffer_height(int index) {
  const auto& buffers = shared().buffers;
  return index >= 0 && index < static_cast<int>(buffers.size()) ? buffers[static_cast<std::size_t>(index)].height : 0;
}

SceneToImageImporterDescC::SceneToImageImporterDescC()
    : SceneClassDescC(CLASS_TYPE_SCENETOIMAGE, CLASS_SCENETOIMAGE_IMPORT, SUPERCLASS_IMAGEIMPORT, "Scene to Image",
                      "int://SceneToImageImport.html",
                      []() -> ReleasableObjectC* { return new SceneToImageImporterC(); }) {}

// Built on the first call and shared from then on; callers must not delete it.
SceneToImageImporterDescC* scene_to_image_importer_desc() {
  static SceneToImageImporterDescC desc;
  return &desc;
}
