/*
 * Draws quads from client memory once the frame's budget has accepted their estimated fill; bad
 * input and a refusal both return before any array state changes.
 */
#include "engine/render/effects/quad_buffer.h"

#include <GL/glew.h>

#include "engine/foundation/scene_budget.h"
#include "engine/render/effects/scoped_effect_arrays.h"
#include "engine/render/gl_api.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen_fill.h"

bool QuadBuffer::Draw(const float* vertices, int count) {
  if (vertices == nullptr || count <= 0) return false;
  GlApi& gl = RenderRegistry::Gl();
  const ScreenFill fill(gl);
  const double pixels = fill.QuadsPixels(vertices, count, FLOATS_PER_VERTEX, POSITION_OFFSET);
  if (!SceneBudget::Current()->TakeFrameWork(fill.WorkOfDraw(pixels))) return false;
  // Must live past the draw, since InterleavedArrays overwrites the mesh's array setup.
  ScopedEffectArrays arrays;
  gl.InterleavedArrays(GL_T2F_N3F_V3F, 0, vertices);
  gl.DrawArrays(GL_QUADS, 0, count);
  return true;
}
