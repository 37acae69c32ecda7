#pragma once
// What one draw of a mesh's triangles may cover on the screen, found from the
// transforms and viewport in force: each triangle's projected area, at most
// the viewport's, none for a triangle wholly outside the view volume and the
// whole viewport for one reaching behind the eye. Draws of few large
// triangles repeated cost their fill, which their index count does not show.

#include <cstddef>

class GlApi;
class TriMesh;

class ScreenFill {
 public:
  // Units of a frame's work that filling the whole viewport once costs, at
  // any size of the viewport: a frame's fill costs what its overdraw does.
  static constexpr double VIEWPORT_WORK = 8192.0;

  // Reads the modelview and projection matrices and the viewport from GL.
  explicit ScreenFill(GlApi& gl);

  // Pixels the mesh's triangles cover at most; the indices must fit its
  // vertices.
  std::size_t PixelsOf(const TriMesh& mesh) const;
  // The same in units of a frame's work.
  std::size_t WorkOf(const TriMesh& mesh) const;

 private:
  float m_clip[16] = {};  // projection x modelview, column-major
  double m_width = 0.0;
  double m_height = 0.0;
};
