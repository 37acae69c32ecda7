/*
 * Keeps one process-wide set of renderer hooks, built on first use and replaced whole by each
 * install.
 */
#include "plugins/scene_player/oxa_renderer_factory.h"

namespace {

OxaRendererFactory& Factory() {
  static OxaRendererFactory factory;
  return factory;
}

}  // namespace

void SetOxaRendererFactory(const OxaRendererFactory& factory) {
  Factory() = factory;
}

const OxaRendererFactory& GetOxaRendererFactory() {
  return Factory();
}
