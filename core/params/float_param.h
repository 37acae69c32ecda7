/*
 * Declares a float parameter that answers either its stored value or its controller's curve. The
 * range, the increment and the value live here, while flags, controller and notification come from
 * ParamC. Callers get instances through the static create, which also sets the range, or through
 * the blank and linked forms.
 */
#pragma once
// Kind 2: a float, clamped to min..max when flag 0x400 is set.

#include "core/params/param.h"

class FloatParamC : public ParamC {
 public:
  FloatParamC();
  // Creates no controller of its own, unlike the other constructors.
  explicit FloatParamC(EditableC* source) : ParamC(source) {}

  static FloatParamC* create(ParamGroupC* parent, const char* name, float default_value, std::int32_t id,
                             std::int32_t style, bool animatable, float min, float max, float increment);
  FloatParamC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  std::int32_t get_type() const override { return TYPE_FLOAT; }
  void set_increment(float increment) override { m_increment = increment; }
  float get_increment() const override { return m_increment; }
  bool get_min_max(float* min, float* max) const override;

  // Clamped (flag 0x400) when min and max differ.
  virtual void set_min_max(float min, float max);
  virtual float get_min() const { return m_min; }
  virtual float get_max() const { return m_max; }
  // The pointer is read without a test, so it must not be null.
  virtual std::int32_t set_value(std::int32_t time, const float* value);
  virtual void get_value(std::int32_t time, float* value) const;

 protected:
  ~FloatParamC() override = default;

 private:
  FloatParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable);
  float clamp(float v) const;
  // Takes value, bounds and increment only; copy and restore handle the base fields and the
  // controller themselves.
  void take_fields(const FloatParamC& other);

  // Also updated by set_value when keys are written, so it holds the last value set.
  float m_value = 0.0f;
  float m_min = 0.0f;
  float m_max = 0.0f;
  float m_increment = 0.01f;
};
