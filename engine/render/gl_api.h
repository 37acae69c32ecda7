/*
 * Callers reach GL through one abstract class whose methods mirror GL entry points, beside Has
 * queries for the optional ones. The interface holds no state of its own; the state sits in the GL
 * context, so the order of calls counts as it does in GL. MatrixMode picks the stack that later
 * matrix calls change, ActiveTexture picks the unit that later texture calls change, and a push
 * needs its pop. SystemGlApi hands out the implementation by reference, so a caller has nothing to
 * delete.
 */
#pragma once

#include <cstdint>

// The GL calls the renderer and the procedural effects issue, behind one
// interface so that tests can hand in version and extension strings and
// record the calls. Enumerants are the GL values; the system implementation
// forwards to GL and GLEW.
class GlApi {
 public:
  // Virtual, so that deleting an implementation through a GlApi pointer runs the derived
  // destructor.
  virtual ~GlApi() = default;

  // Queries. GetString is null without a current context.
  virtual const char* GetString(unsigned name) = 0;
  // The caller provides room for as many values as the name yields: GL_VIEWPORT writes four,
  // namely x, y, width and height.
  virtual void GetIntegerv(unsigned name, int* values) = 0;
  virtual void GetFloatv(unsigned name, float* values) = 0;
  virtual bool IsEnabled(unsigned cap) = 0;
  // The oldest error flag GL holds, which it then clears (0 for none).
  virtual unsigned GetError() = 0;
  // Entry points that a GL may lack.
  virtual bool HasBlendEquation() = 0;
  // The planar shadow pass asks this first: without a constant blend colour it still draws caster
  // and receiver but leaves the darkening out.
  virtual bool HasBlendColor() = 0;
  // Both texture-unit selectors (active and client-active) exist.
  virtual bool HasActiveTexture() = 0;

  virtual void Enable(unsigned cap) = 0;
  virtual void Disable(unsigned cap) = 0;
  virtual void AlphaFunc(unsigned func, float ref) = 0;
  virtual void BlendEquation(unsigned mode) = 0;
  // With the additive equation, a pixel becomes source times its factor plus destination times its
  // factor. GL_ZERO with GL_CONSTANT_ALPHA at 0.5 turns a stored 0.8 into 0.4, whatever colour is
  // drawn.
  virtual void BlendFunc(unsigned source, unsigned destination) = 0;
  virtual void BlendColor(float r, float g, float b, float a) = 0;
  virtual void FrontFace(unsigned mode) = 0;
  virtual void CullFace(unsigned mode) = 0;
  virtual void Fogf(unsigned name, float value) = 0;
  virtual void Fogfv(unsigned name, const float* values) = 0;
  virtual void Fogi(unsigned name, int value) = 0;
  virtual void Hint(unsigned target, unsigned mode) = 0;
  virtual void Lightf(unsigned light, unsigned name, float value) = 0;
  virtual void Lightfv(unsigned light, unsigned name, const float* values) = 0;
  virtual void LightModelfv(unsigned name, const float* values) = 0;
  virtual void LightModeli(unsigned name, int value) = 0;
  virtual void Materialf(unsigned face, unsigned name, float value) = 0;
  virtual void Materialfv(unsigned face, unsigned name, const float* values) = 0;
  virtual void PolygonOffset(float factor, float units) = 0;
  virtual void ShadeModel(unsigned mode) = 0;
  virtual void ColorMaterial(unsigned face, unsigned mode) = 0;
  virtual void PolygonMode(unsigned face, unsigned mode) = 0;
  virtual void DepthFunc(unsigned func) = 0;
  // Governs clears as well: with depth writes off, clearing the depth buffer changes nothing.
  virtual void DepthMask(bool write) = 0;
  virtual void ClearColor(float r, float g, float b, float a) = 0;
  // Once GL_SCISSOR_TEST is on, the box limits Clear too. GL refuses a negative width or height,
  // so callers clamp them to 0.
  virtual void Scissor(int x, int y, int width, int height) = 0;
  // Also masks stencil clears, so clearing every bit needs a mask of all ones first.
  virtual void StencilMask(unsigned mask) = 0;
  virtual void StencilFunc(unsigned func, int ref, unsigned mask) = 0;
  virtual void StencilOp(unsigned fail, unsigned depth_fail, unsigned pass) = 0;
  virtual void ColorMask(bool r, bool g, bool b, bool a) = 0;
  virtual void DepthRange(double near_value, double far_value) = 0;
  // GL carries the equation into eye space with the modelview matrix current at this call, so that
  // matrix must be in place before. The reflection pass multiplies its mirror in first, which
  // makes the plane test the unmirrored positions.
  virtual void ClipPlane(unsigned plane, const double* equation) = 0;
  virtual void Clear(unsigned mask) = 0;
  virtual void PushAttrib(unsigned mask) = 0;
  virtual void PopAttrib() = 0;
  virtual void LineWidth(float width) = 0;

  // Takes GL_TEXTURE0 plus the index, not the bare index. Each unit has its own texture matrix
  // stack.
  virtual void ActiveTexture(unsigned unit) = 0;
  // Picks the unit for TexCoordPointer and its array switch, independently of ActiveTexture.
  virtual void ClientActiveTexture(unsigned unit) = 0;
  virtual void TexParameteri(unsigned target, unsigned name, int value) = 0;
  virtual void TexParameterfv(unsigned target, unsigned name, const float* values) = 0;
  virtual void TexEnvi(unsigned target, unsigned name, int value) = 0;
  virtual void TexEnvf(unsigned target, unsigned name, float value) = 0;
  virtual void TexEnvfv(unsigned target, unsigned name, const float* values) = 0;
  virtual void TexGeni(unsigned coord, unsigned name, int value) = 0;
  // For GL_EYE_PLANE the modelview matrix current at this call is baked in: identity planes set
  // under the camera's view yield world positions.
  virtual void TexGenfv(unsigned coord, unsigned name, const float* values) = 0;
  virtual void DeleteTextures(int count, const unsigned* names) = 0;

  virtual void MatrixMode(unsigned mode) = 0;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void LoadIdentity() = 0;
  virtual void LoadMatrixf(const float* m) = 0;
  // Multiplies on the right of the current matrix, so the matrix given last acts on a vertex
  // first.
  virtual void MultMatrixf(const float* m) = 0;
  virtual void Translatef(float x, float y, float z) = 0;
  virtual void Rotatef(float angle, float x, float y, float z) = 0;
  virtual void Scalef(float x, float y, float z) = 0;
  // Multiplies the current matrix instead of replacing it; a fresh projection needs LoadIdentity
  // before it.
  virtual void Frustum(double left, double right, double bottom, double top, double near_value, double far_value) = 0;
  virtual void Ortho(double left, double right, double bottom, double top, double near_value, double far_value) = 0;
  virtual void Viewport(int x, int y, int width, int height) = 0;

  virtual void PushClientAttrib(unsigned mask) = 0;
  virtual void PopClientAttrib() = 0;
  virtual void EnableClientState(unsigned array) = 0;
  virtual void DisableClientState(unsigned array) = 0;
  // Client memory must stay valid until the draw that reads it. While an array buffer is bound,
  // the pointer is a byte offset into that buffer.
  virtual void VertexPointer(int size, unsigned type, int stride, const void* pointer) = 0;
  virtual void NormalPointer(unsigned type, int stride, const void* pointer) = 0;
  virtual void ColorPointer(int size, unsigned type, int stride, const void* pointer) = 0;
  virtual void TexCoordPointer(int size, unsigned type, int stride, const void* pointer) = 0;
  virtual void InterleavedArrays(unsigned format, int stride, const void* pointer) = 0;
  virtual void Color4f(float r, float g, float b, float a) = 0;
  virtual void DrawArrays(unsigned mode, int first, int count) = 0;
  virtual void DrawElements(unsigned mode, int count, unsigned type, const void* indices) = 0;
  virtual void BindBuffer(unsigned target, unsigned buffer) = 0;

  // Immediate mode.
  virtual void Begin(unsigned mode) = 0;
  virtual void End() = 0;
  virtual void Vertex3f(float x, float y, float z) = 0;
  virtual void Normal3f(float x, float y, float z) = 0;
  virtual void Color3f(float r, float g, float b) = 0;
  virtual void TexCoord2f(float s, float t) = 0;

  virtual void GenPrograms(int count, unsigned* names) = 0;
  virtual void BindProgram(unsigned target, unsigned name) = 0;
  virtual void ProgramString(unsigned target, unsigned format, int length, const void* text) = 0;
  virtual void ProgramLocalParameter4fv(unsigned target, unsigned index, const float* values) = 0;
  virtual void DeletePrograms(int count, const unsigned* names) = 0;

  virtual void RasterPos3f(float x, float y, float z) = 0;
  virtual void Bitmap(int width, int height, float x_origin, float y_origin, float x_move, float y_move,
                      const uint8_t* bitmap) = 0;
  virtual void PixelZoom(float x, float y) = 0;
  virtual void DrawPixels(int width, int height, unsigned format, unsigned type, const void* pixels) = 0;
};

// The implementation that calls GL.
GlApi& SystemGlApi();
