/*
 * Constructors take the facade from RenderRegistry::Gl() and make the opening call; destructors
 * make the closing call on the same reference. Nested scopes close in reverse order, as the GL
 * stacks need.
 */
#include "engine/render/gl_scopes.h"

#include <GL/glew.h>

#include "engine/render/gl_api.h"
#include "engine/render/render_registry.h"

// Only GL_TEXTURE keeps the unit; any other mode stores -1, which skips the unit switch on
// leaving.
GlMatrixScope::GlMatrixScope(unsigned mode, int texture_unit)
    : m_gl(RenderRegistry::Gl()), m_mode(mode), m_unit(mode == GL_TEXTURE ? texture_unit : -1) {
  m_gl.MatrixMode(m_mode);
  m_gl.PushMatrix();
}

GlMatrixScope::~GlMatrixScope() {
  // Texture matrix stacks are per unit: popping while another unit is active would unbalance both.
  if (m_unit >= 0) m_gl.ActiveTexture(GL_TEXTURE0 + static_cast<unsigned>(m_unit));
  m_gl.MatrixMode(m_mode);
  m_gl.PopMatrix();
  if (m_mode != GL_MODELVIEW) m_gl.MatrixMode(GL_MODELVIEW);
}

GlAttribScope::GlAttribScope(unsigned mask) : m_gl(RenderRegistry::Gl()) {
  m_gl.PushAttrib(mask);
}

GlAttribScope::~GlAttribScope() {
  m_gl.PopAttrib();
}

GlClientAttribScope::GlClientAttribScope(unsigned mask) : m_gl(RenderRegistry::Gl()) {
  m_gl.PushClientAttrib(mask);
}

GlClientAttribScope::~GlClientAttribScope() {
  m_gl.PopClientAttrib();
}

GlBeginScope::GlBeginScope(unsigned mode) : m_gl(RenderRegistry::Gl()) {
  m_gl.Begin(mode);
}

GlBeginScope::~GlBeginScope() {
  m_gl.End();
}

GlBufferUnbindScope::GlBufferUnbindScope(unsigned target, bool in_use)
    : m_gl(RenderRegistry::Gl()), m_target(target), m_in_use(in_use) {}

GlBufferUnbindScope::~GlBufferUnbindScope() {
  if (m_in_use) m_gl.BindBuffer(m_target, 0);
}
