#pragma once
// Keeps a long run of GL draws from queuing fill that the frame's clock cannot
// see: the GL may draw what it is given only when it is flushed, so a clock
// read between draws would not count their cost. Between two batches of draws
// the pacer waits until the batch before the last one is drawn, so at most one
// batch is still queued when the clock is read.
//
// Needs the GL context current for its whole life; owns the fence it keeps.

#include <GL/glew.h>

class GlDrawPacerC {
 public:
  GlDrawPacerC() = default;
  ~GlDrawPacerC();
  GlDrawPacerC(const GlDrawPacerC&) = delete;
  GlDrawPacerC& operator=(const GlDrawPacerC&) = delete;

  // Called after a batch, before the next one: marks the batch just issued
  // and waits for the one before it (without fences: for everything).
  void between_batches();

 private:
  GLsync m_previous = nullptr;
};
