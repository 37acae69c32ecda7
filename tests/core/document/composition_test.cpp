/*
 * Tests how scenes, layers and effects are loaded, saved, copied and initialized together.
 * Documents are either written chunk by chunk or saved from live objects, then loaded through a
 * registry that turns stored class IDs into recording test classes. Effect order runs through
 * several cases: loading puts each new effect at the front of its layer, and saving goes backwards
 * to restore file order. File references stay unresolved after a load until the test fills in the
 * addresses the reader collected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device/device_list.h"
#include "core/document/effect.h"
#include "core/document/evaluation_context.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/layer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/file_key.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/param_list_group.h"
#include "core/params/spline_key.h"
#include "core/params/text_param.h"
#include "core/params/vector2_param.h"
#include "core/params/vector3_param.h"
#include "core/registry/class_registry.h"
#include "tests/support/call_log.h"
#include "tests/support/fake_device_driver.h"
#include "tests/support/recording_effect.h"
#include "tests/support/recording_importable.h"
#include "tests/support/wrapped_chunk.h"

namespace {

// Gives each test a fresh registry that knows one effect class, one importable class and one
// device driver class. The last two let a test name a class that is registered but is not an
// effect.
class CompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry is given addresses of the fixture's own members, so nothing here needs freeing.
    registry.register_class(&effects);
    registry.register_class(&importables);
    registry.register_class(&drivers);
  }

  // A layer chunk's content: settings, then effects (class ID, name, data) in file order.
  std::vector<std::uint8_t> layer_bytes(const std::vector<std::pair<ClassIdC, std::string>>& entries) {
    return write_wrapped([&](ChunkWriterC& w) {
      w.begin_chunk(0x1000, 1);
      w.write_name("Layer");
      w.write_u32(0x14);
      w.end_chunk();
      for (const auto& entry : entries) {
        w.begin_chunk(0x2000, 1);
        w.write_class_id(entry.first);
        w.write_name("Some Class");
        // The data always comes from a RecordingEffectC, whatever class ID was written above. A
        // test can therefore name an unknown class over well-formed data and know that only the ID
        // makes the load fail.
        ReleasablePtr<RecordingEffectC> effect(new RecordingEffectC());
        effect->set_name(entry.second.c_str());
        effect->save(&w);
        w.end_chunk();
      }
    });
  }

  // Names in list order, index 0 first, which for a loaded layer is the reverse of file order.
  std::vector<std::string> effect_names(const LayerC& layer) {
    std::vector<std::string> names;
    for (int i = 0; i < layer.get_effect_count(); ++i) names.push_back(layer.get_effect(i)->get_name());
    return names;
  }

  // Has to be declared before the descriptors, whose initializers copy this pointer; members are
  // initialized in declaration order.
  CallLogPtr log = std::make_shared<CallLogC>();
  RecordingEffectDescC effects{log};
  RecordingImportableDescC importables{log};
  FakeDeviceDriverDescC drivers{log};
  // Declared last and so destroyed first, while the descriptors it was given still exist.
  ClassRegistryC registry;
};

TEST_F(CompositionTest, EffectBaseDefaultsFlagsAndNameLimit) {
  ReleasablePtr<RecordingEffectC> effect(new RecordingEffectC(log));
  EXPECT_EQ(effect->get_flags(), 0x24u);
  EXPECT_STREQ(effect->get_name(), "");
  EXPECT_EQ(effect->get_time_segment()->get_key_count(), 0);
  EXPECT_FALSE(effect->get_time_segment()->is_visible(0));
  EXPECT_EQ(effect->get_super_class_id(), SuperClassIdC(SUPERCLASS_EFFECT));
  effect->del_flags(0x04);
  EXPECT_EQ(effect->get_flags(), 0x20u);
  // Toggling 0x21 on 0x20 clears 0x20 and sets 0x01; adding 0x100 then gives 0x101.
  effect->toggle_flags(0x21);
  effect->add_flags(0x100);
  EXPECT_EQ(effect->get_flags(), 0x101u);

  // The limit is checked after a save and a load: of 300 characters 255 come back.
  effect->set_name(std::string(300, 'n').c_str());
  ReleasablePtr<RecordingEffectC> loaded(new RecordingEffectC(log));
  WrappedReaderC reader(save_wrapped(effect.get()));
  ASSERT_EQ(reader.load(loaded.get()), 0);
  EXPECT_EQ(std::string(loaded->get_name()), std::string(255, 'n'));
  EXPECT_EQ(loaded->get_flags(), 0x101u);
}

TEST_F(CompositionTest, EffectsLoadInReverseAndSaveInFileOrder) {
  const auto bytes =
      layer_bytes({{RECORDING_EFFECT_CLASS, "A"}, {RECORDING_EFFECT_CLASS, "B"}, {RECORDING_EFFECT_CLASS, "C"}});
  ReleasablePtr<LayerC> layer(LayerC::create(nullptr));
  WrappedReaderC reader(bytes, &registry);
  ASSERT_EQ(reader.load(layer.get()), 0);
  // Each loaded effect goes in front of the ones before it: A, then B A, then C B A.
  EXPECT_EQ(effect_names(*layer), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(layer->get_effect(0)->get_layer(), layer.get());

  // The play loop draws from the last entry to the first: file order.
  std::vector<std::string> drawn;
  for (int i = layer->get_effect_count() - 1; i >= 0; --i) drawn.push_back(layer->get_effect(i)->get_name());
  EXPECT_EQ(drawn, (std::vector<std::string>{"A", "B", "C"}));

  ReleasablePtr<LayerC> again(LayerC::create(nullptr));
  // A second round trip shows that save undoes the reversal. If it wrote the list from index 0,
  // the file would hold C, B, A and this load would end up as A, B, C.
  WrappedReaderC reader2(save_wrapped(layer.get()), &registry);
  ASSERT_EQ(reader2.load(again.get()), 0);
  EXPECT_EQ(effect_names(*again), (std::vector<std::string>{"C", "B", "A"}));
}

// A class the registry lacks, and classes that are not effects, end the layer
// with the error line; the effects before it stay.
TEST_F(CompositionTest, ClassesThatCannotBeEffectsEndTheLayer) {
  // The first class is not registered at all; the other two are registered, but as an importable
  // and a device driver. All three have to fail in the same way.
  const struct {
    ClassIdC middle;
    // Compared character for character, so a change to the loader's message has to be made here as
    // well. It contains the stored name and both halves of the class ID in hex.
    const char* line;
  } cases[] = {
      {ClassIdC(0x76cdb4ad, 0xc1eb4839),
       "Load Layer: Effect Some Class (0x76cdb4ad, 0xc1eb4839)cannot be created. Propably missing DLL."},
      {RECORDING_IMPORTABLE_CLASS,
       "Load Layer: Effect Some Class (0x7e571111, 0x00000001)cannot be created. Propably missing DLL."},
      {FAKE_DEVICE_DRIVER_CLASS,
       "Load Layer: Effect Some Class (0x7e57de71, 0x00000001)cannot be created. Propably missing DLL."},
  };
  for (const auto& c : cases) {
    const auto bytes = layer_bytes({{RECORDING_EFFECT_CLASS, "A"}, {c.middle, "X"}, {RECORDING_EFFECT_CLASS, "C"}});
    ReleasablePtr<LayerC> layer(LayerC::create(nullptr));
    WrappedReaderC reader(bytes, &registry);
    // The layer itself reports 5 to its caller. C is never reached although its class is known,
    // because loading stops at the entry in the middle.
    EXPECT_EQ(reader.load(layer.get()), 5);
    EXPECT_EQ(effect_names(*layer), (std::vector<std::string>{"A"}));
    ASSERT_EQ(reader.reader().get_error_count(), 1);
    EXPECT_STREQ(reader.reader().get_error(0), c.line);
    EXPECT_EQ(reader.reader().get_chunk_id(), WRAPPER_CHUNK_ID);  // the reader is back at the layer's level
  }
}

TEST_F(CompositionTest, SceneDefaultsMarkersAndTolerantLayers) {
  ReleasablePtr<SceneC> scene(new SceneC());
  // The document has no settings chunk, so the layout, tempo and end time checked below are the
  // values a new scene starts with.
  const auto bytes = write_wrapped([&](ChunkWriterC& w) {
    w.begin_chunk(0x3000, 1);
    w.write_name("first");
    w.write_i32(100);
    w.end_chunk();
    w.begin_chunk(0x3000, 1);
    w.write_name("second");
    w.write_i32(100);
    w.end_chunk();
    w.begin_chunk(0x3000, 1);
    w.write_name("early");
    w.write_i32(50);
    w.end_chunk();
    // Class (9, 9) is not registered, so this layer's load fails as in the test above. The scene
    // still has to keep the layer, read the next one and return 0.
    w.begin_chunk(0x2000, 1);  // a layer that stops early
    w.begin_chunk(0x2000, 1);
    w.write_class_id(ClassIdC(9, 9));
    w.write_name("Missing");
    w.end_chunk();
    w.end_chunk();
    w.begin_chunk(0x2000, 1);
    w.end_chunk();
  });
  WrappedReaderC reader(bytes, &registry);
  ASSERT_EQ(reader.load(scene.get()), 0);
  EXPECT_EQ(scene->get_layout_width(), 640);
  EXPECT_EQ(scene->get_layout_height(), 480);
  EXPECT_EQ(scene->get_bpm(), 120);
  EXPECT_EQ(scene->get_beat_subdivision(), 4);
  EXPECT_EQ(scene->get_grid_divisor(), 2);
  EXPECT_EQ(scene->get_end_time(), 20480);
  EXPECT_EQ(*scene->get_layout_color(), ColorC(0, 0, 0, 1));
  EXPECT_EQ(scene->get_layer_count(), 2);
  // Three markers were written but two remain: the second one at time 100 replaces the first. They
  // are ordered by time, so the one at 50 comes first although it was written last.
  ASSERT_EQ(scene->get_marker_count(), 2);
  EXPECT_STREQ(scene->get_marker_name(0), "early");
  EXPECT_STREQ(scene->get_marker_name(1), "second");
  // An index past the last layer gives null.
  EXPECT_EQ(scene->get_layer(2), nullptr);
}

// A composition with layers, effects, every parameter kind with animated keys
// of every flavour and file references saves, loads and saves again to the
// same bytes.
TEST_F(CompositionTest, CompositionRoundTripsBitForBit) {
  ReleasablePtr<FileListC> files(new FileListC());
  FileHandleC* folder = files->add_folder("Pictures", nullptr);
  auto* picture = new RecordingImportableC(log);
  picture->set_file_name("a.png");
  FileHandleC* file = files->add_file(picture, folder);
  // References are written as these indexes, so they have to be set before the scene is saved.
  // Using the position in the list lets get_file(index) find the same handle after loading.
  for (int i = 0; i < files->get_file_count(); ++i) files->get_file(unsigned(i))->set_save_index(i);

  ReleasablePtr<SceneC> scene(new SceneC());
  scene->set_name("Main");
  scene->set_tempo(140, 3, 4);
  scene->set_layout_size(800, 600);
  scene->set_end_time(12345);
  scene->set_layout_color(ColorC(0.25f, 0.5f, 0.75f, 1.0f));
  scene->add_marker(300, "drop");
  for (int l = 0; l < 2; ++l) {
    LayerC* layer = LayerC::create(scene.get());
    layer->set_name(l == 0 ? "Top" : "Bottom");
    layer->get_time_segment()->add_key(0);
    layer->get_time_segment()->add_key(5000);
    // The start differs per layer, 0 and 10, so a value lost or swapped between layers would show.
    layer->get_time_segment()->set_start(10 * l);
    for (int e = 0; e < 2; ++e) {
      auto* effect = new RecordingEffectC(log);
      effect->set_name(("E" + std::to_string(l) + std::to_string(e)).c_str());
      effect->get_time_segment()->add_key(100);
      effect->get_time_segment()->add_key(900);
      // Only the first six parameters are animated here. The file parameter is left out, because
      // one effect of each pair needs it as a plain link.
      for (int i = 0; i < 6; ++i) effect->group()->get_param(i)->add_flags(ParamC::FLAG_ANIMATED);
      std::int32_t n = 3;
      effect->int_param()->set_value(0, &n);
      n = 8;
      effect->int_param()->set_value(200, &n);
      float f = 0.5f;
      // Three float keys, at 0, 100 and 300, so that each can take a different flavour below:
      // hold, spline and linear.
      effect->float_param()->set_value(0, &f);
      f = 2.0f;
      effect->float_param()->set_value(100, &f);
      f = -1.0f;
      effect->float_param()->set_value(300, &f);
      AnimControllerC* fc = effect->float_param()->get_controller();
      fc->set_start_ort(AnimControllerC::ORT_REPEAT);
      fc->set_end_ort(AnimControllerC::ORT_LOOP);
      // The five spline settings all differ from one another, so two fields swapped between save
      // and load would be noticed.
      SplineKeyC* k = fc->get_key(1)->as_spline_key();
      k->set_tension(0.3f);
      k->set_continuity(-0.2f);
      k->set_bias(0.1f);
      k->set_ease_to(0.25f);
      k->set_ease_from(0.5f);
      fc->get_key(2)->set_flags(KeyC::FLAG_LINEAR);
      fc->get_key(0)->set_flags(KeyC::FLAG_HOLD);
      fc->prepare();
      effect->vector2_param()->set_value(0, Vector2C(1, 2));
      effect->vector2_param()->set_value(50, Vector2C(3, 4));
      effect->vector3_param()->set_value(10, Vector3C(1, 2, 3));
      effect->color_param()->set_value(0, ColorC(0.1f, 0.2f, 0.3f, 0.4f));
      effect->color_param()->set_value(40, ColorC(1.0f, 0.9f, 0.8f, 0.7f));
      effect->text_param()->set_value(0, "hello");
      effect->int_param()->add_label(7, "Seven");
      FileParamC* fp = effect->file_param();
      // The first effect of each layer has file keys, including one at 500 that holds no file; the
      // second has a plain link with only a time offset. The two forms are saved differently and
      // both need covering.
      if (e == 0) {
        fp->add_flags(ParamC::FLAG_ANIMATED);
        fp->set_value(0, file);
        fp->set_value(500, nullptr);
        fp->set_time_offset(0, 12);
        fp->set_time_scale(0, 1.5f);
      } else {
        fp->set_value(0, file);
        fp->set_time_offset(0, -3);
      }
      // Insertion also puts the effect at the front, so after both passes E?1 is at index 0 and
      // E?0 at index 1, where ? is the layer number.
      layer->insert_effect(effect);
    }
    scene->add_layer(layer);
  }

  const auto bytes = save_wrapped(scene.get());
  ASSERT_FALSE(bytes.empty());
  ReleasablePtr<SceneC> loaded(new SceneC());
  WrappedReaderC reader(bytes, &registry);
  ASSERT_EQ(reader.load(loaded.get()), 0);
  EXPECT_EQ(reader.reader().get_error_count(), 0);
  // Resolve the file references as the document reader does.
  for (int i = 0; i < reader.reader().get_file_patch_count(); ++i) {
    *reader.reader().get_file_patch_address(i) = files->get_file(unsigned(reader.reader().get_file_patch_index(i)));
  }
  // Each of the two layers has two file keys and one link, yet only two references: the key at 500
  // has no file and leaves nothing to resolve.
  EXPECT_EQ(reader.reader().get_file_patch_count(), 2 + 2);  // a key and a plain link per layer
  // Comes after the references are resolved, since the second save needs the handles to write
  // their indexes again.
  EXPECT_EQ(save_wrapped(loaded.get()), bytes);

  ASSERT_EQ(loaded->get_layer_count(), 2);
  EXPECT_STREQ(loaded->get_layer(0)->get_name(), "Top");
  EXPECT_EQ(loaded->get_bpm(), 140);
  // Layers keep the order they were added in, so index 1 is "Bottom"; effect index 1 is the one
  // inserted first. That makes E10, the effect with the animated file parameter.
  auto* first = dynamic_cast<RecordingEffectC*>(loaded->get_layer(1)->get_effect(1));
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->get_name(), "E10");
  // A file key holds until the next one: time 10 falls under the key at 0, and time 600 under the
  // empty key at 500.
  EXPECT_EQ(first->file_param()->get_file(10), file);
  EXPECT_EQ(first->file_param()->get_file(600), nullptr);
  FileHandleC* linked = nullptr;
  std::int32_t file_time = 0;
  // The file time is measured from the key at 0, then shifted by its offset and multiplied by its
  // scale.
  first->file_param()->get_value(100, &linked, &file_time);
  EXPECT_EQ(file_time, 168);  // (100 - 0 + 12) x 1.5
}

// Copies own new layers and effects pointed at their new owners; undo copies
// share the parts and release none of them.
TEST_F(CompositionTest, CopiesOwnTheirPartsAndUndoCopiesShareThem) {
  ReleasablePtr<SceneC> scene(new SceneC());
  scene->set_layout_size(320, 200);
  LayerC* layer = LayerC::create(scene.get());
  layer->insert_effect(new RecordingEffectC(log));
  scene->add_layer(layer);

  ReleasablePtr<SceneC> copy(scene->create());
  // copy duplicates the layers and effects, so the pointers have to differ, and the copies have to
  // refer to the new scene and layer instead of the originals.
  copy->copy(scene.get());
  ASSERT_EQ(copy->get_layer_count(), 1);
  LayerC* copied = copy->get_layer(0);
  EXPECT_NE(copied, layer);
  EXPECT_EQ(copied->get_scene(), copy.get());
  EXPECT_NE(copied->get_effect(0), layer->get_effect(0));
  EXPECT_EQ(copied->get_effect(0)->get_layer(), copied);
  EXPECT_EQ(copy->get_layout_width(), 320);

  {
    // clone makes a shallow copy for undo that points at the very same layer. The enclosing block
    // ends before the last checks, so every undo copy has been released by then.
    ReleasablePtr<SceneC> undo(static_cast<SceneC*>(scene->clone()));
    EXPECT_EQ(undo->get_layer(0), layer);
    // The same rule one level down: the cloned layer shares both its effects and its time segment
    // with the original.
    ReleasablePtr<LayerC> layer_undo(static_cast<LayerC*>(layer->clone()));
    EXPECT_EQ(layer_undo->get_effect(0), layer->get_effect(0));
    EXPECT_EQ(layer_undo->get_time_segment(), layer->get_time_segment());
    auto* effect = static_cast<RecordingEffectC*>(layer->get_effect(0));
    // The chain goes on through the effect, which shares its parameter group, and the group, which
    // shares its parameters and keeps the original effect as its owner.
    ReleasablePtr<RecordingEffectC> effect_undo(static_cast<RecordingEffectC*>(effect->clone()));
    EXPECT_EQ(effect_undo->group(), effect->group());
    ReleasablePtr<ParamListGroupC> group_undo(static_cast<ParamListGroupC*>(effect->group()->clone()));
    EXPECT_EQ(group_undo->get_param(0), effect->group()->get_param(0));
    EXPECT_EQ(group_undo->get_owner(), effect);
  }
  EXPECT_EQ(layer->get_effect(0)->get_time_segment()->get_key_count(), 0);  // all still alive
  // Reads through the parts that all the undo copies shared. Had one of them released what it
  // shared, the group or its seven parameters would be gone.
  EXPECT_EQ(static_cast<RecordingEffectC*>(layer->get_effect(0))->group()->get_param_count(), 7);
}

TEST_F(CompositionTest, InitializeAllVisitsEffectsThenFiles) {
  ReleasablePtr<SceneC> scene(new SceneC());
  // A layer without effects comes first, to show that the walk passes over it and goes on to the
  // next.
  LayerC* empty = LayerC::create(scene.get());
  LayerC* layer = LayerC::create(scene.get());
  auto* effect = new RecordingEffectC(log);
  effect->set_name("fx");
  layer->insert_effect(effect);
  scene->add_layer(empty);
  scene->add_layer(layer);
  ReleasablePtr<FileListC> files(new FileListC());
  // A folder has no importable to initialize, so it must leave no line in the log.
  files->add_folder("dir", nullptr);
  auto* importable = new RecordingImportableC(log);
  importable->set_file_name("b.jpg");
  files->add_file(importable, nullptr);
  // Declared before the context, which is given its address, so the list outlives it.
  DeviceListC devices;

  EvaluationContextC context;
  context.set_scene(scene.get());
  context.set_file_list(files.get());
  // The scene and the files are set but the device list is not, and the call has to do nothing
  // instead of initializing a part of them.
  context.initialize_all(1);
  EXPECT_TRUE(log->lines().empty());  // no device list yet
  context.set_device_list(&devices);
  context.initialize_all(2);
  // The number given to initialize_all reaches each object, and only the 2 appears because the
  // first call did nothing. Effects come before files.
  EXPECT_EQ(log->lines(), (std::vector<std::string>{"fx initialize 2", "b.jpg initialize 2"}));
}

}  // namespace
