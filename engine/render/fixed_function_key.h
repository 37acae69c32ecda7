#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The render-state values the GL driver builds code for at a draw: the
// programs bound, which lights of which kinds, blending, the alpha and depth
// tests, fog, shading, polygon offset, vertex colours, each texture unit's
// sampling and environment, and the client arrays the draw feeds. Colours,
// positions and the other values that code only reads are not part of it.
// Each field holds a setting's index into its table (clamped as the setters
// clamp it).
struct FixedFunctionKey {
  static constexpr int LIGHTS = 8;
  static constexpr int UNITS = 4;
  // The fields of one texture unit.
  enum UnitField {
    UNIT_ON,  // 0 off, 1 a picture bound, 2 left to a multi-pass drawing
    UNIT_APPLY,
    UNIT_COMBINE_RGB,
    UNIT_COMBINE_ALPHA,
    UNIT_SOURCE_RGB,  // three each from here
    UNIT_SOURCE_ALPHA = UNIT_SOURCE_RGB + 3,
    UNIT_OPERAND_RGB = UNIT_SOURCE_ALPHA + 3,
    UNIT_OPERAND_ALPHA = UNIT_OPERAND_RGB + 3,
    UNIT_SCALE_RGB = UNIT_OPERAND_ALPHA + 3,
    UNIT_SCALE_ALPHA,
    UNIT_SPHERE_MAP,
    UNIT_MAG_FILTER,
    UNIT_MIN_FILTER,
    UNIT_WRAP_S,
    UNIT_WRAP_T,
    UNIT_FIELDS
  };
  // Light kinds; an attenuated light adds ATTENUATED.
  enum { LIGHT_OFF = 0, LIGHT_DIRECTIONAL = 1, LIGHT_POINT = 2, LIGHT_SPOT = 3, ATTENUATED = 4 };
  // Client arrays fed besides the vertices.
  enum { NORMAL_ARRAY = 1, COLOR_ARRAY = 2, COORDINATE_ARRAY_0 = 4 };

  // The shaders whose programs are bound (their addresses), 0 for none.
  std::uintptr_t vertex_program = 0;
  std::uintptr_t pixel_program = 0;
  std::array<std::uint8_t, 2> alpha{};     // test on, function
  std::array<std::uint8_t, 4> blending{};  // on, equation, source, destination
  std::array<std::uint8_t, 2> fog{};       // on, mode
  std::array<std::uint8_t, 2> lighting{};  // on, separate specular
  std::array<std::uint8_t, LIGHTS> lights{};
  std::array<std::uint8_t, 2> shade_and_arrays{};  // shade model, arrays fed
  std::array<std::uint8_t, 3> vertex_color{};      // on, face, mode
  std::array<std::uint8_t, 3> depth{};             // test on, function, write
  // Fill, line and point bits, then the factor's and the units' bits while any is on.
  std::array<std::uint32_t, 3> offset{};
  std::array<std::array<std::uint8_t, UNIT_FIELDS>, UNITS> units{};

  // Lights on (lighting on and the light not off).
  int CountLights() const;
  // The key as the driver sees it: a bound vertex program replaces the
  // lights, vertex colours and coordinate generation; a bound fragment
  // program replaces the texture units' environments.
  FixedFunctionKey UnderPrograms() const;

  bool operator==(const FixedFunctionKey& other) const;
  bool operator!=(const FixedFunctionKey& other) const { return !(*this == other); }
};

struct FixedFunctionKeyHash {
  std::size_t operator()(const FixedFunctionKey& key) const;
};
