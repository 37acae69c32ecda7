/*
 * Reads and increments the single change counter kept in the engine state.
 */
#include "engine/foundation/render_state_epoch.h"

#include "engine/foundation/engine_state.h"

std::uint64_t RenderStateEpoch::Get() {
  return GetEngineState().render_state_epoch;
}

void RenderStateEpoch::Advance() {
  ++GetEngineState().render_state_epoch;
}
