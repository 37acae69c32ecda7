/*
 * Implements GlApi by handing calls to the driver's C entry points. The class has no fields: the
 * state lives in the GL context, which must be current on the calling thread. Entry points newer
 * than GL 1.1 are GLEW function pointers, null until GLEW is initialised and wherever the driver
 * lacks them. Only the two texture-unit selectors test their pointer before calling, so for the
 * others the caller must know beforehand that the function exists.
 */
#include "engine/render/gl_api.h"

#include <GL/glew.h>

namespace {

class SystemGl final : public GlApi {
 public:
  // The string belongs to the driver and must not be freed; it is null when the query fails.
  const char* GetString(unsigned name) override { return reinterpret_cast<const char*>(glGetString(name)); }
  // The caller's array must hold as many values as the name has, four for GL_VIEWPORT. A rejected
  // name writes nothing, so a default set beforehand survives, as the unit count of 1 does in
  // ScopedEffectArrays.
  void GetIntegerv(unsigned name, int* values) override { glGetIntegerv(name, values); }
  void GetFloatv(unsigned name, float* values) override { glGetFloatv(name, values); }
  bool IsEnabled(unsigned cap) override {
    GLboolean value = GL_FALSE;
    // Reading through glGetBooleanv also answers for flags that are no capability, such as
    // GL_DEPTH_WRITEMASK. The name must have a single value, since there is room for one; a
    // rejected name reads as false.
    glGetBooleanv(cap, &value);
    return value != GL_FALSE;
  }
  // Reading an error also clears it, so a check around one call has to drain older errors first.
  unsigned GetError() override { return glGetError(); }
  bool HasBlendEquation() override { return glBlendEquation != nullptr; }
  bool HasBlendColor() override { return glBlendColor != nullptr; }
  // Both selectors are required, because server texture state and client coordinate arrays choose
  // their unit separately.
  bool HasActiveTexture() override { return glActiveTextureARB != nullptr && glClientActiveTextureARB != nullptr; }

  void Enable(unsigned cap) override { glEnable(cap); }
  void Disable(unsigned cap) override { glDisable(cap); }
  void AlphaFunc(unsigned func, float ref) override { glAlphaFunc(func, ref); }
  // Needs HasBlendEquation to be true, as the pointer is called without a test; BlendColor depends
  // on HasBlendColor likewise.
  void BlendEquation(unsigned mode) override { glBlendEquation(mode); }
  void BlendFunc(unsigned source, unsigned destination) override { glBlendFunc(source, destination); }
  void BlendColor(float r, float g, float b, float a) override { glBlendColor(r, g, b, a); }
  void FrontFace(unsigned mode) override { glFrontFace(mode); }
  void CullFace(unsigned mode) override { glCullFace(mode); }
  void Fogf(unsigned name, float value) override { glFogf(name, value); }
  void Fogfv(unsigned name, const float* values) override { glFogfv(name, values); }
  void Fogi(unsigned name, int value) override { glFogi(name, value); }
  void Hint(unsigned target, unsigned mode) override { glHint(target, mode); }
  void Lightf(unsigned light, unsigned name, float value) override { glLightf(light, name, value); }
  // Positions and spot directions are transformed by the modelview matrix of this moment, so the
  // matrix must be loaded before the light is set.
  void Lightfv(unsigned light, unsigned name, const float* values) override { glLightfv(light, name, values); }
  void LightModelfv(unsigned name, const float* values) override { glLightModelfv(name, values); }
  void LightModeli(unsigned name, int value) override { glLightModeli(name, value); }
  void Materialf(unsigned face, unsigned name, float value) override { glMaterialf(face, name, value); }
  void Materialfv(unsigned face, unsigned name, const float* values) override { glMaterialfv(face, name, values); }
  void PolygonOffset(float factor, float units) override { glPolygonOffset(factor, units); }
  void ShadeModel(unsigned mode) override { glShadeModel(mode); }
  // Best set before GL_COLOR_MATERIAL is enabled, because enabling it copies the current colour
  // into the tracked material at once.
  void ColorMaterial(unsigned face, unsigned mode) override { glColorMaterial(face, mode); }
  void PolygonMode(unsigned face, unsigned mode) override { glPolygonMode(face, mode); }
  void DepthFunc(unsigned func) override { glDepthFunc(func); }
  // The mask also applies to Clear: with writing off, clearing depth changes nothing.
  void DepthMask(bool write) override { glDepthMask(write ? GL_TRUE : GL_FALSE); }
  void ClearColor(float r, float g, float b, float a) override { glClearColor(r, g, b, a); }
  void Scissor(int x, int y, int width, int height) override { glScissor(x, y, width, height); }
  void StencilMask(unsigned mask) override { glStencilMask(mask); }
  void StencilFunc(unsigned func, int ref, unsigned mask) override { glStencilFunc(func, ref, mask); }
  void StencilOp(unsigned fail, unsigned depth_fail, unsigned pass) override { glStencilOp(fail, depth_fail, pass); }
  void ColorMask(bool r, bool g, bool b, bool a) override { glColorMask(r, g, b, a); }
  void DepthRange(double near_value, double far_value) override { glDepthRange(near_value, far_value); }
  // Takes four doubles and, like a light position, is fixed in eye space by the modelview matrix
  // of the call.
  void ClipPlane(unsigned plane, const double* equation) override { glClipPlane(plane, equation); }
  void Clear(unsigned mask) override { glClear(mask); }
  // Covers server state only; array pointers and enables need PushClientAttrib. Each push needs
  // its own pop, as the stack is small.
  void PushAttrib(unsigned mask) override { glPushAttrib(mask); }
  void PopAttrib() override { glPopAttrib(); }
  void LineWidth(float width) override { glLineWidth(width); }

  void ActiveTexture(unsigned unit) override {
    // Without multitexturing the call does nothing, and texture calls keep acting on the single
    // unit.
    if (glActiveTextureARB != nullptr) glActiveTextureARB(unit);
  }
  void ClientActiveTexture(unsigned unit) override {
    if (glClientActiveTextureARB != nullptr) glClientActiveTextureARB(unit);
  }
  void TexParameteri(unsigned target, unsigned name, int value) override { glTexParameteri(target, name, value); }
  void TexParameterfv(unsigned target, unsigned name, const float* values) override {
    glTexParameterfv(target, name, values);
  }
  void TexEnvi(unsigned target, unsigned name, int value) override { glTexEnvi(target, name, value); }
  void TexEnvf(unsigned target, unsigned name, float value) override { glTexEnvf(target, name, value); }
  void TexEnvfv(unsigned target, unsigned name, const float* values) override { glTexEnvfv(target, name, values); }
  void TexGeni(unsigned coord, unsigned name, int value) override { glTexGeni(coord, name, value); }
  void TexGenfv(unsigned coord, unsigned name, const float* values) override { glTexGenfv(coord, name, values); }
  void DeleteTextures(int count, const unsigned* names) override { glDeleteTextures(count, names); }

  void MatrixMode(unsigned mode) override { glMatrixMode(mode); }
  void PushMatrix() override { glPushMatrix(); }
  void PopMatrix() override { glPopMatrix(); }
  void LoadIdentity() override { glLoadIdentity(); }
  // Reads 16 floats column by column, so a translation sits in elements 12 to 14.
  void LoadMatrixf(const float* m) override { glLoadMatrixf(m); }
  // Multiplies on the right, so the matrix given last acts on the vertices first.
  void MultMatrixf(const float* m) override { glMultMatrixf(m); }
  void Translatef(float x, float y, float z) override { glTranslatef(x, y, z); }
  // The angle is in degrees, unlike the radians that std::sin takes in EmitterOffset.
  void Rotatef(float angle, float x, float y, float z) override { glRotatef(angle, x, y, z); }
  void Scalef(float x, float y, float z) override { glScalef(x, y, z); }
  // Both distances must be positive here, whereas Ortho also accepts zero and negative ones.
  void Frustum(double left, double right, double bottom, double top, double near_value, double far_value) override {
    glFrustum(left, right, bottom, top, near_value, far_value);
  }
  void Ortho(double left, double right, double bottom, double top, double near_value, double far_value) override {
    glOrtho(left, right, bottom, top, near_value, far_value);
  }
  void Viewport(int x, int y, int width, int height) override { glViewport(x, y, width, height); }

  void PushClientAttrib(unsigned mask) override { glPushClientAttrib(mask); }
  void PopClientAttrib() override { glPopClientAttrib(); }
  void EnableClientState(unsigned array) override { glEnableClientState(array); }
  void DisableClientState(unsigned array) override { glDisableClientState(array); }
  // Only the address is recorded, so the memory must stay valid until the draw. While an array
  // buffer is bound, the pointer counts as a byte offset into it.
  void VertexPointer(int size, unsigned type, int stride, const void* pointer) override {
    glVertexPointer(size, type, stride, pointer);
  }
  void NormalPointer(unsigned type, int stride, const void* pointer) override {
    glNormalPointer(type, stride, pointer);
  }
  void ColorPointer(int size, unsigned type, int stride, const void* pointer) override {
    glColorPointer(size, type, stride, pointer);
  }
  void TexCoordPointer(int size, unsigned type, int stride, const void* pointer) override {
    glTexCoordPointer(size, type, stride, pointer);
  }
  // Stride 0 means tightly packed: for GL_T2F_N3F_V3F that is 8 floats or 32 bytes, with the
  // position at float 5, as QuadBuffer's constants say. The call also switches arrays on and off
  // to suit the format.
  void InterleavedArrays(unsigned format, int stride, const void* pointer) override {
    glInterleavedArrays(format, stride, pointer);
  }
  void Color4f(float r, float g, float b, float a) override { glColor4f(r, g, b, a); }
  // The count is in vertices: 8 with GL_QUADS make two quads, and vertices left over are ignored.
  void DrawArrays(unsigned mode, int first, int count) override { glDrawArrays(mode, first, count); }
  void DrawElements(unsigned mode, int count, unsigned type, const void* indices) override {
    glDrawElements(mode, count, type, indices);
  }
  // Binding 0 makes later pointers plain client addresses again.
  void BindBuffer(unsigned target, unsigned buffer) override { glBindBufferARB(target, buffer); }

  void Begin(unsigned mode) override { glBegin(mode); }
  void End() override { glEnd(); }
  void Vertex3f(float x, float y, float z) override { glVertex3f(x, y, z); }
  void Normal3f(float x, float y, float z) override { glNormal3f(x, y, z); }
  void Color3f(float r, float g, float b) override { glColor3f(r, g, b); }
  void TexCoord2f(float s, float t) override { glTexCoord2f(s, t); }

  void GenPrograms(int count, unsigned* names) override { glGenProgramsARB(count, names); }
  void BindProgram(unsigned target, unsigned name) override { glBindProgramARB(target, name); }
  // The length is in bytes and needs no terminator. The text goes to the program bound to the
  // target, so BindProgram comes first; a syntax error shows up only through GetError.
  void ProgramString(unsigned target, unsigned format, int length, const void* text) override {
    glProgramStringARB(target, format, length, text);
  }
  void ProgramLocalParameter4fv(unsigned target, unsigned index, const float* values) override {
    glProgramLocalParameter4fvARB(target, index, values);
  }
  void DeletePrograms(int count, const unsigned* names) override { glDeleteProgramsARB(count, names); }

  // The position passes through the current matrices; if it is clipped, later Bitmap and
  // DrawPixels calls draw nothing.
  void RasterPos3f(float x, float y, float z) override { glRasterPos3f(x, y, z); }
  // Rows run from the bottom up and are padded to the unpack alignment: at the default of 4, a row
  // 10 bits wide takes 4 bytes.
  void Bitmap(int width, int height, float x_origin, float y_origin, float x_move, float y_move,
              const uint8_t* bitmap) override {
    glBitmap(width, height, x_origin, y_origin, x_move, y_move, bitmap);
  }
  void PixelZoom(float x, float y) override { glPixelZoom(x, y); }
  void DrawPixels(int width, int height, unsigned format, unsigned type, const void* pixels) override {
    glDrawPixels(width, height, format, type, pixels);
  }
};

}  // namespace

GlApi& SystemGlApi() {
  // Built on the first call, so static initialisers elsewhere can use it whatever their order.
  static SystemGl gl;
  return gl;
}
