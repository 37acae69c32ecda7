#pragma once
// A named group of effects with its own time segment. Effects are inserted at
// the front as they load, so the list holds them in the reverse of the file
// order; saving writes the list from the last entry to the first, and the play
// loop draws from the last entry to the first, i.e. in file order.
//
// A layer owns its segment and its effects unless it is an undo copy. Its
// composition is not owned.

#include <cstdint>
#include <string>
#include <vector>

#include "core/document/editable.h"

class EffectC;
class SceneC;
class TimeSegmentC;

class LayerC : public EditableC {
 public:
  static constexpr std::uint32_t DEFAULT_FLAGS = 0x14;

  // Empty name, flags 0x14, a new empty segment, no effects, that owner.
  explicit LayerC(SceneC* scene = nullptr);
  // An undo copy linked to its source: no segment, no owner.
  explicit LayerC(EditableC* source);

  // A new empty layer owned by the scene.
  static LayerC* create(SceneC* scene);
  LayerC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Duplicates the source's effects (pointed at this layer), copies its
  // segment, takes its name, flags and owner.
  void copy(const EditableC* source) override;
  // Shares the source's effects and segment.
  void restore(EditableC* source) override;
  // Chunk 0x1000 (name, flags, segment), then one 0x2000 per effect.
  int save(ChunkWriterC* writer) override;
  // Creates each stored effect by class ID through the reader's registry.
  // A class that cannot be created as an effect adds an error line to the
  // reader and ends the layer's load with 5.
  int load(ChunkReaderC* reader) override;

  TimeSegmentC* get_time_segment() const { return m_segment; }
  int get_effect_count() const;
  // Effect i; null when out of range.
  EffectC* get_effect(int i) const;
  // Puts the effect first, sets its layer; returns the new count minus 1.
  int insert_effect(EffectC* effect);

  const char* get_name() const { return m_name.c_str(); }
  void set_name(const char* name) { m_name = name != nullptr ? name : ""; }
  std::uint32_t get_flags() const { return m_flags; }
  void set_flags(std::uint32_t flags) { m_flags = flags; }
  SceneC* get_scene() const { return m_scene; }
  void set_scene(SceneC* scene) { m_scene = scene; }

 protected:
  ~LayerC() override;

 private:
  void release_effects();

  std::string m_name;
  std::vector<EffectC*> m_effects;
  std::uint32_t m_flags = DEFAULT_FLAGS;
  TimeSegmentC* m_segment = nullptr;
  SceneC* m_scene = nullptr;
};
