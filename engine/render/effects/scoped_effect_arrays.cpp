/*
 * Saves the client vertex arrays, then disables the colour array and the coordinate arrays of
 * units 1 to 7, as far as the driver has them.
 */
#include "engine/render/effects/scoped_effect_arrays.h"

#include <GL/glew.h>

#include "engine/render/gl_api.h"
#include "engine/render/render_registry.h"

ScopedEffectArrays::ScopedEffectArrays() : m_saved(GL_CLIENT_VERTEX_ARRAY_BIT) {
  GlApi& gl = RenderRegistry::Gl();
  if (gl.HasActiveTexture()) {
    int units = 1;
    gl.GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    for (int unit = 1; unit < units && unit < 8; ++unit) {
      gl.ClientActiveTexture(GL_TEXTURE0_ARB + static_cast<unsigned>(unit));
      gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // Unit 0 must end up selected, because InterleavedArrays sets the coordinates of the selected
    // client unit.
    gl.ClientActiveTexture(GL_TEXTURE0_ARB);
  }
  gl.DisableClientState(GL_COLOR_ARRAY);
}
