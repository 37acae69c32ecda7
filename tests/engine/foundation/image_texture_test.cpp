/*
 * These tests check how an image and the texture holding it reach a host through the player
 * context on top of a stack and the parameter registry named in it. The fixture installs hooks
 * that send registry calls to an in-memory fake, and its context points at the fixture's own time
 * base and registry. A test pushes that context, lets an image find its host file through the
 * parameter bound under its ID, and reads the outcome from return codes, flags and a call log.
 * Without a pushed context, an image has neither a time base nor a registry to work with.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/document/file_handle.h"
#include "core/document/time_base.h"
#include "core/params/file_param.h"
#include "engine/foundation/host_param_registry.h"
#include "engine/foundation/image.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/texture.h"
#include "tests/engine/support/engine_scene_fakes.h"

namespace {

// A parameter registry standing in for the scene player's: named groups from
// key 1000 up and bindings from (object ID, parameter ID) to parameters.
struct FakeRegistry {
  std::map<std::string, int> groups;
  std::map<std::pair<int32_t, int32_t>, ParamC*> bindings;
  // Holds one reference for each parameter, released in the destructor. Bindings are plain
  // pointers into this set, so a parameter put only in the map would never be released.
  std::vector<ParamC*> owned;
  ~FakeRegistry() {
    for (ParamC* p : owned) p->release();
  }
  // The handle is this object's own address under another type. From() is valid only on a handle
  // made here, while the registry is alive.
  OxaParamRegistryC* Handle() { return reinterpret_cast<OxaParamRegistryC*>(this); }
  static FakeRegistry* From(OxaParamRegistryC* r) { return reinterpret_cast<FakeRegistry*>(r); }
};

// The lambdas capture nothing and reach their state through the handle they are passed, so the
// same hooks serve whichever registry the context names.
HostParamRegistryHooks FakeHooks() {
  HostParamRegistryHooks hooks;
  hooks.find_or_add_group = [](OxaParamRegistryC* r, const char* name) {
    auto& groups = FakeRegistry::From(r)->groups;
    const auto it = groups.find(name);
    if (it != groups.end()) return it->second;
    // The size is read before the new name goes in, so the first group gets 1000 and the second
    // 1001. A known name returns its old key above.
    const int key = 1000 + static_cast<int>(groups.size());
    groups[name] = key;
    return key;
  };
  hooks.bind_parameter = [](OxaParamRegistryC* r, int32_t object_id, int32_t param_id, int, ParamC* parameter, bool) {
    FakeRegistry* registry = FakeRegistry::From(r);
    // The registry takes over the caller's reference without adding one. emplace keeps an earlier
    // binding for the same pair, but the new parameter is still owned and released.
    registry->owned.push_back(parameter);
    registry->bindings.emplace(std::make_pair(object_id, param_id), parameter);
    return 0;
  };
  hooks.find_parameter = [](OxaParamRegistryC* r, int32_t object_id, int32_t param_id) -> ParamC* {
    auto& bindings = FakeRegistry::From(r)->bindings;
    const auto it = bindings.find(std::make_pair(object_id, param_id));
    return it == bindings.end() ? nullptr : it->second;
  };
  return hooks;
}

class ImageTextureTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartEngine(); }
  // The hooks must be in place and the context filled before a test pushes it, since images look
  // both up when they are used.
  void SetUp() override {
    SetHostParamRegistryHooks(FakeHooks());
    context.time_base = &time_base;
    context.param_registry = registry.Handle();
  }
  // The context is a member of the fixture, so an entry left on the stack would dangle once the
  // fixture is gone. Parameters go later still, when the registry member is destroyed.
  void TearDown() override {
    while (current_player_context() != nullptr) pop_player_context();
    SetHostParamRegistryHooks(HostParamRegistryHooks());
    for (FileHandleC* f : files) f->release();
    for (ImportableC* i : importables) i->release();
  }
  // A host file whose importable is the given one; bound as the image's parameter.
  void Expose(Image& image, ImportableC* importable) {
    FileHandleC* file = new FileHandleC();
    file->set_importable(importable);
    // Both objects are recorded before the assertion below, so TearDown releases them even if no
    // parameter is created. A failed assertion here leaves only this helper, not the calling test.
    files.push_back(file);
    importables.push_back(importable);
    FileParamC* parameter = FileParamC::create(nullptr, "Image", SuperClassIdC(0x2000001), ClassIdC(), 0, 8, true);
    ASSERT_NE(nullptr, parameter);
    parameter->set_value(0, file);
    registry.owned.push_back(parameter);
    registry.bindings[std::make_pair(image.GetId(), 0)] = parameter;
  }

  TimeBaseC time_base{120, 4, 2};
  FakeRegistry registry;
  PlayerContext context{PlayerContext::CONTEXT_RENDER};
  std::vector<FileHandleC*> files;
  std::vector<ImportableC*> importables;
  std::vector<std::string> log;
};

// The time base turns seconds into 2048 units each, so 1.5 gives 3072. The context is read at
// every update, and one without a time base sets the time to 0 instead of keeping the last value.
TEST_F(ImageTextureTest, UpdateSetsTheFrameTimeFromTheTopRecord) {
  RefPtr<Image> image(new Image());
  image->Update(1.5f);
  EXPECT_EQ(0, image->GetFrameTime());
  ScopedPlayerContext scope(&context);
  image->Update(1.5f);
  EXPECT_EQ(3072, image->GetFrameTime());
  context.time_base = nullptr;
  image->Update(1.5f);
  EXPECT_EQ(0, image->GetFrameTime());
}

// A new image is already host-linked, so the first two calls fail for want of a context and then
// of a bound file. Unlinked, its sizes are 0; linked without a file, they fall back to 1.
TEST_F(ImageTextureTest, BindingNeedsAHostLinkARecordAndAFile) {
  RefPtr<Image> image(new Image());
  bool uploaded = false, by_name = false;
  EXPECT_EQ(Image::BIND_UNAVAILABLE, image->BindHostTexture(uploaded, by_name));
  ScopedPlayerContext scope(&context);
  EXPECT_EQ(Image::BIND_UNAVAILABLE, image->BindHostTexture(uploaded, by_name));
  image->SetHostLink(false);
  EXPECT_EQ(Image::BIND_NOT_HOST_LINKED, image->BindHostTexture(uploaded, by_name));
  EXPECT_EQ(0, image->GetHostWidth());
  EXPECT_EQ(0, image->GetHostHeight());
  EXPECT_EQ(0, image->GetHostBytesPerPixel());
  image->SetHostLink(true);
  EXPECT_EQ(1, image->GetHostWidth());
  EXPECT_EQ(1, image->GetHostBytesPerPixel());
  EXPECT_EQ(nullptr, image->GetHostPixels());
  EXPECT_FALSE(image->ExposeParameter(nullptr, 1000));
}

TEST_F(ImageTextureTest, PictureImportersBindByName) {
  RefPtr<Image> image(new Image());
  Expose(*image, new FakePictureImporter(ClassIdC(0x66600001, 0x10), &log));
  ScopedPlayerContext scope(&context);
  // The update fixes the time at 0.5 * 2048 = 1024, which the bind then passes to the importer's
  // evaluation. Evaluation has to come before the texture is bound, as the log shows.
  image->Update(0.5f);
  bool uploaded = false, by_name = false;
  ASSERT_EQ(Image::BIND_OK, image->BindHostTexture(uploaded, by_name));
  EXPECT_TRUE(by_name);
  EXPECT_TRUE(uploaded);
  EXPECT_EQ((std::vector<std::string>{"evaluate 1024", "bind_texture_name"}), log);
  EXPECT_EQ(files[0], image->GetHostFileHandle());
  EXPECT_EQ(64, image->GetHostWidth());
  EXPECT_EQ(4, image->GetHostBytesPerPixel());
  EXPECT_EQ(32, image->GetHostHeight());
}

TEST_F(ImageTextureTest, OtherImageImportablesBindWithLinearClampedSampling) {
  // A class ID in the picture importers' range does not make an importable one of them.
  RefPtr<Image> image(new Image());
  Expose(*image, new FakeRenderedImage(ClassIdC(0x66600009, 0x10), &log));
  ScopedPlayerContext scope(&context);
  // by_name starts true so that the false below proves the call writes it. No update ran, hence
  // the evaluation at time 0.
  bool uploaded = false, by_name = true;
  ASSERT_EQ(Image::BIND_OK, image->BindHostTexture(uploaded, by_name));
  EXPECT_FALSE(by_name);
  EXPECT_TRUE(uploaded);
  EXPECT_EQ((std::vector<std::string>{"evaluate 0", "bind_texture 48"}), log);
}

// Textures of one name share a group, while bindings are keyed by image ID and so stay apart. An
// unnamed texture goes under "?", and one without an image adds no binding, which leaves three for
// four textures.
TEST_F(ImageTextureTest, TexturesExposeTheirImageInAGroupNamedAfterThem) {
  RefPtr<Texture> first(new Texture()), second(new Texture()), unnamed(new Texture()), bare(new Texture());
  first->SetName("stone");
  second->SetName("stone");
  first->SetImage(new Image());
  second->SetImage(new Image());
  unnamed->SetImage(new Image());
  EXPECT_EQ(0, first->ExportHostParameters(&context));
  second->ExportHostParameters(&context);
  unnamed->ExportHostParameters(&context);
  bare->ExportHostParameters(&context);
  EXPECT_EQ((std::map<std::string, int>{{"stone", 1000}, {"?", 1001}}), registry.groups);
  EXPECT_EQ(3u, registry.bindings.size());
  // Indexing the map inserts a null entry for a missing key, so the size check has to come first.
  ParamC* parameter = registry.bindings[std::make_pair(first->GetImage()->GetId(), 0)];
  ASSERT_NE(nullptr, parameter);
  EXPECT_STREQ("Image", parameter->get_name());
  EXPECT_EQ(1u, registry.bindings.count(std::make_pair(second->GetImage()->GetId(), 0)));
}

// The first update runs with neither image nor context, and the controller still gets its turn.
// User data lookups return addresses of the texture's own fields, usable only while the texture
// lives.
TEST_F(ImageTextureTest, TextureUpdateRunsControllersThenTheImage) {
  RefPtr<Texture> texture(new Texture());
  RefPtr<SceneTestController> controller(new SceneTestController(Controller::MODE_PREPROCESS));
  texture->AttachController(controller);
  texture->Update(2.0f);
  EXPECT_EQ(1, controller->updates);
  texture->SetImage(new Image());
  ScopedPlayerContext scope(&context);
  texture->Update(1.0f);
  EXPECT_EQ(2048, texture->GetImage()->GetFrameTime());
  EXPECT_EQ(&texture->combine_scale_alpha, texture->GetUserData(1697));
  EXPECT_EQ(&texture->blend_color, texture->GetUserData(1676));
}

// Rename moves the catalogue entry, while SetName leaves the catalogue alone. An image that merely
// bears a listed name must not remove another's entry when it dies. The catalogue keeps no image
// alive: dropping the last reference also ends the lookup.
TEST_F(ImageTextureTest, CatalogueFollowsNamesAndOwners) {
  RefPtr<Image> a(new Image("cat_a"));
  EXPECT_EQ(a.Get(), Image::Find("cat_a"));
  a->Rename("cat_b");
  EXPECT_EQ(nullptr, Image::Find("cat_a"));
  EXPECT_EQ(a.Get(), Image::Find("cat_b"));
  {
    RefPtr<Image> other(new Image());
    other->SetName("cat_b");
  }
  EXPECT_EQ(a.Get(), Image::Find("cat_b"));
  a = nullptr;
  EXPECT_EQ(nullptr, Image::Find("cat_b"));
  // Renamed past the catalogue: the entry under its old name still goes with it.
  RefPtr<Image> renamed(new Image("cat_c"));
  renamed->SetName("cat_d");
  renamed = nullptr;
  EXPECT_EQ(nullptr, Image::Find("cat_c"));
}

}  // namespace
