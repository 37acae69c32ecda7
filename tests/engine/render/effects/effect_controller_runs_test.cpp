// Effects that run their controllers at a time of their own for every flare or
// trail step pay each run's work (Controller::GetUpdateWork) before any runs;
// a trail pays each step's rewinds of its mesh and ancestors before any runs.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "engine/animation/ik_controller.h"
#include "engine/animation/skin_controller.h"
#include "engine/foundation/alpha_state.h"
#include "engine/foundation/controller.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/effects/effect_billboard_with_trail.h"
#include "engine/render/effects/effect_stream.h"
#include "engine/render/render_registry.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/support/engine_scene_fakes.h"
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

// Drives no parameter; counts the look-ups that ask it.
class KeylessController : public Controller {
 public:
  static inline const TypeRecord TYPE{"QsgKeylessController", &Controller::TYPE};
  explicit KeylessController(int* tests) : m_tests(tests) {}
  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  bool MatchesParamId(int) const override {
    ++*m_tests;
    return false;
  }
  bool Update(float) override { return true; }

 private:
  int* m_tests;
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

uint32_t ReadWord(const std::vector<uint8_t>& data, std::size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, data.data() + at, sizeof value);
  return value;
}

// The saved graph under root, where the one list that names `named` once
// names it `names` times.
std::vector<uint8_t> SavedNamingTimes(Object* root, const Object* named, uint32_t names) {
  ::Stream probe;
  probe.AddTopLevel(root);
  probe.RegisterAll();
  const uint32_t id = probe.GetLinkId(named);
  probe.ClearRegistration();
  ::Stream out;
  out.AddTopLevel(root);
  std::vector<uint8_t> data;
  EXPECT_TRUE(out.SaveToBuffer(data));
  std::size_t found = 0;
  int matches = 0;
  for (std::size_t at = 0; at + 8 <= data.size(); ++at) {
    if (ReadWord(data, at) == 1 && ReadWord(data, at + 4) == id) {
      found = at;
      ++matches;
    }
  }
  EXPECT_EQ(1, matches) << "the list's count and its one name";
  std::vector<uint8_t> names_bytes(4 * static_cast<std::size_t>(names));
  for (uint32_t i = 0; i < names; ++i) std::memcpy(names_bytes.data() + 4 * i, &id, sizeof id);
  std::memcpy(data.data() + found, &names, sizeof names);
  data.erase(data.begin() + static_cast<std::ptrdiff_t>(found + 4),
             data.begin() + static_cast<std::ptrdiff_t>(found + 8));
  data.insert(data.begin() + static_cast<std::ptrdiff_t>(found + 4), names_bytes.begin(), names_bytes.end());
  return data;
}

// A trail on a mesh under a node; the mesh or the node names in its
// render-state list, `names` times, an alpha state driven by a controller.
struct RewoundScene {
  RefPtr<Node> root;
  RefPtr<EffectBillboardWithTrail> trail;
  RefPtr<WorkingController> state_controller;
};

RewoundScene TrailOverNamedState(bool on_mesh, uint32_t names, std::size_t work) {
  RefPtr<Node> root(new Node());
  RefPtr<TriMesh> mesh(new TriMesh(1, new SmartVector3fDataContainer(1), nullptr, nullptr, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr));
  root->AttachChild(mesh);
  RefPtr<AlphaState> state(new AlphaState());
  if (on_mesh) {
    mesh->SetRenderState(state);
  } else {
    root->SetRenderState(state);
  }
  const std::vector<uint8_t> data = SavedNamingTimes(root, state, names);
  const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
  RewoundScene scene;
  if (tops.size() != 1 || tops[0]->CastTo<Node>() == nullptr) {
    ADD_FAILURE() << "loaded";
    return scene;
  }
  scene.root = tops[0]->CastTo<Node>();
  Spatial* holder = on_mesh ? scene.root->GetChild(0).Get() : static_cast<Spatial*>(scene.root.Get());
  EXPECT_EQ(static_cast<int>(names), holder->GetRenderStateCount());
  scene.state_controller = new WorkingController(0, work);
  holder->GetRenderStateAt(0)->AttachController(scene.state_controller);
  scene.trail = new EffectBillboardWithTrail();
  scene.trail->trail_steps = 8;
  scene.root->GetChild(0)->AttachEffect(scene.trail);
  return scene;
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

// The effects look their controllers up by parameter: a trail at each draw, a
// stream at each draw before its flares. However many steps and draws a pass
// makes, it walks the effect's chain once for each parameter: a chain of N
// keyless controllers on a trail of S steps drawn D times costs the pass
// 3 N tests, not 3 N (S + 2) D. Outside a pass a trail walks it once a draw;
// a stream on a spent frame looks nothing up.
TEST_F(EffectControllerRunsTest, LookUpsWalkTheChainOncePerPassOrDraw) {
  constexpr int kKeyless = 1000;
  constexpr int kDraws = 4;
  const struct Row {
    const char* what;
    std::function<Drawn()> build;
    int params;  // looked up
    int found;   // the parameter a controller after the keyless ones drives
    bool in_pass;
    bool spent;
    int walks;  // of the whole chain, for all the draws
  } rows[] = {
      {"a trail of 256 steps in a pass", Trail, 3, 10251, true, false, 3},
      {"a trail of 256 steps outside a pass", Trail, 3, 10251, false, false, 3 * kDraws},
      {"a stream in a pass", Stream, 5, 10254, true, false, 5},
      {"a stream on a spent frame", Stream, 5, 10254, true, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto budget = std::make_shared<SceneBudget>("lookups.oxa");
    const ScopedSceneBudget scope(budget);
    const Drawn drawn = row.build();
    if (auto* trail = dynamic_cast<EffectBillboardWithTrail*>(drawn.effect.Get())) trail->trail_steps = 256;
    int tests = 0;
    for (int k = 0; k < kKeyless; ++k) ASSERT_TRUE(drawn.effect->AttachController(new KeylessController(&tests)));
    RefPtr<WorkingController> found(new WorkingController(row.found, 1));
    drawn.effect->AttachController(found);
    PlayerContext record(PlayerContext::CONTEXT_RENDER);
    std::unique_ptr<ScopedPlayerContext> pass;
    if (row.in_pass) pass = std::make_unique<ScopedPlayerContext>(&record);
    budget->BeginFrame();
    if (row.spent) budget->TakeFrameWork(SceneBudget::DEFAULT_FRAME_WORK_LIMIT + 1);
    for (int d = 0; d < kDraws; ++d) drawn.effect->Draw();
    EXPECT_EQ(row.walks * kKeyless, tests);
    EXPECT_EQ(row.spent ? 0 : 1, found->runs > 0 ? 1 : 0) << "the controller found runs";
  }
}

// Controllers on the trail's mesh that walk a list of their own at every run,
// besides what they pay themselves: an IK controller its joints and goals, a
// skin its bones. The trail runs them at each step and once more at the
// frame's time, and pays each walk before any runs.
TEST_F(EffectControllerRunsTest, TrailStepsPayTheListsTheirControllersWalk) {
  constexpr int kSteps = 8;
  constexpr std::size_t kMany = 10000;
  const struct Row {
    const char* what;
    std::function<RefPtr<Controller>(std::size_t)> make;  // with n entries in each list
    std::size_t lists;
  } rows[] = {
      {"an IK controller's joints and goals",
       [](std::size_t n) -> RefPtr<Controller> {
         return new IKController(std::vector<RefPtr<IKJoint>>(n), std::vector<RefPtr<IKGoal>>(n), 0, 0);
       },
       2},
      {"a skin's bones",
       [](std::size_t n) -> RefPtr<Controller> {
         RefPtr<SkinController> skin(new SkinController());
         for (std::size_t b = 0; b < n; ++b) skin->AddBone(nullptr, {});
         return RefPtr<Controller>(skin.Get());
       },
       1},
  };
  // The frame's work for one draw of the trail over a mesh carrying the controller.
  const auto draw = [&](const Row& row, std::size_t n) {
    const auto budget = std::make_shared<SceneBudget>("trails.oxa");
    budget->SetFrameWorkLimit(std::size_t{1} << 30);
    const ScopedSceneBudget scope(budget);
    const Drawn drawn = Trail();
    static_cast<EffectBillboardWithTrail*>(drawn.effect.Get())->trail_steps = kSteps;
    EXPECT_TRUE(drawn.owner->AttachController(row.make(n)));
    budget->BeginFrame();
    drawn.effect->Draw();
    return budget->GetFrameWork();
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::size_t one = draw(row, 1);
    const std::size_t many = draw(row, kMany);
    EXPECT_EQ(one + (kSteps + 1) * row.lists * (kMany - 1), many) << "each run's walks, paid";
  }
}

// A render state named many times in the list of the mesh or of its parent:
// every trail step updates the list's every entry, so each step pays a check
// per entry and the state's controllers. Without room for them the trail and
// its quads are refused before any rewind runs.
TEST_F(EffectControllerRunsTest, TrailStepsPayTheRenderStateListsTheyRewind) {
  constexpr uint32_t kNames = 10000;
  constexpr std::size_t kWork = 1000;
  PlayerContext context(PlayerContext::CONTEXT_RENDER);
  // Paid units and the state controller's runs for one draw of the trail.
  const auto draw = [&](bool on_mesh, uint32_t names, std::size_t work, std::size_t room) {
    const auto budget = std::make_shared<SceneBudget>("trails.oxa");
    budget->SetFrameWorkLimit(room);
    const ScopedSceneBudget scope(budget);
    const RewoundScene scene = TrailOverNamedState(on_mesh, names, work);
    const ScopedPlayerContext pass(&context);
    budget->BeginFrame();
    gl.calls.clear();
    scene.trail->Draw();
    return std::make_pair(budget->GetFrameWork(), scene.state_controller->runs);
  };
  constexpr std::size_t kRoom = std::size_t{1} << 30;
  // Eight steps and the run back to the frame's time.
  constexpr std::size_t kRewinds = 8 + 1;
  for (const bool on_mesh : {true, false}) {
    SCOPED_TRACE(on_mesh ? "named by the mesh" : "named by the mesh's parent");
    const auto once = draw(on_mesh, 1, 1, kRoom);
    const auto many = draw(on_mesh, kNames, kWork, kRoom);
    // In a pass the state updates once at each time however often it is named.
    EXPECT_EQ(static_cast<int>(kRewinds), once.second);
    EXPECT_EQ(static_cast<int>(kRewinds), many.second);
    EXPECT_EQ(once.first + kRewinds * ((kNames - 1) + (kWork - 1)), many.first)
        << "a check per entry and the state's controllers at every rewind";
    // Room for one walk of the list, not for a walk a step.
    const auto refused = draw(on_mesh, kNames, kWork, once.first + kNames);
    EXPECT_EQ(0, refused.second) << "no rewind ran";
    EXPECT_EQ(0, gl.Count("Begin") + gl.Count("DrawArrays")) << gl.Names();
    EXPECT_LE(refused.first, once.first + kNames);
  }
}

}  // namespace
