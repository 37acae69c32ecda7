#pragma once

#include <cstdint>

#include "engine/foundation/color_rgb.h"
#include "engine/foundation/render_state.h"

// Render state of kind blending: frame-buffer blending; the renderer applies the equation, the two colour functions and
// the constant colour and alpha.
class BlendingState : public RenderState {
 public:
  static const TypeRecord TYPE;
  enum EquationValue {
    EQUATION_ADD = 0,
    EQUATION_SUBTRACT = 1,
    EQUATION_REVERSE_SUBTRACT = 2,
    EQUATION_MIN = 3,
    EQUATION_MAX = 4
  };
  static const char* const EQUATION_NAMES[5];
  enum FactorValue {
    FACTOR_ZERO = 0,
    FACTOR_ONE = 1,
    FACTOR_SRC_COLOR = 2,
    FACTOR_ONE_MINUS_SRC_COLOR = 3,
    FACTOR_DST_COLOR = 4,
    FACTOR_ONE_MINUS_DST_COLOR = 5,
    FACTOR_SRC_ALPHA = 6,
    FACTOR_ONE_MINUS_SRC_ALPHA = 7,
    FACTOR_DST_ALPHA = 8,
    FACTOR_ONE_MINUS_DST_ALPHA = 9,
    FACTOR_CONSTANT_COLOR = 10,
    FACTOR_ONE_MINUS_CONSTANT_COLOR = 11,
    FACTOR_CONSTANT_ALPHA = 12,
    FACTOR_ONE_MINUS_CONSTANT_ALPHA = 13,
    FACTOR_SRC_ALPHA_SATURATE = 14
  };
  static const char* const FACTOR_NAMES[15];
  static constexpr int STREAM_SIZE = 37;

  BlendingState();

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);
  // Creates the kind's default instance and enters it in DefaultRenderStates.
  static int RegisterDefaultState();
  static void ReleaseDefaultState();

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  RenderStateKind GetKind() const override { return RS_BLENDING; }
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override;

  bool enabled;                        // parameter ID 1824
  int32_t equation;                    // parameter ID 1827
  int32_t source_function;             // parameter ID 1825
  int32_t destination_function;        // parameter ID 1826
  int32_t source_alpha_function;       // parameter ID 1829
  int32_t destination_alpha_function;  // parameter ID 1830
  ColorRGB constant_color;             // parameter ID 1828
  float constant_alpha;                // parameter ID 1831

 protected:
  ~BlendingState() override = default;
};
