/*
 * Defines the renderer's type record, with OpenGLRenderer's record as its parent.
 */
#include "engine/render/veld_ogl_renderer.h"

const TypeRecord VeldOGLRenderer::TYPE("QsgVeldOGLRenderer", &OpenGLRenderer::TYPE);
