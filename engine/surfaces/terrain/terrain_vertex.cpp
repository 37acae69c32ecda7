/*
 * Spreads enabling and disabling along the links, setting a vertex's own flag first so that
 * mutually linked vertices end the recursion.
 */
#include "engine/surfaces/terrain/terrain_vertex.h"

void TerrainVertex::Enable() {
  enabled = true;
  if (links[0] != nullptr && !links[0]->enabled) links[0]->Enable();
  if (links[1] != nullptr && !links[1]->enabled) links[1]->Enable();
}

void TerrainVertex::Disable() {
  enabled = false;
  if (links[0] != nullptr && links[0]->enabled) links[0]->Disable();
  if (links[1] != nullptr && links[1]->enabled) links[1]->Disable();
}
