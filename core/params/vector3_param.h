/*
 * Declares the three-component counterpart of the 2D vector parameter, with a stored value,
 * bounds, a step and animation through the base's controller. Copying and restoring both go
 * through take_fields for the plain members and differ in how they treat the controller.
 */
#pragma once
// Kind 4: a 3D vector, clamped per component to min..max when flag 0x400 is set.

#include "core/params/param.h"
#include "core/values/vector3.h"

class Vector3ParamC : public ParamC {
 public:
  Vector3ParamC();
  // Unlike the other constructors, this one creates no controller itself and leaves the vector
  // fields at their defaults; create_linked uses it.
  explicit Vector3ParamC(EditableC* source) : ParamC(source) {}

  static Vector3ParamC* create(ParamGroupC* parent, const char* name, const Vector3C& default_value, std::int32_t id,
                               std::int32_t style, bool animatable, const Vector3C& min, const Vector3C& max,
                               float increment);
  Vector3ParamC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  std::int32_t get_type() const override { return TYPE_VECTOR3; }
  void set_increment(float increment) override { m_increment = increment; }
  float get_increment() const override { return m_increment; }
  bool get_min_max(float* min, float* max) const override;

  // Clamped (flag 0x400) unless min and max are equal in every component.
  virtual void set_min_max(const Vector3C& min, const Vector3C& max);
  virtual Vector3C get_min() const { return m_min; }
  virtual Vector3C get_max() const { return m_max; }
  // Stores the clamped value, writes it as a key for the given time, then notifies; the result is
  // whatever that notification returns.
  virtual std::int32_t set_value(std::int32_t time, const Vector3C& value);
  virtual void get_value(std::int32_t time, Vector3C& value) const;

 protected:
  ~Vector3ParamC() override = default;

 private:
  Vector3ParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable);
  Vector3C clamp(const Vector3C& v) const;
  // Takes just the four members below; base state and controller are the caller's part. A new
  // member has to be added there, or copy and restore lose it.
  void take_fields(const Vector3ParamC& other);

  Vector3C m_value{Vector3C(0.0f, 0.0f, 0.0f)};
  Vector3C m_min{Vector3C(0.0f, 0.0f, 0.0f)};
  Vector3C m_max{Vector3C(0.0f, 0.0f, 0.0f)};
  float m_increment = 0.01f;
};
