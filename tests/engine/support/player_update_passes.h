#pragma once
// The update passes a player runs over a scene's root each frame, at the
// scene's time: render states, pre-process controllers, world state and
// transforms, bounds, post-process controllers.

#include "engine/foundation/spatial.h"

inline void PlayerUpdatePasses(Spatial& root, float seconds) {
  root.ResolveRenderStates(nullptr);
  root.UpdatePreprocessControllers(seconds);
  root.UpdateWorldState(seconds);
  root.ComputeWorldBound();
  root.UpdatePostprocessControllers(seconds);
}
