#pragma once

class Renderer;
class Spatial;

// Detail that follows the viewer, set before a frame is drawn through the
// renderer's camera: every terrain page below the root is simplified for the
// eye and view direction taken into its model space, and every continuous-LOD
// mesh targets the finest level its size on screen pays for. Without a camera
// nothing changes.
void UpdateViewDetail(Spatial* root, const Renderer& renderer);

// Screen area, in the renderer's pixels, that a continuous-LOD mesh grants
// each of its triangles.
constexpr float kPixelsPerClodTriangle = 12.0f;
