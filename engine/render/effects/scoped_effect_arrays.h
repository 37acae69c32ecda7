#pragma once

#include "engine/render/gl_scopes.h"

// Saves the client-array state around an effect's own interleaved arrays and
// switches off the coordinate arrays of every unit but unit 0, so that the
// draw reads only the effect's buffer and the mesh's arrays come back after.
class ScopedEffectArrays {
 public:
  ScopedEffectArrays();
  ScopedEffectArrays(const ScopedEffectArrays&) = delete;
  ScopedEffectArrays& operator=(const ScopedEffectArrays&) = delete;

 private:
  const GlClientAttribScope m_saved;
};
