#pragma once

// A grid sample of a terrain page with two dependency links: enabling a
// vertex enables the vertices it depends on, so the mesh has no cracks.
class TerrainVertex {
 public:
  void Enable();
  void Disable();

  TerrainVertex* links[2] = {nullptr, nullptr};
  bool enabled = false;
};
