/*
 * Gives passes free functions over the single context stack in the engine state, and holds the
 * plug-in's time base.
 */
#include "engine/foundation/player_context_stack.h"

#include "core/document/time_base.h"
#include "engine/foundation/engine_state.h"
#include "engine/foundation/player_context.h"

PlayerContextStack& PlayerContextStack::Instance() {
  return GetEngineState().player_contexts;
}

void push_player_context(PlayerContext* context) {
  PlayerContextStack::Instance().Push(context);
}

PlayerContext* current_player_context() {
  return PlayerContextStack::Instance().Top();
}

void pop_player_context() {
  PlayerContextStack::Instance().Pop();
}

TimeBaseC& plugin_time_base() {
  // Built on the first call and shared by later ones, so changes made through the reference
  // persist.
  static TimeBaseC time_base(120, 4, 2);
  return time_base;
}
