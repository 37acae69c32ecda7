/*
 * Forwards the effects' drawing calls to GL through one shared pointer, which Install can redirect
 * to another facade. ScopedEffectArrays issues its calls through the same pointer, so the facade
 * in use when it is built should still be in use when it is destroyed, or its push and pop land on
 * different targets.
 */
#include "engine/render/effects/effect_gl.h"

#include <GL/glew.h>

#include <cstring>

namespace {

class SystemEffectGl final : public EffectGl {
 public:
  const char* GetString(unsigned name) override { return reinterpret_cast<const char*>(glGetString(name)); }
  void GetFloatv(unsigned name, float* values) override { glGetFloatv(name, values); }
  void GetIntegerv(unsigned name, int* values) override { glGetIntegerv(name, values); }
  bool IsEnabled(unsigned cap) override {
    GLboolean value = GL_FALSE;
    // A capability's enumerant is also a valid name for glGetBooleanv.
    glGetBooleanv(cap, &value);
    return value != GL_FALSE;
  }
  // GLEW keeps these as function pointers that stay null until loaded, so both are tested before
  // any multitexture call.
  bool HasActiveTexture() override { return glActiveTextureARB != nullptr && glClientActiveTextureARB != nullptr; }

  void Enable(unsigned cap) override { glEnable(cap); }
  void Disable(unsigned cap) override { glDisable(cap); }
  void ColorMaterial(unsigned face, unsigned mode) override { glColorMaterial(face, mode); }
  void PushAttrib(unsigned mask) override { glPushAttrib(mask); }
  void PopAttrib() override { glPopAttrib(); }
  void LineWidth(float width) override { glLineWidth(width); }

  void ActiveTexture(unsigned unit) override {
    if (glActiveTextureARB != nullptr) glActiveTextureARB(unit);
  }
  void MatrixMode(unsigned mode) override { glMatrixMode(mode); }
  void PushMatrix() override { glPushMatrix(); }
  void PopMatrix() override { glPopMatrix(); }
  void LoadIdentity() override { glLoadIdentity(); }
  void LoadMatrixf(const float* m) override { glLoadMatrixf(m); }
  void Translatef(float x, float y, float z) override { glTranslatef(x, y, z); }
  void Rotatef(float angle, float x, float y, float z) override { glRotatef(angle, x, y, z); }
  void Scalef(float x, float y, float z) override { glScalef(x, y, z); }

  void PushClientAttrib(unsigned mask) override { glPushClientAttrib(mask); }
  void PopClientAttrib() override { glPopClientAttrib(); }
  void ClientActiveTexture(unsigned unit) override {
    if (glClientActiveTextureARB != nullptr) glClientActiveTextureARB(unit);
  }
  void DisableClientState(unsigned array) override { glDisableClientState(array); }
  void InterleavedArrays(unsigned format, int stride, const void* pointer) override {
    glInterleavedArrays(format, stride, pointer);
  }
  void DrawArrays(unsigned mode, int first, int count) override { glDrawArrays(mode, first, count); }
  void DrawElements(unsigned mode, int count, unsigned type, const void* indices) override {
    glDrawElements(mode, count, type, indices);
  }

  void Begin(unsigned mode) override { glBegin(mode); }
  void End() override { glEnd(); }
  void Vertex3f(float x, float y, float z) override { glVertex3f(x, y, z); }
  void Normal3f(float x, float y, float z) override { glNormal3f(x, y, z); }
  void Color3f(float r, float g, float b) override { glColor3f(r, g, b); }
  void Color4f(float r, float g, float b, float a) override { glColor4f(r, g, b, a); }
  void TexCoord2f(float s, float t) override { glTexCoord2f(s, t); }
};

SystemEffectGl g_system_gl;
EffectGl* g_gl = &g_system_gl;

}  // namespace

EffectGl& EffectGl::Get() {
  return *g_gl;
}

// The built-in facade is reported as null, which Install takes as a request for GL itself. Passing
// the result back therefore restores the former state, and nested installs unwind in reverse
// order.
EffectGl* EffectGl::Install(EffectGl* gl) {
  EffectGl* previous = g_gl == &g_system_gl ? nullptr : g_gl;
  g_gl = gl != nullptr ? gl : &g_system_gl;
  return previous;
}

bool EffectGl::IsExtensionSupported(const char* name) {
  const char* extensions = GetString(GL_EXTENSIONS);
  return extensions != nullptr && name != nullptr && std::strstr(extensions, name) != nullptr;
}

ScopedEffectArrays::ScopedEffectArrays() {
  EffectGl& gl = EffectGl::Get();
  // The push has to precede the changes below, since the pop brings back only what was saved here.
  gl.PushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  if (gl.HasActiveTexture()) {
    // Starting at 1 makes the loop do nothing if the query writes no value. With 4 units it visits
    // 1, 2 and 3, and it stops at unit 7 however many exist.
    int units = 1;
    gl.GetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    for (int unit = 1; unit < units && unit < 8; ++unit) {
      gl.ClientActiveTexture(GL_TEXTURE0_ARB + static_cast<unsigned>(unit));
      gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    // glInterleavedArrays sets the coordinate array of the selected client unit, so unit 0 must be
    // selected again before the effect's draw.
    gl.ClientActiveTexture(GL_TEXTURE0_ARB);
  }
  gl.DisableClientState(GL_COLOR_ARRAY);
}

ScopedEffectArrays::~ScopedEffectArrays() {
  EffectGl::Get().PopClientAttrib();
}
