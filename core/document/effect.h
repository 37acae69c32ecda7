#pragma once
// Base of every effect: one drawable item of a layer. Effects are created by
// class ID through the class registry and given up through release.
//
// An effect owns its time segment unless it is an undo copy. Its layer is not
// owned. The base data (name, flags, segment) is saved with no chunk of its
// own and must be the last thing in the enclosing chunk, since the segment
// reads to that chunk's end.

#include <cstdint>
#include <string>

#include "core/document/editable.h"
#include "core/registry/class_id.h"
#include "core/values/bbox2.h"

class DeviceListC;
class FileHandleC;
class LayerC;
class Matrix2C;
class ParamC;
class ParamGroupC;
class TimeBaseC;
class TimeSegmentC;
class Vector2C;

class EffectC : public EditableC {
 public:
  static constexpr std::uint32_t DEFAULT_FLAGS = 0x24;
  // initialize reasons
  static constexpr int INIT_START = 1;
  static constexpr int INIT_RENEW = 2;
  // get_standard_param kinds
  static constexpr int STANDARD_POSITION = 1;
  static constexpr int STANDARD_ROTATION = 2;
  static constexpr int STANDARD_SCALE = 3;
  static constexpr int STANDARD_PIVOT = 4;

  // Empty name, flags 0x24, a new empty segment, no layer.
  EffectC();
  // An undo copy: no segment of its own.
  explicit EffectC(EditableC* source) : EditableC(source) {}

  // Takes the name, flags and layer, and copies the source's segment into its own.
  void copy(const EditableC* source) override;
  // Takes the name, flags, the same segment and the layer.
  void restore(EditableC* source) override;
  // Name (cut to 255 characters), u32 flags, the segment's chunks.
  int save(ChunkWriterC* writer) override;
  // Reads the name and flags, then the segment walks the rest of the
  // enclosing chunk. Answers 0 whatever the segment gave.
  int load(ChunkReaderC* reader) override;

  virtual void set_name(const char* name) { m_name = name != nullptr ? name : ""; }
  virtual const char* get_name() const { return m_name.c_str(); }
  virtual int get_param_group_count() = 0;
  virtual ParamGroupC* get_param_group(int i) = 0;
  virtual void set_flags(std::uint32_t flags) { m_flags = flags; }
  virtual void add_flags(std::uint32_t flags) { m_flags |= flags; }
  virtual void del_flags(std::uint32_t flags) { m_flags &= ~flags; }
  virtual void toggle_flags(std::uint32_t flags) { m_flags ^= flags; }
  virtual std::uint32_t get_flags() const { return m_flags; }
  virtual TimeSegmentC* get_time_segment() const { return m_segment; }
  // SUPERCLASS_EFFECT.
  virtual SuperClassIdC get_super_class_id() const;
  virtual ClassIdC get_class_id() const = 0;
  virtual const char* get_class_name() const = 0;
  // Puts the file into the effect's main file parameter at that time.
  virtual void accept_file(std::int32_t time, FileHandleC* file) = 0;
  // The parameter playing a standard role (1 position .. 4 pivot), or null.
  virtual ParamC* get_standard_param(int kind) = 0;
  // Called by a parameter group when one of its parameters changed; the base answers 0.
  virtual int on_param_changed(std::int32_t group_id, std::int32_t param_id, std::int32_t time);
  // True when the layout point lies inside what the effect draws.
  virtual bool hit_test(const Vector2C& point) = 0;
  // Prepares device resources: reason 1 when playing starts, 2 to renew them.
  virtual void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) = 0;
  // Draws the effect; time is relative to the start of the effect's own segment.
  virtual void render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) = 0;
  virtual BBox2C get_bbox() = 0;
  virtual const Matrix2C* get_transform() = 0;

  // The owner layer (not owned); set when the layer takes the effect in.
  LayerC* get_layer() const { return m_layer; }
  void set_layer(LayerC* layer) { m_layer = layer; }

 protected:
  ~EffectC() override;

 private:
  std::string m_name;
  std::uint32_t m_flags = DEFAULT_FLAGS;
  TimeSegmentC* m_segment = nullptr;
  LayerC* m_layer = nullptr;
};
