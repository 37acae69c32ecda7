#pragma once
// The composition: layout size, tempo settings, end time, background colour,
// named time markers and an ordered list of layers (file order; the play loop
// draws the first layer last, on top). Owns its layers unless it is an undo copy.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/document/editable.h"
#include "core/values/color.h"

class DeviceListC;
class LayerC;
class TimeBaseC;

class SceneC : public EditableC {
 public:
  SceneC() = default;
  explicit SceneC(EditableC* source) : EditableC(source) {}

  SceneC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Duplicates the source's layers (owned by this composition) and takes
  // every setting, the layout size and end time included.
  void copy(const EditableC* source) override;
  // The same, sharing the source's layers.
  void restore(EditableC* source) override;
  // Chunks 0x1000, 0x1001, 0x1002, one 0x2000 per layer, one 0x3000 per marker.
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  void set_name(const char* name) { m_name = name != nullptr ? name : ""; }
  const char* get_name() const { return m_name.c_str(); }
  int get_layer_count() const;
  // Layer i; null when out of range.
  LayerC* get_layer(int i) const;
  // Appends a layer; the composition owns it. Null is ignored.
  void add_layer(LayerC* layer);
  std::int32_t get_bpm() const { return m_bpm; }
  std::int32_t get_grid_divisor() const { return m_grid_divisor; }
  std::int32_t get_beat_subdivision() const { return m_beat_subdivision; }
  std::int32_t get_layout_width() const { return m_layout_width; }
  std::int32_t get_layout_height() const { return m_layout_height; }
  const ColorC* get_layout_color() const { return &m_layout_color; }
  std::int32_t get_end_time() const { return m_end_time; }
  // EffectC::initialize on every effect of every layer, in list order;
  // returns the layer count.
  int initialize_effects(int reason, DeviceListC* devices, TimeBaseC* time_base);
  // Removes every marker at that time, then appends (time, name).
  void add_marker(std::int32_t time, const char* name);
  // Sorts the markers by ascending time; equal times keep their order.
  void sort_markers();
  int get_marker_count() const { return static_cast<int>(m_markers.size()); }
  std::int32_t get_marker_time(int i) const;
  const char* get_marker_name(int i) const;

  // Settings, for documents built in code.
  void set_tempo(std::int32_t bpm, std::int32_t beat_subdivision, std::int32_t grid_divisor);
  void set_layout_size(std::int32_t width, std::int32_t height);
  void set_layout_color(const ColorC& color) { m_layout_color = color; }
  void set_end_time(std::int32_t end_time) { m_end_time = end_time; }
  std::int32_t get_settings_word() const { return m_settings_word; }
  std::int32_t get_chunk1001_word() const { return m_chunk1001_word; }

 protected:
  ~SceneC() override;

 private:
  void release_layers();
  void take_settings(const SceneC& other);

  std::vector<std::pair<std::int32_t, std::string>> m_markers;
  std::string m_name;
  std::vector<LayerC*> m_layers;
  std::int32_t m_bpm = 120;
  std::int32_t m_grid_divisor = 2;
  std::int32_t m_settings_word = 4;
  std::int32_t m_beat_subdivision = 4;
  std::int32_t m_end_time = 20480;
  std::int32_t m_layout_width = 640;
  std::int32_t m_layout_height = 480;
  std::int32_t m_spare_word = 0;
  std::int32_t m_chunk1001_word = 0;
  ColorC m_layout_color{0.0f, 0.0f, 0.0f, 1.0f};
};
