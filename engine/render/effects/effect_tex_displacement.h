#pragma once

#include <cstdint>
#include <functional>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/vector3.h"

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
  // One quad of a box, its corners in drawing order.
  struct Face {
    Vector3 normal;
    Vector3 corners[4];
  };
  using BoxVisit = std::function<void(const ColorRGB& colour, float x, float y, float w, float d, float h)>;

  // Every cell's box that is drawn, in drawing order.
  void ForEachBox(const Picture* picture, const BoxVisit& visit) const;
  // The faces drawn of a box of height h standing on the cell (x, y, w, d);
  // returns their count.
  int BoxFaces(float x, float y, float w, float d, float h, Face (&faces)[5]) const;
  // Inside the grid's glBegin.
  void DrawBox(const ColorRGB& colour, float x, float y, float w, float d, float h) const;
};
