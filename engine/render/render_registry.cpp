/*
 * Resets the render layer's shared state alike at Start and Stop, so no installed facade or
 * checked mesh carries over.
 */
#include "engine/render/render_registry.h"

#include "engine/render/gl_api.h"

GlApi* RenderRegistry::s_gl = &SystemGlApi();
const TriMesh* RenderRegistry::s_checked_mesh = nullptr;
std::size_t RenderRegistry::s_checked_draw_work = 0;

void RenderRegistry::Start() {
  s_gl = &SystemGlApi();
  SetCheckedMesh(nullptr);
}

void RenderRegistry::Stop() {
  s_gl = &SystemGlApi();
  SetCheckedMesh(nullptr);
}

GlApi* RenderRegistry::InstallGl(GlApi* gl) {
  GlApi* previous = s_gl;
  // Null must not be stored, as Gl() dereferences s_gl unchecked.
  s_gl = gl != nullptr ? gl : &SystemGlApi();
  return previous;
}
