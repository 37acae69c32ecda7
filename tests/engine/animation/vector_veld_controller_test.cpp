/*
 * Checks the controllers that play keyed vectors and colours into a field of the object they are
 * attached to. A test fills a raw key list by byte offset, hands it to a controller, and sets the
 * parameter ID that picks the field. Where both are tested, ExportHostParameters runs first under
 * a prepare context and Update then runs under a render context, each with its record pushed for
 * the duration. Export is read back from the registry by controller ID and parameter ID, and
 * playback from the object's field. The remaining tests save and load the keys through streams,
 * including damaged ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "core/params/anim_controller.h"
#include "core/params/color_param.h"
#include "core/params/spline_key.h"
#include "core/params/vector3_param.h"
#include "engine/animation/color_rgb_veld_controller.h"
#include "engine/animation/vector2_veld_controller.h"
#include "engine/animation/vector3_veld_controller.h"
#include "engine/foundation/camera.h"
#include "engine/foundation/material_state.h"
#include "engine/foundation/node.h"
#include "engine/foundation/stream.h"
#include "tests/engine/animation/veld_test_fixture.h"

namespace {

// Keys of the given size with the time at 0 and floats at the given offsets.
std::unique_ptr<VeldKeyList> Keys(std::size_t size, const std::vector<float>& times) {
  auto keys = std::make_unique<VeldKeyList>(size, times.size());
  for (std::size_t i = 0; i < times.size(); ++i) keys->SetFloat(static_cast<int>(i), 0, times[i]);
  return keys;
}

// Writes consecutive floats into one key. The offset counts bytes, so three values at offset 8
// land at 8, 12 and 16.
void SetFloats(VeldKeyList& keys, int key, std::size_t offset, const std::vector<float>& values) {
  for (std::size_t j = 0; j < values.size(); ++j) keys.SetFloat(key, offset + 4 * j, values[j]);
}

using VectorVeldTest = VeldFixture;

// The key size depends on both the class and the key type: type 2 takes 36 bytes for two
// components and 40 for three. A loader using the wrong size would misread the keys or run past
// them.
TEST_F(VectorVeldTest, RecordsReadKeysOfTheClassesSizeForEachKeyType) {
  struct Case {
    std::function<VectorVeldController*()> make;
    int key_type;
    std::size_t size;
  } cases[] = {
      {[] { return new Vector2VeldController(); }, 0, 16},  {[] { return new Vector2VeldController(); }, 1, 16},
      {[] { return new Vector2VeldController(); }, 2, 36},  {[] { return new Vector2VeldController(); }, 3, 68},
      {[] { return new Vector3VeldController(); }, 1, 20},  {[] { return new Vector3VeldController(); }, 2, 40},
      {[] { return new Vector3VeldController(); }, 3, 96},  {[] { return new ColorRGBVeldController(); }, 0, 20},
      {[] { return new ColorRGBVeldController(); }, 2, 40}, {[] { return new ColorRGBVeldController(); }, 3, 120},
  };
  for (const Case& k : cases) {
    RefPtr<VectorVeldController> c = k.make();
    c->SetKeyType(k.key_type);
    auto keys = std::make_unique<VeldKeyList>(k.size, 2);
    // Neighbouring bytes differ and the pattern repeats only after 256, so a key read back from a
    // shifted position would not compare equal.
    for (std::size_t b = 0; b < keys->GetByteCount(); ++b) keys->GetData()[b] = static_cast<uint8_t>(b * 7 + 1);
    // The bytes are copied now because the list is moved into the controller on the next line.
    const std::vector<uint8_t> expected(keys->GetData(), keys->GetData() + keys->GetByteCount());
    c->SetKeys(std::move(keys));
    RefPtr<Node> node = new Node();
    node->AttachController(c);
    Stream out;
    out.AddTopLevel(node);
    std::vector<uint8_t> data;
    ASSERT_TRUE(out.SaveToBuffer(data));
    Stream in;
    ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(data.size()), data.data())) << k.size;
    auto* loaded = in.GetTopLevel(0)->CastTo<Node>()->GetFirstController()->CastTo<VectorVeldController>();
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetKeys()->GetKeySize(), k.size);
    EXPECT_EQ(std::vector<uint8_t>(loaded->GetKeys()->GetData(),
                                   loaded->GetKeys()->GetData() + loaded->GetKeys()->GetByteCount()),
              expected);
    // Three bytes fewer than were saved must fail the load, not give a shortened last key.
    Stream cut;
    EXPECT_FALSE(cut.LoadFromMemory(0, static_cast<int>(data.size()) - 3, data.data())) << "short key bytes";
  }
}

TEST_F(VectorVeldTest, ColourKeysCarryAlphaOneAndTheFieldIsClamped) {
  RefPtr<MaterialState> material = new MaterialState();
  material->SetName("Mat01");
  material->diffuse = ColorRGB(0.1f, 0.2f, 0.3f);
  RefPtr<ColorRGBVeldController> c = new ColorRGBVeldController();
  c->SetName("Diffuse");
  c->SetHostLink(true);
  c->SetParamId(1074);
  auto keys = Keys(20, {0.0f, 0.5f});
  // The values are chosen to tell export and playback apart: red is above 1, green is below 0, and
  // the fourth float is something other than 1.
  SetFloats(*keys, 0, 4, {1.5f, -0.2f, 0.5f, 0.3f});
  SetFloats(*keys, 1, 4, {0.0f, 1.0f, 0.25f, 0.0f});
  c->SetKeys(std::move(keys));
  material->AttachController(c);
  {
    // The inner block takes the prepare record off again before the render record is pushed below.
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    ASSERT_EQ(c->ExportHostParameters(&record), 0);
  }
  auto* param = dynamic_cast<ColorParamC*>(m_registry->find_parameter(c->GetId(), 1074));
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->get_style(), 16u);
  const AnimControllerC* controller = param->get_controller();
  ASSERT_NE(controller, nullptr);
  ASSERT_EQ(controller->get_key_count(), 2);
  const SplineKeyC* first = controller->get_key(0)->as_spline_key();
  ASSERT_NE(first, nullptr);
  ASSERT_GE(first->get_value_count(), 4);
  // Export passes 1.5 and -0.2 through unclamped and puts 1 in place of the fourth float's 0.3.
  EXPECT_EQ(std::vector<float>(first->values(), first->values() + 4), (std::vector<float>{1.5f, -0.2f, 0.5f, 1.0f}));
  // Key time 0.5 becomes 1024, so one unit of key time is 2048 ticks.
  EXPECT_EQ(controller->get_key(1)->get_time(), 1024);

  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  c->Update(0.0f);
  // Playback clamps what it writes to the field: 1.5 becomes 1 and -0.2 becomes 0.
  EXPECT_EQ(material->diffuse, ColorRGB(1.0f, 0.0f, 0.5f));
  c->Update(0.5f);
  EXPECT_EQ(material->diffuse, ColorRGB(0.0f, 1.0f, 0.25f));
}

TEST_F(VectorVeldTest, TimingGridDecidesWhetherKeysAreExported) {
  struct Case {
    int grid;
    bool animated;
  } cases[] = {{8, true}, {2, false}};
  std::vector<RefPtr<Node>> nodes;  // alive, so that every controller keeps its own ID
  for (const Case& k : cases) {
    // The two cases differ only in the last argument of the time base, which is set before the
    // export's record is made.
    m_time_base = TimeBaseC(120, 4, k.grid);
    RefPtr<Node> node = new Node();
    nodes.push_back(node);
    node->SetName("Cam01");
    node->local_scale = Vector3(4.0f, 5.0f, 6.0f);
    RefPtr<Vector3VeldController> c = new Vector3VeldController();
    c->SetHostLink(true);
    c->SetParamId(1027);
    // At 2048 ticks to a unit, 0.328125 is tick 672, the time expected of the second key when the
    // keys are exported.
    auto keys = Keys(20, {0.0f, 0.328125f});
    SetFloats(*keys, 0, 8, {1.0f, 1.0f, 1.0f});
    SetFloats(*keys, 1, 8, {2.0f, 2.0f, 2.0f});
    c->SetKeys(std::move(keys));
    node->AttachController(c);
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    c->ExportHostParameters(&record);
    auto* param = dynamic_cast<Vector3ParamC*>(m_registry->find_parameter(c->GetId(), 1027));
    ASSERT_NE(param, nullptr);
    if (k.animated) {
      ASSERT_NE(param->get_controller(), nullptr);
      ASSERT_EQ(param->get_controller()->get_key_count(), 2);
      EXPECT_EQ(param->get_controller()->get_key(1)->get_time(), 672);
      continue;
    }
    // Without exported keys the parameter is constant. It holds the node's local_scale of (4, 5,
    // 6), which neither key contains, so the value cannot have come from the keys.
    EXPECT_EQ(param->get_flags() & ParamC::FLAG_ANIMATED, 0u);
    Vector3C value(0.0f, 0.0f, 0.0f);
    param->get_value(500, value);
    EXPECT_EQ(value, Vector3C(4.0f, 5.0f, 6.0f)) << "the field's value at export";
  }
}

TEST_F(VectorVeldTest, BezierKeysUseEachComponentsTangentsAndHoldFlags) {
  RefPtr<Node> node = new Node();
  node->SetName("Box01");
  RefPtr<Vector3VeldController> c = new Vector3VeldController();
  c->SetHostLink(true);
  c->SetParamId(1025);
  c->SetKeyType(VeldController::KEY_BEZIER);
  auto keys = Keys(96, {0.0f, 1.0f});
  SetFloats(*keys, 0, 8, {0.0f, 10.0f, 20.0f});
  SetFloats(*keys, 1, 8, {1.0f, 30.0f, -20.0f});
  // Out-tangents of key 0 (time, value at 64/68, 76/80, 88/92); in-tangents of key 1 (28/32, 40/44, 52/56).
  const float out_time[3] = {0.1f, 0.5f, 0.9f}, out_value[3] = {0.3f, -4.0f, 2.0f};
  const float in_time[3] = {0.7f, 0.2f, 0.4f}, in_value[3] = {-0.2f, 5.0f, 1.0f};
  // Each axis has its own time and value pair, 12 bytes after the previous axis. Key 0 needs just
  // its out-tangents and key 1 its in-tangents, since the one segment lies between them.
  for (int axis = 0; axis < 3; ++axis) {
    keys->SetFloat(0, 64 + 12 * axis, out_time[axis]);
    keys->SetFloat(0, 68 + 12 * axis, out_value[axis]);
    keys->SetFloat(1, 28 + 12 * axis, in_time[axis]);
    keys->SetFloat(1, 32 + 12 * axis, in_value[axis]);
  }
  // The controller owns the list after the move; this pointer is kept to change a flag in the same
  // keys later.
  VeldKeyList* raw = keys.get();
  c->SetKeys(std::move(keys));
  node->AttachController(c);
  {
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    c->ExportHostParameters(&record);
  }
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  c->Update(0.25f);
  const float y0[3] = {0.0f, 10.0f, 20.0f}, y1[3] = {1.0f, 30.0f, -20.0f};
  const float got[3] = {node->local_translate.x, node->local_translate.y, node->local_translate.z};
  for (int axis = 0; axis < 3; ++axis) {
    // Tangents are relative to their key: an out-time is added to time 0 and an in-time is taken
    // from time 1. For x the control times are 0, 0.1, 0.3 and 1 and the values 0, 0.3, 0.8 and 1.
    // The handles differ by axis, so u at time 0.25 has to be solved for each one separately.
    const float u = VeldController::SolveBezierTime(0.0f, out_time[axis], 1.0f - in_time[axis], 1.0f, 0.25f);
    const float v = 1.0f - u;
    const float expected = y0[axis] * v * v * v + 3.0f * (y0[axis] + out_value[axis]) * v * v * u +
                           3.0f * (y1[axis] + in_value[axis]) * v * u * u + y1[axis] * u * u * u;
    EXPECT_NEAR(got[axis], expected, 1e-4f) << axis;
  }
  // The flag sits in one word of key 0 and covers the whole key. At 0.75, between the keys, the
  // node stays at key 0's (0, 10, 20) instead of following the curve.
  raw->SetWord(0, 20, VectorVeldController::HOLD_AFTER);
  c->Update(0.75f);
  EXPECT_EQ(node->local_translate, Vector3(0.0f, 10.0f, 20.0f)) << "held for every component";
}

TEST_F(VectorVeldTest, FieldsOfAnotherSizeAreNeverWritten) {
  RefPtr<Camera> camera = new Camera();
  camera->SetName("Cam01");
  camera->fov = 0.5f;
  RefPtr<Node> node = new Node();
  node->SetName("Box01");
  // Each row pairs a controller with a field of another shape: three components against the single
  // float fov, two against a translation, and a colour against a rotation.
  struct Case {
    VectorVeldController* controller;
    Object* object;
    int param_id;
  } cases[] = {{new Vector3VeldController(), camera.Get(), 1224},
               {new Vector2VeldController(), node.Get(), 1025},
               {new ColorRGBVeldController(), node.Get(), 1026}};
  std::vector<RefPtr<VectorVeldController>> held;
  for (const Case& k : cases) {
    // The table holds raw pointers, so a reference is taken before first use and kept for the
    // export and update after the loop.
    held.emplace_back(k.controller);
    k.controller->SetHostLink(true);
    k.controller->SetParamId(k.param_id);
    k.controller->SetKeys(Keys(k.controller->GetKeySize(1), {0.0f}));
    // The layout gives the place and number of value floats for each class. They are set to 9, so
    // a stray write would show in the fields compared at the end.
    const VectorKeyLayout& layout = k.controller->GetLayout();
    SetFloats(*k.controller->GetKeys(), 0, layout.value,
              std::vector<float>(static_cast<std::size_t>(layout.components), 9.0f));
    k.object->AttachController(k.controller);
  }
  const Vector3 translate = node->local_translate;
  const Quaternion rotate = node->local_rotate;
  {
    PlayerContext record = Record(PlayerContext::CONTEXT_PREPARE);
    ScopedPlayerContext pushed(&record);
    for (auto& c : held) c->ExportHostParameters(&record);
  }
  PlayerContext record = Record(PlayerContext::CONTEXT_RENDER);
  ScopedPlayerContext pushed(&record);
  // Time 0 is the time of the single key, so there is a value to play and the mismatch alone must
  // stop the write.
  for (auto& c : held) c->Update(0.0f);
  EXPECT_EQ(camera->fov, 0.5f);
  EXPECT_EQ(node->local_translate, translate);
  EXPECT_EQ(node->local_rotate, rotate);
}

TEST_F(VectorVeldTest, UnknownKeyTypeOrOversizedCountFailsTheLoad) {
  RefPtr<Node> node = new Node();
  RefPtr<Vector2VeldController> c = new Vector2VeldController();
  c->SetKeys(Keys(16, {0.0f, 0.5f}));
  node->AttachController(c);
  std::vector<uint8_t> data;
  {
    Stream out;
    out.AddTopLevel(node);
    ASSERT_TRUE(out.SaveToBuffer(data));
  }
  // The key count sits just before the 32 key bytes at the end of the controller's record.
  const uint8_t* keys = c->GetKeys()->GetData();
  // Finds the saved keys by their own 32 bytes, two keys of 16, so the test need not know how long
  // the rest of the record is.
  auto at = std::search(data.begin(), data.end(), keys, keys + 32);
  ASSERT_NE(at, data.end());
  // The count is positive, so a sign check does not catch it. Times 16 it passes 32 bits, and the
  // low 32 bits read as -256, so a size check must not rely on a wrapped product.
  const int32_t huge = 0x7FFFFFF0;
  // Copied bytewise because the count may not be aligned within the buffer.
  std::memcpy(&*(at - 4), &huge, 4);
  Stream oversized;
  EXPECT_FALSE(oversized.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));

  // Saving accepts the unknown type 7, as the assertion below shows; it is the load that has to
  // turn it down.
  c->SetKeyType(7);
  {
    Stream out;
    out.AddTopLevel(node);
    ASSERT_TRUE(out.SaveToBuffer(data));
  }
  Stream unknown;
  EXPECT_FALSE(unknown.LoadFromMemory(0, static_cast<int>(data.size()), data.data()));
}

}  // namespace
