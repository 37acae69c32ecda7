#pragma once
// Kind 5: an RGBA colour. Setting a value clamps each component to 0..1; an
// animated value is clamped the same way; the creation default is kept as given.

#include "core/params/param.h"
#include "core/values/color.h"

class ColorParamC : public ParamC {
 public:
  ColorParamC();
  explicit ColorParamC(EditableC* source) : ParamC(source) {}

  static ColorParamC* create(ParamGroupC* parent, const char* name, const ColorC& default_value, std::int32_t id,
                             std::int32_t style, bool animatable);
  ColorParamC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  std::int32_t get_type() const override { return TYPE_COLOR; }
  // Ignored; the step is always 1/256.
  void set_increment(float increment) override;
  float get_increment() const override { return 0.00390625f; }
  // (0, 0, 0, 0) to (1, 1, 1, 1); always clamped.
  bool get_min_max(float* min, float* max) const override;

  virtual std::int32_t set_value(std::int32_t time, const ColorC& value);
  virtual void get_value(std::int32_t time, ColorC& value) const;

 protected:
  ~ColorParamC() override = default;

 private:
  ColorParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style, bool animatable);

  ColorC m_value{0.0f, 0.0f, 0.0f, 1.0f};
};
