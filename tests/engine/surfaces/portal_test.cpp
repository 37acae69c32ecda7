#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/portals/portal.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/support/engine_scene_fakes.h"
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

// Regions 0 to n - 1, held by one node, each a mesh named "room" behind the
// same doorway: region i has `doors` open portals to region i + 1, or with
// `doors` 0 one to every other region.
RefPtr<Node> Rooms(int n, int doors) {
  std::vector<std::vector<RefPtr<Portal>>> portals(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      const int count = doors == 0 ? (j != i ? 1 : 0) : (j == i + 1 ? doors : 0);
      for (int k = 0; k < count; ++k) portals[i].push_back(new Portal(Doorway(true), nullptr, true));
    }
  }
  RefPtr<Node> root(new Node(n, 1));
  std::vector<ConvexRegion*> regions;
  for (int i = 0; i < n; ++i) {
    TriMesh* room = MakeMesh({Vector3(0, 0, 0)});
    room->SetName("room");
    regions.push_back(new ConvexRegion(portals[i], room));
    root->AttachChild(regions.back());
  }
  for (int i = 0; i < n; ++i) {
    std::size_t next = 0;
    for (int j = 0; j < n; ++j) {
      const int count = doors == 0 ? (j != i ? 1 : 0) : (j == i + 1 ? doors : 0);
      for (int k = 0; k < count; ++k) portals[i][next++]->SetAdjacentRegion(regions[j]);
    }
  }
  return root;
}

TEST_F(PortalTest, RegionsReachedByManyPathsDrawLinearlyInTheirPortals) {
  Look(Vector3(5, 0, 0), Vector3(-1, 0, 0));
  // Rooms drawn when the first region is drawn, for the scene and its copy
  // through a stream.
  const auto rooms_drawn = [&](Node& root) {
    root.UpdateWorldState(0.0f);
    renderer.calls.clear();
    root.GetChild(0)->Draw(renderer);
    EXPECT_EQ(Camera::FRUSTUM_PLANES, camera->GetPlaneQuantity());
    return renderer.Count("DrawTriMesh room");
  };
  struct Case {
    int regions;
    int doors;
    int most;  // one draw of the first region, one per portal passed
  };
  std::vector<Case> cases = {{9, 0, 9 + 9 * 8}};
  for (int n = 1; n <= 12; ++n) {
    cases.push_back({n, 2, 1 + 2 * (n - 1)});
    cases.push_back({n, 3, 1 + 3 * (n - 1)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.regions) + " regions, " + std::to_string(c.doors) + " doors");
    RefPtr<Node> built = Rooms(c.regions, c.doors);
    const int drawn = rooms_drawn(*built);
    EXPECT_GE(drawn, c.regions) << "every region is in view";
    EXPECT_LE(drawn, c.most);
    RefPtr<Object> loaded = LoadObject(SaveObject(built));
    Node* copy = loaded ? loaded->CastTo<Node>() : nullptr;
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(drawn, rooms_drawn(*copy));
  }
}

}  // namespace
