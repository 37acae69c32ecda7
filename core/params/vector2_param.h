/*
 * Keeps a two-component float value with its own lower and upper bounds and a step, on top of the
 * ParamC base. Values are written and read together with a time, so callers name the moment they
 * mean instead of touching the stored vector. The destructor is protected, so code outside the
 * hierarchy can neither delete an instance directly nor place one on the stack.
 */
#pragma once
// Kind 3: a 2D vector, clamped per component to min..max when flag 0x400 is set.

#include "core/params/param.h"
#include "core/values/vector2.h"

class Vector2ParamC : public ParamC {
 public:
  Vector2ParamC();
  // Only the base sees the source; value, bounds and increment start from the member defaults
  // below.
  explicit Vector2ParamC(EditableC* source) : ParamC(source) {}

  static Vector2ParamC* create(ParamGroupC* parent, const char* name, const Vector2C& default_value, std::int32_t id,
                               std::int32_t style, bool animatable, const Vector2C& min, const Vector2C& max,
                               float increment);
  Vector2ParamC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  std::int32_t get_type() const override { return TYPE_VECTOR2; }
  void set_increment(float increment) override { m_increment = increment; }
  float get_increment() const override { return m_increment; }
  bool get_min_max(float* min, float* max) const override;

  // Clamped (flag 0x400) unless min and max are equal in every component.
  virtual void set_min_max(const Vector2C& min, const Vector2C& max);
  // Returned by value, so changing the result does not move the bound.
  virtual Vector2C get_min() const { return m_min; }
  virtual Vector2C get_max() const { return m_max; }
  virtual std::int32_t set_value(std::int32_t time, const Vector2C& value);
  virtual void get_value(std::int32_t time, Vector2C& value) const;

 protected:
  ~Vector2ParamC() override = default;

 private:
  Vector2ParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable);
  Vector2C clamp(const Vector2C& v) const;
  void take_fields(const Vector2ParamC& other);

  Vector2C m_value{Vector2C(0.0f, 0.0f)};
  Vector2C m_min{Vector2C(0.0f, 0.0f)};
  Vector2C m_max{Vector2C(0.0f, 0.0f)};
  float m_increment = 0.01f;
};
