#pragma once

// Scopes over the GL facade. Each undoes on leaving what it did on entering,
// also when an exception leaves the draw, so that GL is never left inside
// glBegin, with a stack deeper than it was found, or with a buffer bound.

class GlApi;

// Pushes the matrix of a mode and pops it on leaving. For GL_TEXTURE with a
// unit of 0 or more (the one active on entering), that unit is made active
// again before the pop. The mode stays selected after entering; GL_MODELVIEW
// is selected after leaving.
class GlMatrixScope {
 public:
  explicit GlMatrixScope(unsigned mode, int texture_unit = -1);
  ~GlMatrixScope();
  GlMatrixScope(const GlMatrixScope&) = delete;
  GlMatrixScope& operator=(const GlMatrixScope&) = delete;

 private:
  GlApi& m_gl;
  const unsigned m_mode;
  const int m_unit;
};

// glPushAttrib on entering, glPopAttrib on leaving.
class GlAttribScope {
 public:
  explicit GlAttribScope(unsigned mask);
  ~GlAttribScope();
  GlAttribScope(const GlAttribScope&) = delete;
  GlAttribScope& operator=(const GlAttribScope&) = delete;

 private:
  GlApi& m_gl;
};

// glPushClientAttrib on entering, glPopClientAttrib on leaving.
class GlClientAttribScope {
 public:
  explicit GlClientAttribScope(unsigned mask);
  ~GlClientAttribScope();
  GlClientAttribScope(const GlClientAttribScope&) = delete;
  GlClientAttribScope& operator=(const GlClientAttribScope&) = delete;

 private:
  GlApi& m_gl;
};

// glBegin on entering, glEnd on leaving. Only vertex calls belong inside:
// whatever can fail runs before the scope starts.
class GlBeginScope {
 public:
  explicit GlBeginScope(unsigned mode);
  ~GlBeginScope();
  GlBeginScope(const GlBeginScope&) = delete;
  GlBeginScope& operator=(const GlBeginScope&) = delete;

 private:
  GlApi& m_gl;
};

// Leaves no buffer bound to the target on leaving (nothing when buffers are not in use).
class GlBufferUnbindScope {
 public:
  GlBufferUnbindScope(unsigned target, bool in_use);
  ~GlBufferUnbindScope();
  GlBufferUnbindScope(const GlBufferUnbindScope&) = delete;
  GlBufferUnbindScope& operator=(const GlBufferUnbindScope&) = delete;

 private:
  GlApi& m_gl;
  const unsigned m_target;
  const bool m_in_use;
};
