#pragma once

#include "engine/foundation/camera.h"

// A camera that loads its frustum into the GL projection matrix and its
// normalised viewport, scaled to the target size in pixels, into the GL viewport.
class OpenGLCamera : public Camera {
 public:
  static const TypeRecord TYPE;
  static constexpr int STREAM_SIZE = 8;

  OpenGLCamera() = default;
  // Applies frustum, viewport and frame at once.
  OpenGLCamera(float scale_x, float scale_y);

  static int RegisterStreamFactory();
  static Object* CreateFromStream(Stream& stream);

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  // A stored viewport that gives no pixel rectangle (GetPixelViewport) keeps
  // the defaults: the whole target, scales 0.
  void Load(Stream& stream, StreamLink& link) override;
  void Save(Stream& stream) const override;
  StringTree* BuildStringTree(bool full) const override;
  int GetMemorySize() const override;
  int GetStreamSize() const override { return Camera::GetStreamSize() + STREAM_SIZE; }
  void ApplyResize(int width, int height) override;
  void ApplyFrustum() override;
  // Sets nothing when GetPixelViewport gives no rectangle.
  void ApplyViewport() override;

  // The GL viewport rectangle the camera sets: x, y, width, height, each
  // truncated toward zero. False, with rect untouched, when a value is not
  // finite or outside the int range, or the width or height is negative
  // (GL refuses that).
  bool GetPixelViewport(int rect[4]) const;

  float viewport_scale_x = 0.0f;
  float viewport_scale_y = 0.0f;

 protected:
  ~OpenGLCamera() override = default;
};
