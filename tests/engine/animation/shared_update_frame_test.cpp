// Streams whose references reach one heavy controller many times: a render
// state named 16,384 times whose chain starts at a point controller, and
// 2,048 nodes whose chains start at one point controller. Played as a player
// plays a frame, each stored controller runs once in the pass, so the points
// move by one update's motion, not one a reference.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/point_controller.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/polypoint.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/spatial.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/player_update_passes.h"

namespace {

// A point controller that counts its updates and the points they move.
class CountingPointController : public PointController {
 public:
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<CountingPointController>(); }

  bool Update(float time) override {
    ++updates;
    if (const Polypoint* points = GetPoints()) moved += static_cast<std::size_t>(points->GetActiveQuantity());
    return PointController::Update(time);
  }

  int updates = 0;
  std::size_t moved = 0;
};

// Point controllers load as counting ones while it lives.
class CountPointControllers {
 public:
  CountPointControllers() : m_plain(*StreamFactoryMap::Find(m_type)) {
    StreamFactoryMap::Register(m_type,
                               StreamFactory{&CountingPointController::CreateFromStream, m_plain.create_default});
  }
  ~CountPointControllers() { StreamFactoryMap::Register(m_type, m_plain); }
  CountPointControllers(const CountPointControllers&) = delete;
  CountPointControllers& operator=(const CountPointControllers&) = delete;

 private:
  const char* m_type = PointController::TYPE.GetName();
  StreamFactory m_plain;
};

std::vector<uint8_t> ReadCorpusFile(const std::string& name) {
  std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Every counting controller reachable from the top-level objects.
std::vector<CountingPointController*> Counters(const std::vector<RefPtr<Object>>& tops) {
  std::vector<CountingPointController*> counters;
  Stream objects;
  for (const RefPtr<Object>& top : tops) objects.AddTopLevel(top);
  objects.RegisterAll();
  for (int i = 0; i < objects.GetRegisteredCount(); ++i) {
    if (auto* counter = dynamic_cast<CountingPointController*>(objects.GetRegistered(i))) counters.push_back(counter);
  }
  objects.ClearRegistration();
  return counters;
}

class SharedUpdateFrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(SharedUpdateFrameTest, FoundStreamsRunEachStoredControllerOnceAFrame) {
  const CountPointControllers counting;
  for (const char* name : {"frame_render_state_refs", "frame_shared_chains"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> data = ReadCorpusFile(name);
    ASSERT_FALSE(data.empty());
    auto budget = std::make_shared<SceneBudget>(std::string(name) + ".oxa");
    const ScopedSceneBudget scope(budget);
    const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    ASSERT_FALSE(tops.empty());
    const std::vector<CountingPointController*> counters = Counters(tops);
    ASSERT_FALSE(counters.empty());
    std::size_t points = 0;
    for (const CountingPointController* c : counters) {
      if (const Polypoint* p = c->GetPoints()) points += static_cast<std::size_t>(p->GetActiveQuantity());
    }
    EXPECT_GE(points, 4096u) << "the payload's points";

    PlayerContext record(PlayerContext::CONTEXT_RENDER);
    for (int frame = 1; frame <= 2; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const ScopedPlayerContext pushed(&record);
      budget->BeginFrame();
      for (const RefPtr<Object>& top : tops) {
        if (Spatial* root = top->CastTo<Spatial>()) PlayerUpdatePasses(*root, 0.5f);
      }
      int updated = 0;
      std::size_t moved = 0;
      for (const CountingPointController* c : counters) {
        EXPECT_LE(c->updates, frame) << "once a frame however many references reach it";
        updated += c->updates == frame ? 1 : 0;
        moved += c->moved;
      }
      EXPECT_GT(updated, 0);
      EXPECT_LE(moved, frame * points) << "each stored point moves once a frame";
    }
  }
}

}  // namespace
