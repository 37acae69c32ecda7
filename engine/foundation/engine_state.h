#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/foundation/host_param_registry.h"
#include "engine/foundation/object_id_allocator.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/ref_ptr.h"
#include "engine/foundation/render_state.h"

class Image;
class StreamFactoryMap;
struct RendererNode;

// Everything the engine keeps for the whole process, in one record. StartEngine
// fills the registries in their fixed order and StopEngine empties them in
// reverse; the ID allocator and the live-object count last as long as the
// process. The record owns the factory map and the default render states; the
// other entries point at objects owned elsewhere.
struct EngineState {
  EngineState();
  ~EngineState();
  EngineState(const EngineState&) = delete;
  EngineState& operator=(const EngineState&) = delete;

  // Stream type name to factory; made by the first registration.
  std::unique_ptr<StreamFactoryMap> factories;
  // The plain table of each render-state kind's default instance that the
  // renderer and the state stack read (DefaultRenderStates).
  RenderState* default_render_states[RS_QUANTITY] = {};
  ObjectIdAllocator id_allocator;
  int live_objects = 0;
  // Renderers alive, newest first; textures and shaders free their GL names through them.
  RendererNode* renderers = nullptr;
  // Named images, for look-up by name; an image enters at construction and leaves at destruction.
  std::map<std::string, Image*> image_catalogue;
  PlayerContextStack player_contexts;
  HostParamRegistryHooks host_param_hooks;
  bool timing_message_shown = false;
  // Advanced by every change that can alter a render-state resolve; starts above
  // the 0 that marks a subtree never resolved.
  std::uint64_t render_state_epoch = 1;
  // Advanced by every change of a controller chain's next links or of a
  // controller's parameter ID: look-up answers kept before it are stale.
  std::uint64_t controller_chain_epoch = 1;
  // Owners of the default render states; last, so that they go first.
  RefPtr<RenderState> default_state_holders[RS_QUANTITY];
};

// The one engine state of the process.
EngineState& GetEngineState();
