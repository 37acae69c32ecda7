#pragma once
// A picture bound from a GL texture a test made itself, and a vertex program
// that places vertices by the model-view-projection and colours them from
// local parameter 0.

#include <GL/glew.h>

#include "engine/foundation/image.h"

class GlImage : public Image {
 public:
  explicit GlImage(GLuint name) : m_name(name) {}
  int BindHostTexture(bool& uploaded, bool& mipmapped) override {
    glBindTexture(GL_TEXTURE_2D, m_name);
    uploaded = true;
    mipmapped = false;
    return BIND_OK;
  }

 private:
  GLuint m_name;
};

inline constexpr char kMvpColourVertexProgram[] =
    "!!ARBvp1.0\n"
    "PARAM mvp[4] = { state.matrix.mvp };\n"
    "DP4 result.position.x, mvp[0], vertex.position;\n"
    "DP4 result.position.y, mvp[1], vertex.position;\n"
    "DP4 result.position.z, mvp[2], vertex.position;\n"
    "DP4 result.position.w, mvp[3], vertex.position;\n"
    "MOV result.color, program.local[0];\n"
    "END\n";
