// However many controllers move a mesh in a frame, its normals are rebuilt
// once, when next read or drawn, and the frame pays for what the rebuild
// walks before it runs; refused, the normals stay as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/document/time_base.h"
#include "engine/animation/morph_veld_controller.h"
#include "engine/animation/skin_controller.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/smart_int_data_container.h"
#include "engine/foundation/smart_vector3f_data_container.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/stream_factory_map.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/render/driver_cost.h"
#include "engine/render/effect_model.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "platform/debug_output.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recording_gl.h"

namespace {

// A mesh that counts its normal rebuilds and the units they walk: the
// normals zeroed, the triangles, and every entry of their lists.
class CountingMesh : public TriMesh {
 public:
  using TriMesh::TriMesh;
  CountingMesh() = default;

  static Object* CreateFromStream(Stream& stream) {
    auto* mesh = new CountingMesh();
    mesh->Load(stream, stream.CreateLink(mesh));
    return mesh;
  }

  void ComputeModelNormals() override {
    TriMesh::ComputeModelNormals();
    ++rebuilds;
    walked += Walk();
  }

  std::size_t Walk() const {
    std::size_t units = static_cast<std::size_t>(std::max(GetVertexQuantity(), 0) + GetNormalGroupCount());
    for (int t = 0; t < GetNormalGroupCount(); ++t) {
      for (const int32_t* list = GetNormalGroup(t); list != nullptr; ++list) {
        ++units;
        if (*list < 0) break;
      }
    }
    return units;
  }

  // The normals as they stand, not brought up to date.
  std::vector<Vector3> Peek() const { return m_normals ? m_normals->GetVector() : std::vector<Vector3>(); }

  void ResetCounts() {
    rebuilds = 0;
    walked = 0;
  }

  int rebuilds = 0;
  std::size_t walked = 0;

 protected:
  ~CountingMesh() override = default;
};

// A mesh over the positions and the indices, every triangle in smoothing group 1.
RefPtr<CountingMesh> SmoothMesh(const std::vector<Vector3>& positions, const std::vector<int32_t>& indices) {
  auto* vertices = new SmartVector3fDataContainer(static_cast<int>(positions.size()));
  vertices->GetVector() = positions;
  auto* index = new SmartIntDataContainer(static_cast<int>(indices.size()));
  index->GetVector() = indices;
  const int triangles = static_cast<int>(indices.size() / 3);
  auto* groups = new SmartIntDataContainer(triangles);
  for (int32_t& g : groups->GetVector()) g = 1;
  RefPtr<CountingMesh> mesh(new CountingMesh(static_cast<int>(positions.size()), vertices, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, triangles, index,
                                             groups));
  // As after loading: lists prepared, normals built.
  mesh->PrepareNormalGroups();
  mesh->ComputeModelNormals();
  mesh->ResetCounts();
  return mesh;
}

// A cube of 24 vertices, four a face: each corner's three vertices share the
// normal summed over its three faces.
std::vector<Vector3> CubePositions(float size) {
  std::vector<Vector3> positions;
  const float square[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    for (float side : {-1.0f, 1.0f}) {
      for (const auto& uv : square) {
        Vector3 p(0, 0, 0);
        p[axis] = side * size;
        p[(axis + 1) % 3] = uv[0] * size;
        p[(axis + 2) % 3] = uv[1] * size;
        positions.push_back(p);
      }
    }
  }
  return positions;
}

RefPtr<CountingMesh> Cube() {
  std::vector<int32_t> indices;
  for (int face = 0; face < 6; ++face) {
    for (int k : {0, 1, 2, 0, 2, 3}) indices.push_back(4 * face + k);
  }
  return SmoothMesh(CubePositions(1.0f), indices);
}

// The shape of the found streams: every vertex at one position, so each
// corner's list names them all.
RefPtr<CountingMesh> Coincident(int vertices, int triangles) {
  std::vector<int32_t> indices;
  for (int t = 0; t < triangles; ++t) {
    for (int k = 0; k < 3; ++k) indices.push_back((t + k) % vertices);
  }
  return SmoothMesh(std::vector<Vector3>(static_cast<std::size_t>(vertices), Vector3(1, 2, 3)), indices);
}

// A fresh mesh of the mesh's current positions and the triangles it shows, its normals computed.
RefPtr<CountingMesh> Twin(const CountingMesh& mesh) {
  const std::vector<int32_t>& indices = mesh.GetIndices()->GetVector();
  return SmoothMesh(mesh.GetVertices()->GetVector(),
                    std::vector<int32_t>(indices.begin(), indices.begin() + 3 * mesh.GetTriangleQuantity()));
}

bool SameVectors(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
  }
  return true;
}

// A skin without bones: every vertex follows the mesh's world matrix.
RefPtr<SkinController> Skin() {
  return RefPtr<SkinController>(new SkinController());
}

// A morph between the cube at twice and at three times its size.
RefPtr<MorphVeldController> Morph() {
  RefPtr<MorphVeldController> morph(new MorphVeldController());
  morph->SetHostLink(true);
  for (float size : {2.0f, 3.0f}) {
    RefPtr<SmartVector3fDataContainer> target(new SmartVector3fDataContainer(24));
    target->GetVector() = CubePositions(size);
    morph->GetTargets().push_back(target);
  }
  auto track = std::make_unique<MorphKeyTrack>();
  track->SetFlags(MorphKeyTrack::FLAG_TARGETS);
  for (int k = 0; k < 2; ++k) {
    auto* key = static_cast<MorphTargetKey*>(track->AddKey());
    key->SetTime(100 * k);
    key->SetTarget(k);
  }
  morph->SetKeyTrack(std::move(track));
  return morph;
}

// One object split into two sub-meshes (one a material) that share its
// vertices and normals, each with triangles of its own: A the faces at -x, +x
// and -y, B the other three. A morph on A moves the vertices.
struct SubMeshes {
  SubMeshes() {
    std::vector<int32_t> a_indices, b_indices;
    for (int face = 0; face < 6; ++face) {
      for (int k : {0, 1, 2, 0, 2, 3}) (face < 3 ? a_indices : b_indices).push_back(4 * face + k);
    }
    a = SmoothMesh(CubePositions(1.0f), a_indices);
    auto* b_index = new SmartIntDataContainer(static_cast<int>(b_indices.size()));
    b_index->GetVector() = b_indices;
    auto* b_groups = new SmartIntDataContainer(6);
    for (int32_t& g : b_groups->GetVector()) g = 1;
    b = new CountingMesh(a->GetVertexQuantity(), a->GetVertices(), a->GetNormals(), nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, 6, b_index, b_groups);
    for (CountingMesh* mesh : {a.Get(), b.Get()}) {
      mesh->AttachEffect(new EffectModel());
      root->AttachChild(mesh);
    }
    EXPECT_TRUE(a->AttachController(Morph()));
  }

  RefPtr<CountingMesh> a;
  RefPtr<CountingMesh> b;
  RefPtr<Node> root{new Node()};
};

class NormalRebuildTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  void SetUp() override {
    record.time_base = &time_base;
    renderer->ScanCapabilities();
    renderer->SetCamera(camera);
  }
  void TearDown() override { renderer->SetCamera(nullptr); }

  // The player's update passes over the root at the time, in the budget's frame.
  static void Update(Spatial& root, float seconds) {
    root.ResolveRenderStates(nullptr);
    root.UpdatePreprocessControllers(seconds);
    root.UpdateWorldState(seconds);
    root.ComputeWorldBound();
    root.UpdatePostprocessControllers(seconds);
  }

  RecordingGl gl;
  ScopedGlApi use_gl{gl};
  RefPtr<VeldOGLRenderer> renderer{new VeldOGLRenderer()};
  RefPtr<Camera> camera{new Camera()};
  TimeBaseC time_base{120, 4, 2};
  PlayerContext record{PlayerContext::CONTEXT_RENDER};
};

// Skins and morphs on one mesh: the updates only mark the normals, the first
// draw of the frame rebuilds them once, and every draw shows the same normals,
// those of the frame's vertices.
TEST_F(NormalRebuildTest, ControllersOnOneMeshRebuildItsNormalsOnceAFrameWhenDrawn) {
  struct Case {
    int skins;
    int morphs;
  };
  for (const Case c : {Case{1, 0}, Case{8, 0}, Case{0, 8}, Case{4, 4}}) {
    SCOPED_TRACE(std::to_string(c.skins) + " skins, " + std::to_string(c.morphs) + " morphs");
    auto budget = std::make_shared<SceneBudget>("normals.oxa");
    const ScopedPlayerContext pushed(&record);
    RefPtr<Node> root(new Node());
    RefPtr<CountingMesh> mesh = Cube();
    mesh->AttachEffect(new EffectModel());
    mesh->local_scale = Vector3(1.0f, 2.0f, 0.5f);
    root->AttachChild(mesh);
    for (int i = 0; i < c.skins; ++i) ASSERT_TRUE(mesh->AttachController(Skin()));
    for (int i = 0; i < c.morphs; ++i) ASSERT_TRUE(mesh->AttachController(Morph()));
    for (int frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      budget->BeginFrame();
      const ScopedSceneBudget scope(budget);
      const std::vector<Vector3> before = mesh->Peek();
      mesh->local_translate = Vector3(static_cast<float>(frame), 0.0f, 0.0f);
      Update(*root, static_cast<float>(10 * frame) / 2048.0f);
      EXPECT_EQ(frame - 1, mesh->rebuilds) << "the updates rebuild nothing";
      EXPECT_TRUE(SameVectors(before, mesh->Peek()));
      gl.calls.clear();
      for (int pass = 0; pass < 2; ++pass) renderer->DrawScene(root);
      EXPECT_EQ(2, gl.Count("DrawElements"));
      EXPECT_EQ(frame, mesh->rebuilds);
      EXPECT_TRUE(SameVectors(Twin(*mesh)->Peek(), mesh->GetNormals()->GetVector()));
      if (frame == 1) {
        EXPECT_FALSE(SameVectors(before, mesh->Peek())) << "the vertices moved";
      }
      EXPECT_EQ(frame, mesh->rebuilds) << "read again, they are not rebuilt";
    }
  }
}

// Staleness belongs to the data: mesh B shares its vertices and normals with
// mesh A, which a morph moves. Drawn before A, after it, or with A culled, B
// draws normals matching this frame's vertices, and the shared normals are
// rebuilt once a frame, by whichever mesh reads them first.
TEST_F(NormalRebuildTest, AMeshSharingAMovedMeshsDataDrawsThisFramesNormals) {
  struct Case {
    const char* what;
    bool b_first;
    bool a_drawn;
  };
  for (const Case c :
       {Case{"A drawn first", false, true}, Case{"B drawn first", true, true}, Case{"A culled", true, false}}) {
    SCOPED_TRACE(c.what);
    auto budget = std::make_shared<SceneBudget>("shared_normals.oxa");
    const ScopedPlayerContext pushed(&record);
    RefPtr<CountingMesh> a = Cube();
    RefPtr<CountingMesh> b(new CountingMesh(a->GetVertexQuantity(), a->GetVertices(), a->GetNormals(), nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            a->GetTriangleQuantity(), a->GetIndices(), a->GetSmoothingGroups()));
    b->PrepareNormalGroups();
    ASSERT_EQ(a->GetNormals(), b->GetNormals());
    RefPtr<Node> root(new Node());
    for (CountingMesh* mesh : {a.Get(), b.Get()}) {
      mesh->AttachEffect(new EffectModel());
      root->AttachChild(mesh);
    }
    ASSERT_TRUE(a->AttachController(Morph()));
    std::vector<CountingMesh*> order = {a.Get(), b.Get()};
    if (c.b_first) std::swap(order[0], order[1]);
    if (!c.a_drawn) order = {b.Get()};
    for (int frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      budget->BeginFrame();
      const ScopedSceneBudget scope(budget);
      Update(*root, static_cast<float>(10 * frame) / 2048.0f);
      for (CountingMesh* mesh : order) {
        renderer->DrawScene(mesh);
        if (mesh == b.Get()) {
          EXPECT_TRUE(SameVectors(Twin(*b)->Peek(), b->Peek())) << "B as drawn";
        }
      }
      EXPECT_EQ(frame, a->rebuilds + b->rebuilds);
    }
  }
}

// Drawn in either order, and each twice in the pass, every draw of a
// sub-mesh shows the normals of its own triangles over this frame's vertices,
// and each sub-mesh's normals are built once a frame.
TEST_F(NormalRebuildTest, SubMeshesSharingMovedVerticesAndNormalsEachDrawTheirOwnTrianglesNormals) {
  for (const bool b_first : {false, true}) {
    SCOPED_TRACE(b_first ? "B drawn first" : "A drawn first");
    auto budget = std::make_shared<SceneBudget>("sub_meshes.oxa");
    const ScopedPlayerContext pushed(&record);
    SubMeshes split;
    std::vector<CountingMesh*> order = {split.a.Get(), split.b.Get()};
    if (b_first) std::swap(order[0], order[1]);
    for (int frame = 1; frame <= 3; ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      budget->BeginFrame();
      const ScopedSceneBudget scope(budget);
      Update(*split.root, static_cast<float>(10 * frame) / 2048.0f);
      for (int pass = 0; pass < 2; ++pass) {
        for (CountingMesh* mesh : order) {
          SCOPED_TRACE(mesh == split.a.Get() ? "A" : "B");
          gl.calls.clear();
          renderer->DrawScene(mesh);
          ASSERT_EQ(1, gl.Count("NormalPointer"));
          const auto* drawn = static_cast<const Vector3*>(gl.Named("NormalPointer").back().pointer);
          const std::vector<Vector3> expected = Twin(*mesh)->Peek();
          EXPECT_TRUE(SameVectors(expected, std::vector<Vector3>(drawn, drawn + expected.size())));
        }
      }
      EXPECT_EQ(frame, split.a->rebuilds);
      EXPECT_EQ(frame, split.b->rebuilds);
    }
    EXPECT_FALSE(budget->IsFrameSpent());
  }
}

// A sub-mesh whose own normals the scene's memory cannot hold is left without
// triangles, once, and the scene is named; the other still draws its own.
TEST_F(NormalRebuildTest, ASubMeshWhoseOwnNormalsTheBudgetRefusesDrawsNothing) {
  auto budget = std::make_shared<SceneBudget>("sub_meshes.oxa");
  // Room for the code the driver builds for the draw's states, not for the normals.
  budget->SetByteLimit(DriverCost::COMBINATION_BYTES + 64);
  platform::DebugOutputCapture capture;
  const ScopedPlayerContext pushed(&record);
  SubMeshes split;
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    {
      budget->BeginFrame();
      const ScopedSceneBudget scope(budget);
      Update(*split.root, static_cast<float>(10 * frame) / 2048.0f);
      gl.calls.clear();
      renderer->DrawScene(split.root);
    }
    EXPECT_EQ(1, gl.Count("DrawElements")) << "A alone";
    EXPECT_EQ(0, split.b->GetTriangleQuantity());
    EXPECT_TRUE(SameVectors(Twin(*split.a)->Peek(), split.a->GetNormals()->GetVector()));
  }
  EXPECT_EQ(2, split.a->rebuilds);
  EXPECT_EQ(0, split.b->rebuilds);
  EXPECT_EQ(capture.text(), "Scene 'sub_meshes.oxa': what it builds past 0 MB of memory is left out.\n");
}

// The rebuild takes its walk from the frame first: without room it does not
// run, the normals stay as they were and the scene is named once; a later
// frame with room rebuilds them. Lists to prepare again (the triangle count
// changed) are paid for as well: three walks over the triangles, then their
// entries.
TEST_F(NormalRebuildTest, ARebuildWithoutRoomInTheFrameLeavesTheNormals) {
  ASSERT_EQ(24u + 12u + 12u * 10u, Cube()->Walk()) << "24 zeroed, 12 triangles, 12 lists of 3 x 3 entries and an end";
  using Limit = std::size_t (*)(std::size_t prepare, std::size_t walk);
  struct Case {
    const char* what;
    int triangles;  // shown from the first frame on
    Limit limit;    // past the skin's 24 vertices
    bool rebuilt;
  };
  const Case cases[] = {
      {"room for the walk", 12, [](std::size_t, std::size_t walk) { return walk; }, true},
      {"one unit short of the walk", 12, [](std::size_t, std::size_t walk) { return walk - 1; }, false},
      {"lists to prepare, one unit short of their entries", 10,
       [](std::size_t prepare, std::size_t) { return prepare - 1; }, false},
      {"lists prepared, one unit short of the walk", 10,
       [](std::size_t prepare, std::size_t walk) { return prepare + walk - 1; }, false},
      {"room to prepare the lists and walk them", 10,
       [](std::size_t prepare, std::size_t walk) { return prepare + walk; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto budget = std::make_shared<SceneBudget>("normals.oxa");
    platform::DebugOutputCapture capture;
    RefPtr<Node> root(new Node());
    RefPtr<CountingMesh> mesh = Cube();
    mesh->local_scale = Vector3(3.0f, 1.0f, 1.0f);
    root->AttachChild(mesh);
    ASSERT_TRUE(mesh->AttachController(Skin()));
    mesh->SetTriangleQuantity(c.triangles);
    const std::size_t walk = Twin(*mesh)->Walk();
    const std::size_t lists = walk - 24 - static_cast<std::size_t>(c.triangles);
    const std::size_t prepare = c.triangles == 12 ? 0 : 3 * static_cast<std::size_t>(c.triangles) + lists;
    const std::size_t limit = 24 + c.limit(prepare, walk);
    const std::vector<Vector3> before = mesh->Peek();
    {
      budget->SetFrameWorkLimit(limit);
      budget->BeginFrame();
      const ScopedSceneBudget scope(budget);
      Update(*root, 0.0f);
      mesh->GetNormals();
      mesh->GetNormalData();
    }
    EXPECT_EQ(c.rebuilt ? 1 : 0, mesh->rebuilds);
    EXPECT_EQ(!c.rebuilt, mesh->AreNormalsStale());
    EXPECT_LE(budget->GetFrameWork(), limit);
    if (c.rebuilt) {
      EXPECT_TRUE(SameVectors(Twin(*mesh)->Peek(), mesh->Peek()));
      EXPECT_EQ(capture.text(), "");
    } else {
      EXPECT_TRUE(SameVectors(before, mesh->Peek()));
      EXPECT_NE(capture.text().find("Scene 'normals.oxa'"), std::string::npos) << capture.text();
    }
    // A later frame with room brings them up to date.
    budget->SetFrameWorkLimit(limit + prepare + walk);
    budget->BeginFrame();
    const ScopedSceneBudget scope(budget);
    mesh->GetNormals();
    EXPECT_EQ(1, mesh->rebuilds);
    EXPECT_FALSE(mesh->AreNormalsStale());
    EXPECT_TRUE(SameVectors(Twin(*mesh)->Peek(), mesh->Peek()));
  }
}

// The found streams' shape built in code at 1, 2, 4 and 8 times the size: one
// mesh of coincident vertices moved by ever more skins, drawn twice. Its
// normals are rebuilt at most once a frame, and the walk stops at the frame's
// limit however large the scene grows.
TEST_F(NormalRebuildTest, TheNormalWalkOfAFrameStopsAtTheBoundAsTheSceneGrows) {
  constexpr std::size_t kLimit = std::size_t{1} << 20;
  std::vector<std::size_t> walked;
  for (int scale : {1, 2, 4, 8}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    auto budget = std::make_shared<SceneBudget>("coincident.oxa");
    budget->SetFrameWorkLimit(kLimit);
    platform::DebugOutputCapture capture;
    RefPtr<Node> root(new Node());
    // 3 x 256 x 64 list entries at scale 1, growing with its square.
    RefPtr<CountingMesh> mesh = Coincident(64 * scale, 256 * scale);
    mesh->AttachEffect(new EffectModel());
    root->AttachChild(mesh);
    for (int i = 0; i < 2 * scale; ++i) ASSERT_TRUE(mesh->AttachController(Skin()));
    const ScopedPlayerContext pushed(&record);
    budget->BeginFrame();
    const ScopedSceneBudget scope(budget);
    Update(*root, 0.0f);
    for (int pass = 0; pass < 2; ++pass) renderer->DrawScene(root);
    EXPECT_LE(mesh->rebuilds, 1);
    EXPECT_LE(mesh->walked, kLimit);
    EXPECT_LE(budget->GetFrameWork(), kLimit);
    walked.push_back(mesh->walked);
  }
  EXPECT_GT(walked[0], 0u) << "the small scene's normals are rebuilt";
  EXPECT_EQ(walked[3], 0u) << "3.1 million entries are past the limit";
}

// The streams found: 64 skins on a mesh of 256 vertices at one position and
// 8,192 triangles, and 1,000 skins on 1,024 vertices and 18,500 triangles. Each
// loads as a player loads it and plays a frame in which every mesh's normals
// are rebuilt at most once, within the frame's limit.
TEST_F(NormalRebuildTest, FoundSkinStreamsPlayAFrameWithinTheBound) {
  const char* const mesh_type = TriMesh::TYPE.GetName();
  const StreamFactory plain = *StreamFactoryMap::Find(mesh_type);
  StreamFactoryMap::Register(mesh_type, StreamFactory{&CountingMesh::CreateFromStream, plain.create_default});
  struct Restore {
    const char* name;
    StreamFactory factory;
    ~Restore() { StreamFactoryMap::Register(name, factory); }
  } restore{mesh_type, plain};
  for (const char* name : {"frame_skin_controllers_64", "frame_skin_controllers"}) {
    SCOPED_TRACE(name);
    std::ifstream file(std::string(SF_SCENE_GRAPH_CORPUS) + "/" + name, std::ios::binary);
    ASSERT_TRUE(file.good());
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    auto budget = std::make_shared<SceneBudget>(std::string(name) + ".oxa");
    platform::DebugOutputCapture capture;
    std::vector<RefPtr<Object>> tops;
    {
      const ScopedSceneBudget scope(budget);
      tops = LoadTopLevelAsAPlayer(data.data(), data.size());
    }
    ASSERT_FALSE(tops.empty());
    std::vector<CountingMesh*> meshes;
    int most_controllers = 0;
    Stream objects;
    for (const RefPtr<Object>& top : tops) objects.AddTopLevel(top);
    objects.RegisterAll();
    for (int i = 0; i < objects.GetRegisteredCount(); ++i) {
      auto* mesh = dynamic_cast<CountingMesh*>(objects.GetRegistered(i));
      if (mesh == nullptr) continue;
      mesh->ResetCounts();
      meshes.push_back(mesh);
      int controllers = 0;
      for (Controller* k = mesh->GetFirstController(); k != nullptr; k = k->GetNextController()) ++controllers;
      most_controllers = std::max(most_controllers, controllers);
    }
    objects.ClearRegistration();
    EXPECT_GE(most_controllers, 64);

    const ScopedPlayerContext pushed(&record);
    budget->BeginFrame();
    const ScopedSceneBudget scope(budget);
    for (const RefPtr<Object>& top : tops) {
      Spatial* root = top->CastTo<Spatial>();
      if (root == nullptr) continue;
      Update(*root, 0.5f);
      renderer->DrawScene(root);
    }
    for (const CountingMesh* mesh : meshes) {
      EXPECT_LE(mesh->rebuilds, 1);
      EXPECT_LE(mesh->walked, SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
    }
    EXPECT_LE(budget->GetFrameWork(), SceneBudget::DEFAULT_FRAME_WORK_LIMIT);
  }
}

}  // namespace
