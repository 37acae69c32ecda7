/*
 * Takes keyframe controllers through their working path: keys are set, the controller is attached
 * to a scene object, a prepare pass exports it as a host parameter, and a render pass writes its
 * value into the object's field. Each pass is a PlayerContext record pushed on the context stack,
 * which carries the time base and the registry that receives the parameters. Under this time base
 * 1.0 in key time is tick 2048. Timing failures show message boxes, which a recorder collects.
 * Further tests cover out-of-range folding, the Bezier time solver and the stream round trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/document/time_base.h"
#include "core/params/anim_controller.h"
#include "core/params/float_param.h"
#include "core/params/int_param.h"
#include "core/params/key.h"
#include "engine/animation/float_veld_controller.h"
#include "engine/animation/int_veld_controller.h"
#include "engine/animation/ivector3_veld_controller.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/node.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/texture.h"
#include "engine/startup/engine_startup.h"
#include "platform/message_box.h"
#include "plugins/scene_player/oxa_param_group.h"
#include "plugins/scene_player/oxa_param_registry.h"

namespace {

// Packs each pair into an 8-byte record: time as a float at offset 0, value at offset 4. A track
// given these keys must have a key type of that record size, or it exports nothing.
std::unique_ptr<VeldKeyList> LinearKeys(const std::vector<std::pair<float, float>>& keys) {
  auto list = std::make_unique<VeldKeyList>(8, keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    list->SetFloat(static_cast<int>(i), 0, keys[i].first);
    list->SetFloat(static_cast<int>(i), 4, keys[i].second);
  }
  return list;
}

// GoogleTest builds a new fixture for each test, so the registry and the recorded boxes start
// afresh and a test can compare absolute counts.
class VeldTest : public ::testing::Test {
 protected:
  void SetUp() override { StartEngine(); }

  // A record of the pass kind with the time base and the registry.
  PlayerContext Record(int kind, int ticks = 0) {
    // The record only points at the fixture's time base and registry, so it must not outlive the
    // test that asked for it.
    PlayerContext record(kind);
    record.time_base = &m_time_base;
    record.param_registry = m_registry.get();
    record.set_ticks(ticks);
    return record;
  }

  TimeBaseC m_time_base{120, 4, 2};
  ReleasablePtr<OxaParamRegistryC> m_registry{new OxaParamRegistryC()};
  platform::MessageBoxRecorder m_boxes;
};

TEST_F(VeldTest, TimingFrameFollowsSubdivisionAndGrid) {
  struct Case {
    int subdivision, grid, frame;
  } cases[] = {{4, 2, 64}, {4, 8, 16}, {32, 32, 1}, {0, 2, 1}};
  // Subdivision * grid * frame makes 512 in the first two rows: 4 * 2 * 64 and 4 * 8 * 16. In the
  // third row the product 1024 exceeds 512 and in the fourth it is 0, so both expect the minimum
  // frame of 1, not 0 or a division by zero.
  for (const Case& c : cases) EXPECT_EQ(VeldController::TimingFrame(c.subdivision, c.grid), c.frame);
}

TEST_F(VeldTest, TimingCheckRejectsOffGridAndSharedFramesWithOneBoxPerRecord) {
  RefPtr<FloatVeldController> on_grid = new FloatVeldController();
  // 0.5 is tick 1024, exactly 16 frames of 64 ticks.
  on_grid->SetKeys(LinearKeys({{0.0f, 0.0f}, {0.5f, 1.0f}}));
  RefPtr<FloatVeldController> off_grid = new FloatVeldController();
  off_grid->SetKeys(LinearKeys({{0.51f, 0.0f}}));
  RefPtr<FloatVeldController> shared = new FloatVeldController();
  // 0.5001 is tick 1024.2, so both keys land on tick 1024. The place itself is on the grid;
  // sharing it is what makes the check fail.
  shared->SetKeys(LinearKeys({{0.5f, 0.0f}, {0.5001f, 1.0f}}));

  EXPECT_FALSE(on_grid->CheckTimingSync(on_grid->GetKeys())) << "no record: no conversion";
  {
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    // Declared after the record so that it is destroyed first: the record has to live for as long
    // as the stack refers to it.
    ScopedPlayerContext pushed(&record);
    EXPECT_TRUE(on_grid->CheckTimingSync(on_grid->GetKeys()));
    EXPECT_FALSE(off_grid->CheckTimingSync(off_grid->GetKeys()));
    EXPECT_FALSE(shared->CheckTimingSync(shared->GetKeys()));
  }
  // Both off_grid and shared failed under the same record, yet one box was shown.
  ASSERT_EQ(m_boxes.calls().size(), 1u);
  EXPECT_EQ(m_boxes.calls()[0].caption, "Error");
  EXPECT_EQ(m_boxes.calls()[0].type, static_cast<unsigned>(platform::MB_ICONWARNING));
  // rfind with position 0 is a prefix test: it matches at the start of the text or not at all. The
  // controllers checked so far hang on no object, so the text has no name to give.
  EXPECT_EQ(m_boxes.calls()[0].text.rfind("Unknown animation track has invalid veldrane timing", 0), 0u);
  {
    RefPtr<Node> node = new Node();
    // The name alone is longer than the message may be, so the check below shows that the text is
    // cut to fewer than 1024 characters and still begins with the node's name.
    node->SetName(std::string(3000, 'n').c_str());
    off_grid->SetName("ctl");
    node->AttachController(off_grid);
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    EXPECT_FALSE(off_grid->CheckTimingSync(off_grid->GetKeys()));
    // off_grid is held outside this block and outlives the node, so it is taken off before the
    // node goes.
    node->DetachController(off_grid);
  }
  ASSERT_EQ(m_boxes.calls().size(), 2u) << "a new record shows the box again";
  EXPECT_EQ(m_boxes.calls()[1].text.rfind("Animation track: nnn", 0), 0u);
  EXPECT_LT(m_boxes.calls()[1].text.size(), 1024u);
}

TEST_F(VeldTest, OutOfRangeFoldsIntoTheKeyRange) {
  RefPtr<FloatVeldController> c = new FloatVeldController();
  c->SetMinTime(0.0f);
  // 100/2048 is exact in a float, so the range is ticks 0 to 100 with no rounding.
  c->SetMaxTime(100.0f / 2048.0f);
  EXPECT_EQ(c->ApplyOutOfRange(250), 250) << "holding types leave ticks alone without a record";
  c->SetOutOfRangeType(VeldController::ORT_AFTER, 2);
  c->SetOutOfRangeType(VeldController::ORT_BEFORE, 3);
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  struct Case {
    int in, out;
  } cases[] = {{100, 0}, {250, 50}, {-30, 70}, {-100, 100}, {40, 40}};
  // Past the end the result is the remainder: 250 % 100 = 50, and 100 itself already gives 0.
  // Before the start it is counted back from the end: -30 gives 100 - 30 = 70, and -100 gives 100
  // - 0 = 100, not 0. Tick 40 lies inside and stays.
  for (const Case& k : cases) EXPECT_EQ(c->ApplyOutOfRange(k.in), k.out) << k.in;
  c->SetMaxTime(0.0f);
  // With start and end both 0 there is no length to take a remainder by, so this case needs its
  // own answer.
  EXPECT_EQ(c->ApplyOutOfRange(500), 0) << "an empty range gives its start";
}

TEST_F(VeldTest, BezierTimeSolverFollowsAStraightCurveUpToItsEnd) {
  for (float x : {0.00005f, 0.25f, 0.5f, 0.9f, 0.99995f}) {
    // Control values at even thirds reduce the cubic to x(t) = t, so the solved parameter must
    // equal the input, even right next to both ends.
    EXPECT_NEAR(VeldController::SolveBezierTime(0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f, x), x, 1e-4f) << x;
  }
  // Input outside the curve is held at the nearer end, 1 or 0, and not extrapolated.
  EXPECT_FLOAT_EQ(VeldController::SolveBezierTime(0, 0.3f, 0.7f, 1, 1.5f), 1.0f);
  EXPECT_FLOAT_EQ(VeldController::SolveBezierTime(0, 0.3f, 0.7f, 1, -1.0f), 0.0f);
}

TEST_F(VeldTest, AngleTrackExportsDegreesAndWritesRadians) {
  RefPtr<Camera> camera = new Camera();
  camera->SetName("Cam01");
  camera->fov = 1.5708f;
  RefPtr<FloatVeldController> c = new FloatVeldController();
  c->SetName("FOV");
  c->SetHostLink(true);
  c->SetParamId(1224);
  c->SetUnitStyle(FloatVeldController::UNIT_ANGLE);
  // With UNIT_ANGLE the key values are degrees, while the camera's field holds radians.
  c->SetKeys(LinearKeys({{0.0f, 0.0f}, {1.0f, 180.0f}}));
  ASSERT_TRUE(camera->AttachController(c));
  {
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    EXPECT_EQ(c->ExportHostParameters(&record), 0);
  }
  // Controller id and parameter id together find the parameter; the cast also checks that a float
  // one was made.
  auto* param = dynamic_cast<FloatParamC*>(m_registry->find_parameter(c->GetId(), 1224));
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->get_style(), 65u);
  EXPECT_STREQ(m_registry->get_group(0)->get_name(), "Cam01");
  ASSERT_NE(param->get_controller(), nullptr);
  EXPECT_EQ(param->get_controller()->get_key_count(), 2);
  EXPECT_EQ(param->get_controller()->get_key(1)->get_time(), 2048);

  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER, 2048);
  ScopedPlayerContext pushed(&record);
  EXPECT_FALSE(c->Update(1.0f));
  // The record's tick 2048 and the argument 1.0 both point at the second key, so its 180 degrees
  // arrive in the field as 3.14159 radians.
  EXPECT_NEAR(camera->fov, 3.14159f, 1e-4f);
}

TEST_F(VeldTest, KeysOffTheGridExportTheFieldsStaticValue) {
  RefPtr<Camera> camera = new Camera();
  camera->SetName("Cam01");
  camera->fov = 1.5708f;
  RefPtr<FloatVeldController> c = new FloatVeldController();
  c->SetHostLink(true);
  c->SetParamId(1224);
  c->SetUnitStyle(FloatVeldController::UNIT_ANGLE);
  // The only key is off the grid, and its value 0 differs from the field's, so the exported value
  // shows which of the two was used.
  c->SetKeys(LinearKeys({{0.51f, 0.0f}}));
  camera->AttachController(c);
  PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
  ScopedPlayerContext pushed(&record);
  c->ExportHostParameters(&record);
  auto* param = dynamic_cast<FloatParamC*>(m_registry->find_parameter(c->GetId(), 1224));
  ASSERT_NE(param, nullptr);
  float value = 0.0f;
  param->get_value(0, &value);
  // 1.5708 radians are 90 degrees: the fallback value goes through the same unit conversion as the
  // keys.
  EXPECT_NEAR(value, 90.0f, 0.01f);
  EXPECT_EQ(param->get_flags() & ParamC::FLAG_ANIMATED, 0u);
}

TEST_F(VeldTest, IntControllersWriteOnlyFieldsOfTheirKind) {
  RefPtr<Node> node = new Node();
  node->SetName("Box01");
  RefPtr<Texture> texture = new Texture();
  texture->SetName("Tex");
  // Here 1029 reaches the node's visible flag, 1675 the texture's int apply, and 1025 the node's
  // vector local_translate, which an int track must leave alone.
  struct Case {
    Object* object;
    int param_id;
    int style;
  } cases[] = {{node.Get(), 1029, IntVeldController::INT_BOOL},
               {texture.Get(), 1675, IntVeldController::INT_PLAIN},
               {node.Get(), 1025, IntVeldController::INT_PLAIN}};
  std::vector<RefPtr<IntVeldController>> controllers;
  for (const Case& k : cases) {
    RefPtr<IntVeldController> c = new IntVeldController();
    c->SetHostLink(true);
    c->SetParamId(k.param_id);
    c->SetIntStyle(k.style);
    c->SetKeyType(VeldController::KEY_STEP);
    c->SetKeys(LinearKeys({{0.0f, 7.0f}}));
    k.object->AttachController(c);
    controllers.push_back(c);
  }
  // Starts false so that the later write of the bool track can be seen.
  node->visible = false;
  {
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    for (auto& c : controllers) c->ExportHostParameters(&record);
  }
  auto* flag = dynamic_cast<IntParamC*>(m_registry->find_parameter(controllers[0]->GetId(), 1029));
  ASSERT_NE(flag, nullptr);
  // The bool style supplies its two labels itself: no AddLabel call was made.
  ASSERT_EQ(flag->get_label_count(), 2);
  EXPECT_STREQ(flag->get_label_text(0), "False");
  EXPECT_STREQ(flag->get_label_text(1), "True");

  // A copy, not a reference, so the updates cannot change the value compared with.
  const Vector3 translate = node->local_translate;
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  for (auto& c : controllers) c->Update(0.0f);
  EXPECT_TRUE(node->visible) << "7 makes the byte 1";
  EXPECT_EQ(texture->apply, 7);
  EXPECT_EQ(node->local_translate.x, translate.x) << "an int never lands in a vector field";
}

TEST_F(VeldTest, KeysOfAnotherSizeThanTheKeyTypeExportNothing) {
  // The key type changed after the keys were set: only records of the type's own size are read.
  struct Case {
    const char* name;
    int key_type;
    std::size_t key_size;
    bool exported;
  } cases[] = {{"linear keys as TCB", VeldController::KEY_TCB, 8, false},
               {"linear keys as Bezier", VeldController::KEY_BEZIER, 8, false},
               {"TCB keys as linear", VeldController::KEY_LINEAR, 28, false},
               {"TCB keys", VeldController::KEY_TCB, 28, true},
               {"linear keys", VeldController::KEY_LINEAR, 8, true}};
  // The registry serves all five rows. The three that must export nothing come first, so their
  // lookups cannot hit a parameter left by an exporting row.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RefPtr<Node> node = new Node();
    node->SetName("Box01");
    RefPtr<FloatVeldController> f = new FloatVeldController();
    RefPtr<IntVeldController> i = new IntVeldController();
    // The x track of a position, its type set through the composite.
    RefPtr<IVector3VeldController> position = new IVector3VeldController();
    RefPtr<FloatVeldController> x = new FloatVeldController();
    position->SetHostLink(true);
    position->SetParamId(1025);
    node->AttachController(position);
    // x is made both child 0 and an attached controller of the composite; its parameter id is then
    // KEY_X, not one of the node's field ids.
    position->GetChildren()[0] = x.Get();
    position->AttachController(x);
    x->SetParamId(IVector3VeldController::KEY_X);
    f->SetParamId(1025);
    i->SetParamId(1029);
    std::vector<ScalarVeldController*> tracks = {f.Get(), i.Get(), x.Get()};
    for (ScalarVeldController* c : tracks) {
      c->SetHostLink(true);
      // x already hangs on position and must not go on the node as well.
      if (c != x.Get()) node->AttachController(c);
      auto keys = std::make_unique<VeldKeyList>(k.key_size, 2);
      // The rows share the same key times, and the exporting rows accept them, so a refusal comes
      // from the record size and not from the timing.
      keys->SetFloat(1, 0, 0.5f);
      keys->SetFloat(1, 4, 1.0f);
      c->SetKeys(std::move(keys));
    }
    f->SetKeyType(k.key_type);
    i->SetKeyType(k.key_type);
    position->SetKeyTypeX(k.key_type);
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    for (ScalarVeldController* c : tracks) {
      // 0 reports an export and 1 a refusal; the lookup below confirms that a refusal leaves no
      // parameter behind.
      EXPECT_EQ(c->ExportHostParameters(&record), k.exported ? 0 : 1) << c->GetTypeRecord()->GetName();
      const ParamC* param = m_registry->find_parameter(c->GetId(), c->GetParamId());
      EXPECT_EQ(param != nullptr, k.exported) << c->GetTypeRecord()->GetName();
      if (param != nullptr) {
        ASSERT_NE(param->get_controller(), nullptr);
        EXPECT_EQ(param->get_controller()->get_key_count(), 2);
      }
    }
  }
}

TEST_F(VeldTest, ControllersRoundTripThroughTheStreamAndBadRecordsFail) {
  RefPtr<Node> node = new Node();
  RefPtr<FloatVeldController> f = new FloatVeldController();
  f->SetUnitStyle(2);
  f->SetParamId(1224);
  f->SetKeys(LinearKeys({{0.0f, 1.0f}, {0.5f, 2.0f}}));
  RefPtr<IntVeldController> i = new IntVeldController();
  i->SetIntStyle(IntVeldController::INT_LABELS);
  i->AddLabel(3, "MIN");
  i->AddLabel(0, "FUNC_ADD");
  // Label values are unique: a second text for 3 is refused and the first stays, as the loaded
  // copy shows.
  EXPECT_FALSE(i->AddLabel(3, "again"));
  node->AttachController(f);
  node->AttachController(i);
  std::vector<uint8_t> data;
  {
    Stream out;
    out.AddTopLevel(node);
    ASSERT_TRUE(out.SaveToBuffer(data));
  }
  {
    Stream in;
    ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
    auto* loaded = in.GetTopLevel(0)->CastTo<Node>();
    ASSERT_NE(loaded, nullptr);
    // Controllers are chained in the order they were attached: f first, then i as its next.
    auto* lf = loaded->GetFirstController()->CastTo<FloatVeldController>();
    ASSERT_NE(lf, nullptr);
    EXPECT_EQ(lf->GetUnitStyle(), 2);
    ASSERT_EQ(lf->GetRawKeyCount(), 2);
    EXPECT_FLOAT_EQ(lf->GetKeys()->GetFloat(1, 4), 2.0f);
    auto* li = lf->GetNextController()->CastTo<IntVeldController>();
    ASSERT_NE(li, nullptr);
    ASSERT_EQ(li->GetLabelCount(), 2);
    // Labels are ordered by value, not by insertion: 3 was added first but sits at index 1. Index
    // 2 is past the end and reads as an empty text and 0.
    EXPECT_EQ(li->GetLabelValue(0), 0);
    EXPECT_EQ(li->GetLabel(1), "MIN");
    EXPECT_EQ(li->GetLabel(2), "");
    EXPECT_EQ(li->GetLabelValue(2), 0);
    EXPECT_FALSE(li->RemoveLabel(2));
  }
  Stream shorter;
  // With the last six bytes cut off the data ends too early, and the load has to report that.
  EXPECT_FALSE(shorter.LoadFromMemory(0, static_cast<int>(data.size()) - 6, data.data()));
  f->SetKeyType(7);
  std::vector<uint8_t> bad;
  {
    Stream out;
    out.AddTopLevel(node);
    // Saving accepts the unknown key type, so it reaches the buffer and the load is what refuses
    // it.
    ASSERT_TRUE(out.SaveToBuffer(bad));
  }
  Stream in;
  EXPECT_FALSE(in.LoadFromMemory(0, static_cast<int>(bad.size()), bad.data())) << "a key type of no known size";
}

}  // namespace
