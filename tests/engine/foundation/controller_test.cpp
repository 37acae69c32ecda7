/*
 * Checks the base controller through a test subclass: defaults, the mapping from scene time to
 * control time, searching by name, the text dump and the stream record. A controller refers both
 * to the object it controls and to the next controller on that object. Attaching through the host
 * sets up these links, which the searches follow and a reload has to restore.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/foundation/controller.h"
#include "engine/foundation/stream.h"
#include "engine/foundation/string_tree.h"
#include "engine/startup/engine_startup.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

TEST(ControllerTest, Defaults) {
  RefPtr<TestController> c(new TestController());
  EXPECT_EQ(Controller::RT_CLAMP, c->GetRepeatType());
  EXPECT_EQ(0.0f, c->GetMinTime());
  EXPECT_EQ(0.0f, c->GetMaxTime());
  EXPECT_EQ(0.0f, c->GetPhase());
  EXPECT_EQ(1.0f, c->GetFrequency());
  EXPECT_TRUE(c->IsActive());
  EXPECT_EQ(Controller::MODE_TRANSFORM, c->GetMode());
  EXPECT_EQ(nullptr, c->GetObject());
  EXPECT_EQ(nullptr, c->GetNextController());
  // The 32 are the eight 4-byte fields that the stream test below lists.
  EXPECT_EQ(30 + 8 + 32, c->GetStreamSize());  // "QsgTestController" is 17 letters
  EXPECT_STREQ("CYCLE", Controller::REPEAT[Controller::RT_CYCLE]);
  EXPECT_STREQ("POSTPROCESS", Controller::MODE[Controller::MODE_POSTPROCESS]);
}

TEST(ControllerTest, ControlTimeTable) {
  struct Case {
    int repeat;
    float min_time, max_time, frequency, phase, time, expected;
  };
  // Time is first mapped as time * frequency + phase: 3 * 2 + 1 = 7, while 6 * 2 + 1 = 13 is
  // clamped to 10. Wrapping folds by the range length, so in 2 to 4 both 5 and 1 land on 3.
  // Cycling runs forth and back, so in 0 to 1 a time of 1.25 gives 2 - 1.25 = 0.75 and 2.25 gives
  // 0.25 again. An empty or reversed range gives the minimum time.
  const Case cases[] = {
      {Controller::RT_CLAMP, 0, 10, 2, 1, 3, 7},
      {Controller::RT_CLAMP, 0, 10, 2, 1, 6, 10},
      {Controller::RT_CLAMP, 0, 10, 2, 1, -1, 0},
      {Controller::RT_WRAP, 2, 4, 1, 0, 5, 3},
      {Controller::RT_WRAP, 2, 4, 1, 0, 1, 3},
      {Controller::RT_WRAP, 2, 4, 1, 0, 2, 2},
      {Controller::RT_CYCLE, 0, 1, 1, 0, 0.25f, 0.25f},
      {Controller::RT_CYCLE, 0, 1, 1, 0, 1.25f, 0.75f},
      {Controller::RT_CYCLE, 0, 1, 1, 0, 2.25f, 0.25f},
      {Controller::RT_CYCLE, 0, 1, 1, 0, -0.25f, 0.25f},
      {Controller::RT_WRAP, 3, 3, 1, 0, 7, 3},
      {Controller::RT_CYCLE, 3, 1, 1, 0, 7, 3},
      {7, 0, 1, 1, 0, 1.25f, 0.75f},  // unknown repeat types cycle
  };
  for (const Case& c : cases) {
    RefPtr<TestController> k(new TestController());
    k->SetRepeatType(c.repeat);
    k->SetMinTime(c.min_time);
    k->SetMaxTime(c.max_time);
    k->SetFrequency(c.frequency);
    k->SetPhase(c.phase);
    EXPECT_FLOAT_EQ(c.expected, k->GetControlTime(c.time)) << c.repeat << " at " << c.time;
  }
}

TEST(ControllerTest, FindByNameSearchesObjectThenNext) {
  RefPtr<Object> host(new Object());
  host->SetName("host");
  RefPtr<TestController> a(new TestController());
  RefPtr<TestController> b(new TestController());
  b->SetName("b");
  host->AttachController(a);
  host->AttachController(b);
  EXPECT_EQ(host.Get(), a->FindByName("host"));
  EXPECT_EQ(b.Get(), a->FindByName("b"));
  std::vector<Object*> found;
  a->CollectByName("b", found);
  // b is next to a and also hangs on the shared host, but must be collected once.
  EXPECT_EQ((std::vector<Object*>{b.Get()}), found);
  // Without a controlled object only the controller and its next are searched.
  RefPtr<TestController> lone(new TestController());
  RefPtr<TestController> tail(new TestController());
  tail->SetName("tail");
  // A controller is itself an object, so it can carry another controller.
  ASSERT_TRUE(lone->AttachController(tail));
  EXPECT_EQ(nullptr, tail->FindByName("x"));
}

TEST(ControllerTest, StringTreeLines) {
  RefPtr<TestController> c(new TestController());
  c->SetMode(Controller::MODE_POSTPROCESS);
  c->SetRepeatType(Controller::RT_WRAP);
  c->SetMinTime(1.5f);
  std::unique_ptr<StringTree> tree(c->BuildStringTree(true));
  // The seven lines are the controller's own; those of its Object part go into the single child.
  ASSERT_EQ(7, tree->GetStringCount());
  EXPECT_EQ(0u, tree->GetString(0).rfind("QsgTestController", 0));
  EXPECT_EQ("min time = 1.500000", tree->GetString(1));
  EXPECT_EQ("frequency = 1.000000", tree->GetString(4));
  EXPECT_EQ("mode = POSTPROCESS", tree->GetString(5));
  EXPECT_EQ("repeat = WRAP", tree->GetString(6));
  ASSERT_EQ(1, tree->GetChildCount());
  EXPECT_EQ(0u, tree->GetChild(0)->GetString(0).rfind("QsgObject", 0));
}

TEST(ControllerTest, StreamRecordRoundTrip) {
  StartEngine();
  // Loading creates objects by type, so both test types need their factories registered first.
  TestController::RegisterTestFactory();
  TestHolder::RegisterTestFactory();
  std::vector<uint8_t> saved;
  {
    RefPtr<TestHolder> host(new TestHolder());
    host->SetId(1);
    RefPtr<TestController> c(new TestController());
    c->SetRepeatType(Controller::RT_WRAP);
    // The four floats differ from their defaults and from each other, so two swapped fields would
    // show in the bytes.
    c->SetMinTime(1.5f);
    c->SetMaxTime(4.0f);
    c->SetPhase(0.25f);
    c->SetFrequency(2.0f);
    c->SetMode(Controller::MODE_PREPROCESS);
    c->SetActive(false);
    host->AttachController(c);
    Stream out;
    out.AddTopLevel(host);
    ASSERT_TRUE(out.SaveToBuffer(saved));
    // The controller's eight fields follow its Object part.
    StreamBytes expected;
    // The controller's id is read back because it is not set here, unlike the host's fixed 1.
    expected.HolderRecord(1, 0, 0, true, 2).Frame("QsgTestController", 2, "", c->GetId());
    // The order is repeat type, minimum, maximum, phase, frequency, mode, then two more integers;
    // WRAP is stored as 1 and PREPROCESS as 0. Changing this order or a field's width would make
    // saved data unreadable.
    expected.Int(1).Float(1.5f).Float(4.0f).Float(0.25f).Float(2.0f).Int(0).UInt(1).UInt(0);
    EXPECT_EQ(expected.bytes, saved);
  }
  Stream in;
  ASSERT_TRUE(in.LoadFromMemory(0, static_cast<int>(saved.size()), saved.data()));
  Controller* c = in.GetTopLevel(0)->GetFirstController();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(Controller::RT_WRAP, c->GetRepeatType());
  EXPECT_EQ(1.5f, c->GetMinTime());
  EXPECT_EQ(4.0f, c->GetMaxTime());
  EXPECT_EQ(0.25f, c->GetPhase());
  EXPECT_EQ(2.0f, c->GetFrequency());
  EXPECT_EQ(Controller::MODE_PREPROCESS, c->GetMode());
  // The controller was made inactive before saving, yet the loaded one is active: that setting
  // does not survive the round trip.
  EXPECT_TRUE(c->IsActive());
  // The link back to the host is restored by the load.
  EXPECT_EQ(in.GetTopLevel(0), c->GetObject());
}

}  // namespace
