/*
 * Drives a renderer through RecordingRenderer, which keeps the names of the calls made on it in
 * calls, and checks the order of state setters, the locks, sizes, texture units and release of
 * textures. The expectations read back what the fake recorded, so tests that look at calls clear
 * it or use a fresh renderer between steps. The engine is started once for the suite, because the
 * default render states and the stream factories are looked up in the tests. ResizeCamera stands
 * in where a size change has to reach the camera.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/node.h"
#include "engine/foundation/string_tree.h"
#include "engine/foundation/texture.h"
#include "engine/foundation/texture_state.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// Records ApplyResize calls of the camera.
class ResizeCamera : public Camera {
 public:
  void ApplyResize(int width, int height) override { sizes.emplace_back(width, height); }
  std::vector<std::pair<int, int>> sizes;
};

class RendererTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
};

TEST_F(RendererTest, StatesAreAppliedInKindOrderWithDitherAfterCull) {
  RecordingRenderer renderer;
  RenderState* states[RS_QUANTITY];
  for (int k = 0; k < RS_QUANTITY; ++k) states[k] = DefaultRenderStates[k];
  renderer.ApplyStates(states);
  // ApplyStates calls the dither setter third and the cull setter fourth, the reverse of
  // ApplyDefaultStates below, so the whole list is compared in order.
  const std::vector<std::string> expected = {
      "SetAlphaState",       "SetBlendingState",  "SetDitherState",        "SetCullState",  "SetFogState",
      "SetLightState",       "SetMaterialState",  "SetPolygonOffsetState", "SetShadeState", "SetTextureState",
      "SetVertexColorState", "SetWireframeState", "SetZBufferState",       "SetCgFXState"};
  EXPECT_EQ(expected, renderer.calls);
  for (int k = 0; k < RS_QUANTITY; ++k) EXPECT_EQ(DefaultRenderStates[k], renderer.applied_states[k]);

  // The defaults go cull first, then dither.
  renderer.calls.clear();
  renderer.ApplyDefaultStates();
  EXPECT_EQ("SetCullState", renderer.calls[2]);
  EXPECT_EQ("SetDitherState", renderer.calls[3]);
}

TEST_F(RendererTest, LocksSkipTheirSetters) {
  RecordingRenderer renderer;
  renderer.SetStatesLocked(true);
  // One lock silences both ways of applying states, so no setter may be recorded by either call.
  renderer.ApplyDefaultStates();
  renderer.ApplyStates(DefaultRenderStates);
  EXPECT_TRUE(renderer.calls.empty());
  renderer.SetStatesLocked(false);
  renderer.alpha_lock = renderer.blending_lock = renderer.texture_lock = true;
  renderer.ApplyStates(DefaultRenderStates);
  // Fourteen kinds less the three locked ones leave 11 calls.
  EXPECT_EQ(11u, renderer.calls.size());
  EXPECT_EQ(0,
            renderer.Count("SetAlphaState") + renderer.Count("SetBlendingState") + renderer.Count("SetTextureState"));
}

TEST_F(RendererTest, SizeSettersIgnoreEmptyRectanglesAndTellTheCamera) {
  RecordingRenderer renderer;
  RefPtr<ResizeCamera> camera(new ResizeCamera());
  EXPECT_EQ(nullptr, renderer.SetCamera(camera).Get());
  // The arguments are left, top, right and bottom. Left equals right here, so the width would be 0
  // and the old width of 320 stays.
  renderer.SetRect(10, 10, 10, 50);
  EXPECT_EQ(320, renderer.GetWidth());
  EXPECT_TRUE(camera->sizes.empty());
  renderer.SetRect(10, 20, 110, 70);
  EXPECT_EQ(100, renderer.GetWidth());
  EXPECT_EQ(50, renderer.GetHeight());
  EXPECT_EQ(5000, renderer.GetPixelCount());
  EXPECT_EQ(10, renderer.GetX());
  // A zero width is ignored, so the camera hears only of 100 x 50 from SetRect and of 64 x 32.
  renderer.Resize(0, 5);
  renderer.Resize(64, 32);
  EXPECT_EQ((std::vector<std::pair<int, int>>{{100, 50}, {64, 32}}), camera->sizes);
  // A negative x rejects the origin, and x stays at the 10 that SetRect gave it.
  renderer.SetOrigin(-1, 5);
  EXPECT_EQ(10, renderer.GetX());
  EXPECT_EQ(camera.Get(), renderer.SetCamera(nullptr).Get());
}

TEST_F(RendererTest, TextureUnitsAreHandedOutFromTheTop) {
  RecordingRenderer renderer;
  renderer.texture_unit_count = 4;
  // With four units, -1 asks for any free one: 3, 2, 1 and 0 are handed out, and the fifth request
  // gets -1.
  for (int expected : {3, 2, 1, 0, -1}) EXPECT_EQ(expected, renderer.AllocateTextureUnit(-1));
  renderer.FreeTextureUnit(2);
  EXPECT_FALSE(renderer.IsTextureUnitInUse(2));
  EXPECT_EQ(2, renderer.AllocateTextureUnit(2));
  // Unit 2 was taken again just above, and unit 4 lies outside 0 to 3, so both requests fail.
  EXPECT_EQ(-1, renderer.AllocateTextureUnit(2));
  EXPECT_EQ(-1, renderer.AllocateTextureUnit(4));
  RecordingRenderer none;
  EXPECT_EQ(-1, none.AllocateTextureUnit(-1));
}

TEST_F(RendererTest, DestroyedTexturesAreReleasedFromEveryRenderer) {
  // Counts are compared with this start value, so renderers already listed do not disturb the
  // test.
  const int before = RendererList::GetCount();
  auto first = std::make_unique<RecordingRenderer>();
  auto second = std::make_unique<RecordingRenderer>();
  EXPECT_EQ(before + 2, RendererList::GetCount());
  EXPECT_EQ(second.get(), RendererList::GetFirst());
  // The raw pointer is kept only to compare addresses, because the texture is gone once its last
  // reference is dropped.
  Texture* raw = new Texture();
  RefPtr<Texture> texture(raw);
  texture = nullptr;
  EXPECT_EQ(std::vector<Texture*>{raw}, first->released_textures);
  EXPECT_EQ(std::vector<Texture*>{raw}, second->released_textures);
  second.reset();
  EXPECT_EQ(before + 1, RendererList::GetCount());
}

// The textures hang on a state of the child while the root has none, so finding them takes a walk
// down the graph. Units 0 and 3 also show that a gap between units does not end the search.
TEST_F(RendererTest, SubtreeTexturesAreReleasedDownTheGraph) {
  RecordingRenderer renderer;
  RefPtr<Node> root(new Node(1, 1));
  RefPtr<Node> child(new Node(1, 1));
  root->SetChild(0, child);
  RefPtr<TextureState> state(new TextureState());
  RefPtr<Texture> a(new Texture()), b(new Texture());
  state->SetTexture(0, a);
  state->SetTexture(3, b);
  child->SetRenderState(state);
  renderer.ReleaseSubtreeTextures(root);
  EXPECT_EQ((std::vector<Texture*>{a.Get(), b.Get()}), renderer.released_textures);
}

TEST_F(RendererTest, StringTreeListsTheCameraOnlyWhenSet) {
  RecordingRenderer renderer;
  std::unique_ptr<StringTree> without(renderer.BuildStringTree(true));
  EXPECT_EQ("width = 320", without->GetString(1));
  EXPECT_EQ(1, without->GetChildCount());
  RefPtr<Camera> camera(new Camera());
  camera->SetName("eye");
  renderer.SetCamera(camera);
  std::unique_ptr<StringTree> with(renderer.BuildStringTree(true));
  ASSERT_EQ(2, with->GetChildCount());
  // A find result of 0 means that the string begins with this text.
  EXPECT_EQ(0u, with->GetChild(1)->GetString(0).find("QsgCamera <eye>"));
  EXPECT_EQ(camera.Get(), renderer.FindByName("eye"));
  EXPECT_EQ(nullptr, StreamFactoryMap::Find("QsgRenderer"));
}

}  // namespace
