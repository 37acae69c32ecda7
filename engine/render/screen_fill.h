#pragma once
// What a draw may cover on the screen, found from the GL state in force (the
// transforms, the viewport, the point size and the line width). A triangle or
// quad covers its part inside the view volume, projected; a point its size
// squared and a line its length in view times its width, when in view; each
// at most the viewport. A draw under a vertex program is told the same way,
// from its stored vertices under the modelview and projection matrices the
// program is given: what a program moves beyond them is not known before the
// draw. Draws of few large primitives repeated cost their fill, which their
// vertex or index count does not show.

#include <cstddef>

class GlApi;
class TriMesh;
class Vector3;

class ScreenFill {
 public:
  // Units of a frame's work that filling the whole viewport once costs, at
  // any size of the viewport: a frame's fill costs what its overdraw does.
  static constexpr double VIEWPORT_WORK = 8192.0;

  // Reads the modelview and projection matrices, the viewport, the point
  // size and the line width from GL.
  explicit ScreenFill(GlApi& gl);

  double GetViewportPixels() const { return m_width * m_height; }

  // Pixels one primitive may cover, its corners given in the coordinates of
  // the modelview in force. A quad is planar and convex, as the effects
  // build theirs.
  double TrianglePixels(const Vector3& a, const Vector3& b, const Vector3& c) const;
  double QuadPixels(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) const;
  // Quads of count vertices, each vertex stride floats on from the last with
  // its position at offset floats (stride 8, offset 5 for GL_T2F_N3F_V3F).
  double QuadsPixels(const float* vertices, int count, int stride, int offset) const;
  double PointPixels(const Vector3& p) const;
  double LinePixels(const Vector3& a, const Vector3& b) const;

  // Pixels the mesh's triangles cover at most; the indices must fit its
  // vertices.
  std::size_t PixelsOf(const TriMesh& mesh) const;
  // Units of a frame's work one draw of the mesh's triangles costs.
  std::size_t WorkOf(const TriMesh& mesh) const;
  // Units one draw costs whose primitives may cover the pixels given.
  std::size_t WorkOfDraw(double pixels) const;

 private:
  // Pixels the convex polygon of count corners (at most four) covers inside
  // the view volume.
  double PolygonPixels(const Vector3* corners, int count) const;

  float m_clip[16] = {};  // projection x modelview, column-major
  double m_width = 0.0;
  double m_height = 0.0;
  double m_point_size = 1.0;
  double m_line_width = 1.0;
};
