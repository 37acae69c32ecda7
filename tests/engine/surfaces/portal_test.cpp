#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/billboard_node.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/dlod_node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/portals/portal.h"
#include "platform/debug_output.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/scene_probes.h"
#include "tests/engine/surfaces/surface_test_support.h"

namespace {

// Logs its name and the number of culling planes in force when drawn.
class PlaneProbe : public Node {
 public:
  PlaneProbe(const char* name, std::vector<std::string>* log) : m_log(log) { SetName(name); }
  void Draw(Renderer& renderer) override {
    m_log->push_back(std::string(GetName()) + " " + std::to_string(renderer.GetCamera()->GetPlaneQuantity()));
  }

 private:
  std::vector<std::string>* m_log;
};

// A unit square in the plane x = 0, wound so that its edge planes face into
// the view of an eye on the positive x side (or the negative side).
std::vector<Vector3> Doorway(bool seen_from_positive) {
  std::vector<Vector3> square = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
  if (!seen_from_positive) std::reverse(square.begin(), square.end());
  return square;
}

// Counts its destructions.
class CountedPortal : public Portal {
 public:
  explicit CountedPortal(int* destroyed) : Portal(Doorway(true), nullptr, true), m_destroyed(destroyed) {}

 protected:
  ~CountedPortal() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

class PortalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }

  void SetUp() override {
    camera->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
    renderer.SetCamera(camera);
    // Room a on x > 0, room b on x < 0, a doorway between them each way.
    a_to_b = new Portal(Doorway(true), nullptr, true);
    b_to_a = new Portal(Doorway(false), nullptr, true);
    a = new ConvexRegion({a_to_b}, new PlaneProbe("a", &log));
    b = new ConvexRegion({b_to_a}, new PlaneProbe("b", &log));
    a_to_b->SetAdjacentRegion(b);
    b_to_a->SetAdjacentRegion(a);
    manager->model_plane = Plane(Vector3(1, 0, 0), 0.0f);
    manager->SetPositiveChild(a);
    manager->SetNegativeChild(b);
    manager->UpdateWorldState(0.0f);
  }

  void Look(const Vector3& location, const Vector3& direction) {
    camera->SetFrame(location, Vector3(0, 0, 1).Cross(direction), Vector3(0, 0, 1), direction);
  }

  std::vector<std::string> Draw(ConvexRegionManager& root) {
    log.clear();
    root.Draw(renderer);
    EXPECT_EQ(Camera::FRUSTUM_PLANES, camera->GetPlaneQuantity());
    return log;
  }

  // A stream of the scene-graph fuzzer's corpus, loaded as a player loads it.
  static std::vector<RefPtr<Object>> LoadCorpusStream(const char* name) {
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(data.empty()) << name;
    return LoadTopLevelAsAPlayer(data.data(), data.size());
  }

  static void CollectRegions(const Node& node, std::vector<ConvexRegion*>& regions) {
    for (int i = 0; i < node.GetQuantity(); ++i) {
      RefPtr<Spatial> child = node.GetChild(i);
      if (!child) continue;
      if (auto* region = child->CastTo<ConvexRegion>()) regions.push_back(region);
      if (const auto* inner = child->CastTo<Node>()) CollectRegions(*inner, regions);
    }
  }

  // Updates and draws one frame as a player does, through the scene's first
  // camera and within the budget when there is one.
  void PlayFrame(Node& root, const std::shared_ptr<SceneBudget>& budget) {
    const ScopedSceneBudget scope(budget);
    if (budget) budget->BeginFrame();
    root.UpdateWorldState(0.5f);
    root.ComputeWorldBound();
    RefPtr<Camera> eye = FirstCamera(root);
    ASSERT_TRUE(eye);
    eye->Update(0.5f);
    renderer.SetCamera(eye);
    renderer.calls.clear();
    renderer.DrawScene(&root);
    EXPECT_EQ(Camera::FRUSTUM_PLANES, eye->GetPlaneQuantity());
    renderer.SetCamera(camera);
  }

  std::vector<std::string> log;
  RefPtr<Camera> camera{new Camera()};
  RecordingRenderer renderer;
  RefPtr<ConvexRegion> a;
  RefPtr<ConvexRegion> b;
  RefPtr<Portal> a_to_b;
  RefPtr<Portal> b_to_a;
  RefPtr<ConvexRegionManager> manager{new ConvexRegionManager()};
};

TEST_F(PortalTest, EyeRegionDrawsWhatItsPortalsShow) {
  struct Case {
    const char* name;
    Vector3 location;
    Vector3 direction;
    bool open;
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {"in a, facing the doorway", {5, 0, 0}, {-1, 0, 0}, true, {"b 10", "a 6"}},
      {"in a, facing away", {5, 0, 0}, {1, 0, 0}, true, {"a 6"}},
      {"in a, doorway closed", {5, 0, 0}, {-1, 0, 0}, false, {"a 6"}},
      {"in b, facing the doorway", {-5, 0, 0}, {1, 0, 0}, true, {"a 10", "b 6"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a_to_b->open = b_to_a->open = c.open;
    Look(c.location, c.direction);
    EXPECT_EQ(c.drawn, Draw(*manager));
  }
}

TEST_F(PortalTest, EyeOutsideEveryRegionDrawsTheOutside) {
  manager->DetachNegativeChild();
  Look(Vector3(-0.5f, 0, 0), Vector3(1, 0, 0));
  EXPECT_TRUE(Draw(*manager).empty());
  manager->SetOutside(new PlaneProbe("outside", &log));
  EXPECT_EQ((std::vector<std::string>{"outside 6"}), Draw(*manager));
  // Moved forward by the near distance, the eye is in room a, and the
  // doorway just ahead shows room b.
  manager->near_plane_test = true;
  EXPECT_EQ((std::vector<std::string>{"b 10", "a 6"}), Draw(*manager));
}

TEST_F(PortalTest, PlanesStopAtTheCameraLimit) {
  // A chain of rooms, each seeing the next through the same doorway.
  std::vector<RefPtr<ConvexRegion>> chain;
  RefPtr<ConvexRegion> next;
  for (int i = 8; i >= 0; --i) {
    std::vector<RefPtr<Portal>> portals;
    if (next) portals.push_back(new Portal(Doorway(true), next, true));
    next = new ConvexRegion(portals, new PlaneProbe(std::to_string(i).c_str(), &log));
    next->UpdateWorldState(0.0f);
    chain.push_back(next);
  }
  Look(Vector3(5, 0, 0), Vector3(-1, 0, 0));
  log.clear();
  next->Draw(renderer);
  EXPECT_EQ((std::vector<std::string>{"8 32", "7 32", "6 30", "5 26", "4 22", "3 18", "2 14", "1 10", "0 6"}), log);
  EXPECT_EQ(Camera::FRUSTUM_PLANES, camera->GetPlaneQuantity());
}

TEST_F(PortalTest, MissingLinksAndDegeneratePortalsAreSkipped) {
  RefPtr<Portal> nowhere(new Portal(Doorway(true), nullptr, true));
  RefPtr<Portal> sliver(new Portal({{0, 0, 0}, {0, 1, 0}}, b, true));
  RefPtr<ConvexRegion> room(new ConvexRegion({nullptr, nowhere, sliver, a_to_b}, new PlaneProbe("room", &log)));
  room->UpdateWorldState(0.0f);
  b_to_a->open = false;
  Look(Vector3(5, 0, 0), Vector3(-1, 0, 0));
  log.clear();
  room->Draw(renderer);
  EXPECT_EQ((std::vector<std::string>{"b 10", "room 6"}), log);
  EXPECT_EQ(nullptr, room->GetPortal(0));

  // One portal held by two rooms alone is freed once, after both.
  int destroyed = 0;
  RefPtr<ConvexRegion> first(new ConvexRegion({new CountedPortal(&destroyed)}, nullptr));
  RefPtr<ConvexRegion> second(new ConvexRegion({first->GetPortal(0)}, nullptr));
  first = nullptr;
  EXPECT_EQ(0, destroyed);
  ASSERT_NE(nullptr, second->GetPortal(0));
  EXPECT_EQ(Doorway(true), second->GetPortal(0)->GetModelVertices());
  second = nullptr;
  EXPECT_EQ(1, destroyed);
}

TEST_F(PortalTest, SceneSurvivesAStream) {
  RefPtr<Portal> empty(new Portal({}, nullptr, false));
  empty->SetName("empty");
  RefPtr<ConvexRegion> c(new ConvexRegion({empty}, nullptr));
  manager->SetOutside(c);
  manager->near_plane_test = true;
  RefPtr<Object> loaded = LoadObject(SaveObject(manager));
  ConvexRegionManager* copy = loaded ? loaded->CastTo<ConvexRegionManager>() : nullptr;
  ASSERT_NE(nullptr, copy);
  EXPECT_TRUE(copy->near_plane_test);
  copy->UpdateWorldState(0.0f);
  RefPtr<Spatial> loaded_a = copy->GetPositiveChild();
  ConvexRegion* region = loaded_a ? loaded_a->CastTo<ConvexRegion>() : nullptr;
  ASSERT_NE(nullptr, region);
  ASSERT_EQ(1, region->GetPortalCount());
  Portal* door = region->GetPortal(0);
  ASSERT_NE(nullptr, door);
  EXPECT_EQ(Doorway(true), door->GetWorldVertices());
  EXPECT_TRUE(door->GetAdjacentRegion() != nullptr && door->GetAdjacentRegion()->GetPortal(0) != nullptr);
  Object* found = copy->FindByName("empty");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(0, found->CastTo<Portal>()->GetVertexCount());
}

TEST_F(PortalTest, PortalListedSeveralTimesIsWalkedOnceAndSavedAsListed) {
  RefPtr<ConvexRegion> room(new ConvexRegion({a_to_b, nullptr, a_to_b, a_to_b}, new PlaneProbe("room", &log)));
  room->UpdateWorldState(0.0f);
  b_to_a->open = false;
  Look(Vector3(5, 0, 0), Vector3(-1, 0, 0));
  log.clear();
  room->Draw(renderer);
  EXPECT_EQ((std::vector<std::string>{"b 10", "room 6"}), log);

  a_to_b->SetName("door");
  RefPtr<Object> loaded = LoadObject(SaveObject(room));
  for (Object* object : {static_cast<Object*>(room.Get()), loaded.Get()}) {
    ConvexRegion* region = object ? object->CastTo<ConvexRegion>() : nullptr;
    ASSERT_NE(nullptr, region);
    ASSERT_EQ(4, region->GetPortalCount());
    EXPECT_EQ(nullptr, region->GetPortal(1));
    EXPECT_TRUE(region->GetPortal(0) == region->GetPortal(2) && region->GetPortal(0) == region->GetPortal(3));
    ASSERT_EQ(1u, region->GetWalkedPortals().size());
    EXPECT_EQ(region->GetPortal(0), region->GetWalkedPortals()[0]);
    std::vector<Object*> found;
    region->CollectByName("door", found);
    EXPECT_EQ(1u, found.size());
  }
}

// Before it is done, each step of the walk is paid into the frame's work:
// each level of the search for the eye's region (1 each: the manager, then
// a), entering a region (1, its portal and its 3 child slots), a portal's
// culling and planes (its 4 corners), and entering a region's contents (1).
// Placing a portal's world corners is paid once for each new matrix of its
// region.
TEST_F(PortalTest, WalkPaysEachStepBeforeDoingIt) {
  struct Case {
    std::size_t limit;
    std::vector<std::string> drawn;
    std::size_t paid;
  };
  const Case cases[] = {
      {1, {}, 1},                 // the search does not reach a
      {6, {}, 2},                 // a is not entered
      {10, {}, 7},                // a's door is not paid
      {15, {}, 11},               // b is not
      {16, {}, 16},               // b's door back is not
      {20, {}, 20},               // b's contents are not
      {21, {"b 10"}, 21},         // a's contents are not
      {22, {"b 10", "a 6"}, 22},  // all paid
  };
  Look(Vector3(5, 0, 0), Vector3(-1, 0, 0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    auto budget = std::make_shared<SceneBudget>("portals.oxa");
    budget->SetFrameWorkLimit(c.limit);
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    budget->BeginFrame();
    manager->UpdateWorldState(0.0f);
    EXPECT_EQ(c.drawn, Draw(*manager));
    EXPECT_EQ(c.paid, budget->GetFrameWork());
    EXPECT_EQ(c.paid < 22, budget->IsFrameSpent());
  }

  auto budget = std::make_shared<SceneBudget>("portals.oxa");
  const ScopedSceneBudget scope(budget);
  budget->BeginFrame();
  manager->UpdateWorldState(0.0f);
  EXPECT_EQ(0u, budget->GetFrameWork()) << "placed by the same matrices already";
  a->local_translate.y = 1.0f;
  budget->BeginFrame();
  manager->UpdateWorldState(0.0f);
  EXPECT_EQ(4u, budget->GetFrameWork()) << "a's door moved";
  EXPECT_EQ(Vector3(0, 0, -1), a_to_b->GetWorldVertices()[0]);
}

// A region reached along several chains of portals is drawn along each, and
// walks its portals each time: the stream's first region sees two rooms
// through narrow windows, both lead to a third, and the third's door to the
// last room is in view only through the second window. Listed in either
// order, the last room is drawn.
TEST_F(PortalTest, RegionsShowWhatEveryPathToThemShows) {
  for (const char* name : {"portal_first_path", "portal_second_path"}) {
    SCOPED_TRACE(name);
    std::vector<RefPtr<Object>> tops = LoadCorpusStream(name);
    ASSERT_EQ(1u, tops.size());
    Node* root = tops[0]->CastTo<Node>();
    ASSERT_NE(nullptr, root);
    std::vector<ConvexRegion*> regions;
    CollectRegions(*root, regions);
    ASSERT_EQ(5u, regions.size());
    for (ConvexRegion* region : regions) {
      if (region->GetPortalCount() != 0) continue;
      ASSERT_TRUE(region->GetRepresentation());
      region->GetRepresentation()->SetName("last room");
    }
    PlayFrame(*root, nullptr);
    EXPECT_EQ(1, renderer.Count("DrawTriMesh last room")) << ::testing::PrintToString(renderer.calls);
    EXPECT_EQ(2, renderer.Count("DrawTriMesh"));
  }
}

// Counts its draws.
class DrawCounter : public Node {
 public:
  explicit DrawCounter(int* draws) : m_draws(draws) {}
  void Draw(Renderer&) override { ++*m_draws; }

 private:
  int* m_draws;
};

// A region that counts the draws asked of it: one per portal passed.
class AskedRegion : public ConvexRegion {
 public:
  AskedRegion(std::vector<RefPtr<Portal>> portals, Spatial* contents, int* asked)
      : ConvexRegion(std::move(portals), contents), m_asked(asked) {}
  void Draw(Renderer& renderer) override {
    ++*m_asked;
    ConvexRegion::Draw(renderer);
  }

 private:
  int* m_asked;
};

struct WalkCount {
  int asked = 0;    // region draws: the eye's, then one per portal passed
  int entered = 0;  // regions whose contents were drawn
};

// A mesh of n triangles on three vertices.
TriMesh* Triangles(int n) {
  RefPtr<SmartVector3fDataContainer> vertices(new SmartVector3fDataContainer(3));
  (*vertices)[1] = Vector3(0, 1, 0);
  (*vertices)[2] = Vector3(0, 0, 1);
  RefPtr<SmartIntDataContainer> indices(new SmartIntDataContainer(3 * n));
  for (int i = 0; i < 3 * n; ++i) (*indices)[i] = i % 3;
  return new TriMesh(3, vertices, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, n,
                     indices, nullptr);
}

// A region whose contents count its draws, with a mesh of `triangles` beside
// when not 0.
RefPtr<ConvexRegion> CountedRoom(std::vector<RefPtr<Portal>> portals, WalkCount& count, int triangles = 0) {
  RefPtr<Node> contents(new Node(2, 1));
  contents->AttachChild(new DrawCounter(&count.entered));
  if (triangles != 0) contents->AttachChild(Triangles(triangles));
  return new AskedRegion(std::move(portals), contents, &count.asked);
}

// A regular polygon of n corners around the x axis, wound as Doorway(true).
std::vector<Vector3> RoundDoorway(int n) {
  std::vector<Vector3> corners;
  for (int i = 0; i < n; ++i) {
    const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    corners.emplace_back(0.0f, std::cos(angle), std::sin(angle));
  }
  return corners;
}

// Regions held by one node, the one the eye stands in first.
RefPtr<Node> Hold(const std::vector<RefPtr<ConvexRegion>>& regions) {
  RefPtr<Node> root(new Node(static_cast<int>(regions.size()), 1));
  for (const RefPtr<ConvexRegion>& region : regions) root->AttachChild(region);
  return root;
}

RefPtr<Node> OneDoorListedManyTimes(int scale, WalkCount& count) {
  RefPtr<ConvexRegion> far = CountedRoom({}, count, 64);
  RefPtr<Portal> door(new Portal(Doorway(true), far, true));
  return Hold({CountedRoom(std::vector<RefPtr<Portal>>(2048 * scale, door), count), far});
}

RefPtr<Node> ManyCornersListedAsManyTimes(int scale, WalkCount& count) {
  RefPtr<ConvexRegion> far = CountedRoom({}, count);
  RefPtr<Portal> door(new Portal(RoundDoorway(1024 * scale), far, true));
  return Hold({CountedRoom(std::vector<RefPtr<Portal>>(1024 * scale, door), count), far});
}

RefPtr<Node> ChainsOfThreeDoors(int scale, WalkCount& count) {
  std::vector<RefPtr<ConvexRegion>> chain;
  for (int i = 0; i < 24 * scale; ++i) {
    std::vector<RefPtr<Portal>> doors;
    for (int k = 0; !chain.empty() && k < 3; ++k) doors.push_back(new Portal(Doorway(true), chain.front(), true));
    chain.insert(chain.begin(), CountedRoom(doors, count));
  }
  return Hold(chain);
}

RefPtr<Node> ManyDoorsToALargeRoom(int scale, WalkCount& count) {
  RefPtr<ConvexRegion> far = CountedRoom({}, count, 1024);
  std::vector<RefPtr<Portal>> doors;
  for (int k = 0; k < 512 * scale; ++k) doors.push_back(new Portal(Doorway(true), far, true));
  return Hold({CountedRoom(doors, count), far});
}

// Scenes grown 1, 2, 4 and 8 times: the portals passed and the regions
// entered in one frame stay within what the frame's work pays for.
TEST_F(PortalTest, WalkOfAFrameStopsAtTheFrameBoundAsScenesGrow) {
  constexpr std::size_t kLimit = 1 << 14;
  struct Case {
    const char* what;
    RefPtr<Node> (*build)(int scale, WalkCount& count);
    WalkCount at_most;  // at every scale
  };
  const Case cases[] = {
      {"one door listed many times", OneDoorListedManyTimes, {2, 2}},
      {"many corners listed as many times", ManyCornersListedAsManyTimes, {2, 2}},
      // Each pass pays at least 4 corners and each entry 1 + 3 doors + 3 slots.
      {"chains of three doors", ChainsOfThreeDoors, {1 + kLimit / 4, kLimit / 7}},
      // Each door passed pays its 4 corners and each entry 1 + 3 slots; the
      // large room's mesh pays its own indices where a renderer draws it.
      {"many doors to a large room", ManyDoorsToALargeRoom, {2 + kLimit / 8, 2 + kLimit / 8}},
  };
  Look(Vector3(5, 0, 0), Vector3(-1, 0, 0));
  for (const Case& c : cases) {
    for (const int scale : {1, 2, 4, 8}) {
      SCOPED_TRACE(std::string(c.what) + " x " + std::to_string(scale));
      WalkCount count;
      RefPtr<Node> root = c.build(scale, count);
      root->UpdateWorldState(0.0f);
      auto budget = std::make_shared<SceneBudget>("portals.oxa");
      budget->SetFrameWorkLimit(kLimit);
      const ScopedSceneBudget scope(budget);
      platform::DebugOutputCapture capture;
      budget->BeginFrame();
      root->GetChild(0)->Draw(renderer);
      EXPECT_EQ(Camera::FRUSTUM_PLANES, camera->GetPlaneQuantity());
      EXPECT_LE(count.asked, c.at_most.asked);
      EXPECT_LE(count.entered, c.at_most.entered);
      EXPECT_GE(count.entered, 1) << "the eye's region";
      EXPECT_LE(budget->GetFrameWork(), kLimit);
      EXPECT_EQ(budget->IsFrameSpent(), capture.text().find("Scene 'portals.oxa'") != std::string::npos);
    }
  }
}

// The reproducer streams: the show's forge scene with a portal system hung
// below its root. Each plays a frame within the frame's work: a portal listed
// thousands of times is walked once, and thousands of paths stop at the bound.
TEST_F(PortalTest, FoundPortalStreamsPlayFramesWithinTheFrameBound) {
  constexpr std::size_t kLimit = SceneBudget::DEFAULT_FRAME_WORK_LIMIT;
  struct Case {
    const char* name;
    int least_rooms;  // region contents drawn, at least and at most
    int most_rooms;
    std::size_t least_work;  // a frame's, once the portals are placed
    std::size_t most_work;
  };
  const Case cases[] = {
      // The room of 4,096 triangles behind a door listed 16,384 times.
      {"frame_portal_links", 1, 1, 1, 1024},
      // A door of 16,384 corners listed as many times, culled once.
      {"frame_portal_vertices", 0, 0, 16384, 16384 + 1024},
      // 24 regions in a chain, three doors from each to the next.
      {"frame_portal_paths", 24, static_cast<int>(kLimit / 7), kLimit - 64, kLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RefPtr<Object>> tops = LoadCorpusStream(c.name);
    ASSERT_EQ(1u, tops.size());
    Node* root = tops[0]->CastTo<Node>();
    ASSERT_NE(nullptr, root);
    std::vector<ConvexRegion*> regions;
    CollectRegions(*root, regions);
    ASSERT_FALSE(regions.empty());
    for (ConvexRegion* region : regions) {
      if (RefPtr<Spatial> contents = region->GetRepresentation()) contents->SetName("room");
    }
    auto budget = std::make_shared<SceneBudget>(std::string(c.name) + ".oxa");
    platform::DebugOutputCapture capture;
    for (int frame = 0; frame < 2; ++frame) {
      PlayFrame(*root, budget);
      const int rooms = renderer.Count("DrawTriMesh room");
      EXPECT_GE(rooms, c.least_rooms) << "frame " << frame;
      EXPECT_LE(rooms, c.most_rooms) << "frame " << frame;
      EXPECT_GT(renderer.Count("DrawTriMesh"), rooms) << "the rest of the scene";
    }
    EXPECT_GE(budget->GetFrameWork(), c.least_work);
    EXPECT_LE(budget->GetFrameWork(), c.most_work);
    EXPECT_EQ(budget->IsFrameSpent(), capture.text().find("Scene '" + std::string(c.name)) != std::string::npos);
  }
}

// The reproducer stream: a chain of regions with 3^23 paths whose deepest
// region holds 8,000 empty nodes. Every path walks them, and each node entered
// is paid, so one frame enters no more of them than the bound pays for.
TEST_F(PortalTest, ContentsWalkedAlongEveryPathPayForEachNodeEntered) {
  std::vector<RefPtr<Object>> tops = LoadCorpusStream("frame_portal_contents");
  ASSERT_EQ(1u, tops.size());
  Node* root = tops[0]->CastTo<Node>();
  ASSERT_NE(nullptr, root);
  std::vector<ConvexRegion*> regions;
  CollectRegions(*root, regions);
  ASSERT_FALSE(regions.empty());
  // The widest node inside a region; a counter drawn after its children.
  Node* widest = nullptr;
  const std::function<void(Node&)> find = [&](Node& node) {
    if (widest == nullptr || node.GetQuantity() > widest->GetQuantity()) widest = &node;
    for (int i = 0; i < node.GetQuantity(); ++i) {
      RefPtr<Spatial> child = node.GetChild(i);
      if (Node* inner = child ? child->CastTo<Node>() : nullptr) find(*inner);
    }
  };
  for (ConvexRegion* region : regions) find(*region);
  ASSERT_NE(nullptr, widest);
  const int entries = widest->GetQuantity();
  ASSERT_GE(entries, 4000);
  int walks = 0;
  widest->AttachChild(new DrawCounter(&walks));
  auto budget = std::make_shared<SceneBudget>("frame_portal_contents.oxa");
  platform::DebugOutputCapture capture;
  PlayFrame(*root, budget);
  EXPECT_GT(walks, 0) << "the contents are drawn";
  EXPECT_LE(static_cast<std::size_t>(walks) * static_cast<std::size_t>(entries), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
  EXPECT_LE(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
  EXPECT_NE(capture.text().find("Scene 'frame_portal_contents.oxa'"), std::string::npos);
}

// Counts its draws.
class CountedDlod : public DlodNode {
 public:
  CountedDlod(int quantity, int* draws) : DlodNode(quantity, 1), m_draws(draws) {}
  void Draw(Renderer& renderer) override {
    ++*m_draws;
    DlodNode::Draw(renderer);
  }

 private:
  int* m_draws;
};

// What a frame did with the deepest room's contents.
struct DeepWalks {
  int walks = 0;           // walks counted by the contents, besides the probe's draws
  Probe* probe = nullptr;  // held by the contents
};

// Contents of the deepest room, walked in full each time they are drawn.
using DeepContents = RefPtr<Spatial> (*)(int size, DeepWalks& count);

// A holder of `size` slots, the last a probe, the others as the holder's
// kind leaves them: empty, or hidden children.
template <class Holder>
RefPtr<Holder> EndingInAProbe(Holder* holder, int size, bool hidden_children, DeepWalks& count) {
  for (int i = 0; hidden_children && i + 1 < size; ++i) {
    RefPtr<Node> child(new Node(0, 1));
    child->visible = false;
    holder->SetChild(i, child);
  }
  count.probe = new Probe();
  holder->SetChild(size - 1, count.probe);
  return holder;
}

RefPtr<Spatial> EmptySlots(int size, DeepWalks& count) {
  return EndingInAProbe(new Node(size, 1), size, false, count);
}

RefPtr<Spatial> BillboardOfHiddenChildren(int size, DeepWalks& count) {
  return EndingInAProbe(new BillboardNode(size, 1), size, true, count);
}

// Ranges of zero length: no child is chosen.
RefPtr<Spatial> LevelOfDetailChoosingNone(int size, DeepWalks& count) {
  RefPtr<DlodNode> lod = EndingInAProbe<DlodNode>(new CountedDlod(size, &count.walks), size, true, count);
  for (int i = 0; i < size; ++i) lod->SetModelDistance(i, 0, 0);
  return lod;
}

// A region manager whose tree descends `size` levels on the eye's side to a
// region.
RefPtr<Spatial> DeepRegionTree(int size, DeepWalks& count) {
  RefPtr<ConvexRegionManager> manager(new ConvexRegionManager());
  manager->model_plane = Plane(Vector3(1, 0, 0), 0.0f);
  BspNode* level = manager;
  for (int i = 1; i < size; ++i) {
    RefPtr<BspNode> next(new BspNode());
    next->model_plane = Plane(Vector3(1, 0, 0), 0.0f);
    level->SetPositiveChild(next);
    level = next;
  }
  level->SetPositiveChild(new AskedRegion({}, nullptr, &count.walks));
  return manager;
}

// 24 rooms in a chain, three doors from each to the next (3^23 paths to the
// deepest), the deepest holding the contents.
RefPtr<Node> ChainOfPathsTo(Spatial* contents) {
  std::vector<RefPtr<ConvexRegion>> chain;
  for (int i = 0; i < 24; ++i) {
    std::vector<RefPtr<Portal>> doors;
    for (int k = 0; !chain.empty() && k < 3; ++k) doors.push_back(new Portal(Doorway(true), chain.front(), true));
    chain.insert(chain.begin(), new ConvexRegion(doors, chain.empty() ? contents : nullptr));
  }
  return Hold(chain);
}

// Every path to the deepest room draws its contents again, and every walk
// they make pays for each element before visiting it: a node's empty slots, a
// billboard's hidden children, a level-of-detail node's ranges, the levels of
// a region search. So one frame walks them no more often than the bound pays
// for. Inside a pass a billboard or level-of-detail node updates its subtree
// once.
TEST_F(PortalTest, WalksOfTheDeepestRoomAlongEveryPathStopAtTheFrameBound) {
  constexpr std::size_t kLimit = 1 << 16;
  struct Case {
    const char* what;
    DeepContents build;
    int size;
  };
  const Case cases[] = {
      {"a node of empty slots", EmptySlots, 8192},
      {"a billboard of hidden children", BillboardOfHiddenChildren, 4096},
      {"a level-of-detail node choosing none", LevelOfDetailChoosingNone, 4096},
      {"a region tree deep on the eye's side", DeepRegionTree, 950},
  };
  Look(Vector3(5, 0, 0), Vector3(-1, 0, 0));
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeepWalks count;
    RefPtr<Node> root = ChainOfPathsTo(c.build(c.size, count));
    auto budget = std::make_shared<SceneBudget>("deep.oxa");
    budget->SetFrameWorkLimit(kLimit);
    const ScopedSceneBudget scope(budget);
    platform::DebugOutputCapture capture;
    const ScopedPlayerContext pass(&context);
    budget->BeginFrame();
    root->UpdateWorldState(0.0f);
    root->GetChild(0)->Draw(renderer);
    const int walks = count.walks + (count.probe != nullptr ? count.probe->draws : 0);
    EXPECT_GE(walks, 1);
    EXPECT_LE(static_cast<std::size_t>(walks - 1) * static_cast<std::size_t>(c.size), kLimit);
    // The update pass, or else the first draw of the pass, updates the probe.
    if (count.probe != nullptr) {
      EXPECT_EQ(1, count.probe->updates);
    }
    EXPECT_LE(budget->GetFrameWork(), kLimit);
    EXPECT_TRUE(budget->IsFrameSpent());
  }
}

// The reproducer streams: the chain of 3^23 paths whose deepest region holds
// a node of 240,000 empty slots, or a billboard of 5,000 hidden children,
// with a probe added after them. Played in a pass, one frame walks them no
// more often than the bound pays for and updates the probe once. The stream
// of a node 1,000 levels deep naming one child 851,968 times loads and plays
// a frame within the bound too.
TEST_F(PortalTest, FoundStreamsOfDeepContentsPlayAFrameWithinTheFrameBound) {
  constexpr std::size_t kLimit = SceneBudget::DEFAULT_FRAME_WORK_LIMIT;
  struct Case {
    const char* name;
    int least_slots;  // of the widest node, walked along every path
  };
  const Case cases[] = {
      {"frame_portal_null_slots", 200000},
      {"frame_portal_billboard_updates", 4000},
      {"load_deep_child_links", 0},
  };
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RefPtr<Object>> tops = LoadCorpusStream(c.name);
    ASSERT_EQ(1u, tops.size());
    Node* root = tops[0]->CastTo<Node>();
    ASSERT_NE(nullptr, root);
    Node* widest = nullptr;
    const std::function<void(Node&)> find = [&](Node& node) {
      if (widest == nullptr || node.GetQuantity() > widest->GetQuantity()) widest = &node;
      for (int i = 0; i < node.GetQuantity(); ++i) {
        RefPtr<Spatial> child = node.GetChild(i);
        if (Node* inner = child ? child->CastTo<Node>() : nullptr) find(*inner);
      }
    };
    find(*root);
    ASSERT_NE(nullptr, widest);
    ASSERT_GE(widest->GetQuantity(), c.least_slots);
    RefPtr<Probe> probe(new Probe());
    if (c.least_slots > 0) widest->SetChild(widest->GetQuantity(), probe);
    auto budget = std::make_shared<SceneBudget>(std::string(c.name) + ".oxa");
    platform::DebugOutputCapture capture;
    {
      const ScopedPlayerContext pass(&context);
      PlayFrame(*root, budget);
    }
    EXPECT_GT(renderer.Count("DrawTriMesh"), 0) << "the rest of the scene";
    EXPECT_LE(budget->GetFrameWork(), kLimit);
    if (c.least_slots == 0) continue;
    EXPECT_GE(probe->draws, 1);
    EXPECT_LE(static_cast<std::size_t>(probe->draws) * static_cast<std::size_t>(widest->GetQuantity()), kLimit);
    EXPECT_EQ(1, probe->updates);
    EXPECT_NE(capture.text().find("Scene '" + std::string(c.name)), std::string::npos);
  }
}

}  // namespace
