/*
 * Builds importers directly and checks what they report, which file entries they reference, and
 * what survives saving and cloning. The composition each importer owns is the shared state: the
 * tests change it through get_scene() and then read the importer's answers. The loading checks
 * pass wrapped chunk bytes to a fresh importer, so a value that differs from the defaults must
 * have come from the bytes.
 */
#include "core/scene_plugins/scene_importer.h"

#include <gtest/gtest.h>

#include "core/params/anim_controller.h"
#include "core/params/file_key.h"
#include "tests/core/scene_plugins/scene_fixture.h"
#include "tests/support/recording_effect.h"
#include "tests/support/wrapped_chunk.h"

namespace {

using namespace scenetest;

TEST(SceneImporter, InfoTimesAndIdentity) {
  ReleasablePtr<SceneImporterC> importer(new SceneImporterC());
  EXPECT_TRUE(importer->create_new(nullptr));
  EXPECT_STREQ(importer->get_filename(), "Scene");
  // The layer is visible up to 100000, yet the duration below stays at 20480: the importer reports
  // the composition's own end time, not how far its layers reach.
  add_layer(importer->get_scene());
  EXPECT_STREQ(importer->get_info(), "640 x 480, 1 layers");
  EXPECT_EQ(importer->get_end_time(nullptr), 160.0F);  // 20480 x 2 / 256
  EXPECT_EQ(importer->get_duration(nullptr), 20480);
  EXPECT_EQ(importer->get_start_time(nullptr), 0.0F);
  // The largest end time with a tempo factor of 1000 gives a product beyond 32 bits. The expected
  // value is therefore computed in long long, and the importer must not overflow on the way to its
  // float.
  importer->get_scene()->set_end_time(2147483647);
  importer->get_scene()->set_tempo(120, 4, 1000);
  EXPECT_EQ(importer->get_end_time(nullptr), static_cast<float>(2147483647LL * 1000 / 256));
  EXPECT_EQ(importer->get_preferred_effect(), CLASS_SCENE_EFFECT);
  EXPECT_EQ(importer->get_class_id(), CLASS_SCENE_IMPORT);
  EXPECT_EQ(importer->get_super_class_id(), SuperClassIdC(SUPERCLASS_IMPORT));
  // The importer does not count as equal even to itself, so equals() cannot serve as an identity
  // test.
  EXPECT_FALSE(importer->equals(importer.get()));
  EXPECT_TRUE(importer->has_editor());
  EXPECT_EQ(scene_importer_desc()->get_class_type(), 5);
  EXPECT_STREQ(scene_importer_desc()->get_help_file(), "int://SceneImport.html");
}

// Counts one reference per file key that holds an entry, without merging duplicates. The animated
// effect gives two and one, the still effect gives one again, and the null key at 90 adds nothing,
// which makes three.
TEST(SceneImporter, ReferencesFollowLayersEffectsAndAnimatedKeys) {
  SceneFilesC files;
  FileHandleC* one = files.add_scene(10, 10);
  FileHandleC* two = files.add_scene(20, 20);
  ReleasablePtr<SceneImporterC> importer(new SceneImporterC());
  LayerC* layer = add_layer(importer->get_scene());
  auto* still = add_effect(layer, new RecordingEffectC());
  still->accept_file(0, one);
  auto* animated = add_effect(layer, new RecordingEffectC());
  FileParamC* param = animated->file_param();
  // The parameter must be animated before the values are set, so that times 0, 50 and 90 become
  // separate keys.
  param->add_flags(ParamC::FLAG_ANIMATED);
  param->set_value(0, two);
  param->set_value(50, one);
  param->set_value(90, nullptr);
  // Effects are visited in list order: animated (inserted last, so first), then still.
  ASSERT_EQ(importer->get_reference_count(), 3);
  EXPECT_EQ(importer->get_reference(0), two);
  EXPECT_EQ(importer->get_reference(1), one);
  EXPECT_EQ(importer->get_reference(2), one);
  // An index past the end or below zero gives null.
  EXPECT_EQ(importer->get_reference(3), nullptr);
  EXPECT_EQ(importer->get_reference(-1), nullptr);
}

TEST(SceneImporter, CompositionRoundTripsAndBadChunksAreSkipped) {
  ReleasablePtr<SceneImporterC> importer(new SceneImporterC());
  importer->get_scene()->set_layout_size(320, 200);
  importer->get_scene()->set_name("inner");
  const std::vector<std::uint8_t> bytes = save_wrapped(importer.get());
  ASSERT_FALSE(bytes.empty());
  ReleasablePtr<SceneImporterC> loaded(new SceneImporterC());
  WrappedReaderC reader(bytes);
  const int result = reader.load(loaded.get());
  EXPECT_TRUE(result == 0 || result == 1) << result;
  EXPECT_EQ(loaded->get_scene()->get_layout_width(), 320);
  EXPECT_EQ(loaded->get_scene()->get_layout_height(), 200);
  // The file name comes from the composition's name, so it has to come back with the saved
  // composition.
  EXPECT_STREQ(loaded->get_filename(), "inner");

  // A chunk of another version is skipped.
  const std::vector<std::uint8_t> other = write_wrapped([](ChunkWriterC& w) {
    // The id is the one the importers use, only the version differs. The default width of 640
    // afterwards shows that the 99 was not taken as composition data.
    w.begin_chunk(0x1000, 2);
    w.write_u32(99);
    w.end_chunk();
  });
  ReleasablePtr<SceneImporterC> skipped(new SceneImporterC());
  WrappedReaderC other_reader(other);
  const int other_result = other_reader.load(skipped.get());
  EXPECT_TRUE(other_result == 0 || other_result == 1) << other_result;
  EXPECT_EQ(skipped->get_scene()->get_layout_width(), 640);
}

TEST(SceneImporter, UndoCopyHoldsItsOwnLinkedComposition) {
  ReleasablePtr<SceneImporterC> importer(new SceneImporterC());
  importer->get_scene()->set_layout_size(100, 50);
  ReleasablePtr<EditableC> copy(importer->clone());
  auto* linked = dynamic_cast<SceneImporterC*>(copy.get());
  ASSERT_NE(linked, nullptr);
  ASSERT_NE(linked->get_scene(), nullptr);
  // The copy must hold a different composition object with the same content, so the width of 100
  // is carried over while the pointers differ.
  EXPECT_NE(linked->get_scene(), importer->get_scene());
  EXPECT_EQ(linked->get_scene()->get_layout_width(), 100);
}

}  // namespace
