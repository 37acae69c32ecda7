#pragma once
// Kind 6: a text. Never animated: it has no controller.

#include <string>

#include "core/params/param.h"

class TextParamC : public ParamC {
 public:
  // Longest text saved and loaded.
  static constexpr std::size_t TEXT_MAX_LENGTH = 1024;

  TextParamC() = default;
  explicit TextParamC(EditableC* source) : ParamC(source) {}

  static TextParamC* create(ParamGroupC* parent, const char* name, const char* default_value, std::int32_t id,
                            std::int32_t style);
  TextParamC* create() override;
  EditableC* create_linked(EditableC* source) override;
  // Both take the base fields and the text.
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  std::int32_t get_type() const override { return TYPE_TEXT; }
  void set_increment(float increment) override;
  float get_increment() const override { return 1.0f; }
  bool get_min_max(float* min, float* max) const override;

  virtual std::int32_t set_value(std::int32_t time, const char* text);
  // Copies the text into the buffer as strncpy does (at most size
  // characters, NUL padded, no terminator when the text fills them) when
  // one is given; returns the stored text.
  virtual const char* get_value(std::int32_t time, char* buffer, std::int32_t size) const;

 protected:
  ~TextParamC() override = default;

 private:
  TextParamC(ParamGroupC* parent, const char* name, std::int32_t id, std::uint32_t style);

  std::string m_value;
};
