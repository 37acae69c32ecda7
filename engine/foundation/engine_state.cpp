/*
 * Builds the one process-wide engine record on first use and binds DefaultRenderStates to the
 * table inside it.
 */
#include "engine/foundation/engine_state.h"

#include "engine/foundation/stream_factory_map.h"

EngineState::EngineState() = default;
EngineState::~EngineState() = default;

EngineState& GetEngineState() {
  static EngineState state;
  return state;
}

RenderState* (&DefaultRenderStates)[RS_QUANTITY] = GetEngineState().default_render_states;
