// For each list of links a scene stream holds, a stream of about 1 MB that
// names one object in every slot: one frame played as a player plays it
// stays within the frame's bound, and the named object's own work is done
// once in the frame however many slots name it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/camera.h"
#include "engine/foundation/directional_light.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/image.h"
#include "engine/foundation/light_node.h"
#include "engine/foundation/light_state.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "engine/render/pixel_shader.h"
#include "engine/render/render_registry.h"
#include "engine/render/shader_const.h"
#include "engine/render/shader_constants.h"
#include "engine/render/veld_ogl_renderer.h"
#include "engine/surfaces/portals/convex_region.h"
#include "engine/surfaces/portals/convex_region_manager.h"
#include "engine/surfaces/portals/portal.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/player_update_passes.h"
#include "tests/engine/support/recording_gl.h"
#include "tests/engine/support/square_mesh.h"

namespace {

constexpr std::size_t kStreamBytes = std::size_t{1} << 20;

// A controller that counts the updates of all its kind.
class CountedController : public Controller {
 public:
  static inline const TypeRecord TYPE{"QsgCountedLinkController", &Controller::TYPE};
  static inline int updates = 0;

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  bool Update(float) override {
    ++updates;
    return true;
  }
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<CountedController>(); }
};

// An effect that counts the updates of all its kind.
class CountedEffect : public EffectState {
 public:
  static inline const TypeRecord TYPE{"QsgCountedLinkEffect", &EffectState::TYPE};
  static inline int updates = 0;

  const TypeRecord* GetTypeRecord() const override { return &TYPE; }
  int GetKind() const override { return 99; }
  bool Update(float time) override {
    EffectState::Update(time);
    ++updates;
    return true;
  }
  bool Draw() override { return true; }
  static Object* CreateFromStream(Stream& stream) { return stream.LoadNew<CountedEffect>(); }
};

uint32_t ReadWord(const std::vector<uint8_t>& data, std::size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, data.data() + at, sizeof value);
  return value;
}

void WriteWord(std::vector<uint8_t>& data, std::size_t at, uint32_t value) {
  std::memcpy(data.data() + at, &value, sizeof value);
}

// The saved form of a graph with its root as the one top-level object, and
// where each object's record starts in it.
struct SavedGraph {
  std::vector<uint8_t> data;
  std::vector<std::size_t> starts;  // by registration order
  std::vector<uint32_t> ids;
  std::unordered_map<const Object*, std::size_t> order;

  explicit SavedGraph(Object* root) {
    Stream probe;
    probe.AddTopLevel(root);
    probe.RegisterAll();
    std::size_t at = std::strlen(Stream::TOP_LEVEL) + 4;
    for (int i = 0; i < probe.GetRegisteredCount(); ++i) {
      Object* object = probe.GetRegistered(i);
      order.emplace(object, ids.size());
      ids.push_back(probe.GetLinkId(object));
      starts.push_back(at);
      at += static_cast<std::size_t>(object->GetStreamSize());
    }
    probe.ClearRegistration();
    Stream out;
    out.AddTopLevel(root);
    EXPECT_TRUE(out.SaveToBuffer(data));
    EXPECT_EQ(at, data.size());
  }

  std::size_t Index(const Object* object) const {
    const auto it = order.find(object);
    if (it != order.end()) return it->second;
    ADD_FAILURE() << "not saved";
    return 0;
  }
};

// The list of `holder` (in the graph under `root`) that names `named` once,
// made to name it `names` times, or as often as the stream's bytes allow.
std::vector<uint8_t> RepeatInList(Object* root, Object* holder, Object* named, std::size_t names = 0) {
  const SavedGraph saved(root);
  const std::size_t start = saved.starts[saved.Index(holder)];
  const std::size_t end = start + static_cast<std::size_t>(holder->GetStreamSize());
  const uint32_t id = saved.ids[saved.Index(named)];
  std::size_t found = 0;
  int matches = 0;
  for (std::size_t at = start; at + 8 <= end; ++at) {
    if (ReadWord(saved.data, at) == 1 && ReadWord(saved.data, at + 4) == id) {
      found = at;
      ++matches;
    }
  }
  EXPECT_EQ(1, matches) << "the list's count and its one name";
  if (names == 0) names = (kStreamBytes - saved.data.size()) / 4;
  std::vector<uint8_t> data(saved.data.begin(), saved.data.begin() + static_cast<std::ptrdiff_t>(found));
  data.resize(data.size() + 4 * (names + 1));
  WriteWord(data, found, static_cast<uint32_t>(names));
  for (std::size_t i = 0; i < names; ++i) WriteWord(data, found + 4 + 4 * i, id);
  data.insert(data.end(), saved.data.begin() + static_cast<std::ptrdiff_t>(found + 8), saved.data.end());
  return data;
}

// Holders alike, the first naming `named` by one link: every holder made to name it.
std::vector<uint8_t> NameFromEveryHolder(Object* root, const std::vector<Object*>& holders, Object* named) {
  SavedGraph saved(root);
  const uint32_t id = saved.ids[saved.Index(named)];
  const std::size_t first = saved.starts[saved.Index(holders[0])];
  const std::size_t second = saved.starts[saved.Index(holders[1])];
  const std::size_t size = static_cast<std::size_t>(holders[0]->GetStreamSize());
  std::size_t field = size;
  for (std::size_t at = 0; at + 4 <= size; ++at) {
    if (ReadWord(saved.data, first + at) == id && ReadWord(saved.data, second + at) == 0) field = at;
  }
  EXPECT_LT(field, size) << "the holder's link";
  for (Object* holder : holders) {
    const std::size_t at = saved.starts[saved.Index(holder)] + field;
    EXPECT_EQ(holder == holders[0] ? id : 0u, ReadWord(saved.data, at));
    WriteWord(saved.data, at, id);
  }
  return saved.data;
}

// As many holders as the bytes allow under a root, each made by `make`; the
// first is given the named object by `name`.
template <class Holder>
std::vector<uint8_t> ManyHolders(const std::function<RefPtr<Holder>()>& make,
                                 const std::function<Object*(Holder&)>& name) {
  const int size = make()->GetStreamSize();
  const int count = static_cast<int>((kStreamBytes - 4096) / static_cast<std::size_t>(size + 4));
  RefPtr<Node> root(new Node(count, 1));
  std::vector<Object*> holders;
  for (int i = 0; i < count; ++i) {
    RefPtr<Holder> holder = make();
    holders.push_back(holder.Get());
    root->AttachChild(holder);
  }
  Object* named = name(*static_cast<Holder*>(holders[0]));
  return NameFromEveryHolder(root, holders, named);
}

RefPtr<Controller> Counted() {
  return RefPtr<Controller>(new CountedController());
}

// A root naming in its render-state list, as often as the bytes allow, the state `make` builds.
std::vector<uint8_t> RenderStates(const std::function<RefPtr<RenderState>()>& make) {
  RefPtr<Node> root(new Node(1, 1));
  RefPtr<RenderState> state = make();
  root->SetRenderState(state);
  return RepeatInList(root, root, state);
}

// An empty node that counts the times a draw walk enters it.
class VisitedNode : public Node {
 public:
  static inline int visits = 0;
  void Draw(Renderer& renderer) override {
    ++visits;
    Node::Draw(renderer);
  }
};

// A scene as the player holds it: loaded from its stream, or built directly
// where its nodes count what is done with them.
struct Scene {
  std::vector<uint8_t> data;
  RefPtr<Node> root;  // null: load `data`
};

// A room whose many portals all lead to one other room holding empty nodes:
// the far room's contents are walked along every portal.
Scene PortalsToOneRoom() {
  constexpr int kContents = 64;
  RefPtr<Node> contents(new Node(kContents, 1));
  for (int i = 0; i < kContents; ++i) contents->AttachChild(new VisitedNode());
  RefPtr<ConvexRegion> far(new ConvexRegion({}, contents));
  // A unit square in the plane x = 0, its edge planes facing an eye on the positive side.
  const std::vector<Vector3> doorway = {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}};
  const auto portal_bytes = static_cast<std::size_t>(RefPtr<Portal>(new Portal(doorway, far, true))->GetStreamSize());
  std::vector<RefPtr<Portal>> portals;
  while ((portals.size() + 1) * (portal_bytes + 4) < kStreamBytes - 24576) {
    portals.push_back(new Portal(doorway, far, true));
  }
  RefPtr<ConvexRegion> near(new ConvexRegion(portals, nullptr));
  RefPtr<ConvexRegionManager> root(new ConvexRegionManager());
  root->model_plane = Plane(Vector3(1, 0, 0), 0.0f);
  root->SetPositiveChild(near);
  root->SetNegativeChild(far);
  return {SavedGraph(root).data, root};
}

// A mesh drawn with a fragment program whose constants list names one
// stored constant of `registers` registers `names` times (0: as often as the
// bytes allow).
Scene ConstantsList(int registers, std::size_t names) {
  RefPtr<TriMesh> mesh = SquareMesh(0.5f, -2.0f);
  RefPtr<PixelShader> program(new PixelShader());
  program->SetProgram(0, "!!ARBfp1.0\nEND\n", 10);
  RefPtr<ShaderConstants> constants(new ShaderConstants());
  const std::vector<float> values(4 * static_cast<std::size_t>(registers), 1.0f);
  ShaderConst* constant = constants->AddConstant("c", 0, registers, ShaderConst::TYPE_STORED, 0, values.data());
  mesh->SetPixelShader(program);
  mesh->SetPixelShaderConstants(constants);
  RefPtr<Node> root(new Node(1, 1));
  root->AttachChild(mesh);
  return {RepeatInList(root, constants, constant, names), nullptr};
}

enum class Check {
  ONCE,            // the named object's own work ran once: `counter` is 1
  NODES_PAID,      // every node a draw walk entered was paid
  CONSTANTS_PAID,  // every register a draw uploaded was paid (drawn through GL)
};

struct Row {
  const char* list;
  std::function<Scene()> build;
  Check check;
  const int* counter = nullptr;                             // what the named object's own work counts
  std::size_t smallest = kStreamBytes - kStreamBytes / 16;  // the least stream size
};

class LinkListsFrameWorkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    StartEngine();
    RegisterStreamFactory(CountedController::TYPE, &CountedController::CreateFromStream, nullptr);
    RegisterStreamFactory(CountedEffect::TYPE, &CountedEffect::CreateFromStream, nullptr);
  }
};

TEST_F(LinkListsFrameWorkTest, OneObjectNamedInEverySlotWorksOnceInAFrameWithinTheBound) {
  const Row rows[] = {
      {"render states of a node",
       []() -> Scene {
         return {RenderStates([] {
                   RefPtr<RenderState> material(new MaterialState());
                   material->AttachController(Counted());
                   return material;
                 }),
                 nullptr};
       },
       Check::ONCE, &CountedController::updates},
      {"lights of the named light state",
       []() -> Scene {
         return {RenderStates([] {
                   RefPtr<LightState> lights(new LightState());
                   RefPtr<Light> light(new DirectionalLight());
                   light->AttachController(Counted());
                   lights->AttachLight(light);
                   return RefPtr<RenderState>(lights);
                 }),
                 nullptr};
       },
       Check::ONCE, &CountedController::updates},
      {"textures of the named texture state",
       []() -> Scene {
         return {RenderStates([] {
                   RefPtr<TextureState> textures(new TextureState());
                   RefPtr<Texture> texture(new Texture());
                   texture->AttachController(Counted());
                   textures->SetTexture(0, texture);
                   return RefPtr<RenderState>(textures);
                 }),
                 nullptr};
       },
       Check::ONCE, &CountedController::updates},
      {"images of the named texture state's texture",
       []() -> Scene {
         return {RenderStates([] {
                   RefPtr<TextureState> textures(new TextureState());
                   RefPtr<Texture> texture(new Texture());
                   RefPtr<Image> image(new Image());
                   image->AttachController(Counted());
                   texture->SetImage(image);
                   textures->SetTexture(0, texture);
                   return RefPtr<RenderState>(textures);
                 }),
                 nullptr};
       },
       Check::ONCE, &CountedController::updates},
      {"controller chains that nodes start at",
       []() -> Scene {
         return {ManyHolders<Node>([] { return RefPtr<Node>(new Node(0, 1)); },
                                   [](Node& node) -> Object* {
                                     RefPtr<Controller> controller = Counted();
                                     node.AttachController(controller);
                                     return controller.Get();
                                   }),
                 nullptr};
       },
       Check::ONCE, &CountedController::updates},
      {"effect chains that nodes start at",
       []() -> Scene {
         return {ManyHolders<Node>([] { return RefPtr<Node>(new Node(0, 1)); },
                                   [](Node& node) -> Object* {
                                     RefPtr<EffectState> effect(new CountedEffect());
                                     node.AttachEffect(effect);
                                     return effect.Get();
                                   }),
                 nullptr};
       },
       Check::ONCE, &CountedEffect::updates},
      {"lights of light nodes",
       []() -> Scene {
         return {ManyHolders<LightNode>([] { return RefPtr<LightNode>(new LightNode(0, 1)); },
                                        [](LightNode& node) -> Object* {
                                          RefPtr<Light> light(new DirectionalLight());
                                          light->AttachController(Counted());
                                          node.SetLight(light);
                                          return light.Get();
                                        }),
                 nullptr};
       },
       Check::ONCE, &CountedController::updates},
      {"portals of a region", PortalsToOneRoom, Check::NODES_PAID},
      // Each name uploads through the recording GL: a quarter of the bytes keeps the row quick.
      {"constants of a constants list", [] { return ConstantsList(1, kStreamBytes / 16); }, Check::CONSTANTS_PAID,
       nullptr, kStreamBytes / 4 - 4096},
      // A constant of the most registers: a few names already upload as much.
      {"constants of a constants list, each of many registers",
       [] { return ConstantsList(ShaderConst::MAX_REGISTERS, 16); }, Check::CONSTANTS_PAID, nullptr, 16 * 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.list);
    PlayerContext context(PlayerContext::CONTEXT_RENDER);
    const ScopedPlayerContext pushed(&context);
    const auto budget = std::make_shared<SceneBudget>("links.oxa");
    const ScopedSceneBudget scope(budget);
    const Scene scene = row.build();
    ASSERT_GT(scene.data.size(), row.smallest);
    ASSERT_LE(scene.data.size(), kStreamBytes);
    const std::vector<RefPtr<Object>> tops = scene.root ? std::vector<RefPtr<Object>>{scene.root}
                                                        : LoadTopLevelAsAPlayer(scene.data.data(), scene.data.size());
    ASSERT_FALSE(tops.empty());
    Node* root = tops[0]->CastTo<Node>();
    ASSERT_NE(nullptr, root);

    CountedController::updates = 0;
    CountedEffect::updates = 0;
    VisitedNode::visits = 0;
    budget->BeginFrame();
    PlayerUpdatePasses(*root, 0.5f);
    RefPtr<Camera> camera(new Camera());
    camera->SetFrustum(90.0f, 1.0f, 1.0f, 100.0f);
    camera->SetFrame(Vector3(5, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(-1, 0, 0));
    if (row.check == Check::CONSTANTS_PAID) {
      RecordingGl gl;
      const ScopedGlApi use(gl);
      gl.version = "2.1.0";
      gl.extensions = "GL_ARB_vertex_program GL_ARB_fragment_program";
      RefPtr<VeldOGLRenderer> renderer(new VeldOGLRenderer());
      renderer->ScanCapabilities();
      renderer->SetCamera(camera);
      renderer->DrawScene(root);
      const int uploads = gl.Count("ProgramLocalParameter4fv");
      EXPECT_GT(uploads, 0);
      EXPECT_LE(static_cast<std::size_t>(uploads), budget->GetFrameWork()) << "each register uploaded is paid";
    } else {
      RecordingRenderer renderer;
      renderer.SetCamera(camera);
      renderer.DrawScene(root);
    }

    EXPECT_LE(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
    if (row.check == Check::ONCE) {
      EXPECT_EQ(1, *row.counter) << "updates of the one object named";
    } else if (row.check == Check::NODES_PAID) {
      EXPECT_GT(VisitedNode::visits, 0);
      EXPECT_LE(static_cast<std::size_t>(VisitedNode::visits), budget->GetFrameWork()) << "each node entered is paid";
    }
  }
}

}  // namespace
