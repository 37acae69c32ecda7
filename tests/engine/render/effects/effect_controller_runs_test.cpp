// Effects that run their controllers at a time of their own for every flare or
// trail step pay each run's work (Controller::GetUpdateWork) before any runs.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>

#include "engine/foundation/controller.h"
#include "engine/foundation/node.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// Answers one parameter ID, writes nothing, counts its runs and claims the
// work of a keyed controller.
class WorkingController : public Controller {
 public:
  static inline const TypeRecord TYPE{"QsgWorkingController", &Controller::TYPE};
  WorkingController(int param_id, std::size_t work) : m_param_id(param_id), m_work(work) {}
  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  bool MatchesParamId(int param_id) const override { return param_id == m_param_id; }
  bool Update(float) override {
    ++runs;
    return true;
  }
  std::size_t GetUpdateWork() const override { return m_work; }

  int runs = 0;

 private:
  int m_param_id;
  std::size_t m_work;
};

// An effect drawn by its owner, which the scene holds.
struct Drawn {
  RefPtr<Spatial> owner;
  RefPtr<EffectState> effect;
};

Drawn Stream() {
  RefPtr<EffectStream> effect(new EffectStream());
  effect->SetSeed(7);
  effect->threads = 2;
  effect->flares = 8;
  effect->length = 100;
  RefPtr<Node> owner(new Node());
  owner->AttachEffect(effect);
  return {owner, effect};
}

Drawn Trail() {
  RefPtr<EffectBillboardWithTrail> effect(new EffectBillboardWithTrail());
  effect->emitter_shape = 1;
  effect->trail_steps = 5;
  RefPtr<TriMesh> owner(new TriMesh(1, new SmartVector3fDataContainer(1), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr));
  owner->AttachEffect(effect);
  return {owner, effect};
}

class EffectControllerRunsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  // Draws the effect once with a controller of that work on the parameter;
  // answers the frame's work and the controller's runs.
  std::pair<std::size_t, int> DrawWith(const std::function<Drawn()>& build, int param_id, std::size_t work,
                                       std::size_t room = std::size_t{1} << 30) {
    const auto budget = std::make_shared<SceneBudget>("effects.oxa");
    budget->SetFrameWorkLimit(room);
    const ScopedSceneBudget scope(budget);
    const Drawn drawn = build();
    RefPtr<WorkingController> controller(new WorkingController(param_id, work));
    drawn.effect->AttachController(controller);
    budget->BeginFrame();
    drawn.effect->Draw();
    return {budget->GetFrameWork(), controller->runs};
  }

  RecordingGl gl;
  ScopedGlApi scoped{gl};
};

TEST_F(EffectControllerRunsTest, EachRunPaysItsWorkBeforeAnyRuns) {
  constexpr std::size_t kKeys = 1000;
  const struct Row {
    const char* what;
    std::function<Drawn()> build;
    int param_id;
    int runs;
  } rows[] = {
      {"a stream's flares (2 threads of 8)", Stream, 10254, 16},
      {"a trail's steps and the run back to the frame's time", Trail, 10251, 5 + 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto light = DrawWith(row.build, row.param_id, 1);
    const auto heavy = DrawWith(row.build, row.param_id, kKeys);
    EXPECT_EQ(row.runs, light.second);
    EXPECT_EQ(row.runs, heavy.second);
    EXPECT_EQ(light.first + static_cast<std::size_t>(row.runs) * (kKeys - 1), heavy.first) << "units paid";
    // Room for the light controller's draw only: the heavy one runs not at all.
    const auto refused = DrawWith(row.build, row.param_id, kKeys, light.first);
    EXPECT_EQ(0, refused.second);
    EXPECT_LE(refused.first, light.first);
  }
}

}  // namespace
