/*
 * Keeps a composition: its layers, tempo and layout settings, and named time markers. Copying
 * builds new layers that belong to this scene, whereas restoring shares the source's layer
 * pointers, and the destructor tells the two cases apart by the original. Saving writes the
 * settings in three chunks, then one chunk per layer and per marker; loading accepts these chunks
 * by ID and sorts the markers once the walk has ended normally.
 */
#include "core/document/scene.h"

#include <algorithm>

#include "core/document/chunk_io.h"
#include "core/document/effect.h"
#include "core/document/layer.h"

namespace {
constexpr std::uint32_t CHUNK_SETTINGS = 0x1000;
constexpr std::uint32_t CHUNK_WORD = 0x1001;
constexpr std::uint32_t CHUNK_COLOR = 0x1002;
constexpr std::uint32_t CHUNK_LAYER = 0x2000;
constexpr std::uint32_t CHUNK_MARKER = 0x3000;
}  // namespace

SceneC* SceneC::create() {
  return new SceneC();
}

EditableC* SceneC::create_linked(EditableC* source) {
  return new SceneC(source);
}

SceneC::~SceneC() {
  // A linked copy may hold layers shared by restore, which its original still owns.
  if (get_original() == nullptr) release_layers();
}

void SceneC::release_layers() {
  for (LayerC* layer : m_layers) release_object(layer);
  m_layers.clear();
}

// Shared by copy and restore, which differ only in how they treat the layers. A new field that is
// left out here would be lost in both duplicates and undo.
void SceneC::take_settings(const SceneC& other) {
  m_name = other.m_name;
  m_bpm = other.m_bpm;
  m_grid_divisor = other.m_grid_divisor;
  m_settings_word = other.m_settings_word;
  m_beat_subdivision = other.m_beat_subdivision;
  m_spare_word = other.m_spare_word;
  m_chunk1001_word = other.m_chunk1001_word;
  m_layout_color = other.m_layout_color;
  m_markers = other.m_markers;
  m_end_time = other.m_end_time;
  m_layout_width = other.m_layout_width;
  m_layout_height = other.m_layout_height;
}

void SceneC::copy(const EditableC* source) {
  const SceneC* other = dynamic_cast<const SceneC*>(source);
  if (other == nullptr || other == this) return;
  // As in the destructor, a linked copy drops its layer pointers without releasing them.
  if (get_original() == nullptr) release_layers();
  m_layers.clear();
  for (LayerC* layer : other->m_layers) {
    LayerC* copy = LayerC::create(this);
    copy->copy(layer);
    // LayerC::copy has just taken over the source layer's scene, so this must come after it;
    // otherwise the new layer would point at the other scene.
    copy->set_scene(this);
    m_layers.push_back(copy);
  }
  take_settings(*other);
}

void SceneC::restore(EditableC* source) {
  const SceneC* other = dynamic_cast<const SceneC*>(source);
  if (other == nullptr || other == this) return;
  m_layers = other->m_layers;
  take_settings(*other);
}

int SceneC::get_layer_count() const {
  return static_cast<int>(m_layers.size());
}

LayerC* SceneC::get_layer(int i) const {
  if (i < 0 || i >= get_layer_count()) return nullptr;
  return m_layers[static_cast<std::size_t>(i)];
}

void SceneC::add_layer(LayerC* layer) {
  // From here on the scene releases the layer with its others. The layer's own scene pointer is
  // not changed, so the caller sets it where needed.
  if (layer != nullptr) m_layers.push_back(layer);
}

int SceneC::initialize_effects(int reason, DeviceListC* devices, TimeBaseC* time_base) {
  for (LayerC* layer : m_layers) {
    if (layer == nullptr) continue;
    for (int i = 0; i < layer->get_effect_count(); ++i) {
      EffectC* effect = layer->get_effect(i);
      if (effect != nullptr) effect->initialize(reason, devices, time_base);
    }
  }
  // The result is the number of layers, null entries included, and says nothing about how the
  // effects fared.
  return get_layer_count();
}

// Keeps at most one marker per time, the newest winning, and appends without sorting. With markers
// at 100 and 200, adding another at 100 leaves the order 200, 100 until sort_markers runs.
void SceneC::add_marker(std::int32_t time, const char* name) {
  m_markers.erase(
      std::remove_if(m_markers.begin(), m_markers.end(), [time](const auto& marker) { return marker.first == time; }),
      m_markers.end());
  m_markers.emplace_back(time, name != nullptr ? name : "");
}

void SceneC::sort_markers() {
  std::stable_sort(m_markers.begin(), m_markers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

// The 0 for a bad index can also be a real marker time, so callers compare with the marker count
// to tell them apart.
std::int32_t SceneC::get_marker_time(int i) const {
  if (i < 0 || i >= get_marker_count()) return 0;
  return m_markers[static_cast<std::size_t>(i)].first;
}

// The pointer leads into the stored string and holds only until the markers are changed.
const char* SceneC::get_marker_name(int i) const {
  if (i < 0 || i >= get_marker_count()) return nullptr;
  return m_markers[static_cast<std::size_t>(i)].second.c_str();
}

void SceneC::set_tempo(std::int32_t bpm, std::int32_t beat_subdivision, std::int32_t grid_divisor) {
  m_bpm = bpm;
  m_beat_subdivision = beat_subdivision;
  m_grid_divisor = grid_divisor;
}

void SceneC::set_layout_size(std::int32_t width, std::int32_t height) {
  m_layout_width = width;
  m_layout_height = height;
}

int SceneC::save(ChunkWriterC* writer) {
  int r = writer->begin_chunk(CHUNK_SETTINGS, 1);
  if (r == CHUNK_WRITE_OK) r = chunk_io::write_text(writer, m_name, CHUNK_NAME_MAX_LENGTH);
  // The order of these seven values is the file layout and has to match the list in load. After a
  // failed write, r keeps the error and the remaining steps are skipped.
  for (std::int32_t v :
       {m_layout_width, m_layout_height, m_end_time, m_bpm, m_beat_subdivision, m_settings_word, m_grid_divisor}) {
    if (r == CHUNK_WRITE_OK) r = writer->write_i32(v);
  }
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  if (r == CHUNK_WRITE_OK) r = writer->begin_chunk(CHUNK_WORD, 1);
  if (r == CHUNK_WRITE_OK) r = writer->write_i32(m_chunk1001_word);
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  if (r == CHUNK_WRITE_OK) r = writer->begin_chunk(CHUNK_COLOR, 1);
  for (float v : {m_layout_color.r, m_layout_color.g, m_layout_color.b, m_layout_color.a}) {
    if (r == CHUNK_WRITE_OK) r = writer->write_float(v);
  }
  if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  for (LayerC* layer : m_layers) {
    if (r != CHUNK_WRITE_OK) break;
    if (layer == nullptr) continue;
    // The layer writes its own chunks inside this one, so it is closed only after the layer has
    // finished.
    r = writer->begin_chunk(CHUNK_LAYER, 1);
    if (r == CHUNK_WRITE_OK) r = layer->save(writer);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  for (const auto& marker : m_markers) {
    if (r != CHUNK_WRITE_OK) break;
    r = writer->begin_chunk(CHUNK_MARKER, 1);
    if (r == CHUNK_WRITE_OK) r = chunk_io::write_text(writer, marker.second, CHUNK_NAME_MAX_LENGTH);
    if (r == CHUNK_WRITE_OK) r = writer->write_i32(marker.first);
    if (r == CHUNK_WRITE_OK) r = writer->end_chunk();
  }
  return r;
}

int SceneC::load(ChunkReaderC* reader) {
  const int r = chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    // Chunks with another version or an unknown ID are passed over without an error.
    if (version != 1) return CHUNK_OK;
    switch (id) {
      case CHUNK_SETTINGS: {
        int rr = chunk_io::read_text(reader, &m_name, CHUNK_NAME_MAX_LENGTH);
        // Reading stops at the first failure; fields not reached keep the values they had before.
        for (std::int32_t* v : {&m_layout_width, &m_layout_height, &m_end_time, &m_bpm, &m_beat_subdivision,
                                &m_settings_word, &m_grid_divisor}) {
          if (rr == CHUNK_OK) rr = reader->read_i32(*v);
        }
        return rr;
      }
      case CHUNK_WORD:
        return reader->read_i32(m_chunk1001_word);
      case CHUNK_COLOR: {
        int rr = CHUNK_OK;
        for (float* v : {&m_layout_color.r, &m_layout_color.g, &m_layout_color.b, &m_layout_color.a}) {
          if (rr == CHUNK_OK) rr = reader->read_float(*v);
        }
        return rr;
      }
      case CHUNK_LAYER: {
        LayerC* layer = LayerC::create(this);
        // The layer joins the list before it is read, so the scene owns it however its load ends.
        m_layers.push_back(layer);
        layer->load(reader);  // a layer that stopped early keeps what it loaded
        return CHUNK_OK;
      }
      case CHUNK_MARKER: {
        std::string name;
        std::int32_t time = 0;
        int rr = chunk_io::read_text(reader, &name, CHUNK_NAME_MAX_LENGTH);
        if (rr == CHUNK_OK) rr = reader->read_i32(time);
        if (rr != CHUNK_OK) return rr;
        // When two stored markers have the same time, the later one in the file replaces the
        // earlier.
        add_marker(time, name.c_str());
        return CHUNK_OK;
      }
      default:
        return CHUNK_OK;
    }
  });
  // CHUNK_END is the normal finish of the walk. After any other result the markers stay in the
  // order they were read, and the caller receives the code.
  if (r == CHUNK_END) {
    sort_markers();
    return CHUNK_OK;
  }
  return r;
}
