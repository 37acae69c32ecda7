#pragma once

#include <memory>

#include "core/params/key.h"

// A key of a numeric controller: value count values, the incoming and the
// outgoing tangent (value count floats each) and five shape values.
class SplineKeyC final : public KeyC {
 public:
  // Largest value count a key is built with.
  static constexpr int MAX_VALUE_COUNT = 255;

  SplineKeyC();
  explicit SplineKeyC(EditableC* source) : KeyC(source) {}

  // A key with value count values (clamped to 0..MAX_VALUE_COUNT), a zeroed
  // array, zeroed shape values and flags 0x2.
  static SplineKeyC* create(int value_count);
  // A key with no array and value count 0.
  SplineKeyC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  // Reads versions 0 to 2 alike. Stored values beyond the key's value count
  // are read and dropped; missing ones stay as they were.
  int load(ChunkReaderC* reader) override;

  SplineKeyC* as_spline_key() override { return this; }

  virtual float get_ease_to() const { return m_ease_to; }
  virtual float get_ease_from() const { return m_ease_from; }
  virtual float get_tension() const { return m_tension; }
  virtual float get_continuity() const { return m_continuity; }
  virtual float get_bias() const { return m_bias; }
  virtual void set_ease_to(float v) {
    m_ease_to = v;
    note_edit();
  }
  virtual void set_ease_from(float v) {
    m_ease_from = v;
    note_edit();
  }
  virtual void set_tension(float v) {
    m_tension = v;
    note_edit();
  }
  virtual void set_continuity(float v) {
    m_continuity = v;
    note_edit();
  }
  virtual void set_bias(float v) {
    m_bias = v;
    note_edit();
  }
  // Copy value count floats out of or into the values and the tangents.
  virtual void get_values(float* out) const;
  virtual void set_values(const float* in);
  virtual void get_in_tangent(float* out) const;
  virtual void set_in_tangent(const float* in);
  virtual void get_out_tangent(float* out) const;
  virtual void set_out_tangent(const float* in);

  int get_value_count() const { return m_value_count; }
  // Direct access for evaluation: value count floats each. Taking a writable
  // pointer counts as an edit: write through it before the next evaluation
  // and take it anew for later writes.
  const float* values() const { return array(); }
  const float* in_tangent() const { return array() + m_value_count; }
  const float* out_tangent() const { return array() + 2 * m_value_count; }
  float* values() {
    note_edit();
    return array();
  }
  float* in_tangent() {
    note_edit();
    return array() + m_value_count;
  }
  float* out_tangent() {
    note_edit();
    return array() + 2 * m_value_count;
  }

 protected:
  ~SplineKeyC() override = default;

 private:
  // Value counts up to this keep their array inside the key.
  static constexpr int INLINE_VALUE_COUNT = 4;

  void take_from(const SplineKeyC& other);
  // The stored values, time, flags and shape values of a loaded record.
  void load_record(const unsigned char* bytes, int stored_count);
  // A zeroed array of value count x 3 floats.
  void size_array(int value_count);
  const float* array() const { return m_heap ? m_heap.get() : m_inline; }
  float* array() { return m_heap ? m_heap.get() : m_inline; }

  // Values, incoming tangent, outgoing tangent: in m_inline, or in m_heap
  // for larger value counts.
  float m_inline[3 * INLINE_VALUE_COUNT] = {};
  std::unique_ptr<float[]> m_heap;
  int m_value_count = 0;
  float m_ease_to = 0.0f;
  float m_ease_from = 0.0f;
  float m_tension = 0.0f;
  float m_continuity = 0.0f;
  float m_bias = 0.0f;
};
