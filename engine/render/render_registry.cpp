#include "engine/render/render_registry.h"

#include "engine/render/gl_api.h"

GlApi* RenderRegistry::s_gl = &SystemGlApi();
const TriMesh* RenderRegistry::s_checked_mesh = nullptr;

void RenderRegistry::Start() {
  s_gl = &SystemGlApi();
  s_checked_mesh = nullptr;
}

void RenderRegistry::Stop() {
  s_gl = &SystemGlApi();
  s_checked_mesh = nullptr;
}

GlApi* RenderRegistry::InstallGl(GlApi* gl) {
  GlApi* previous = s_gl;
  s_gl = gl != nullptr ? gl : &SystemGlApi();
  return previous;
}
