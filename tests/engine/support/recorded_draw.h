#pragma once
// Draws an object through the OpenGL renderer on the recording GL, inside a
// render pass, and counts the index entries it hands to GL. The renderer is
// made with the fixture: start the engine before (in SetUpTestSuite).

#include <limits>
#include <memory>

#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spatial.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "tests/engine/support/recording_gl.h"

struct RecordedDraw {
  // Index entries the object's draw hands to GL.
  int Draw(Spatial& object) {
    gl.calls.clear();
    const ScopedPlayerContext scoped(&context);
    object.Draw(renderer);
    int drawn = 0;
    for (const GlCall& call : gl.Named("DrawElements")) drawn += static_cast<int>(call.args[1]);
    return drawn;
  }

  // Draws the object in an earlier frame without a bound, so that the frames
  // a test counts find the driver's code for its states built.
  void DrawEarlierFrame(Spatial& object) {
    auto earlier = std::make_shared<SceneBudget>();
    earlier->SetFrameWorkLimit(std::numeric_limits<std::size_t>::max());
    const ScopedSceneBudget scope(earlier);
    Draw(object);
  }

  RecordingGl gl;
  ScopedGlApi use_gl{gl};
  RefPtr<VeldOGLRenderer> renderer_ref = new VeldOGLRenderer();
  VeldOGLRenderer& renderer = *renderer_ref;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
};
