#pragma once
// Kind 1: an integer with optional value labels (sorted by value, at most one
// per value). Its controller (kind 1) holds hold keys.

#include <string>
#include <utility>
#include <vector>

#include "core/params/param.h"

class IntParamC : public ParamC {
 public:
  IntParamC();
  explicit IntParamC(EditableC* source) : ParamC(source) {}

  static IntParamC* create(ParamGroupC* parent, const char* name, std::int32_t default_value, std::int32_t id,
                           std::int32_t style, bool animatable, std::int32_t min, std::int32_t max,
                           std::int32_t increment);
  IntParamC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  std::int32_t get_type() const override { return TYPE_INT; }
  // Truncated toward zero.
  void set_increment(float increment) override;
  float get_increment() const override { return static_cast<float>(m_increment); }
  bool get_min_max(float* min, float* max) const override;

  // Clamped (flag 0x400) when min and max differ.
  virtual void set_min_max(std::int32_t min, std::int32_t max);
  virtual std::int32_t get_min() const { return m_min; }
  virtual std::int32_t get_max() const { return m_max; }
  virtual void clear_labels() { m_labels.clear(); }
  // Replaces the text of the label with that value, or inserts a new label
  // in value order.
  virtual void insert_label(std::int32_t value, const std::string& text);
  virtual void add_label(std::int32_t value, const char* text);
  virtual std::int32_t get_label_count() const { return static_cast<std::int32_t>(m_labels.size()); }
  // Null / 0 when i is out of range.
  virtual const char* get_label_text(std::int32_t i) const;
  virtual std::int32_t get_label_value(std::int32_t i) const;
  virtual void remove_label(std::int32_t value);
  virtual std::int32_t set_value(std::int32_t time, const std::int32_t* value);
  virtual void get_value(std::int32_t time, std::int32_t* value) const;

 protected:
  ~IntParamC() override = default;

 private:
  IntParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable);
  std::int32_t clamp(std::int32_t v) const;
  void take_fields(const IntParamC& other);

  std::int32_t m_value = 0;
  std::int32_t m_increment = 1;
  std::int32_t m_min = 0;
  std::int32_t m_max = 0;
  std::vector<std::pair<std::int32_t, std::string>> m_labels;
};
