#pragma once
// Base of the seven parameter kinds: a named, typed value of an effect that
// can be animated over the timeline by the keys of its controller.
//
// Parameters are built by code (the kinds' create operations), never from a
// document: loading only changes the flag word, extent, value fields and keys
// of parameters that exist. A parameter owns its name and its controller; an
// undo copy shares the controller of the parameter it copies.

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/document/editable.h"

class AnimControllerC;
class KeyC;
class ParamGroupC;

class ParamC : public EditableC {
 public:
  // Flag bits.
  static constexpr std::uint32_t FLAG_DEFAULT = 0x80;
  static constexpr std::uint32_t FLAG_ANIMATED = 0x100;
  static constexpr std::uint32_t FLAG_ANIMATABLE = 0x200;
  static constexpr std::uint32_t FLAG_CLAMPED = 0x400;
  static constexpr std::uint32_t FLAG_FILE = 0x800;
  // Kind numbers (get_type).
  static constexpr std::int32_t TYPE_INT = 1;
  static constexpr std::int32_t TYPE_FLOAT = 2;
  static constexpr std::int32_t TYPE_VECTOR2 = 3;
  static constexpr std::int32_t TYPE_VECTOR3 = 4;
  static constexpr std::int32_t TYPE_COLOR = 5;
  static constexpr std::int32_t TYPE_TEXT = 6;
  static constexpr std::int32_t TYPE_FILE = 7;
  // Style words used by the system's own creators.
  static constexpr std::uint32_t STYLE_NUMBER = 1;
  static constexpr std::uint32_t STYLE_LABELS = 2;
  static constexpr std::uint32_t STYLE_FILE = 8;
  static constexpr std::uint32_t STYLE_COLOR = 0x10;
  static constexpr std::uint32_t STYLE_SCALE = 0x21;
  static constexpr std::uint32_t STYLE_ANGLE = 0x41;
  static constexpr std::uint32_t STYLE_POSITION = 0x81;
  static constexpr std::uint32_t STYLE_PIVOT = 0x301;

  static constexpr std::int32_t DEFAULT_EXTENT = 60;

  // Blank: id 0, style 0, flags 0x80, extent 60, no controller, no name, no parent.
  ParamC() = default;
  // Creating: flags 0x80 (plus 0x200 when animatable), extent 60, no controller.
  ParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable);
  // Undo copy linked to its source.
  explicit ParamC(EditableC* source) : EditableC(source) {}

  // Take the id, style, flags, extent, name and parent.
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  // The flag word and the extent, with no chunk of their own.
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  virtual void set_flags(std::uint32_t flags) { m_flags = flags; }
  virtual void add_flags(std::uint32_t flags) { m_flags |= flags; }
  virtual void del_flags(std::uint32_t flags) { m_flags &= ~flags; }
  virtual void toggle_flags(std::uint32_t flags) { m_flags ^= flags; }
  virtual std::uint32_t get_flags() const { return m_flags; }
  // Values below 1 are stored as 1.
  virtual void set_extent(std::int32_t extent) { m_extent = extent < 1 ? 1 : extent; }
  virtual std::int32_t get_extent() const { return m_extent; }
  virtual std::int32_t get_type() const = 0;
  virtual void set_name(const char* name) { m_name = name != nullptr ? name : ""; }
  virtual const char* get_name() const { return m_name.c_str(); }
  // The parameter owns the new controller; the previous one is not released.
  virtual void set_controller(AnimControllerC* controller) { m_controller = controller; }
  virtual AnimControllerC* get_controller() const { return m_controller; }
  virtual void set_increment(float increment) = 0;
  virtual float get_increment() const = 0;
  // The range as floats, one per component; true when the value is clamped.
  virtual bool get_min_max(float* min, float* max) const = 0;
  virtual void set_id(std::int32_t id) { m_id = id; }
  virtual std::int32_t get_id() const { return m_id; }
  virtual void set_style(std::uint32_t style) { m_style = style; }
  virtual std::uint32_t get_style() const { return m_style; }
  virtual void set_parent(ParamGroupC* parent) { m_parent = parent; }
  virtual ParamGroupC* get_parent() const { return m_parent; }

 protected:
  ~ParamC() override;

  bool is_animated() const { return (m_flags & FLAG_ANIMATED) != 0; }
  // Animated and the controller holds at least one key.
  bool evaluates_keys() const;
  // The parent group's on_param_changed(id, time), or 0 without a parent.
  int notify(std::int32_t time);
  // The key at that time, or a new one, handed to the undo object.
  KeyC* key_for_edit(std::int32_t time);
  // Writes the values (four floats, zero padded) into the spline key at that
  // time and recomputes the spline, as set_value does for the numeric kinds.
  void write_key_values(std::int32_t time, const float* values);
  // Shares (restore) or deep-copies (copy) the other's controller.
  void share_controller(const ParamC& other);
  void copy_controller(const ParamC& other);
  // The common load loop over the kind's chunks, and the 0x1000 chunk of the
  // numeric kinds (flags, extent, controller).
  template <typename Handler>
  int load_chunks(ChunkReaderC* reader, Handler&& handle);
  int load_settings(ChunkReaderC* reader, bool with_controller);
  int save_settings(ChunkWriterC* writer, bool with_controller);
  // Chunk 0x1000 with the controller, then the value chunk holding the fields
  // in order (the numeric kinds' save).
  int save_float_values(ChunkWriterC* writer, std::uint32_t value_chunk, std::initializer_list<float> fields);
  int save_int_values(ChunkWriterC* writer, std::uint32_t value_chunk, std::initializer_list<std::int32_t> fields);
  // The fields in order; stops at the first failing read.
  static int read_floats(ChunkReaderC* reader, std::initializer_list<float*> fields);
  static int read_ints(ChunkReaderC* reader, std::initializer_list<std::int32_t*> fields);
  // The load of kinds whose chunks are 0x1000 (with the controller) and one
  // value chunk of floats.
  int load_float_values(ChunkReaderC* reader, std::uint32_t value_chunk, std::initializer_list<float*> fields);
  // Flag 0x400 set when the range is not empty (min and max differ), else cleared.
  void set_clamped(bool clamped);

 private:
  std::int32_t m_id = 0;
  std::uint32_t m_style = 0;
  std::uint32_t m_flags = FLAG_DEFAULT;
  std::int32_t m_extent = DEFAULT_EXTENT;
  AnimControllerC* m_controller = nullptr;
  std::string m_name;
  ParamGroupC* m_parent = nullptr;
};

#include "core/document/chunk_io.h"

template <typename Handler>
int ParamC::load_chunks(ChunkReaderC* reader, Handler&& handle) {
  const int r = chunk_io::walk_chunks(reader, [&](std::uint32_t id, std::uint32_t version) -> int {
    if (version != 1) return CHUNK_OK;
    return handle(id);
  });
  return r == CHUNK_END ? CHUNK_OK : r;
}
