#pragma once
// The effect that shows a picture in a layer: a textured quad placed by
// position, pivot, rotation and scale with each corner movable on its own,
// optionally framed by a border and multiplied into echo passes, drawn under
// the GL states of its "Render" group.
//
// Ownership: the effect owns its five groups; an undo copy shares those of
// its source and releases none.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/document/effect.h"
#include "core/values/bbox2.h"
#include "core/values/matrix2.h"
#include "plugins/image/image_quad.h"

class ImageAttributesGroupC;
class ImageBlurGroupC;
class ImageBorderGroupC;
class ImageImportableC;
class ImageRenderGroupC;
class ParamListGroupC;

inline const ClassIdC CLASS_EXTENDED_IMAGE_EFFECT{0x66600011, 0x10};
constexpr const char EXTENDED_IMAGE_NAME[] = "KVR Extended Image";

class ExtendedImageEffectC : public EffectC {
 public:
  // Transform parameter IDs.
  enum TransformParamE : int { POSITION = 0, PIVOT, ROTATION, SCALE, UL_SHIFT, UR_SHIFT, BR_SHIFT, BL_SHIFT };
  // Chunks of the effect.
  static constexpr std::uint32_t CHUNK_BASE = 0x1000;
  static constexpr std::uint32_t CHUNK_TRANSFORM = 0x2000;
  static constexpr std::uint32_t CHUNK_ATTRIBUTES = 0x3000;
  static constexpr std::uint32_t CHUNK_RENDER = 0x4000;
  static constexpr std::uint32_t CHUNK_BORDER = 0x5000;
  static constexpr std::uint32_t CHUNK_BLUR = 0x6000;
  static constexpr std::uint32_t CHUNK_VERSION = 1;

  // All groups and parameters at their defaults.
  ExtendedImageEffectC();
  // An undo copy: no groups of its own until restore.
  explicit ExtendedImageEffectC(EditableC* source) : EffectC(source) {}

  ExtendedImageEffectC* create() override;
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

  // Quads drawn between two readings of the frame's clock.
  static constexpr std::size_t QUADS_PER_BATCH = 16;

  // What the last render computed.
  const std::vector<ImageQuadC>& get_quads() const { return m_quads; }
  std::int32_t get_selection() const { return m_selection; }
  std::int32_t get_filter_mode() const { return m_filter_mode; }

 protected:
  ~ExtendedImageEffectC() override;

 private:
  // False for an undo copy that has not taken groups yet.
  bool has_groups() const;
  // The first half of a render: evaluates the groups and builds the quads and
  // the box. Answers the picture (null when there is none).
  ImageImportableC* build_quads(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base);
  void draw(std::int32_t time, ImageImportableC* picture, DeviceListC* devices);
  // Issues the vertices of every quad in batches of QUADS_PER_BATCH, paced so
  // that the frame's clock sees what they cost, and reads the clock before
  // each batch: once the frame is over, the rest is left out.
  void draw_batches(const std::function<void(const ImageQuadC&)>& vertices);
  void release_groups();

  ParamListGroupC* m_transform_group = nullptr;
  ImageAttributesGroupC* m_attributes_group = nullptr;
  ImageRenderGroupC* m_render_group = nullptr;
  ImageBorderGroupC* m_border_group = nullptr;
  ImageBlurGroupC* m_blur_group = nullptr;
  Matrix2C m_transform;
  BBox2C m_bbox;
  std::int32_t m_selection = 0;
  std::int32_t m_filter_mode = 0;
  std::vector<ImageQuadC> m_quads;
};
