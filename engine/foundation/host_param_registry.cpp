/*
 * Keeps the installed hook set in the engine state; each install replaces it whole.
 */
#include "engine/foundation/host_param_registry.h"

#include "engine/foundation/engine_state.h"

void SetHostParamRegistryHooks(const HostParamRegistryHooks& hooks) {
  GetEngineState().host_param_hooks = hooks;
}

const HostParamRegistryHooks& GetHostParamRegistryHooks() {
  return GetEngineState().host_param_hooks;
}
