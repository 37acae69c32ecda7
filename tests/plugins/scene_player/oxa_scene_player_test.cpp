/*
 * Checks the scene player without a device: storing and loading a scene, the layout and camera
 * arithmetic, and the parameter groups an effect makes from the scene it is given. The fixture
 * builds a small animated scene, and its helpers move an importer to bytes in memory and back, so
 * tests can also alter those bytes before loading them. The later tests hand a scene to an effect
 * through a file handle, save the effect and load it into a second one. What they watch is whether
 * the exported groups are kept or made anew, which depends on whether the effect still counts its
 * registry as loaded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/document/file_handle.h"
#include "core/document/memory_chunk_reader.h"
#include "core/document/memory_chunk_writer.h"
#include "core/document/time_base.h"
#include "core/params/file_param.h"
#include "core/params/int_param.h"
#include "core/player/file_patcher.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/camera_node.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/tri_mesh.h"
#include "engine/startup/engine_startup.h"
#include "plugins/scene_player/oxa_param_group.h"
#include "plugins/scene_player/oxa_param_registry.h"
#include "plugins/scene_player/oxa_player_attributes.h"
#include "plugins/scene_player/oxa_player_effect.h"
#include "plugins/scene_player/oxa_scene_importer.h"

namespace {

class ScenePlayerTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, so StartEngine has to bear repeated calls in one
  // process.
  void SetUp() override { StartEngine(); }

  // Root with camera node `first` (its camera "Cam" + `first`, animated by one float track), then a group
  // holding camera node "B".
  RefPtr<Node> MakeScene(const std::string& first = "A") {
    RefPtr<Node> root = new Node();
    root->SetName("Root");
    RefPtr<CameraNode> a = new CameraNode(1, 1, new Camera());
    a->SetName(first.c_str());
    root->AttachChild(a);
    RefPtr<Node> group = new Node();
    group->SetName("Group");
    // Camera B sits one level below the root's children, so a camera list that holds it must come
    // from a walk into the groups. A is attached first, which is why the tests expect A at index 0
    // and B at index 1.
    RefPtr<CameraNode> b = new CameraNode(1, 1, new Camera());
    b->SetName("B");
    group->AttachChild(b);
    root->AttachChild(group);
    RefPtr<FloatVeldController> track = new FloatVeldController();
    track->SetHostLink(true);
    track->SetParamId(1224);
    auto keys = std::make_unique<VeldKeyList>(8, 1);
    keys->SetFloat(0, 0, 0.0f);
    keys->SetFloat(0, 4, 45.0f);
    track->SetKeys(std::move(keys));
    // The track hangs on the camera, not on its node, and the exported parameter group takes the
    // camera's name: "CamA" for the node "A". B has no track, so one scene yields one group.
    a->GetCamera()->AttachController(track);
    a->GetCamera()->SetName(("Cam" + first).c_str());
    return root;
  }

  // Returns a copy of the bytes, which therefore outlives the writer.
  static std::vector<uint8_t> Save(OxaSceneImporterC& importer) {
    MemoryChunkWriterC writer;
    EXPECT_EQ(importer.save(&writer), 0);
    return writer.get_data();
  }

  // Hands back the importer's own result code, as some tests expect a failure. The reader ends
  // with this call, so the importer must have taken all it needs by then.
  static int Load(OxaSceneImporterC& importer, const std::vector<uint8_t>& bytes) {
    MemoryChunkReaderC reader;
    reader.open_memory(bytes.data(), bytes.size(), nullptr, 0);
    return importer.load(&reader);
  }
};

TEST_F(ScenePlayerTest, ImporterRoundTripKeepsSceneCamerasAndWords) {
  ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
  // The 300-character name comes back cut to 255 characters.
  importer->set_root(MakeScene(), std::string(300, 'f').c_str());
  importer->set_stored_words(30, 9, 0, 60);
  ReleasablePtr<OxaSceneImporterC> loaded(new OxaSceneImporterC());
  EXPECT_EQ(Load(*loaded, Save(*importer)), 0);
  ASSERT_TRUE(loaded->get_root());
  EXPECT_EQ(std::string(loaded->get_filename()), std::string(255, 'f'));
  ASSERT_EQ(loaded->get_camera_count(), 2);
  EXPECT_STREQ(loaded->get_camera(0)->GetName(), "A");
  EXPECT_STREQ(loaded->get_camera(1)->GetName(), "B");
  EXPECT_EQ(loaded->get_camera(2), nullptr);
  EXPECT_EQ(loaded->get_camera(-1), nullptr);
  TimeBaseC time_base(120, 4, 2);
  EXPECT_EQ(loaded->get_duration(&time_base), 4096);
  // rfind from position 0 can match only at the start, so this is a prefix test; what follows
  // "disk " is not compared.
  EXPECT_EQ(std::string(loaded->get_info()).rfind("3 nodes | disk ", 0), 0u) << loaded->get_info();
  // Neither the load nor the getters above leave a reference on the importer.
  EXPECT_EQ(loaded->get_reference_count(), 0);
}

TEST_F(ScenePlayerTest, ImporterRefusesDamagedStreams) {
  ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
  importer->set_root(MakeScene(), "scene.oxa");
  const std::vector<uint8_t> good = Save(*importer);
  // A chunk starts with three little-endian words: id, version and a size that counts these 12
  // bytes too. The first chunk's size is therefore the offset of the second; two of its bytes are
  // enough for a header this short.
  const std::size_t stream_chunk = good[8] | good[9] << 8;  // behind chunk 0x1000
  // The second byte of the chunk id. It proves the offset lands on the stream chunk before the
  // bytes behind it are altered.
  ASSERT_EQ(good[stream_chunk + 1], 0x20);

  std::vector<uint8_t> huge = good;
  // Skips the 12 header bytes and sets the top byte of the size word, which makes the size at
  // least 0x7F000000, about 2 GB.
  huge[stream_chunk + 12 + 3] = 0x7F;  // stored size far past the chunk
  std::vector<uint8_t> broken = good;
  broken[stream_chunk + 12 + 4 + 1] ^= 0x5A;  // garbled type-name length of the first record
  for (const auto& bytes : {huge, broken}) {
    ReleasablePtr<OxaSceneImporterC> loaded(new OxaSceneImporterC());
    EXPECT_NE(Load(*loaded, bytes), 0);
    EXPECT_FALSE(loaded->get_root());
    EXPECT_EQ(loaded->get_camera_count(), 0);
  }

  std::vector<uint8_t> old_header = good;
  // Byte 4 is the low byte of the header chunk's version. A version the importer does not take is
  // no error: the load returns 0 and the name stays empty.
  old_header[4] = 103;
  ReleasablePtr<OxaSceneImporterC> loaded(new OxaSceneImporterC());
  EXPECT_EQ(Load(*loaded, old_header), 0);
  EXPECT_STREQ(loaded->get_filename(), "") << "version 103 is skipped";

  // Only a Node as the first top-level object of the stream becomes the root.
  RefPtr<Node> node = new Node();
  node->SetName("N");
  RefPtr<TriMesh> mesh = new TriMesh();
  // The list holds plain pointers, so the node and mesh references above must live until the loop
  // ends. In the second case a node does follow the mesh, which shows that the importer does not
  // search on for one.
  struct TopLevelCase {
    const char* what;
    std::vector<Object*> top_level;
    bool has_root;
  } cases[] = {
      {"a node", {node.Get()}, true}, {"a mesh first", {mesh.Get(), node.Get()}, false}, {"nothing", {}, false}};
  for (const TopLevelCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> data;
    {
      Stream stream;
      for (Object* object : c.top_level) stream.AddTopLevel(object);
      ASSERT_TRUE(stream.SaveToBuffer(data));
    }
    MemoryChunkWriterC writer;
    // Chunks written by hand in the importer's layout: a name and four words, then the stream
    // behind a word that counts the stream's bytes alone.
    writer.begin_chunk(OxaSceneImporterC::CHUNK_HEADER, OxaSceneImporterC::CHUNK_VERSION);
    writer.write_name("m");
    for (int i = 0; i < 4; ++i) writer.write_i32(0);
    writer.end_chunk();
    writer.begin_chunk(OxaSceneImporterC::CHUNK_STREAM, OxaSceneImporterC::CHUNK_VERSION);
    writer.write_u32(static_cast<std::uint32_t>(data.size()));
    writer.write(data.data(), data.size());
    writer.end_chunk();
    ReleasablePtr<OxaSceneImporterC> loaded(new OxaSceneImporterC());
    // With a root already set, a missing root after the load proves that the load dropped the
    // earlier scene. Unlike a damaged stream, one without a usable root still returns 0.
    loaded->set_root(new Node(), "earlier");
    EXPECT_EQ(Load(*loaded, writer.get_data()), 0);
    ASSERT_EQ(static_cast<bool>(loaded->get_root()), c.has_root);
    if (c.has_root) {
      EXPECT_STREQ(loaded->get_root()->GetName(), "N");
    }
  }
}

TEST_F(ScenePlayerTest, LayoutAndCameraArithmetic) {
  const OxaLayoutC flipped = oxa_frame::compute_layout(Vector2C(-1, 1), Vector2C(0, 0), Vector2C(320, 200));
  EXPECT_GT(flipped.bbox.min.x, flipped.bbox.max.x);
  EXPECT_FLOAT_EQ(flipped.aspect, 1.0f);
  // The box is centred on the position and scaled per axis: 10 - 100 * 2 / 2 = -90 and 0 + 50 * 4
  // / 2 = 100. The aspect is the ratio of the scales, 2 / 4, and not of the box's sides; above, a
  // scale of -1 swaps the x edges yet leaves the aspect positive.
  const OxaLayoutC moved = oxa_frame::compute_layout(Vector2C(2, 4), Vector2C(10, 0), Vector2C(100, 50));
  EXPECT_FLOAT_EQ(moved.bbox.min.x, -90.0f);
  EXPECT_FLOAT_EQ(moved.bbox.max.y, 100.0f);
  EXPECT_FLOAT_EQ(moved.aspect, 0.5f);

  TimeBaseC time_base(120, 4, 2);
  EXPECT_FLOAT_EQ(oxa_frame::scene_time(2048, time_base, 2.0f, 1.5f), 3.5f);

  RefPtr<Camera> camera = new Camera();
  camera->fov = 90.0f;
  camera->target_distance = 10.0f;
  float h = 0.0f;
  float v = 0.0f;
  // Half the width seen at the target distance is 10 * tan(90 / 2) = 10; the height follows the
  // layout, 10 * 200 / 400 = 5.
  oxa_frame::ortho_extents(*camera, Vector2C(400, 200), &h, &v);
  EXPECT_NEAR(h, 10.0f, 1e-4f);
  EXPECT_NEAR(v, 5.0f, 1e-4f);
  camera->fov = 45.0f;
  EXPECT_NEAR(oxa_frame::perspective_fov(*camera), 45.0f, 1e-4f);
  camera->near_distance = 1.0f;
  camera->far_distance = 101.0f;
  camera->clip_near = 11.0f;
  camera->clip_far = 51.0f;
  double n = 0.0;
  double f = 0.0;
  // The clip planes come out as fractions of the span from near to far: (11 - 1) / 100 = 0.1 and
  // (51 - 1) / 100 = 0.5.
  oxa_frame::depth_range(*camera, &n, &f);
  EXPECT_NEAR(n, 0.1, 1e-9);
  EXPECT_NEAR(f, 0.5, 1e-9);
}

TEST_F(ScenePlayerTest, EffectExportsOnNewSceneAndKeepsLoadedRegistry) {
  // Locals are destroyed in reverse order, so the effects go before the file handle and the
  // importer they point to.
  ReleasablePtr<OxaSceneImporterC> importer(new OxaSceneImporterC());
  importer->set_root(MakeScene(), "scene.oxa");
  ReleasablePtr<FileHandleC> file(new FileHandleC());
  file->set_importable(importer.get());

  ReleasablePtr<OxaPlayerEffectC> effect(new OxaPlayerEffectC());
  EXPECT_EQ(effect->get_param_group_count(), 2);
  EXPECT_EQ(effect->get_param_group(2), nullptr);
  effect->accept_file(0, file.get());
  EXPECT_EQ(effect->get_param_group_count(), 3) << "the export made one group";
  EXPECT_STREQ(effect->get_param_group(2)->get_name(), "CamA");
  auto* camera = static_cast<IntParamC*>(effect->get_attributes_group()->get_param(OxaPlayerAttributesC::CAMERA));
  ASSERT_EQ(camera->get_label_count(), 2);
  EXPECT_STREQ(camera->get_label_text(1), "B");
  EXPECT_EQ(camera->get_max(), 2);
  EXPECT_EQ(effect->get_standard_param(2), nullptr);
  EXPECT_NE(effect->get_standard_param(1), nullptr);

  MemoryChunkWriterC writer;
  effect->save(&writer);
  ReleasablePtr<OxaPlayerEffectC> loaded(new OxaPlayerEffectC());
  MemoryChunkReaderC reader;
  reader.open_memory(writer.data(), writer.size(), nullptr, 0);
  ASSERT_EQ(loaded->load(&reader), 0);
  EXPECT_TRUE(loaded->has_loaded_registry());
  OxaParamRegistryC* registry = loaded->get_registry();
  ASSERT_EQ(registry->get_group_count(), 1);
  // The address is kept because a rebuilt registry could hold an equal parameter; only the same
  // object shows that nothing was rebuilt.
  ParamC* kept = registry->get_group(0)->get_param(0);
  // The loaded Scene file is patched in by the document reader; here it is set directly.
  static_cast<FileParamC*>(loaded->get_attributes_group()->get_param(OxaPlayerAttributesC::SCENE))
      ->set_value(0, file.get());
  EXPECT_EQ(loaded->get_param_group_count(), 3);
  EXPECT_EQ(registry->get_group(0)->get_param(0), kept) << "the loaded registry is not rebuilt";
  EXPECT_EQ(loaded->get_scene(), importer.get());

  // Taking the file away drops the exported group and leaves the two fixed ones.
  effect->accept_file(0, nullptr);
  EXPECT_EQ(effect->get_param_group_count(), 2);
  EXPECT_EQ(effect->get_registry()->get_group_count(), 0);
}

TEST_F(ScenePlayerTest, AFrameAfterALoadLetsTheNextSceneExport) {
  ReleasablePtr<OxaSceneImporterC> scene_a(new OxaSceneImporterC());
  scene_a->set_root(MakeScene("A"), "a.oxa");
  ReleasablePtr<OxaSceneImporterC> scene_c(new OxaSceneImporterC());
  scene_c->set_root(MakeScene("C"), "c.oxa");
  ReleasablePtr<FileHandleC> file_a(new FileHandleC());
  file_a->set_importable(scene_a.get());
  ReleasablePtr<FileHandleC> file_c(new FileHandleC());
  file_c->set_importable(scene_c.get());

  ReleasablePtr<OxaPlayerEffectC> effect(new OxaPlayerEffectC());
  effect->accept_file(0, file_a.get());
  ASSERT_EQ(effect->get_param_group_count(), 3);
  // Set before the save, so that the stored reference matches file_a as the patcher's first entry.
  file_a->set_save_index(0);
  MemoryChunkWriterC writer;
  effect->save(&writer);
  ReleasablePtr<OxaPlayerEffectC> loaded(new OxaPlayerEffectC());
  MemoryChunkReaderC reader;
  reader.open_memory(writer.data(), writer.size(), nullptr, 0);
  ASSERT_EQ(loaded->load(&reader), 0);
  // The document reader patches the Scene file in without a change notification.
  FilePatcherC patcher;
  patcher.add_entry(file_a.get());
  // Needs the same reader the effect was loaded through, so that reader has to outlive the load.
  ASSERT_EQ(patcher.apply(&reader), 0);
  EXPECT_TRUE(loaded->has_loaded_registry());

  // One frame (without a device it stops after taking the scene), then another scene is chosen.
  loaded->render(0, nullptr, nullptr);
  EXPECT_EQ(loaded->get_scene(), scene_a.get());
  // The frame ends the loaded state. Were it still set, the next scene would be taken with the old
  // registry kept.
  EXPECT_FALSE(loaded->has_loaded_registry());
  loaded->accept_file(0, file_c.get());
  // The count would also be 3 with the old group left in place, so the group's name below is what
  // tells the two apart.
  ASSERT_EQ(loaded->get_param_group_count(), 3);
  EXPECT_EQ(loaded->get_scene(), scene_c.get());
  EXPECT_STREQ(loaded->get_param_group(2)->get_name(), "CamC") << "the export ran for the new scene";
  auto* camera = static_cast<IntParamC*>(loaded->get_attributes_group()->get_param(OxaPlayerAttributesC::CAMERA));
  ASSERT_EQ(camera->get_label_count(), 2);
  EXPECT_STREQ(camera->get_label_text(0), "C");
}

}  // namespace
