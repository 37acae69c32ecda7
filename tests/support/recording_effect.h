#pragma once
// An effect for tests. It records initialize, render and parameter changes in
// a shared call log ("<name> render <time>", "<name> initialize <reason>",
// "<name> changed <group> <param> <time>"; without a name the lines start
// with the call) and carries one parameter group
// "Params" (group ID 0) with a parameter of each of the seven kinds:
//   ID 0 int "Count" (0..10, labels 0 "Off", 1 "On"), ID 1 float "Amount",
//   ID 2 2D vector "Position", ID 3 3D vector "Axis", ID 4 colour "Tint",
//   ID 5 text "Caption", ID 6 file "Picture" (no filters).
// It saves chunk 0x1000 version 1 (the effect's base data) and then one chunk
// 0x2000 version 1 with the group.
//
// RecordingEffectDescC creates such effects with its class ID and log, so a
// test can register it with a ClassRegistryC and load layers that name it.

#include <cstdint>
#include <string>

#include "core/document/effect.h"
#include "core/values/matrix2.h"
#include "tests/support/call_log.h"
#include "tests/support/double_class_desc.h"

class ColorParamC;
class FileParamC;
class FloatParamC;
class IntParamC;
class ParamListGroupC;
class TextParamC;
class Vector2ParamC;
class Vector3ParamC;

// The class ID the recording effect answers unless told otherwise.
extern const ClassIdC RECORDING_EFFECT_CLASS;

class RecordingEffectC : public EffectC {
 public:
  explicit RecordingEffectC(CallLogPtr log = nullptr, ClassIdC class_id = RECORDING_EFFECT_CLASS);
  explicit RecordingEffectC(EditableC* source);

  ReleasableObjectC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  int get_param_group_count() override { return m_group != nullptr ? 1 : 0; }
  ParamGroupC* get_param_group(int i) override;
  ClassIdC get_class_id() const override { return m_class_id; }
  const char* get_class_name() const override { return "Recording Effect"; }
  void accept_file(std::int32_t time, FileHandleC* file) override;
  ParamC* get_standard_param(int kind) override;
  int on_param_changed(std::int32_t group_id, std::int32_t param_id, std::int32_t time) override;
  bool hit_test(const Vector2C& point) override;
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  void render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  BBox2C get_bbox() override;
  const Matrix2C* get_transform() override { return &m_transform; }

  ParamListGroupC* group() const { return m_group; }
  IntParamC* int_param() const;
  FloatParamC* float_param() const;
  Vector2ParamC* vector2_param() const;
  Vector3ParamC* vector3_param() const;
  ColorParamC* color_param() const;
  TextParamC* text_param() const;
  FileParamC* file_param() const;
  const CallLogPtr& log() const { return m_log; }

 protected:
  ~RecordingEffectC() override;

 private:
  void log_line(const std::string& line);

  CallLogPtr m_log;
  ClassIdC m_class_id;
  ParamListGroupC* m_group = nullptr;
  Matrix2C m_transform;
};

class RecordingEffectDescC : public DoubleClassDescC {
 public:
  explicit RecordingEffectDescC(CallLogPtr log = nullptr, ClassIdC class_id = RECORDING_EFFECT_CLASS)
      : DoubleClassDescC("Recording Effect", CLASS_TYPE_EFFECT, std::move(log), class_id, SUPERCLASS_EFFECT) {}

  ReleasableObjectC* create() override { return new RecordingEffectC(m_log, m_class_id); }
};
