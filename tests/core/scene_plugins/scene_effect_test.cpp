/*
 * Tests an effect that draws the scene of another file inside a rectangle of the current one. The
 * fixture's device and the recording effects write to one shared log, so the tests check calls and
 * their order, not pixels. A render works out the rectangle, maps the viewport onto it, draws the
 * nested layers and puts the viewport back. Several tests therefore also look at the state left
 * behind. The cases in the middle bound the nesting, by compositions already being drawn, by depth
 * and by the time a frame may take.
 */
#include "core/scene_plugins/scene_effect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/device/device_list.h"
#include "core/player/frame_clock.h"
#include "core/scene_plugins/composition_guard.h"
#include "platform/debug_output.h"
#include "tests/core/scene_plugins/scene_fixture.h"
#include "tests/support/fake_device_driver.h"
#include "tests/support/fake_frame_time.h"
#include "tests/support/recording_effect.h"
#include "tests/support/recording_importable.h"
#include "tests/support/wrapped_chunk.h"

namespace {

using namespace scenetest;

class SceneEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_log = std::make_shared<CallLogC>();
    m_device = new FakeDeviceDriverC(m_log);
    m_devices.add_device(m_device);
    const BBox2C outer(Vector2C(0, 0), Vector2C(640, 480));
    // View and layout rectangles start out equal, so one layout unit is one view unit and the
    // expected numbers can be worked out directly.
    m_device->viewport()->set_view_rect(outer);
    m_device->viewport()->set_layout_rect(outer);
    m_effect.reset(new SceneEffectC());
    // Setting the rectangles is itself logged, so the log is emptied last; tests compare it with
    // an exact list or expect it to be empty.
    m_log->clear();
  }

  // Counts lines by how they begin: "gui " takes in begin, fill and end, while a longer prefix
  // such as "r render 100" also fixes the time.
  int count(const std::string& prefix) const { return m_log->count_prefix(prefix); }

  CallLogPtr m_log;
  DeviceListC m_devices;
  FakeDeviceDriverC* m_device = nullptr;
  SceneFilesC m_files;
  // Declared last and so destroyed first, before the files it links to and the devices it has
  // drawn on.
  ReleasablePtr<SceneEffectC> m_effect;
};

TEST_F(SceneEffectTest, WithoutAFileTheRectangleIsFiftyUnitsAndNothingIsDrawn) {
  place(m_effect.get(), Vector2C(100, 50), Vector2C(2, 1), nullptr);
  m_effect->render(0, &m_devices, nullptr);
  // The 50-unit square is scaled by (2, 1) to 100 x 50 and centred on (100, 50), which gives (50,
  // 25) to (150, 75).
  EXPECT_EQ(m_effect->get_corner(0), Vector2C(50, 25));
  EXPECT_EQ(m_effect->get_corner(2), Vector2C(150, 75));
  EXPECT_EQ(m_effect->get_bbox(), BBox2C(Vector2C(50, 25), Vector2C(150, 75)));
  EXPECT_TRUE(m_log->lines().empty());
}

TEST_F(SceneEffectTest, RemapsTheViewportOntoTheBoxAndPutsItBack) {
  FileHandleC* file = m_files.add_scene(800, 600, ColorC(0.25F, 0.5F, 0.75F, 1));
  place(m_effect.get(), Vector2C(320, 240), Vector2C(0.5F, 0.5F), file);
  m_effect->render(0, &m_devices, nullptr);
  // Half of 800 x 600 is 400 x 300, centred on (320, 240). One outer unit then covers two nested
  // ones, so the outer left edge, 120 units left of the box, becomes -240 in the view rectangle,
  // and the right edge becomes (640 - 120) x 2 = 1040.
  EXPECT_EQ(m_effect->get_bbox(), BBox2C(Vector2C(120, 90), Vector2C(520, 390)));
  const std::vector<std::string> expected = {
      "viewport set_layout_rect (0,0)-(800,600)",
      "viewport set_view_rect (-240,-180)-(1040,780)",
      "gui begin_gui_draw",
      "gui fill_layout 0.25 0.5 0.75 1",
      "gui end_gui_draw",
      "viewport set_layout_rect (0,0)-(640,480)",
      "viewport set_view_rect (0,0)-(640,480)",
  };
  EXPECT_EQ(m_log->lines(), expected);

  // "Clear Layout" off leaves the outer picture under the nested one.
  m_log->clear();
  const std::int32_t off = 0;
  clear_param(m_effect.get())->set_value(0, &off);
  m_effect->render(0, &m_devices, nullptr);
  EXPECT_EQ(count("gui "), 0);
  // Two calls to remap and two to restore: the viewport is still switched when the clear is off
  // and the scene has no layers.
  EXPECT_EQ(count("viewport set_"), 4);
}

TEST_F(SceneEffectTest, NestedLayersAndEffectsAreDrawnLastFirstAtTheirOwnTimes) {
  FileHandleC* file = m_files.add_scene(640, 480);
  SceneC* nested = scene_of(file);
  LayerC* first = add_layer(nested, 0, 1000);
  LayerC* second = add_layer(nested, 0, 1000);
  LayerC* hidden = add_layer(nested, 500, 1000);
  // Start times add up along the way: at 100 this layer's own time is 90, and effect c, which
  // starts at 5 within it, is rendered at 85.
  second->get_time_segment()->set_start(10);
  auto* a = add_effect(first, new RecordingEffectC(m_log), 0, 1000);
  auto* b = add_effect(first, new RecordingEffectC(m_log), 0, 1000);
  a->set_name("a");
  b->set_name("b");
  auto* c = add_effect(second, new RecordingEffectC(m_log), 20, 1000);
  c->get_time_segment()->set_start(5);
  c->set_name("c");
  auto* d = add_effect(hidden, new RecordingEffectC(m_log), 0, 1000);
  d->set_name("d");
  auto* late = add_effect(first, new RecordingEffectC(m_log), 200, 1000);
  late->set_name("late");

  place(m_effect.get(), Vector2C(320, 240), Vector2C(1, 1), file);
  m_effect->render(100, &m_devices, nullptr);
  std::vector<std::string> renders;
  // Keeps the render lines only, so the viewport and clear calls around them do not matter here.
  for (const std::string& line : m_log->lines()) {
    if (line.find(" render ") != std::string::npos) renders.push_back(line);
  }
  // Layers from the last to the first; in a layer the list from its last entry to its first (insert_effect
  // puts each new effect first, so the list is late, b, a). "hidden" and "late" are not visible at 100.
  const std::vector<std::string> expected = {"c render 85", "a render 100", "b render 100"};
  EXPECT_EQ(renders, expected);
}

TEST_F(SceneEffectTest, NestedEffectsRunAtTheFileTime) {
  FileHandleC* file = m_files.add_scene(640, 480);
  LayerC* layer = add_layer(scene_of(file), 0, 1000);
  layer->get_time_segment()->set_start(20);
  auto* recorder = add_effect(layer, new RecordingEffectC(m_log), 0, 1000);
  recorder->set_name("r");
  place(m_effect.get(), Vector2C(320, 240), Vector2C(1, 1), file);
  scene_param(m_effect.get())->set_time_offset(0, 50);
  scene_param(m_effect.get())->set_time_scale(0, 2.0F);
  m_effect->render(10, &m_devices, nullptr);
  // File time (10 + 50) x 2 = 120, less the layer's start 20.
  EXPECT_EQ(count("r render 100"), 1);
  // The shorter prefix counts renders at any time, so together the two checks show a single
  // render, at 100.
  EXPECT_EQ(count("r render"), 1);
}

TEST_F(SceneEffectTest, ACompositionThatShowsItselfIsDrawnOnce) {
  FileHandleC* file = m_files.add_scene(640, 480);
  SceneC* nested = scene_of(file);
  LayerC* layer = add_layer(nested);
  auto* inner = add_effect(layer, new SceneEffectC());
  // This effect lies inside the file that it shows. When the outer effect draws the file, the
  // inner one finds it already being drawn and adds nothing, so the recorder runs once.
  place(inner, Vector2C(320, 240), Vector2C(0.5F, 0.5F), file);
  auto* recorder = add_effect(layer, new RecordingEffectC(m_log));
  recorder->set_name("r");
  place(m_effect.get(), Vector2C(320, 240), Vector2C(1, 1), file);

  m_effect->render(0, &m_devices, nullptr);
  EXPECT_EQ(count("r render"), 1);

  // Through another composition as well: A shows B, B shows A.
  FileHandleC* other = m_files.add_scene(320, 240);
  auto* back = add_effect(add_layer(scene_of(other)), new SceneEffectC());
  place(back, Vector2C(160, 120), Vector2C(1, 1), file);
  // The path is now file, other, file again; the second visit to the first file is the one
  // refused, although its direct parent is a different composition.
  place(inner, Vector2C(320, 240), Vector2C(0.5F, 0.5F), other);
  m_log->clear();
  m_effect->render(0, &m_devices, nullptr);
  EXPECT_EQ(count("r render"), 1);
  // Every remapping was undone.
  EXPECT_EQ(m_device->viewport()->get_view_rect(), BBox2C(Vector2C(0, 0), Vector2C(640, 480)));
  EXPECT_EQ(m_device->viewport()->get_layout_rect(), BBox2C(Vector2C(0, 0), Vector2C(640, 480)));
}

TEST_F(SceneEffectTest, LongChainsOfNestedCompositionsStopAtTheDepthLimit) {
  // Each composition shows the next: a document can make the chain as long as it likes.
  std::vector<FileHandleC*> chain;
  // Twenty compositions more than the limit, so the chain has to be cut and cannot simply run out.
  for (int i = 0; i < CompositionGuardC::MAX_DEPTH + 20; ++i) chain.push_back(m_files.add_scene(640, 480));
  for (std::size_t i = 0; i < chain.size(); ++i) {
    LayerC* layer = add_layer(scene_of(chain[i]));
    add_effect(layer, new RecordingEffectC(m_log))->set_name("r");
    if (i + 1 < chain.size()) {
      place(add_effect(layer, new SceneEffectC()), Vector2C(320, 240), Vector2C(1, 1), chain[i + 1]);
    }
  }
  place(m_effect.get(), Vector2C(320, 240), Vector2C(1, 1), chain[0]);
  m_effect->render(0, &m_devices, nullptr);
  // Each composition holds one recorder, so the number of renders equals the number of levels
  // entered.
  EXPECT_EQ(count("r render"), CompositionGuardC::MAX_DEPTH);
  EXPECT_EQ(m_device->viewport()->get_view_rect(), BBox2C(Vector2C(0, 0), Vector2C(640, 480)));
  // A composition still marked as active would be refused in the next frame, so the marks must be
  // gone even after a cut.
  EXPECT_FALSE(CompositionGuardC::is_active(scene_of(chain[0])));
}

TEST_F(SceneEffectTest, AFanOfCompositionsEndsAtTheFrameTimeLimitAndTheNextFrameIsWhole) {
  // Each composition shows the next twice, side by side: the leaves are drawn 2^depth times.
  constexpr int kDepth = 12;
  std::vector<FileHandleC*> fan;
  // Runs up to and including kDepth: twelve files that branch and a thirteenth that holds the
  // leaf.
  for (int i = 0; i <= kDepth; ++i) fan.push_back(m_files.add_scene(640, 480));
  for (int i = 0; i < kDepth; ++i) {
    LayerC* layer = add_layer(scene_of(fan[i]));
    layer->set_name("fan");
    // Half-width copies centred at 160 and 480 fill the left and right halves of the 640-unit
    // layout.
    place(add_effect(layer, new SceneEffectC()), Vector2C(160, 240), Vector2C(0.5F, 1), fan[i + 1]);
    place(add_effect(layer, new SceneEffectC()), Vector2C(480, 240), Vector2C(0.5F, 1), fan[i + 1]);
  }
  LayerC* leaves = add_layer(scene_of(fan[kDepth]));
  leaves->set_name("fan");
  add_effect(leaves, new RecordingEffectC(m_log))->set_name("leaf");
  place(m_effect.get(), Vector2C(320, 240), Vector2C(1, 1), fan[0]);

  // Every reading of the time finds it 1 ms later.
  FakeFrameTimeC time(1);
  platform::DebugOutputCapture capture;
  FrameClockC& clock = FrameClockC::player();
  clock.begin_frame();
  m_effect->render(0, &m_devices, nullptr);
  clock.end_frame();
  // The frame began at the first reading and ended at the first one past the limit, before the next step.
  EXPECT_EQ(time.readings(), 1 + FrameClockC::FRAME_TIME_LIMIT_MS + 1);
  const int cut = count("leaf render");
  EXPECT_GT(cut, 0);
  EXPECT_LT(cut, FrameClockC::FRAME_TIME_LIMIT_MS);
  // Compares the whole text, so the message may appear once only, however many layers are left
  // out. Every layer is called "fan", so the text does not depend on where the cut falls.
  EXPECT_EQ(capture.text(), "Layer 'fan': what a frame draws past 1000 ms is left out.\n");
  EXPECT_EQ(m_device->viewport()->get_view_rect(), BBox2C(Vector2C(0, 0), Vector2C(640, 480)));
  EXPECT_FALSE(CompositionGuardC::is_active(scene_of(fan[0])));

  // Time now stands still and the limit is never reached. All 1 << 12 = 4096 leaves must appear,
  // which shows that nothing from the cut frame carries over.
  time.set_step(0);
  m_log->clear();
  clock.begin_frame();
  m_effect->render(0, &m_devices, nullptr);
  clock.end_frame();
  EXPECT_EQ(count("leaf render"), 1 << kDepth);
}

TEST_F(SceneEffectTest, AnythingButASceneImporterDrawsNothing) {
  FileHandleC* file = m_files.add(new RecordingImportableC());
  // Documents may link any entry: the filter is not checked when they are read.
  scene_param(m_effect.get())->set_class_filter(NULL_CLASSID);
  place(m_effect.get(), Vector2C(0, 0), Vector2C(1, 1), file);
  // Makes sure the link was accepted; otherwise the empty log below would only show the case of no
  // file.
  ASSERT_EQ(scene_param(m_effect.get())->get_file(0), file);
  m_effect->render(0, &m_devices, nullptr);
  EXPECT_TRUE(m_log->lines().empty());
  // The rectangle falls back to the 50-unit square, as it does with no file, so its far corner is
  // 25 units from the centre.
  EXPECT_EQ(m_effect->get_corner(2), Vector2C(25, 25));
}

TEST_F(SceneEffectTest, ZeroScaleOrMissingDevicePartsDrawNothing) {
  FileHandleC* file = m_files.add_scene(640, 480);
  place(m_effect.get(), Vector2C(320, 240), Vector2C(0, 1), file);
  m_effect->render(0, &m_devices, nullptr);
  EXPECT_TRUE(m_log->lines().empty());
  // The box has no width but keeps the full height of 480. There is no ratio of file width to box
  // width to map the viewport with, so nothing may be drawn.
  EXPECT_EQ(m_effect->get_bbox(), BBox2C(Vector2C(320, 0), Vector2C(320, 480)));

  place(m_effect.get(), Vector2C(320, 240), Vector2C(1, 1), file);
  // From here on the scale is usable and a part of the device is missing instead: first the
  // viewport, then the device, then the list itself.
  m_device->set_has_viewport(false);
  m_effect->render(0, &m_devices, nullptr);
  EXPECT_TRUE(m_log->lines().empty());
  DeviceListC empty;
  m_effect->render(0, &empty, nullptr);
  m_effect->render(0, nullptr, nullptr);
  EXPECT_TRUE(m_log->lines().empty());
}

TEST_F(SceneEffectTest, HitTestCountsTheLowerEdgeInAndTheUpperEdgeOut) {
  place(m_effect.get(), Vector2C(0, 0), Vector2C(1, 1), nullptr);
  // Rendering without devices still works out the corners, which the hit test needs.
  m_effect->render(0, nullptr, nullptr);
  const struct {
    Vector2C point;
    bool inside;
  } cases[] = {{Vector2C(0, 0), true},   {Vector2C(0, -25), true},  {Vector2C(0, 25), false},
               {Vector2C(30, 0), false}, {Vector2C(-24, 24), true}, {Vector2C(0, -26), false}};
  // The box runs from -25 to 25 and is half open: y = -25 hits and y = 25 misses, so boxes that
  // touch never both claim a point on the shared edge.
  for (const auto& c : cases) EXPECT_EQ(m_effect->hit_test(c.point), c.inside) << c.point.x << "," << c.point.y;
}

TEST_F(SceneEffectTest, ParametersAndSavedFormRoundTrip) {
  EXPECT_EQ(m_effect->get_param_group_count(), 2);
  EXPECT_STREQ(m_effect->get_param_group(0)->get_name(), "Transform");
  EXPECT_STREQ(m_effect->get_param_group(1)->get_name(), "Attributes");
  EXPECT_EQ(m_effect->get_param_group(2), nullptr);
  EXPECT_EQ(m_effect->get_standard_param(EffectC::STANDARD_POSITION), vector_param(m_effect.get(), 0));
  EXPECT_EQ(m_effect->get_standard_param(EffectC::STANDARD_SCALE), vector_param(m_effect.get(), 1));
  // There is no rotation parameter, so callers that ask for one have to cope with null.
  EXPECT_EQ(m_effect->get_standard_param(EffectC::STANDARD_ROTATION), nullptr);
  IntParamC* clear = clear_param(m_effect.get());
  ASSERT_EQ(clear->get_label_count(), 2);
  EXPECT_STREQ(clear->get_label_text(0), "Off");
  EXPECT_STREQ(clear->get_label_text(1), "On");
  // Starts at a value that is not a choice, so a getter that wrote nothing could not pass for
  // "On".
  std::int32_t value = -1;
  clear->get_value(0, &value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(scene_param(m_effect.get())->get_class_filter(), CLASS_SCENE_IMPORT);

  place(m_effect.get(), Vector2C(12, 34), Vector2C(2, 3), nullptr);
  m_effect->set_name("nested");
  const std::vector<std::uint8_t> bytes = save_wrapped(m_effect.get());
  ASSERT_FALSE(bytes.empty());
  // Loads into a second, new effect, so the values checked below can only have come through the
  // saved bytes.
  ReleasablePtr<SceneEffectC> loaded(new SceneEffectC());
  WrappedReaderC reader(bytes);
  const int result = reader.load(loaded.get());
  EXPECT_TRUE(result == 0 || result == 1) << result;
  Vector2C position;
  vector_param(loaded.get(), 0)->get_value(0, position);
  EXPECT_EQ(position, Vector2C(12, 34));
  Vector2C scale;
  vector_param(loaded.get(), 1)->get_value(0, scale);
  EXPECT_EQ(scale, Vector2C(2, 3));
  EXPECT_STREQ(loaded->get_name(), "nested");
}

TEST(SceneEffectDesc, DescribesTheClass) {
  SceneEffectDescC* desc = scene_effect_desc();
  EXPECT_EQ(desc->get_class_type(), 1);
  EXPECT_EQ(desc->get_class_id(), CLASS_SCENE_EFFECT);
  EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(SUPERCLASS_EFFECT));
  EXPECT_STREQ(desc->get_name(), "Scene Effect");
  EXPECT_STREQ(desc->get_help_file(), "int://SceneEffect.html");
  EXPECT_EQ(desc->get_extension(0), nullptr);
  // An index with no device behind it gives the null id and not an error.
  EXPECT_EQ(desc->get_required_device(3), NULL_CLASSID);
  // The caller owns what create returns; the pointer releases it when the test ends.
  ReleasablePtr<ReleasableObjectC> made(desc->create());
  EXPECT_NE(dynamic_cast<SceneEffectC*>(made.get()), nullptr);
}

}  // namespace
