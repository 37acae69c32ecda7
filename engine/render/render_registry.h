#pragma once

#include <cstddef>

class GlApi;
class TriMesh;

// Process-wide state of the render layer: the GL facade every render class
// calls (GL itself unless a test installs another) and the mesh whose arrays
// the renderer has just set up and checked, with the work each of its draws
// costs the frame.
class RenderRegistry {
 public:
  static void Start();
  static void Stop();

  static GlApi& Gl() { return *s_gl; }
  // Installs the facade (null: GL itself); returns the previous one.
  static GlApi* InstallGl(GlApi* gl);

  // The mesh being drawn whose indices fit its enabled arrays, or null.
  static const TriMesh* GetCheckedMesh() { return s_checked_mesh; }
  // Its indices plus the pixels they fill, in units of a frame's work.
  static std::size_t GetCheckedDrawWork() { return s_checked_draw_work; }
  static void SetCheckedMesh(const TriMesh* mesh, std::size_t draw_work = 0) {
    s_checked_mesh = mesh;
    s_checked_draw_work = draw_work;
  }

 private:
  static GlApi* s_gl;
  static const TriMesh* s_checked_mesh;
  static std::size_t s_checked_draw_work;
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
