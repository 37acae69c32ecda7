#pragma once
// The Scene effect: draws a nested composition (a Scene importer's) inside a layer, centred on its
// "Position" and stretched by its "Scale", by remapping the device's viewport onto its rectangle.
// Ownership: the effect owns its two groups unless it is an undo copy.

#include <cstdint>

#include "core/document/effect.h"
#include "core/scene_plugins/scene_class_desc.h"
#include "core/values/bbox2.h"
#include "core/values/matrix2.h"
#include "core/values/vector2.h"

class FileParamC;
class IntParamC;
class ParamListGroupC;
class SceneC;
class Vector2ParamC;

class SceneEffectC : public EffectC {
 public:
  SceneEffectC();
  // An undo copy linked to its source: no groups of its own until restore.
  explicit SceneEffectC(EditableC* source);

  SceneEffectC* create() override;
  EditableC* create_linked(EditableC* source) override;
  void copy(const EditableC* source) override;
  void restore(EditableC* source) override;
  int save(ChunkWriterC* writer) override;
  int load(ChunkReaderC* reader) override;

  int get_param_group_count() override;
  ParamGroupC* get_param_group(int i) override;
  ClassIdC get_class_id() const override;
  const char* get_class_name() const override;
  void accept_file(std::int32_t time, FileHandleC* file) override;
  ParamC* get_standard_param(int kind) override;
  bool hit_test(const Vector2C& point) override;
  void initialize(int reason, DeviceListC* devices, TimeBaseC* time_base) override;
  void render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override;
  BBox2C get_bbox() override;
  const Matrix2C* get_transform() override;

  // The corners of the rectangle drawn by the last render.
  const Vector2C& get_corner(int i) const { return m_corners[i & 3]; }

 protected:
  ~SceneEffectC() override;

 private:
  Vector2ParamC* position_param() const;
  Vector2ParamC* scale_param() const;
  FileParamC* scene_param() const;
  IntParamC* clear_param() const;

  ParamListGroupC* m_transform = nullptr;
  ParamListGroupC* m_attributes = nullptr;
  Matrix2C m_transform_matrix;
  BBox2C m_bbox;
  Vector2C m_corners[4];
};

// Draws the visible layers of a composition at `time`, last layer first and, inside each, last
// effect first, as the play loop does; once the player's frame is over, the rest is left out.
void render_composition_layers(SceneC* scene, std::int32_t time, DeviceListC* devices, TimeBaseC* time_base);

class SceneEffectDescC : public SceneClassDescC {
 public:
  SceneEffectDescC();
};

SceneEffectDescC* scene_effect_desc();
