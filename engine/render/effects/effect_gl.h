#pragma once

// The GL calls the procedural effects issue, behind one interface so that
// tests can record them. Enumerants are the GL values.
class EffectGl {
 public:
  virtual ~EffectGl() = default;

  virtual const char* GetString(unsigned name) = 0;
  virtual void GetFloatv(unsigned name, float* values) = 0;
  virtual void GetIntegerv(unsigned name, int* values) = 0;
  virtual bool IsEnabled(unsigned cap) = 0;
  virtual bool HasActiveTexture() = 0;

  virtual void Enable(unsigned cap) = 0;
  virtual void Disable(unsigned cap) = 0;
  virtual void ColorMaterial(unsigned face, unsigned mode) = 0;
  virtual void PushAttrib(unsigned mask) = 0;
  virtual void PopAttrib() = 0;
  virtual void LineWidth(float width) = 0;

  virtual void ActiveTexture(unsigned unit) = 0;
  virtual void MatrixMode(unsigned mode) = 0;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void LoadIdentity() = 0;
  virtual void LoadMatrixf(const float* m) = 0;
  virtual void Translatef(float x, float y, float z) = 0;
  virtual void Rotatef(float angle, float x, float y, float z) = 0;
  virtual void Scalef(float x, float y, float z) = 0;

  virtual void PushClientAttrib(unsigned mask) = 0;
  virtual void PopClientAttrib() = 0;
  virtual void ClientActiveTexture(unsigned unit) = 0;
  virtual void DisableClientState(unsigned array) = 0;
  virtual void InterleavedArrays(unsigned format, int stride, const void* pointer) = 0;
  virtual void DrawArrays(unsigned mode, int first, int count) = 0;
  virtual void DrawElements(unsigned mode, int count, unsigned type, const void* indices) = 0;

  virtual void Begin(unsigned mode) = 0;
  virtual void End() = 0;
  virtual void Vertex3f(float x, float y, float z) = 0;
  virtual void Normal3f(float x, float y, float z) = 0;
  virtual void Color3f(float r, float g, float b) = 0;
  virtual void Color4f(float r, float g, float b, float a) = 0;
  virtual void TexCoord2f(float s, float t) = 0;

  // The facade in use: GL itself unless a test installed another.
  static EffectGl& Get();
  // Installs a facade (null: GL itself); returns the previous one.
  static EffectGl* Install(EffectGl* gl);
  // True when the extension string names the extension; false without a context.
  bool IsExtensionSupported(const char* name);
};

// Installs a facade for the lifetime of the object.
class ScopedEffectGl {
 public:
  explicit ScopedEffectGl(EffectGl& gl) : m_previous(EffectGl::Install(&gl)) {}
  ~ScopedEffectGl() { EffectGl::Install(m_previous); }
  ScopedEffectGl(const ScopedEffectGl&) = delete;
  ScopedEffectGl& operator=(const ScopedEffectGl&) = delete;

 private:
  EffectGl* m_previous;
};

// Saves the client-array state around an effect's own interleaved arrays and
// switches off the coordinate arrays of every unit but unit 0, so that the
// draw reads only the effect's buffer and the mesh's arrays come back after.
class ScopedEffectArrays {
 public:
  ScopedEffectArrays();
  ~ScopedEffectArrays();
  ScopedEffectArrays(const ScopedEffectArrays&) = delete;
  ScopedEffectArrays& operator=(const ScopedEffectArrays&) = delete;
};
