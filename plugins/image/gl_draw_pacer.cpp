#include "plugins/image/gl_draw_pacer.h"

namespace {

// Longest wait for one batch, in nanoseconds: a batch takes far less, and a
// GL that never signals does not hold the frame.
constexpr GLuint64 kBatchWaitNs = 1000000000;

bool has_fences() {
  return glFenceSync != nullptr && glClientWaitSync != nullptr && glDeleteSync != nullptr;
}

}  // namespace

GlDrawPacerC::~GlDrawPacerC() {
  if (m_previous != nullptr) glDeleteSync(m_previous);
}

void GlDrawPacerC::between_batches() {
  if (!has_fences()) {
    glFinish();
    return;
  }
  // The GL may still hold immediate-mode vertices of its own: a fence covers only what was flushed.
  glFlush();
  GLsync issued = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (m_previous != nullptr) {
    glClientWaitSync(m_previous, GL_SYNC_FLUSH_COMMANDS_BIT, kBatchWaitNs);
    glDeleteSync(m_previous);
  }
  m_previous = issued;
}
