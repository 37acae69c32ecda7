/*
 * Runs two start and stop rounds and checks that the default render state table, the holders in
 * the engine state and the live object count agree after each step. The count is compared with a
 * baseline taken while the engine is stopped.
 */
#include <gtest/gtest.h>

#include "engine/foundation/engine_state.h"
#include "engine/foundation/object.h"
#include "engine/foundation/render_state.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/startup/engine_startup.h"

namespace {

// Start-up fills the engine state and stop empties it again, as often as asked,
// leaving no engine object alive behind it.
TEST(EngineStateTest, StartAndStopFillAndEmptyTheRecord) {
  StopEngine();
  const int live_before = Object::GetLiveObjectCount();
  for (int round = 0; round < 2; ++round) {
    StartEngine();
    // Held by reference, so the check after StopEngine reads the emptied state and not an earlier
    // copy.
    const EngineState& state = GetEngineState();
    ASSERT_NE(nullptr, state.factories);
    for (int kind = 0; kind < RS_QUANTITY; ++kind) {
      ASSERT_NE(nullptr, DefaultRenderStates[kind]) << kind;
      EXPECT_EQ(kind, DefaultRenderStates[kind]->GetKind());
      EXPECT_EQ(state.default_state_holders[kind].Get(), DefaultRenderStates[kind]);
    }
    EXPECT_EQ(live_before + RS_QUANTITY, Object::GetLiveObjectCount());

    StopEngine();
    EXPECT_EQ(nullptr, state.factories);
    for (int kind = 0; kind < RS_QUANTITY; ++kind) EXPECT_EQ(nullptr, DefaultRenderStates[kind]) << kind;
    EXPECT_EQ(live_before, Object::GetLiveObjectCount());
  }
}

}  // namespace
