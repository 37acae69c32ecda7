#pragma once
// Where the player effect gets its renderer: the start-up installs the
// back end's creator; without one the effect updates its scene but draws
// nothing.

class Renderer;

struct OxaRendererFactory {
  // A new renderer of that size (not yet counted), or null.
  Renderer* (*create)(int width, int height) = nullptr;
  // The capability scan run at initialisation; its result is initialize's.
  int (*scan_capabilities)(Renderer* renderer) = nullptr;
  // Turns on the vertex arrays before a scene is drawn.
  void (*enable_vertex_array)(Renderer* renderer) = nullptr;
};

void SetOxaRendererFactory(const OxaRendererFactory& factory);
const OxaRendererFactory& GetOxaRendererFactory();
