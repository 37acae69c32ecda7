#pragma once
// What a draw walk pays into the frame's work (SceneBudget::TakeFrameWork)
// for the steps it repeats besides the indices it draws and the pixels it
// fills: entering a spatial, issuing a draw call and applying states. A unit
// is worth about 0.1 us, what the fill of 1/8,192 of a 640 x 480 viewport
// costs on a software GL (Mesa llvmpipe); each weight is the cost of its step
// there, measured by tests/engine/render/draw_work_gl_bench.cpp, rounded up.
// A few steps are weighed lower than they cost, so that the show keeps far
// below the bound; a frame spent on them alone still ends within half a
// second.

#include <cstddef>

class RenderState;

class DrawWork {
 public:
  // A spatial entered by a draw walk, drawn or not (under 0.01 us); also a
  // spatial's world state brought up to date inside a draw.
  static constexpr std::size_t NODE = 1;
  // An empty child slot a walk passes (well under 0.01 us).
  static constexpr std::size_t EMPTY_SLOT = 1;
  // A draw call issued: a mesh's matrix, arrays and GL's state checks (about
  // 1.1 us, 4.8 us under a vertex program).
  static constexpr std::size_t DRAW_CALL = 32;
  // A render state applied, besides its lights and pictures (about 0.16 us).
  static constexpr std::size_t STATE = 2;
  // Each light a light state sets (about 0.25 us for a spot light).
  static constexpr std::size_t LIGHT = 4;
  // Each unit with a picture that a texture state sets: GL checks the
  // picture's sampling again at the next draw (about 110 us for one unit,
  // 150 us for four).
  static constexpr std::size_t TEXTURE_UNIT = 512;
  // Each shader constant walked (about 0.02 us), and each register uploaded
  // (about 0.01 us); weighed as the player was seen to spend on them.
  static constexpr std::size_t CONSTANT = 2;
  static constexpr std::size_t CONSTANT_REGISTER = 1;

  // Applying the state on a renderer of that many texture units (none for null).
  static std::size_t OfState(const RenderState* state, int texture_units);
  // Takes the units from the current scene's frame; false once it is spent.
  static bool Take(std::size_t units);
};
