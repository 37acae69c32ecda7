#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/effect_state.h"

// Lays a grid of untextured boxes over the owner's x-y plane: each cell
// samples one texel of the owner's picture, its alpha gives the height and
// its colour the box's colour.
class EffectTexDisplacement : public EffectState {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 61;
  // Most cells one draw lays out.
  static constexpr int64_t MAX_CELLS = int64_t(1) << 20;
  // Most vertices one cell draws: a box of five quads.
  static constexpr int VERTICES_PER_CELL = 20;

  // RGBA rows of width pixels.
  struct Picture {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
  };

  EffectTexDisplacement();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  static Object* CreateDefault();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;
  Object* Clone() const override { return nullptr; }
  void PostLoad() override {}
  int GetKind() const override { return 5; }
  bool Draw() override;

  // The grid from the picture (null: grey, half-height texels); false when
  // the grid has no cells or too many, or the frame has no room for it.
  bool DrawGrid(const Picture* picture) const;

  float size_x = 64.0f;
  float size_y = 64.0f;
  int32_t columns = 64;
  int32_t rows = 64;
  float height_offset = 0.0f;
  float height_scale = 10.0f;
  ColorRGB colour_scale{1.0f, 1.0f, 1.0f};
  uint8_t colour_key = 0;
  ColorRGB key_colour{1.0f, 0.0f, 1.0f};
  int32_t side_mode = 0;

 protected:
  ~EffectTexDisplacement() override = default;

 private:
  // The boxes of every cell, inside the grid's glBegin.
  void DrawBoxes(const Picture* picture) const;
  void DrawBox(const ColorRGB& colour, float x, float y, float w, float d, float h) const;
};
