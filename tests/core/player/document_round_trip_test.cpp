// A document loaded by the player and saved again from what it loaded gives
// the same bytes: nothing read is lost or altered, through either reader.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/document/document_builder.h"
#include "core/document/file_handle.h"
#include "core/document/file_list.h"
#include "core/document/layer.h"
#include "core/document/memory_chunk_writer.h"
#include "core/document/scene.h"
#include "core/document/time_segment.h"
#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/file_param.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/spline_key.h"
#include "core/params/text_param.h"
#include "core/params/vector2_param.h"
#include "core/params/vector3_param.h"
#include "core/player/player.h"
#include "platform/message_box.h"
#include "tests/core/player/player_doubles.h"
#include "tests/support/fake_device_driver.h"
#include "tests/support/recording_effect.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// How many file entries both sides of the comparison carry. fill_effect takes its link modulo this
// number, so the twelve effects of the document link to every entry at least twice.
constexpr int FILES = 5;
// The creator text is not taken from the player: build_document and save_again both write this
// constant, because any difference between the two would fail the byte comparison.
constexpr char CREATOR[] = "round trip";

// Gives the keys of a controller every shape: linear, held and smooth keys,
// ease, tension, continuity and bias, and the range types.
void shape_keys(AnimControllerC* controller, int seed) {
  // The seed shifts which key gets which shape. With seed 1, key 0 has pick 1 and is linear, key 1
  // has pick 2 and is held, and keys 2 and 3 (picks 3 and 0) keep the flags they had.
  for (int i = 0; i < controller->get_key_count(); ++i) {
    SplineKeyC* key = controller->get_key(i)->as_spline_key();
    // A fatal assertion in a helper leaves only the helper: the test is marked failed, but
    // fill_effect goes on with the next controller.
    ASSERT_NE(key, nullptr);
    const int pick = (i + seed) % 4;
    if (pick == 1) key->set_flags(KeyC::FLAG_LINEAR);
    if (pick == 2) key->set_flags(KeyC::FLAG_HOLD);
    key->set_ease_to(0.125f * static_cast<float>(pick));
    key->set_ease_from(0.0625f * static_cast<float>((i + 1) % 3));
    // The picks 0 to 3 give tensions of -0.3, -0.05, 0.2 and 0.45, so both signs are saved.
    key->set_tension(0.25f * static_cast<float>(pick) - 0.3f);
    key->set_continuity(-0.5f + 0.1f * static_cast<float>(i % 5));
    key->set_bias(0.2f * static_cast<float>(seed % 3));
  }
  // Both range types stay within 1 to 3 and always differ from each other, so a swap of start and
  // end would show in the bytes. Seed 2 gives a start of 3 and an end of 1.
  controller->set_start_ort(1 + seed % 3);
  controller->set_end_ort(1 + (seed + 1) % 3);
  controller->prepare();
}

// Everything in the effect follows from the seed, so two calls with the same seed and files give
// the same content. The files must hold at least FILES handles, in the order of the file entries.
void fill_effect(RecordingEffectC* effect, int seed, const std::vector<FileHandleC*>& files) {
  effect->set_name(("effect " + std::to_string(seed)).c_str());
  effect->get_time_segment()->add_key(seed * 10);
  effect->get_time_segment()->add_key(5000 + seed);
  // The order matters to the loop that shapes the keys: it starts at index 1 and so passes over
  // the int parameter.
  ParamC* animated[] = {effect->int_param(), effect->float_param(), effect->vector2_param(), effect->vector3_param(),
                        effect->color_param()};
  // The flag is set before any value, so that the values at different times below become keys of a
  // controller.
  for (ParamC* param : animated) param->add_flags(ParamC::FLAG_ANIMATED);
  // Three to seven keys. Since 7 and 9 share no factor, the times of one effect never collide:
  // seed 0 gives -500, 1831 and 1165 for its first three keys, and all times lie between -500 and
  // 2164.
  for (int k = 0; k < 3 + seed % 5; ++k) {
    // Keys written out of time order, some at negative times.
    const std::int32_t time = ((k * 7 + seed) % 9) * 333 - 500;
    const float v = static_cast<float>(k * 3 + seed) * 0.37f - 2.0f;
    const std::int32_t whole = k * 11 - seed;
    effect->int_param()->set_value(time, &whole);
    effect->float_param()->set_value(time, &v);
    effect->vector2_param()->set_value(time, Vector2C(v, -v * 0.5f));
    effect->vector3_param()->set_value(time, Vector3C(v, v * v, 1.0f / (1.0f + v * v)));
    effect->color_param()->set_value(time, ColorC(0.1f * k, 0.5f, 1.0f - 0.1f * k, 0.75f));
  }
  // The offset gives each of the four controllers its own seed, so the same key index has a
  // different shape in each of them. Only these parameters are expected to have spline keys.
  for (int i = 1; i < 5; ++i) shape_keys(animated[i]->get_controller(), seed + i);
  effect->text_param()->set_value(0, ("text of " + std::to_string(seed)).c_str());
  effect->file_param()->set_value(0, files[static_cast<std::size_t>(seed % FILES)]);
}

// The document the test loads: file entries (one linking another), and a
// composition of layers with effects whose parameters carry keys of all kinds.
Bytes build_document() {
  // The calls below fix the layout that save_again has to repeat step by step: signature, creator,
  // music, device, file entries, composition.
  MemoryChunkWriterC writer;
  DocumentBuilderC builder(&writer);
  builder.write_signature();
  builder.write_creator(CREATOR);
  builder.write_music_file_name("tune.mp3");
  builder.begin_device(FAKE_DEVICE_DRIVER_CLASS, "Fake Device Driver");
  builder.end_chunk();

  // These two vectors keep the importables and handles alive until the composition is written;
  // links only borrows the pointers and must not outlive them.
  std::vector<ReleasablePtr<player_test::TestImportableC>> importables;
  std::vector<ReleasablePtr<FileHandleC>> handles;
  std::vector<FileHandleC*> links;
  for (int f = 0; f < FILES; ++f) {
    importables.emplace_back(new player_test::TestImportableC());
    // The names are 5, 45, 85, 125 and 165 characters long, so the file entries differ in size as
    // well as in content.
    importables.back()->name = "file " + std::string(static_cast<std::size_t>(f * 40), 'x');
    // Entry 3 refers back to entry 1. The others keep NO_LINK and so have no link chunk at all.
    if (f == 3) importables.back()->link_index = 1;
    builder.write_file_entry(player_test::TestImportableC::id(), "Test Importable", importables.back().get());
    handles.emplace_back(new FileHandleC());
    handles.back()->set_importable(importables.back().get());
    // The save index has to equal the position at which the entry was written, as a link in the
    // composition is saved as a number and not as a pointer. It must be set before
    // write_composition.
    handles.back()->set_save_index(f);
    links.push_back(handles.back().get());
  }

  ReleasablePtr<SceneC> scene(new SceneC());
  scene->set_end_time(100000);
  for (int l = 0; l < 4; ++l) {
    LayerC* layer = LayerC::create(scene.get());
    scene->add_layer(layer);
    layer->get_time_segment()->add_key(l * 100);
    layer->get_time_segment()->add_key(50000);
    for (int e = 0; e < 3; ++e) {
      RecordingEffectC* effect = new RecordingEffectC();
      // The seeds run from 0 to 11 over the four layers, so no two effects are alike and an
      // exchanged pair would change the bytes.
      fill_effect(effect, l * 3 + e, links);
      layer->insert_effect(effect);
    }
  }
  builder.write_composition(scene.get());
  return writer.get_data();
}

// Saves what the player holds as a document of the same frame.
Bytes save_again(PlayerC& player) {
  MemoryChunkWriterC writer;
  DocumentBuilderC builder(&writer);
  builder.write_signature();
  builder.write_creator(CREATOR);
  // Unlike the creator, the music name comes from the player, so the comparison also covers how it
  // was loaded.
  builder.write_music_file_name(player.get_music_file_name().c_str());
  builder.begin_device(FAKE_DEVICE_DRIVER_CLASS, "Fake Device Driver");
  builder.end_chunk();
  FileListC* files = player.get_file_list();
  const unsigned count = static_cast<unsigned>(files->get_file_count());
  // Numbers the loaded handles in list order, as build_document numbers its own, so that the file
  // links of the composition come out with their old indices.
  for (unsigned f = 0; f < count; ++f) files->get_file(f)->set_save_index(static_cast<int>(f));
  for (unsigned f = 0; f < count; ++f) {
    // Every entry must have loaded an importable, since it is used without a test for null. The
    // callers assert a load status of 0 before they come here.
    ImportableC* importable = files->get_file(f)->get_importable();
    builder.write_file_entry(importable->get_class_id(), "Test Importable", importable);
  }
  builder.write_composition(player.get_scene());
  return writer.get_data();
}

// Each test gets a fresh player that knows the three classes the document names: the driver, the
// effect and the importable.
class DocumentRoundTripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_player = std::make_unique<PlayerC>();
    m_player->register_class(&m_driver_desc);
    m_player->register_class(&m_effect_desc);
    m_player->register_class(&m_importable_desc);
    ASSERT_TRUE(m_player->init(nullptr, false));
  }

  platform::MessageBoxRecorder m_boxes;
  FakeDeviceDriverDescC m_driver_desc;
  RecordingEffectDescC m_effect_desc;
  player_test::TestDescC<player_test::TestImportableC> m_importable_desc{CLASS_TYPE_IMPORTER, SUPERCLASS_IMPORT,
                                                                         "Test Importable"};
  // Declared last and so destroyed first: the player was given plain pointers to the descriptors
  // above, which have to be there for as long as it is.
  std::unique_ptr<PlayerC> m_player;
};

// The load is asserted rather than expected, because save_again needs a scene and file entries to
// work on.
TEST_F(DocumentRoundTripTest, MemoryLoadSavesTheSameBytes) {
  const Bytes document = build_document();
  ASSERT_EQ(m_player->load_document_memory(document.data(), document.size()), 0);
  ASSERT_EQ(m_player->get_file_list()->get_file_count(), FILES);
  EXPECT_EQ(save_again(*m_player), document);
  EXPECT_TRUE(m_boxes.calls().empty());
}

TEST_F(DocumentRoundTripTest, FileLoadSavesTheSameBytes) {
  const Bytes document = build_document();
  // A writable array, since mkstemp replaces the X characters in place with the name it chose.
  char name[] = "/tmp/sf_round_trip_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, document.data(), document.size()), static_cast<ssize_t>(document.size()));
  close(fd);
  const int loaded = m_player->load_document(name);
  // The file is removed before the status is checked, so a failed load does not leave it behind.
  std::remove(name);
  ASSERT_EQ(loaded, 0);
  EXPECT_EQ(save_again(*m_player), document);
}

// Every cut of the document either loads or fails with a reader status,
// never reading past the block (the sanitizer build checks the reads).
TEST_F(DocumentRoundTripTest, EveryTruncationFailsCleanly) {
  const Bytes document = build_document();
  // An odd step moves the cut through all positions within a four-byte field: 0, 7, 14 and 21
  // leave remainders of 0, 3, 2 and 1. The same player takes every cut, so each load also starts
  // from what the one before it left.
  for (std::size_t size = 0; size < document.size(); size += 7) {
    // The cut gets a block of its own. A read past its end then leaves the allocation, where
    // within the whole document it would find valid bytes.
    const Bytes cut(document.begin(), document.begin() + static_cast<std::ptrdiff_t>(size));
    const int r = m_player->load_document_memory(cut.empty() ? nullptr : cut.data(), cut.size());
    EXPECT_TRUE(r == 0 || r == CHUNK_NOT_OPEN || r == CHUNK_END_OF_FILE || r == CHUNK_READ_ERROR ||
                r == CHUNK_WRONG_SIGNATURE)
        << "size " << size << " gave " << r;
  }
}

}  // namespace
