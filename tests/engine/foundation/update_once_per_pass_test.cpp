// Work that belongs to one object runs once per pass and time however many
// references reach it: a render state named many times, a controller chain
// that many nodes start at or whose tail they share, an effect that many
// nodes name, a texture state's image, a light that many nodes carry and
// constants that many meshes share. Each is updated once in a pass, again in
// the same pass at another time and in the next pass, and outside a pass once
// a reference, as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/light_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/point_light.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/foundation/tri_mesh.h"
#include "tests/engine/foundation/engine_test_classes.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/player_update_passes.h"

namespace {

constexpr int kReferences = 64;

// An image that counts its updates.
class CountingImage : public Image {
 public:
  void Update(float time) override {
    Image::Update(time);
    ++updates;
  }
  int updates = 0;
};

// Scene records written by hand, where a stream names one object many times.
class SceneBytes : public StreamBytes {
 public:
  // A node at rest with the given chain head, effect head, render states and children.
  SceneBytes& NodeRecord(uint32_t link_id, uint32_t controller, uint32_t effect, const std::vector<uint32_t>& states,
                         const std::vector<uint32_t>& children, bool top_level = false) {
    Frame("QsgNode", link_id, "", 1, controller, top_level);
    // Local, then offset: rotate, translate, scale, scale rotation; visible between them.
    for (int part = 0; part < 2; ++part) {
      Quaternion();
      Float(0).Float(0).Float(0);
      Float(1).Float(1).Float(1);
      Quaternion();
      if (part == 0) Byte(1);
    }
    UInt(effect).Int(static_cast<int32_t>(states.size()));
    for (uint32_t s : states) UInt(s);
    Int(1).Int(static_cast<int32_t>(children.size()));
    for (uint32_t c : children) UInt(c);
    return *this;
  }
  // A counting controller of the mode.
  SceneBytes& ControllerOfMode(uint32_t link_id, uint32_t next, int mode) {
    Frame("QsgTestController", link_id, "", 1);
    Int(0).Float(0).Float(1).Float(0).Float(1).Int(mode);
    UInt(0).UInt(next);
    return *this;
  }
  SceneBytes& AlphaStateRecord(uint32_t link_id, uint32_t controller) {
    Frame("QsgAlphaState", link_id, "", 1, controller);
    Byte(0).Int(7).Float(0);
    return *this;
  }
  SceneBytes& CountingEffectRecord(uint32_t link_id, uint32_t controller) {
    Frame("QsgCountingEffect", link_id, "", 1, controller);
    UInt(0).UInt(0);
    return *this;
  }

  RefPtr<Node> Load() const {
    const std::vector<RefPtr<Object>> tops = LoadTopLevelAsAPlayer(Data(), static_cast<std::size_t>(Size()));
    return tops.empty() ? nullptr : tops[0]->CastTo<Node>();
  }

 private:
  // The zero quaternion: no turn.
  void Quaternion() { Float(0).Float(0).Float(0).Float(0); }
};

// Link IDs of the children: 100 onward.
std::vector<uint32_t> Children() {
  std::vector<uint32_t> ids;
  for (int i = 0; i < kReferences; ++i) ids.push_back(100 + static_cast<uint32_t>(i));
  return ids;
}

RefPtr<Node> StateNamedInOneList() {
  SceneBytes s;
  s.NodeRecord(1, 0, 0, std::vector<uint32_t>(kReferences, 2), {}, true);
  s.AlphaStateRecord(2, 3).ControllerOfMode(3, 4, Controller::MODE_TRANSFORM);
  s.ControllerOfMode(4, 0, Controller::MODE_TRANSFORM);
  return s.Load();
}

// Every child's chain starts at one controller of each mode.
RefPtr<Node> ChainThatNodesStartAt() {
  SceneBytes s;
  s.NodeRecord(1, 0, 0, {}, Children(), true);
  for (uint32_t child : Children()) s.NodeRecord(child, 2, 0, {}, {});
  s.ControllerOfMode(2, 3, Controller::MODE_POSTPROCESS).ControllerOfMode(3, 4, Controller::MODE_TRANSFORM);
  s.ControllerOfMode(4, 0, Controller::MODE_PREPROCESS);
  return s.Load();
}

// Every child's chain has a head of its own and then one shared tail.
RefPtr<Node> ChainTailThatNodesShare() {
  SceneBytes s;
  s.NodeRecord(1, 0, 0, {}, Children(), true);
  for (uint32_t child : Children()) {
    s.NodeRecord(child, child + 1000, 0, {}, {});
    s.ControllerOfMode(child + 1000, 2, Controller::MODE_TRANSFORM);
  }
  s.ControllerOfMode(2, 3, Controller::MODE_TRANSFORM).ControllerOfMode(3, 0, Controller::MODE_PREPROCESS);
  return s.Load();
}

RefPtr<Node> EffectThatNodesName() {
  SceneBytes s;
  s.NodeRecord(1, 0, 0, {}, Children(), true);
  for (uint32_t child : Children()) s.NodeRecord(child, 0, 2, {}, {});
  s.CountingEffectRecord(2, 3).ControllerOfMode(3, 0, Controller::MODE_TRANSFORM);
  return s.Load();
}

// One texture in every unit of one texture state on every child; its image
// has a controller.
RefPtr<Node> TextureStateImage() {
  RefPtr<Node> root(new Node());
  RefPtr<CountingImage> image(new CountingImage());
  image->AttachController(new TestController());
  RefPtr<Texture> texture(new Texture());
  texture->SetImage(image);
  RefPtr<TextureState> state(new TextureState());
  for (int unit = 0; unit < TextureState::MAX_TEXTURES; ++unit) state->SetTexture(unit, texture);
  for (int i = 0; i < kReferences; ++i) {
    Node* child = new Node();
    child->SetRenderState(state);
    root->AttachChild(child);
  }
  return root;
}

RefPtr<Node> LightThatNodesCarry() {
  RefPtr<Node> root(new Node());
  RefPtr<Light> light(new PointLight());
  light->AttachController(new TestController());
  for (int i = 0; i < kReferences; ++i) root->AttachChild(new LightNode(1, 1, light));
  return root;
}

// Every mesh's vertex and pixel constants are one object with a controller.
RefPtr<Node> ConstantsThatMeshesShare() {
  RefPtr<Node> root(new Node());
  RefPtr<Object> constants(new Object());
  constants->AttachController(new TestController());
  for (int i = 0; i < kReferences; ++i) {
    TriMesh* mesh = new TriMesh();
    mesh->SetVertexShaderConstants(constants);
    mesh->SetPixelShaderConstants(constants);
    root->AttachChild(mesh);
  }
  return root;
}

// The update counts of every counting object the scene holds.
std::vector<const int*> Counters(Node& root) {
  std::vector<const int*> counters;
  Stream objects;
  objects.AddTopLevel(&root);
  objects.RegisterAll();
  for (int i = 0; i < objects.GetRegisteredCount(); ++i) {
    Object* o = objects.GetRegistered(i);
    if (auto* c = dynamic_cast<TestController*>(o)) counters.push_back(&c->updates);
    if (auto* e = dynamic_cast<CountingEffect*>(o)) counters.push_back(&e->updates);
    if (auto* m = dynamic_cast<CountingImage*>(o)) counters.push_back(&m->updates);
  }
  objects.ClearRegistration();
  return counters;
}

class UpdateOncePerPassTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartEngine();
    TestController::RegisterTestFactory();
    CountingEffect::RegisterTestFactory();
  }
};

TEST_F(UpdateOncePerPassTest, SharedObjectsUpdateOncePerPassAndTime) {
  const struct {
    const char* name;
    std::function<RefPtr<Node>()> build;
    int counters;
    // Updates of all counters together by one run of the passes outside a pass.
    int outside_a_pass;
  } cases[] = {
      {"a state named in one list", StateNamedInOneList, 2, 2 * kReferences},
      {"a chain that nodes start at", ChainThatNodesStartAt, 3, 3 * kReferences},
      {"a chain tail that nodes share", ChainTailThatNodesShare, kReferences + 2, 3 * kReferences},
      {"an effect that nodes name", EffectThatNodesName, 2, 2 * kReferences},
      {"a texture state's image", TextureStateImage, 2, 2 * TextureState::MAX_TEXTURES * kReferences},
      {"a light that nodes carry", LightThatNodesCarry, 1, kReferences},
      {"constants that meshes share", ConstantsThatMeshesShare, 1, 2 * kReferences},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RefPtr<Node> root = c.build();
    ASSERT_NE(nullptr, root.Get());
    const std::vector<const int*> counters = Counters(*root);
    ASSERT_EQ(static_cast<std::size_t>(c.counters), counters.size());
    auto total = [&counters] {
      int sum = 0;
      for (const int* n : counters) sum += *n;
      return sum;
    };
    PlayerUpdatePasses(*root, 0.5f);
    EXPECT_EQ(c.outside_a_pass, total()) << "outside a pass, once a reference";
    std::vector<int> before;
    for (const int* n : counters) before.push_back(*n);
    auto expect_each = [&](int runs, const std::string& when) {
      for (std::size_t i = 0; i < counters.size(); ++i) EXPECT_EQ(runs, *counters[i] - before[i]) << when;
    };

    PlayerContext record(PlayerContext::CONTEXT_RENDER);
    {
      const ScopedPlayerContext pushed(&record);
      PlayerUpdatePasses(*root, 0.5f);
      PlayerUpdatePasses(*root, 0.5f);
      expect_each(1, "once in a pass");
      PlayerUpdatePasses(*root, 0.75f);
      expect_each(2, "again at another time");
    }
    {
      const ScopedPlayerContext pushed(&record);
      PlayerUpdatePasses(*root, 0.75f);
      expect_each(3, "again in the next pass");
    }
    PlayerUpdatePasses(*root, 0.75f);
    EXPECT_EQ(c.outside_a_pass, total() - c.outside_a_pass - 3 * c.counters) << "outside a pass again";
  }
}

}  // namespace
