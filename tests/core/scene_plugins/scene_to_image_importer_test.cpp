/*
 * Checks how pictures of compositions are rendered into graphics buffers, using fake devices and
 * buffers that write their calls to one shared log. An importer gets a file entry, initialize or
 * evaluate_at sets up the buffers, and evaluate_at then draws the composition into the buffer of
 * its texture size. The buffer list is static and covers the importers that exist, so each test
 * has to release its importers for the next one to start with none. Tests clear the log after
 * their setup, so that counts and sequences cover only the step being checked.
 */
#include "core/scene_plugins/scene_to_image_importer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/device/device_list.h"
#include "core/device/graphics_buffer.h"
#include "core/player/frame_clock.h"
#include "platform/debug_output.h"
#include "tests/core/scene_plugins/scene_fixture.h"
#include "tests/support/fake_device_driver.h"
#include "tests/support/fake_frame_time.h"
#include "tests/support/recording_effect.h"
#include "tests/support/wrapped_chunk.h"

namespace {

using namespace scenetest;

// A graphics buffer that records what it is asked to do.
class FakeBufferC : public GraphicsBufferC {
 public:
  // The state starts at 1 and becomes 0 only when init succeeds, so a buffer whose init fails
  // stays marked as not ready.
  FakeBufferC(CallLogPtr log, bool init_result) : m_log(std::move(log)), m_init_result(init_result) { set_state(1); }
  ReleasableObjectC* create() override { return new FakeBufferC(m_log, m_init_result); }
  ClassIdC get_class_id() const override { return ClassIdC(0x7E57DE71, 9); }
  const char* get_name() const override { return "Fake Buffer"; }
  void set_device(DeviceDriverC*) override {}
  bool init(int mode, int width, int height) override {
    // The size is logged before the result is decided, so failed attempts are counted too.
    m_log->add("buffer init " + std::to_string(mode) + " " + std::to_string(width) + "x" + std::to_string(height));
    if (m_init_result) set_state(0);
    return m_init_result;
  }
  void flush() override { m_log->add("buffer flush"); }
  void bind_texture(DeviceInterfaceC*, uint32_t) override { m_log->add("buffer bind_texture"); }
  void read_pixels(int, void*) override {}

 protected:
  // The log is shared, so this line can still be read after the buffer is gone.
  ~FakeBufferC() override { m_log->add("buffer released"); }

 private:
  CallLogPtr m_log;
  bool m_init_result;
};

// The recording device, handing out recording buffers.
class BufferingDeviceC : public FakeDeviceDriverC {
 public:
  // The base class is initialised before m_log, so it gets a copy of the pointer and only the
  // member takes it by move. Moving it into the base would leave m_log empty.
  explicit BufferingDeviceC(CallLogPtr log) : FakeDeviceDriverC(log), m_log(std::move(log)) {}
  // Each buffer takes the result set at the time it is created; a later set_buffer_init_result
  // does not change existing buffers.
  GraphicsBufferC* create_graphics_buffer() override { return new FakeBufferC(m_log, m_init_result); }
  void set_buffer_init_result(bool result) { m_init_result = result; }

 private:
  CallLogPtr m_log;
  bool m_init_result = true;
};

// An effect that evaluates a picture of a composition when it renders, as a picture effect showing it would.
class EvaluatingEffectC : public RecordingEffectC {
 public:
  // Keeps only a plain pointer to the importer, which must outlive any rendering of this effect.
  EvaluatingEffectC(CallLogPtr log, SceneToImageImporterC* target)
      : RecordingEffectC(std::move(log)), m_target(target) {}
  void render(std::int32_t time, DeviceListC* devices, TimeBaseC* time_base) override {
    // The render is logged before the nested evaluation, so the log follows the order of nesting
    // and counts this effect even if the evaluation draws nothing.
    RecordingEffectC::render(time, devices, time_base);
    m_target->evaluate_at(time, devices, time_base);
  }

 private:
  SceneToImageImporterC* m_target;
};

// Importers are locals of the test bodies, so they are released before the file entries and
// devices held here.
class SceneToImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = std::make_shared<CallLogC>();
    m_device = new BufferingDeviceC(m_log);
    m_devices.add_device(m_device);
  }

  // Only sets the file. Buffers are set up later by initialize or evaluate_at, which lets a test
  // create several importers first.
  ReleasablePtr<SceneToImageImporterC> importer_of(FileHandleC* file) {
    ReleasablePtr<SceneToImageImporterC> importer(new SceneToImageImporterC());
    importer->set_scene_file(file);
    return importer;
  }

  CallLogPtr m_log;
  DeviceListC m_devices;
  BufferingDeviceC* m_device = nullptr;
  SceneFilesC m_files;
};

// The nearer power wins: 640 is 128 from 512 and 384 from 1024, while 800 is 288 from 512 and 224
// from 1024. A tie such as 3 goes up to 4, zero and negative sides give 0, and results stop at
// 4096. The smallest int is written as a subtraction because its digits alone do not fit an int.
TEST(RoundToPowerOfTwoScene, PicksTheNearerPowerAndCapsHugeSides) {
  const struct {
    int side;
    int expected;
  } cases[] = {{640, 512}, {480, 512}, {800, 1024}, {600, 512},   {1024, 1024},       {500, 512},          {1, 1},
               {3, 4},     {0, 0},     {-640, 0},   {5000, 4096}, {2147483647, 4096}, {-2147483647 - 1, 0}};
  for (const auto& c : cases) EXPECT_EQ(round_to_power_of_two_scene(c.side), c.expected) << c.side;
}

// Sizes are compared after rounding: 640 x 480 and 600 x 500 both become 512 x 512 and share entry
// 0, while 800 x 600 becomes 1024 x 512 and gets entry 1.
TEST_F(SceneToImageTest, ImportersOfOneTextureSizeShareABuffer) {
  auto a = importer_of(m_files.add_scene(640, 480));
  auto b = importer_of(m_files.add_scene(600, 500));
  auto c = importer_of(m_files.add_scene(800, 600));
  auto none = importer_of(nullptr);
  // Initialising one importer assigns buffers to all that exist, so b, c and none are not
  // initialised themselves.
  a->initialize(ImportableC::INIT_START, &m_devices, nullptr);
  ASSERT_EQ(SceneToImageImporterC::get_buffer_count(), 2);
  EXPECT_EQ(a->get_buffer_index(), 0);
  EXPECT_EQ(b->get_buffer_index(), 0);
  EXPECT_EQ(c->get_buffer_index(), 1);
  // An importer without a composition gets index -1, which callers must not use as a buffer index.
  EXPECT_EQ(none->get_buffer_index(), -1);
  EXPECT_EQ(SceneToImageImporterC::get_buffer_width(0), 512);
  EXPECT_EQ(SceneToImageImporterC::get_buffer_height(0), 512);
  EXPECT_EQ(SceneToImageImporterC::get_buffer_width(1), 1024);
  EXPECT_EQ(SceneToImageImporterC::get_buffer_height(1), 512);
  EXPECT_EQ(m_log->count_prefix("buffer init 1 512x512"), 1);
  EXPECT_EQ(m_log->count_prefix("buffer init 1 1024x512"), 1);

  // Without a composition nothing is bound; with one, the shared buffer binds.
  m_log->clear();
  none->bind_texture(m_device, 0);
  EXPECT_TRUE(m_log->lines().empty());
  a->bind_texture(m_device, 0);
  EXPECT_EQ(m_log->lines(), std::vector<std::string>{"buffer bind_texture"});

  // A buffer whose size is still needed is kept; the others go; the last importer takes every buffer with it.
  m_log->clear();
  c.reset();
  // Evaluating brings the list in line with the remaining importers. The 1024 x 512 buffer goes,
  // and the 512 x 512 one is kept without a second init.
  a->evaluate_at(0, &m_devices, nullptr);
  EXPECT_EQ(m_log->count_prefix("buffer released"), 1);
  EXPECT_EQ(m_log->count_prefix("buffer init"), 0);
  EXPECT_EQ(SceneToImageImporterC::get_buffer_count(), 1);
  a.reset();
  b.reset();
  // No importer needs the buffer now, but releasing a and b does not drop it by itself: one
  // importer still exists and nothing has been evaluated since.
  EXPECT_EQ(SceneToImageImporterC::get_buffer_count(), 1);
  none.reset();
  EXPECT_EQ(SceneToImageImporterC::get_buffer_count(), 0);
  // The log was last cleared before c was released, so this counts both buffers: one dropped by
  // the evaluation, one with the last importer.
  EXPECT_EQ(m_log->count_prefix("buffer released"), 2);
}

// Pins the exact order of device calls. The texture is 1024 x 512, but the layout stays at 800 x
// 600, so rounding stretches the picture instead of cropping it.
TEST_F(SceneToImageTest, EvaluateRendersTheNestedCompositionIntoTheBuffer) {
  FileHandleC* file = m_files.add_scene(800, 600, ColorC(0, 1, 0, 1));
  auto* recorder = add_effect(add_layer(scene_of(file), 0, 1000), new RecordingEffectC(m_log), 0, 1000);
  recorder->set_name("r");
  auto importer = importer_of(file);
  const BBox2C outer(Vector2C(0, 0), Vector2C(640, 480));
  // The outer rectangles differ from the nested ones, so the log shows whether they are put back.
  // They are set before the log is cleared to keep these calls out of the expected list.
  m_device->viewport()->set_layout_rect(outer);
  m_device->viewport()->set_view_rect(outer);
  m_log->clear();
  importer->evaluate_at(40, &m_devices, nullptr);
  // The buffer comes first because nothing has initialised the importer yet. The clear uses the
  // composition's own colour, 0 1 0 1, and the viewport is restored before the state is popped and
  // the target returns to the device.
  const std::vector<std::string> expected = {
      "buffer init 1 1024x512",
      "set_render_target buffer",
      "begin_draw",
      "viewport set_layout_rect (0,0)-(800,600)",
      "viewport set_view_rect (0,0)-(800,600)",
      "clear 15 0 1 0 1 1 0",
      "push_state",
      "r render 40",
      "viewport set_layout_rect (0,0)-(640,480)",
      "viewport set_view_rect (0,0)-(640,480)",
      "pop_state",
      "end_draw",
      "flush",
      "set_render_target device",
  };
  std::vector<std::string> seen = m_log->lines();
  // The fake device reports its flush with the buffer as target; its own log lines are what matters here.
  seen.erase(std::remove(seen.begin(), seen.end(), "buffer flush"), seen.end());
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(importer->get_width(), 800.0F);
  EXPECT_EQ(importer->get_height(), 600.0F);
  // The width above is the layout width; the pixel width stays 0 even after rendering.
  EXPECT_EQ(importer->get_pixel_width(), 0);
  EXPECT_STREQ(importer->get_info(), "800 x 600");
}

TEST_F(SceneToImageTest, MissingPiecesDrawNothingAndLeaveTheTargetAlone) {
  FileHandleC* file = m_files.add_scene(64, 64);
  auto importer = importer_of(file);

  // No device: no buffers at all.
  DeviceListC empty;
  importer->evaluate_at(0, &empty, nullptr);
  EXPECT_EQ(SceneToImageImporterC::get_buffer_count(), 0);
  EXPECT_TRUE(m_log->lines().empty());

  // A buffer that cannot be initialised leaves its entry empty.
  m_device->set_buffer_init_result(false);
  importer->set_alive(1);  // the set of importers may have changed: rebuild
  importer->evaluate_at(0, &m_devices, nullptr);
  EXPECT_EQ(m_log->count_prefix("buffer init"), 1);
  EXPECT_EQ(m_log->count_prefix("buffer released"), 1);
  EXPECT_EQ(m_log->count_prefix("set_render_target"), 0);
  // The failed buffer is released but its entry stays, with null in it, so the list's length says
  // nothing about usable buffers and get_buffer must be checked for null.
  ASSERT_EQ(SceneToImageImporterC::get_buffer_count(), 1);
  EXPECT_EQ(SceneToImageImporterC::get_buffer(0), nullptr);

  // A composition of anything but a Scene importer counts as none.
  ReleasablePtr<SceneToImageImporterC> self(new SceneToImageImporterC());
  // The entry holds another picture importer, which is importable but has no composition of its
  // own to nest. Size and end time then fall back to 0.
  FileHandleC* own_entry = m_files.add(new SceneToImageImporterC());
  self->set_scene_file(own_entry);
  EXPECT_EQ(self->get_nested_scene(), nullptr);
  EXPECT_EQ(self->get_width(), 0.0F);
  EXPECT_EQ(self->get_end_time(nullptr), 0.0F);
}

// The call path is evaluate_at, the effect's render, then evaluate_at on the same importer. The
// inner call must return without drawing, or the recursion would not end; one render and one
// switch to the buffer show that it did.
TEST_F(SceneToImageTest, ACompositionShowingItsOwnPictureIsRenderedOnce) {
  FileHandleC* file = m_files.add_scene(64, 64);
  auto importer = importer_of(file);
  // The nested composition evaluates the importer again (as a picture effect showing it would).
  auto* effect = add_effect(add_layer(scene_of(file)), new EvaluatingEffectC(m_log, importer.get()));
  effect->set_name("e");
  importer->evaluate_at(0, &m_devices, nullptr);
  EXPECT_EQ(m_log->count_prefix("e render"), 1);
  EXPECT_EQ(m_log->count_prefix("set_render_target buffer"), 1);
}

// A chain of eleven compositions doubles the work at each step, so a full frame draws 1 + 2 + 4
// and so on up to 1024, or 2047 pictures. The frame time limit has to cut this short without
// leaving a picture half finished.
TEST_F(SceneToImageTest, PicturesOfCompositionsInsideEachOtherEndAtTheFrameTimeLimit) {
  // Each composition shows two pictures of the next: the leaves are drawn 2^depth times.
  constexpr int kDepth = 10;
  std::vector<FileHandleC*> files;
  std::vector<ReleasablePtr<SceneToImageImporterC>> pictures;
  // Runs to kDepth inclusive, because the last composition holds the leaf and is shown by the one
  // before it.
  for (int i = 0; i <= kDepth; ++i) {
    files.push_back(m_files.add_scene(64, 64));
    pictures.push_back(importer_of(files.back()));
  }
  for (int i = 0; i < kDepth; ++i) {
    LayerC* layer = add_layer(scene_of(files[i]));
    // All layers share one name, so the message is the same whichever layer meets the limit.
    layer->set_name("pictures");
    add_effect(layer, new EvaluatingEffectC(m_log, pictures[i + 1].get()));
    add_effect(layer, new EvaluatingEffectC(m_log, pictures[i + 1].get()));
  }
  LayerC* leaves = add_layer(scene_of(files[kDepth]));
  leaves->set_name("pictures");
  add_effect(leaves, new RecordingEffectC(m_log))->set_name("leaf");

  // Every reading of the time finds it 1 ms later.
  FakeFrameTimeC time(1);
  platform::DebugOutputCapture capture;
  FrameClockC& clock = FrameClockC::player();
  // The limit is measured from begin_frame, so the evaluation has to lie between it and end_frame.
  clock.begin_frame();
  pictures[0]->evaluate_at(0, &m_devices, nullptr);
  clock.end_frame();
  // With the 1000 ms limit this is 1002 readings: once the time is past the limit, it is not read
  // again.
  EXPECT_EQ(time.readings(), 1 + FrameClockC::FRAME_TIME_LIMIT_MS + 1);
  EXPECT_GT(m_log->count_prefix("leaf render"), 0);
  EXPECT_LT(m_log->count_prefix("begin_draw"), FrameClockC::FRAME_TIME_LIMIT_MS);
  // Every picture begun was finished, and the device draws where it drew before.
  EXPECT_EQ(m_log->count_prefix("begin_draw"), m_log->count_prefix("end_draw"));
  EXPECT_EQ(m_log->lines().back(), "set_render_target device");
  // The message appears once for the whole frame, however many layers are left out.
  EXPECT_EQ(capture.text(), "Layer 'pictures': what a frame draws past 1000 ms is left out.\n");

  // Time now stands still, so the limit is not reached and all 2^10 = 1024 leaves are drawn. This
  // also shows that the earlier cut does not carry over to the next frame.
  time.set_step(0);
  m_log->clear();
  clock.begin_frame();
  pictures[0]->evaluate_at(0, &m_devices, nullptr);
  clock.end_frame();
  EXPECT_EQ(m_log->count_prefix("leaf render"), 1 << kDepth);
}

TEST_F(SceneToImageTest, SavedFormKeepsTheNameAndTheFileIndex) {
  FileHandleC* file = m_files.add_scene(64, 64);
  // The saved form refers to the file by this index, not by pointer, so it must be set before
  // saving.
  file->set_save_index(3);
  auto importer = importer_of(file);
  // Gives the importer its default name and leaves the file set before it in place, as the
  // references below show.
  importer->create_new(nullptr);
  EXPECT_STREQ(importer->get_filename(), "Scene to Image");
  EXPECT_EQ(importer->get_reference_count(), 1);
  EXPECT_EQ(importer->get_reference(0), file);
  EXPECT_EQ(importer->get_reference(1), nullptr);
  const std::vector<std::uint8_t> bytes = save_wrapped(importer.get());
  ASSERT_FALSE(bytes.empty());

  ReleasablePtr<SceneToImageImporterC> loaded(new SceneToImageImporterC());
  WrappedReaderC reader(bytes);
  const int result = reader.load(loaded.get());
  EXPECT_TRUE(result == 0 || result == 1) << result;
  EXPECT_STREQ(loaded->get_filename(), "Scene to Image");
  // Loading does not resolve the file itself; it leaves a patch with index 3 in the reader, to be
  // matched to an entry later.
  ASSERT_EQ(reader.reader().get_file_patch_count(), 1);
  EXPECT_EQ(reader.reader().get_file_patch_index(0), 3);

  // An index below -1 names no entry and is not patched.
  const std::vector<std::uint8_t> bad = write_wrapped([](ChunkWriterC& w) {
    // This is the version the importer accepts: a name followed by the file index.
    w.begin_chunk(0x1000, 1);
    w.write_name("x");
    w.write_i32(-7);
    w.end_chunk();
  });
  ReleasablePtr<SceneToImageImporterC> other(new SceneToImageImporterC());
  WrappedReaderC bad_reader(bad);
  bad_reader.load(other.get());
  EXPECT_EQ(bad_reader.reader().get_file_patch_count(), 0);
  // A chunk cut short gives the reader's error.
  const std::vector<std::uint8_t> cut = write_wrapped([](ChunkWriterC& w) {
    w.begin_chunk(0x1000, 1);
    // The chunk ends after one byte, so neither a whole name nor an index can be read, and load
    // returns 5 instead of a half-filled importer passing as loaded.
    w.write_u8(2);
    w.end_chunk();
  });
  ReleasablePtr<SceneToImageImporterC> third(new SceneToImageImporterC());
  WrappedReaderC cut_reader(cut);
  EXPECT_EQ(cut_reader.load(third.get()), 5);
}

}  // namespace
