#pragma once

#include <gtest/gtest.h>

#include "core/document/time_base.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/startup/engine_startup.h"
#include "platform/message_box.h"
#include "plugins/scene_player/oxa_param_registry.h"

// A started engine, a 120/4/2 time base, a parameter registry and a recorder
// standing in for message boxes.
class VeldFixture : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }

  // A record of the pass kind with the time base and the registry.
  PlayerContext Record(int kind, int ticks = 0) {
    PlayerContext record(kind);
    record.time_base = &m_time_base;
    record.param_registry = m_registry.get();
    record.set_ticks(ticks);
    return record;
  }

  TimeBaseC m_time_base{120, 4, 2};
  ReleasablePtr<OxaParamRegistryC> m_registry{new OxaParamRegistryC()};
  platform::MessageBoxRecorder m_boxes;
};
