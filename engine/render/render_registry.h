#pragma once

class GlApi;
class TriMesh;

// Process-wide state of the render layer: the GL facade every render class
// calls (GL itself unless a test installs another) and the mesh whose arrays
// the renderer has just set up and checked.
class RenderRegistry {
 public:
  static void Start();
  static void Stop();

  static GlApi& Gl() { return *s_gl; }
  // Installs the facade (null: GL itself); returns the previous one.
  static GlApi* InstallGl(GlApi* gl);

  // The mesh being drawn whose indices fit its enabled arrays, or null.
  static const TriMesh* GetCheckedMesh() { return s_checked_mesh; }
  static void SetCheckedMesh(const TriMesh* mesh) { s_checked_mesh = mesh; }

 private:
  static GlApi* s_gl;
  static const TriMesh* s_checked_mesh;
};

// Installs a facade for the lifetime of the object.
class ScopedGlApi {
 public:
  explicit ScopedGlApi(GlApi& gl) : m_previous(RenderRegistry::InstallGl(&gl)) {}
  ~ScopedGlApi() { RenderRegistry::InstallGl(m_previous); }
  ScopedGlApi(const ScopedGlApi&) = delete;
  ScopedGlApi& operator=(const ScopedGlApi&) = delete;

 private:
  GlApi* m_previous;
};
