/*
 * Builds small particle sets, runs them through billboard updates, drawing, controller updates and
 * saving, and compares the results with values worked out by hand. MakeParticles supplies the
 * sets, and much is read back from the billboard mesh, which has four corners and two triangles
 * for a particle. The stream tests save particles to bytes, and two of them edit those bytes
 * before loading. The tests on ParticlesBudgetTest draw through a recorded GL and count index
 * entries while a SceneBudget limits memory or frame work; the budget is put in scope before the
 * particles are made, so that their arrays count against it.
 */
#include "engine/animation/particles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/particle_controller.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/draw_work.h"
#include "engine/foundation/effect_state.h"
#include "engine/foundation/matrix4.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/scene_budget.h"
#include "engine/foundation/stream_version.h"
#include "engine/render/render_registry.h"
#include "engine/render/veld_ogl_renderer.h"
#include "platform/debug_output.h"
#include "tests/engine/animation/animation_test_support.h"
#include "tests/engine/support/engine_scene_fakes.h"
#include "tests/engine/support/recorded_draw.h"
#include "tests/engine/support/recording_gl.h"
#include "tests/support/count_lines.h"

namespace {

using ParticlesTest = AnimationTest;

// Only logs the particle call, so a test can count it and see its place among the mesh draws that
// RecordingRenderer logs.
class ParticleRenderer : public RecordingRenderer {
 public:
  void DrawParticles(Particles* particles) override { Log("DrawParticles", particles); }
};

// Returns a new object that the caller must put in a RefPtr. The normals are (0, 0, 1), (0, 0, 2)
// and so on, so a test can tell which particle a corner's normal came from. The colour container
// starts empty, and a null use array stands for all five texture flags off.
Particles* MakeParticles(const std::vector<Vector3>& centres, const std::vector<float>& sizes,
                         const bool use[Particles::USE_FLAGS] = nullptr) {
  SmartVector3fDataContainer* vertices = new SmartVector3fDataContainer(static_cast<int>(centres.size()));
  vertices->GetVector() = centres;
  SmartVector3fDataContainer* normals = new SmartVector3fDataContainer(static_cast<int>(centres.size()));
  for (int i = 0; i < normals->GetQuantity(); ++i) (*normals)[i] = Vector3(0, 0, static_cast<float>(i + 1));
  // Declared at function level because use may point at it until the constructor call below has
  // read the flags.
  const bool none[Particles::USE_FLAGS] = {};
  if (use == nullptr) use = none;
  return new Particles(static_cast<int>(centres.size()), vertices, normals, new SmartColorRGBDataContainer(), sizes,
                       use[0], use[1], use[2], use[3], use[4]);
}

TEST_F(ParticlesTest, CornersFaceTheCamera) {
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0), Vector3(10, 0, 0)}, {1.0f, 0.5f}));
  RefPtr<Camera> camera(new Camera());
  // With right along X and up along Y the squares lie in the XY plane, which keeps the expected
  // corners easy to work out.
  camera->SetAxes(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
  p->UpdateBillboardCorners(*camera);
  const std::vector<Vector3>& c = p->GetBillboardMesh()->GetVertices()->GetVector();
  ASSERT_EQ(8u, c.size());
  // A size is the distance from the centre to an edge, not the full width: the second particle, at
  // x = 10 with size 0.5, runs from 9.5 to 10.5. Corners go lower left, upper left, upper right,
  // lower right.
  const Vector3 expected[8] = {Vector3(-1, -1, 0),      Vector3(-1, 1, 0),       Vector3(1, 1, 0),
                               Vector3(1, -1, 0),       Vector3(9.5f, -0.5f, 0), Vector3(9.5f, 0.5f, 0),
                               Vector3(10.5f, 0.5f, 0), Vector3(10.5f, -0.5f, 0)};
  for (int i = 0; i < 8; ++i) EXPECT_VEC3_NEAR(expected[i], c[i]) << i;
  // The size adjust scales every square.
  p->SetSizeAdjust(2.0f);
  // The reference c still sees the result, because the corners are rewritten in the same vector.
  // Size 1 times adjust 2 puts the first corner at -2.
  p->UpdateBillboardCorners(*camera);
  EXPECT_VEC3_NEAR(Vector3(-2, -2, 0), c[0]);
}

TEST_F(ParticlesTest, BillboardMeshLayout) {
  // Only the fifth flag is on. It belongs to the CgFX coordinates, so the four numbered sets must
  // stay empty.
  const bool only_b[Particles::USE_FLAGS] = {false, false, false, false, true};
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0), Vector3(1, 1, 1)}, {1.0f, 1.0f}, only_b));
  TriMesh* mesh = p->GetBillboardMesh();
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(8, mesh->GetVertexQuantity());
  EXPECT_EQ(4, mesh->GetTriangleQuantity());
  // Each particle adds the triangles 0 1 2 and 0 2 3, shifted by four vertices: the second
  // particle's are 4 5 6 and 4 6 7.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}), mesh->GetIndices()->GetVector());
  // Each particle's normal on its four corners.
  const std::vector<Vector3>& n = mesh->GetNormals()->GetVector();
  ASSERT_EQ(8u, n.size());
  // Corner 3 is the last of the first particle and corner 4 the first of the second, so this pair
  // checks the boundary between them.
  EXPECT_VEC3_NEAR(Vector3(0, 0, 1), n[3]);
  EXPECT_VEC3_NEAR(Vector3(0, 0, 2), n[4]);
  for (int s = 0; s < 4; ++s) EXPECT_FALSE(mesh->GetTextureCoordinates(s)->HasEntries()) << s;
  const std::vector<Vector2>& uv = mesh->GetCgFXTextureCoordinates()->GetVector();
  ASSERT_EQ(8u, uv.size());
  // The same order as the corner positions: lower left, upper left, upper right, lower right. Both
  // particles repeat it, hence the index modulo 4.
  const Vector2 corners[4] = {Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0)};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(corners[i % 4], uv[i]) << i;

  // With no flags and an empty colour container, the billboard gets neither texture coordinates
  // nor colours.
  RefPtr<Particles> plain(MakeParticles({Vector3(0, 0, 0)}, {1.0f}));
  for (int s = 0; s < 4; ++s) EXPECT_FALSE(plain->GetBillboardMesh()->GetTextureCoordinates(s)->HasEntries());
  EXPECT_FALSE(plain->GetBillboardMesh()->GetCgFXTextureCoordinates()->HasEntries());
  EXPECT_FALSE(plain->GetBillboardMesh()->GetColors()->HasEntries());
}

TEST_F(ParticlesTest, DrawWritesOnlyTheActiveParticles) {
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0), Vector3(5, 0, 0)}, {1.0f, 1.0f}));
  p->SetActiveQuantity(1);
  std::vector<Vector3>& c = p->GetBillboardMesh()->GetVertices()->GetVector();
  // A marker value that no corner here can take. Corners that still hold it after a draw were not
  // written.
  for (Vector3& v : c) v = Vector3(7, 7, 7);
  RefPtr<ParticleRenderer> renderer(new ParticleRenderer());
  p->Draw(*renderer);  // no camera: nothing
  EXPECT_EQ(0, renderer->Count("DrawParticles"));
  EXPECT_VEC3_NEAR(Vector3(7, 7, 7), c[0]);
  RefPtr<Camera> camera(new Camera());
  renderer->SetCamera(camera);
  p->Draw(*renderer);
  EXPECT_EQ(1, renderer->Count("DrawParticles"));
  EXPECT_VEC3_NEAR(Vector3(-1, -1, 0), c[0]);
  // Vertices 4 to 7 are the second particle's, which is past the active quantity of 1.
  for (int i = 4; i < 8; ++i) EXPECT_VEC3_NEAR(Vector3(7, 7, 7), c[i]);
  // An active quantity past the particles is held to what exists.
  p->SetActiveQuantity(50);
  EXPECT_EQ(2, p->GetUsableQuantity());
  p->Draw(*renderer);
  // The second particle is now active: its centre x of 5 less its size of 1 gives 4.
  EXPECT_VEC3_NEAR(Vector3(4, -1, 0), c[4]);
}

// The renderer's own particle draw may draw nothing (the OpenGL one does not):
// the squares are drawn as the billboard mesh, through the model effect the
// render layer registers, placed like the particles.
TEST_F(ParticlesTest, DrawShowsTheBillboardMeshWhereTheParticlesAre) {
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0), Vector3(5, 0, 0)}, {1.0f, 1.0f}));
  TriMesh* mesh = p->GetBillboardMesh();
  ASSERT_NE(nullptr, mesh->GetEffects());
  EXPECT_STREQ("QsgEffectModel", mesh->GetEffects()->GetTypeRecord()->GetName());
  mesh->SetName("billboard");
  p->world_matrix = Matrix4::Translation(Vector3(1, 2, 3));
  // The two matrices differ in z, 3 against 4, so copying one of them into both mesh fields would
  // show.
  p->world_matrix_with_offset = Matrix4::Translation(Vector3(1, 2, 4));
  RefPtr<ParticleRenderer> renderer(new ParticleRenderer());
  renderer->SetCamera(RefPtr<Camera>(new Camera()));
  p->Draw(*renderer);
  // Only the last two entries are compared, so calls logged before them do not matter. Their order
  // does: the particle call comes first, then the mesh.
  EXPECT_EQ((std::vector<std::string>{"DrawParticles", "DrawTriMesh billboard"}),
            std::vector<std::string>(renderer->calls.end() - 2, renderer->calls.end()));
  EXPECT_TRUE(mesh->world_matrix == p->world_matrix);
  EXPECT_TRUE(mesh->world_matrix_with_offset == p->world_matrix_with_offset);
  EXPECT_FALSE(mesh->identity_model);
}

TEST_F(ParticlesTest, ControllerGrowsAndMovesParticles) {
  // Three particles with two active, so the third shows what the controller leaves alone.
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)}, {1.0f, 1.0f, 1.0f}));
  p->SetActiveQuantity(2);
  RefPtr<ParticleController> c(new ParticleController());
  c->SetMaxTime(100.0f);
  ASSERT_TRUE(p->AttachController(c));
  // Attaching sizes the rates for all three particles, not just for the active two.
  ASSERT_EQ(3u, c->GetSizeRates().size());
  c->SetSystemSizeRate(-1.0f);
  c->GetSizeRates() = {-4.0f, 2.0f, 2.0f};
  c->GetMotion().linear_speeds[0] = 1.0f;
  c->GetMotion().linear_axes[0] = Vector3::UNIT_Y;
  // The rates are multiplied by the time of 0.5. The size adjust goes from 1 to 1 - 0.5 = 0.5, the
  // sizes to 1 - 4 * 0.5 = -1 and 1 + 2 * 0.5 = 2, and the first centre moves 0.5 along Y.
  c->Update(0.5f);
  EXPECT_FLOAT_EQ(0.5f, p->GetSizeAdjust());
  EXPECT_EQ((std::vector<float>{-1.0f, 2.0f, 1.0f}), p->GetSizes());  // not clamped; third inactive
  EXPECT_VEC3_NEAR(Vector3(0, 0.5f, 0), p->GetVertices()->GetVector()[0]);
  // The time passed in is itself the step: 0.5 - 1 * 2 would be -1.5, so this reaches the lower
  // bound of the size adjust. A single particle's size has no such bound, as the -1 above shows.
  c->Update(2.0f);
  EXPECT_EQ(0.0f, p->GetSizeAdjust());  // held at 0
  c->Update(2.0f);
  EXPECT_EQ(0.0f, p->GetSizeAdjust());
}

TEST_F(ParticlesTest, StreamRoundTrip) {
  // Alternating flags, so a flag saved or loaded one place off would change the pattern.
  const bool use[Particles::USE_FLAGS] = {true, false, true, false, true};
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0), Vector3(1, 2, 3)}, {0.25f, 0.75f}, use));
  p->SetActiveQuantity(1);
  p->SetSizeAdjust(1.5f);
  // One colour for each particle, red and then green, so the green channel alone tells them apart
  // after the load.
  p->GetColors()->GetVector() = {ColorRGB(1, 0, 0), ColorRGB(0, 1, 0)};
  RefPtr<ParticleController> c(new ParticleController());
  p->AttachController(c);
  c->SetSystemSizeRate(0.125f);
  c->GetSizeRates() = {3.0f, 4.0f};
  c->GetMotion().system_linear_speed = 6.0f;

  Stream loaded;
  ASSERT_TRUE(RoundTrip(p, loaded));
  auto* copy = loaded.GetTopLevel(0)->CastTo<Particles>();
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(1, copy->GetActiveQuantity());
  EXPECT_EQ(1.5f, copy->GetSizeAdjust());
  EXPECT_EQ((std::vector<float>{0.25f, 0.75f}), copy->GetSizes());
  for (int s = 0; s < Particles::USE_FLAGS; ++s) EXPECT_EQ(use[s], copy->GetUseTexture(s)) << s;
  // Rebuilt before the links: corners and texture sets, but no normals.
  TriMesh* mesh = copy->GetBillboardMesh();
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(8, mesh->GetVertices()->GetQuantity());
  EXPECT_EQ(8, mesh->GetTextureCoordinates(0)->GetQuantity());
  EXPECT_FALSE(mesh->GetNormals()->HasEntries());
  // Once the links are resolved, the billboard takes the particles' normals and colours.
  loaded.RegisterAll();
  loaded.PostLoadAll();
  loaded.ClearRegistration();
  // Fetched again because the billboard may have been replaced during the post-load step; the
  // earlier pointer must not be relied on.
  mesh = copy->GetBillboardMesh();
  ASSERT_NE(nullptr, mesh);
  EXPECT_EQ(8, mesh->GetNormals()->GetQuantity());
  ASSERT_EQ(8, mesh->GetColors()->GetQuantity());
  // Corner 3 belongs to the red particle and corner 7 to the green one, so a colour is repeated
  // over four corners.
  EXPECT_EQ(0.0f, (*mesh->GetColors())[3].g);
  EXPECT_EQ(1.0f, (*mesh->GetColors())[7].g);
  EXPECT_EQ(8, mesh->GetTextureCoordinates(0)->GetQuantity());
  auto* copy_c = copy->GetFirstController()->CastTo<ParticleController>();
  ASSERT_NE(nullptr, copy_c);
  EXPECT_EQ(0.125f, copy_c->GetSystemSizeRate());
  EXPECT_EQ((std::vector<float>{3.0f, 4.0f}), copy_c->GetSizeRates());
  EXPECT_EQ(6.0f, copy_c->GetMotion().system_linear_speed);
}

// The file form of the saved particles with the header of another version;
// streams before 1.04 carry four more bytes after the system size rate.
std::string WriteVersionedFile(const std::vector<uint8_t>& records, const char* version, bool pad) {
  // Works on a copy, since the caller writes the same records twice, once padded and once as they
  // are.
  std::vector<uint8_t> data = records;
  if (pad) {
    const std::string type = "QsgParticleController";
    const auto found = std::search(data.begin(), data.end(), type.begin(), type.end());
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so cannot be
    // used in a function that returns a string.
    EXPECT_NE(data.end(), found);
    // Type name, address, empty name, host link, ID, first controller,
    // controller fields, system motion, point count, 2 x 32 point bytes, system size rate.
    const std::size_t at =
        static_cast<std::size_t>(found - data.begin()) + type.size() + 4 + 4 + 1 + 4 + 4 + 32 + 32 + 4 + 64 + 4;
    // The insertion point is 174 bytes past the start of the type name: 21 for the name and 153
    // for the fields listed above. The 64 point bytes are right only for two particles, so the
    // caller must save exactly two. The filler is not zero, so a reader that took it for the next
    // field would not get the saved rates.
    const uint8_t filler[4] = {0xAA, 0xBB, 0xCC, 0xDD};
    data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), filler, filler + 4);
  }
  const std::string path = ::testing::TempDir() + "particles_" + version + ".bin";
  // The file is closed when the function returns, so it is complete by the time the caller loads
  // it.
  std::ofstream out(path, std::ios::binary);
  const std::string header = std::string("Vexil3D Version ") + version;
  // The extra byte writes the string's terminating null, which ends the header before the records
  // begin.
  out.write(header.c_str(), static_cast<std::streamsize>(header.size() + 1));
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return path;
}

TEST_F(ParticlesTest, OldStreamsSkipFourBytesAfterTheSizeRate) {
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0), Vector3(1, 2, 3)}, {1.0f, 1.0f}));
  RefPtr<ParticleController> c(new ParticleController());
  p->AttachController(c);
  c->SetSystemSizeRate(0.5f);
  c->GetSizeRates() = {7.0f, 8.0f};
  // Saved once in the current layout. The first pass adds the four bytes and claims 1.03; the
  // second leaves the records alone and claims 1.04.
  const std::vector<uint8_t> records = SaveBytes(p);
  for (bool old : {true, false}) {
    const std::string path = WriteVersionedFile(records, old ? "1.03" : "1.04", old);
    Stream loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path)) << old;
    auto* copy = loaded.GetTopLevel(0)->CastTo<Particles>();
    ASSERT_NE(nullptr, copy);
    auto* copy_c = copy->GetFirstController()->CastTo<ParticleController>();
    ASSERT_NE(nullptr, copy_c);
    EXPECT_EQ(0.5f, copy_c->GetSystemSizeRate());
    // This is the check that depends on the skip. The system size rate lies before the extra bytes
    // and reads correctly either way, but the rates come after them and would be shifted if four
    // bytes were skipped in the wrong version.
    EXPECT_EQ((std::vector<float>{7.0f, 8.0f}), copy_c->GetSizeRates()) << old;
    std::remove(path.c_str());
  }
}

TEST_F(ParticlesTest, VertexQuantityPastTheDataFailsTheLoad) {
  RefPtr<Particles> p(MakeParticles({Vector3(0, 0, 0)}, {1.0f}));
  std::vector<uint8_t> data = SaveBytes(p);
  const std::string type = "QsgParticles";
  const auto found = std::search(data.begin(), data.end(), type.begin(), type.end());
  ASSERT_NE(data.end(), found);
  // The vertex quantity follows the 121 bytes of the Spatial part after the type name's length word.
  const std::size_t record = static_cast<std::size_t>(found - data.begin()) - 4;
  // The qualified call gives the size of the Spatial part alone. The virtual call would return the
  // size of the whole particles record and land past the quantity.
  const std::size_t quantity_at = record + static_cast<std::size_t>(p->Spatial::GetStreamSize());
  int32_t quantity = 0;
  std::memcpy(&quantity, &data[quantity_at], 4);
  // Confirms that the offset really points at the quantity before anything is overwritten. Without
  // it, a change of layout could make the load fail for another reason and the test would still
  // pass.
  ASSERT_EQ(1, quantity);
  // A negative count, and 536870912, far more vertices than the few saved bytes could hold.
  for (int32_t bad : {-3, 1 << 29}) {
    std::memcpy(&data[quantity_at], &bad, 4);
    Stream loaded;
    EXPECT_FALSE(loaded.LoadFromMemory(0, static_cast<int>(data.size()), data.data())) << bad;
  }
}

// Particles drawn through the OpenGL renderer: the index entries handed to GL.
class ParticlesBudgetTest : public ParticlesTest, protected RecordedDraw {
 protected:
  // The renderer below is made after the engine starts.
  static void SetUpTestSuite() { StartEngine(); }
  // The camera is needed because Draw without one writes no corners and draws nothing, so the
  // index counts would be 0 whatever the budget.
  void SetUp() override {
    ParticlesTest::SetUp();
    renderer.SetCamera(RefPtr<Camera>(new Camera()));
  }
};

// n particles on a line, all of them active.
Particles* LineOfParticles(int n) {
  std::vector<Vector3> centres;
  for (int i = 0; i < n; ++i) centres.emplace_back(static_cast<float>(i), 0.0f, 0.0f);
  return MakeParticles(centres, std::vector<float>(static_cast<std::size_t>(n), 0.5f));
}

TEST_F(ParticlesBudgetTest, BillboardAndControllerArraysPastTheScenesBytesAreLeftOut) {
  constexpr int n = 20000;
  constexpr std::size_t limit = 512 * 1024;
  // Saved before a budget is in scope, so neither budget below is charged for this first set.
  const std::vector<uint8_t> stored = SaveBytes(RefPtr<Particles>(LineOfParticles(n)));
  const auto load = [&stored] {
    Stream in;
    EXPECT_TRUE(in.LoadFromMemory(0, static_cast<int>(stored.size()), stored.data()));
    in.PostLoadAll();
    // The reference is taken before the local Stream is destroyed, so the particles outlive it.
    return RefPtr<Particles>(in.GetTopLevel(0)->CastTo<Particles>());
  };
  // The budget must hold on both paths: arrays built by the constructor and arrays built while
  // loading.
  const struct {
    const char* what;
    std::function<RefPtr<Particles>()> make;
  } cases[] = {{"made", [] { return RefPtr<Particles>(LineOfParticles(n)); }}, {"loaded", load}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // First shows that the particles need more than the limit and draw fully when there is room;
      // otherwise the zero counts below would prove nothing. The braces end this budget's scope
      // before the small one starts.
      const auto roomy = std::make_shared<SceneBudget>("roomy.oxa");
      const ScopedSceneBudget scope(roomy);
      RefPtr<Particles> p = c.make();
      EXPECT_GT(roomy->GetBytesInUse(), limit);
      EXPECT_EQ(Draw(*p), 6 * n);
    }
    const auto small = std::make_shared<SceneBudget>("sparks.oxa");
    // 512 * 1024 is 524288 bytes, while the 80000 billboard corners alone take 960000 at three
    // floats each.
    small->SetByteLimit(limit);
    platform::DebugOutputCapture capture;
    const ScopedSceneBudget scope(small);
    RefPtr<Particles> p = c.make();
    ASSERT_TRUE(p);
    // The particles themselves are still made; only the billboard is missing, and the draw below
    // has to cope with that null mesh.
    EXPECT_EQ(p->GetBillboardMesh(), nullptr);
    EXPECT_LE(small->GetBytesInUse(), limit);
    EXPECT_EQ(Draw(*p), 0);
    // A controller's arrays for as many points do not fit either.
    RefPtr<ParticleController> controller(new ParticleController());
    // Leaves 640000 bytes. Two speeds and two axes take 32 bytes a point and would just fit, but
    // the size rates add 4 more, 720000 in all. Neither group may be kept alone, so both are
    // expected to be empty.
    small->SetByteLimit(small->GetBytesInUse() + 32 * n);
    ASSERT_TRUE(p->AttachController(controller));
    EXPECT_TRUE(controller->GetSizeRates().empty());
    EXPECT_EQ(controller->GetMotion().GetPointCount(), 0);
    // An update with empty arrays must run without touching the particles that have no entry in
    // them.
    controller->Update(1.0f);
    // Both the billboard and the controller's arrays were refused, yet the scene reports it once.
    EXPECT_EQ(CountLines(capture.text(), "Scene 'sparks.oxa'"), 1) << capture.text();
  }
}

TEST_F(ParticlesBudgetTest, CornersAndMotionPastTheFramesVerticesWaitForTheNextFrame) {
  constexpr int n = 1000;
  const auto budget = std::make_shared<SceneBudget>("sparks.oxa");
  // Corners of 4 vertices and 6 indices, checked and drawn, a particle; and
  // the billboard's draw call.
  constexpr std::size_t kDrawCall = DrawWork::DRAW_CALL;
  // 4 + 6 + 6 = 16 units a particle, so the limit covers exactly one full draw.
  budget->SetFrameWorkLimit(16 * n + kDrawCall);
  platform::DebugOutputCapture capture;
  const ScopedSceneBudget scope(budget);
  RefPtr<Particles> p(LineOfParticles(n));
  RefPtr<ParticleController> controller(new ParticleController());
  controller->SetMaxTime(100.0f);
  ASSERT_TRUE(p->AttachController(controller));
  controller->GetMotion().linear_speeds.assign(n, 1.0f);
  // A copy, not a reference, so the later comparison is with the positions before any update.
  const std::vector<Vector3> start = p->GetVertices()->GetVector();
  DrawEarlierFrame(*p);

  // The corners of every particle take 4 vertices each: one too few left.
  budget->BeginFrame();
  // Leaves 4 * 1000 - 1 = 3999 units, one less than the corners need. The whole draw is then
  // skipped rather than cut short.
  ASSERT_TRUE(budget->TakeFrameWork(12 * n + 1 + kDrawCall));
  EXPECT_EQ(Draw(*p), 0);
  budget->BeginFrame();
  EXPECT_EQ(Draw(*p), 6 * n);

  // Moving every particle takes one vertex each.
  budget->BeginFrame();
  // Leaves 999 units for 1000 particles. No particle moves at all, so the set cannot be torn
  // between two positions.
  ASSERT_TRUE(budget->TakeFrameWork(15 * n + 1 + kDrawCall));
  controller->Update(1.0f);
  EXPECT_EQ(p->GetVertices()->GetVector(), start);
  budget->BeginFrame();
  controller->Update(1.0f);
  // The linear axes were not set here, so the move of 1 along Z shows the direction they have
  // after attaching.
  EXPECT_VEC3_NEAR(start[0] + Vector3::UNIT_Z, p->GetVertices()->GetVector()[0]);
  EXPECT_EQ(CountLines(capture.text(), "Scene 'sparks.oxa'"), 1) << capture.text();
}

}  // namespace
