#pragma once

#include "engine/render/opengl_renderer.h"

// The renderer the scene player owns: the OpenGL renderer, 320 x 200 by default.
class VeldOGLRenderer : public OpenGLRenderer {
 public:
  static const TypeRecord TYPE;

  VeldOGLRenderer() : OpenGLRenderer(320, 200) {}
  VeldOGLRenderer(int width, int height) : OpenGLRenderer(width, height) {}

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }

 protected:
  ~VeldOGLRenderer() override = default;
};
