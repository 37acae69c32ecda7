/*
 * Exercises reference counting, runtime type tests, names, user data, id allocation and controller
 * chains of the engine's base object. Most tests read reference counts or the count of live
 * objects before and after an action, so a leaked or early-freed object shows as a wrong number.
 * The chain tests share a fixture that holds its own reference to an object and three controllers;
 * attaching adds the chain's reference, and detaching gives it back. One test also pushes a player
 * context, because look-ups by parameter id are remembered only during such a pass.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/foundation/object.h"
#include "engine/foundation/object_id_allocator.h"
#include "engine/foundation/player_context.h"
#include "engine/foundation/player_context_stack.h"
#include "engine/foundation/smart_int_data_container.h"
#include "tests/engine/foundation/engine_test_classes.h"

namespace {

TEST(RefPtrTest, CountsAndFrees) {
  // The count is process-wide, so the test compares with this starting value instead of expecting
  // zero at the end.
  const int live = Object::GetLiveObjectCount();
  Object* raw = new Object();
  EXPECT_EQ(0, raw->GetReferences());
  {
    RefPtr<Object> a(raw);
    EXPECT_EQ(1, raw->GetReferences());
    RefPtr<Object> b = a;
    EXPECT_EQ(2, raw->GetReferences());
    b = raw;  // the pointer it already holds
    EXPECT_EQ(2, raw->GetReferences());
    b = nullptr;
    EXPECT_EQ(1, raw->GetReferences());
    // A move takes over the reference that a held: the count stays at 1 and a is left null, so a's
    // destructor has nothing to release.
    RefPtr<Object> moved(std::move(a));
    EXPECT_EQ(1, raw->GetReferences());
    EXPECT_EQ(nullptr, a.Get());
  }
  EXPECT_EQ(live, Object::GetLiveObjectCount());
}

TEST(RefPtrTest, ReassignToAnObjectOwnedOnlyByTheOldTarget) {
  const int live = Object::GetLiveObjectCount();
  {
    RefPtr<TestHolder> holder(new TestHolder());
    holder->any = new Object();
    Object* inner = holder->any;
    // The holder now has two references. Clearing holder below leaves p as its sole owner, so
    // assigning inner to p destroys the holder in the middle of the assignment.
    RefPtr<Object> p(holder.Get());
    holder = nullptr;
    p = inner;  // counted before the holder (its only owner) is released
    EXPECT_EQ(1, inner->GetReferences());
    // One object more than at the start: the holder is gone and inner survives on p's reference.
    EXPECT_EQ(live + 1, Object::GetLiveObjectCount());
  }
  EXPECT_EQ(live, Object::GetLiveObjectCount());
}

TEST(ObjectTest, TypeTests) {
  RefPtr<TestController> c(new TestController());
  EXPECT_TRUE(c->IsDerived(TestController::TYPE));
  EXPECT_TRUE(c->IsDerived(Controller::TYPE));
  EXPECT_TRUE(c->IsDerived(Object::TYPE));
  EXPECT_TRUE(c->IsExactly(TestController::TYPE));
  EXPECT_FALSE(c->IsExactly(Controller::TYPE));
  // A cast to an unrelated type gives null, both with a type record as argument and with the type
  // as template argument; a cast to a base gives the same pointer back.
  EXPECT_EQ(nullptr, c->CastTo(SmartIntDataContainer::TYPE));
  EXPECT_EQ(c.Get(), c->CastTo(Controller::TYPE));
  EXPECT_EQ(nullptr, c->CastTo<SmartDataContainer>());
  EXPECT_STREQ("QsgTestController", c->GetTypeRecord()->GetName());
  EXPECT_EQ(&Controller::TYPE, TestController::TYPE.GetBaseType());
  EXPECT_EQ(nullptr, Object::TYPE.GetBaseType());
  EXPECT_STREQ("QsgObject", Object::TYPE.GetName());
}

TEST(ObjectTest, NamesAndSearch) {
  RefPtr<Object> o(new Object());
  EXPECT_EQ(nullptr, o->FindByName("a"));
  EXPECT_EQ(nullptr, o->FindByName(nullptr));
  o->SetName("Box");
  EXPECT_EQ(o.Get(), o->FindByName("Box"));
  EXPECT_EQ(nullptr, o->FindByName("box"));
  EXPECT_EQ(nullptr, o->FindByName(nullptr));
  std::vector<Object*> found;
  o->CollectByName("Box", found);
  o->CollectByName("BOX", found);
  ASSERT_EQ(1u, found.size());
  EXPECT_EQ(o.Get(), found[0]);
  o->SetName(nullptr);
  EXPECT_EQ(nullptr, o->GetName());
}

TEST(ObjectTest, UserData) {
  RefPtr<Object> o(new Object());
  int a = 0, b = 0;
  EXPECT_TRUE(o->AddUserData(1025, &a));
  // A second value under an id in use is refused and the first one stays, as the next look-up
  // shows.
  EXPECT_FALSE(o->AddUserData(1025, &b));
  EXPECT_EQ(&a, o->GetUserData(1025));
  EXPECT_EQ(nullptr, o->GetUserData(1026));
  EXPECT_EQ(0, o->RemoveUserData(1026));
  EXPECT_EQ(1, o->RemoveUserData(1025));
  EXPECT_EQ(nullptr, o->GetUserData(1025));
}

TEST(ObjectTest, SizesIdsAndClone) {
  RefPtr<Object> o(new Object());
  EXPECT_EQ(64, o->GetMemorySize());
  EXPECT_EQ(30, o->GetStreamSize());
  o->SetName("ab");
  // The two-letter name costs 3 bytes in memory, its length plus one, but 2 in the stream: 64 + 3
  // = 67 and 30 + 2 = 32.
  EXPECT_EQ(67, o->GetMemorySize());
  EXPECT_EQ(32, o->GetStreamSize());
  EXPECT_EQ(nullptr, o->Clone());
  RefPtr<Object> other(new Object());
  EXPECT_NE(0, o->GetId());
  EXPECT_NE(o->GetId(), other->GetId());
  EXPECT_FALSE(o->GetHostLink());
  EXPECT_EQ(nullptr, o->GetFirstController());
}

TEST(ObjectIdAllocatorTest, NeverHandsOutAReservedId) {
  // Relies on ids being handed out in sequence. If this call returns 10, ids 11 and 12 are
  // reserved and the next allocation must skip both and return 13.
  const int32_t next = ObjectIdAllocator::Allocate() + 1;
  ObjectIdAllocator::Reserve(next);
  ObjectIdAllocator::Reserve(next + 1);
  const int32_t id = ObjectIdAllocator::Allocate();
  EXPECT_EQ(next + 2, id);
  EXPECT_TRUE(ObjectIdAllocator::IsReserved(next));
}

// Each controller starts with one reference, the fixture's own, so a count of 2 means that a chain
// holds it as well. The fixture's references also keep detached controllers alive for inspection.
class ControllerChainTest : public ::testing::Test {
 protected:
  RefPtr<Object> object{new Object()};
  RefPtr<TestController> a{new TestController()};
  RefPtr<TestController> b{new TestController()};
  RefPtr<TestController> c{new TestController()};

  std::vector<Controller*> Chain() const {
    std::vector<Controller*> chain;
    for (Controller* k = object->GetFirstController(); k != nullptr; k = k->GetNextController()) chain.push_back(k);
    return chain;
  }
};

TEST_F(ControllerChainTest, AttachAppendsAndRefuses) {
  EXPECT_FALSE(object->AttachController(nullptr));
  EXPECT_TRUE(object->AttachController(a));
  EXPECT_TRUE(object->AttachController(b));
  EXPECT_TRUE(object->AttachController(c));
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ((std::vector<Controller*>{a, b, c}), Chain());
  EXPECT_EQ(object.Get(), b->GetObject());
  EXPECT_FALSE(object->AttachController(b));  // already bound
  RefPtr<Object> other(new Object());
  EXPECT_FALSE(other->AttachController(a));
  // One reference from the fixture and one from the chain; the refused second attach must not have
  // added a third.
  EXPECT_EQ(2, b->GetReferences());
}

TEST_F(ControllerChainTest, AttachRefusesLoops) {
  // A controller attached to itself would own itself.
  EXPECT_FALSE(a->AttachController(a));
  // a holds b in its own chain; b holding a would close the loop.
  ASSERT_TRUE(a->AttachController(b));
  EXPECT_FALSE(b->AttachController(a));
  EXPECT_EQ(nullptr, b->GetFirstController());
  EXPECT_TRUE(object->AttachController(a));
}

TEST_F(ControllerChainTest, DetachRelinksAndReleases) {
  object->AttachController(a);
  object->AttachController(b);
  object->AttachController(c);
  RefPtr<TestController> stranger(new TestController());
  EXPECT_FALSE(object->DetachController(stranger));
  EXPECT_FALSE(object->DetachController(nullptr));
  EXPECT_TRUE(object->DetachController(b));
  // Removing b from the middle has to point a at c. The checks below show that b also loses its
  // back link, its next link and the chain's reference.
  EXPECT_EQ((std::vector<Controller*>{a, c}), Chain());
  EXPECT_EQ(nullptr, b->GetObject());
  EXPECT_EQ(nullptr, b->GetNextController());
  EXPECT_EQ(1, b->GetReferences());
  EXPECT_TRUE(object->DetachController(a));
  EXPECT_EQ((std::vector<Controller*>{c}), Chain());
  EXPECT_FALSE(object->DetachController(a));
}

TEST_F(ControllerChainTest, FindByParamIdAndRelease) {
  a->param_id = 7;
  c->param_id = 9;
  object->AttachController(a);
  object->AttachController(b);
  object->AttachController(c);
  EXPECT_EQ(c.Get(), object->FindControllerByParamId(9));
  EXPECT_EQ(a.Get(), object->FindControllerByParamId(7));
  EXPECT_EQ(nullptr, object->FindControllerByParamId(-1));
  // Releasing the object clears the back links; a keeps its next link.
  object = nullptr;
  EXPECT_EQ(nullptr, a->GetObject());
  EXPECT_EQ(nullptr, c->GetObject());
  EXPECT_EQ(b.Get(), a->GetNextController());
}

// In a pass a chain is walked once for each parameter looked up, however
// often it is looked up; an attach or detach is seen by the next look-up; a
// new pass walks again, and outside a pass every look-up walks.
TEST_F(ControllerChainTest, FindByParamIdWalksAChainOncePerPass) {
  a->param_id = 7;
  c->param_id = 9;
  object->AttachController(a);
  object->AttachController(b);
  object->AttachController(c);
  // Sums how many times the given controllers were tested for a match; the difference between two
  // sums is the cost of the look-ups made in between.
  const auto tests_of = [](std::initializer_list<const TestController*> chain) {
    int tests = 0;
    for (const TestController* k : chain) tests += k->match_tests;
    return tests;
  };
  PlayerContext record(PlayerContext::CONTEXT_RENDER);
  // The same record is pushed in both rounds, so it is the push that starts a new pass, not a new
  // record.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const int before = tests_of({a, b, c});
    const ScopedPlayerContext pushed(&record);
    for (int i = 0; i < 100; ++i) {
      EXPECT_EQ(a.Get(), object->FindControllerByParamId(7));
      EXPECT_EQ(c.Get(), object->FindControllerByParamId(9));
      // A miss is remembered too: a hundred look-ups of the absent 5 cost one walk of three tests.
      EXPECT_EQ(nullptr, object->FindControllerByParamId(5));
    }
    // 7 stops at a; 9 and 5 walk the three.
    EXPECT_EQ(before + 1 + 3 + 3, tests_of({a, b, c}));
  }
  {
    const ScopedPlayerContext pushed(&record);
    EXPECT_EQ(c.Get(), object->FindControllerByParamId(9));
    EXPECT_TRUE(object->DetachController(c));
    // The look-up of 9 found c a moment ago, so a remembered answer would now name a controller
    // that has left the chain.
    EXPECT_EQ(nullptr, object->FindControllerByParamId(9));
    RefPtr<TestController> d(new TestController());
    d->param_id = 5;
    EXPECT_TRUE(object->AttachController(d));
    EXPECT_EQ(d.Get(), object->FindControllerByParamId(5));
    EXPECT_TRUE(object->DetachController(a));
    EXPECT_EQ(nullptr, object->FindControllerByParamId(7)) << "the head detached";
    EXPECT_EQ(d.Get(), object->FindControllerByParamId(5));
  }
  // The chain is now b, d. Neither has id 9, so each of the ten look-ups walks past b and adds one
  // test to it.
  const int before = tests_of({b});
  for (int i = 0; i < 10; ++i) EXPECT_EQ(nullptr, object->FindControllerByParamId(9));
  EXPECT_EQ(before + 10, tests_of({b})) << "outside a pass";
}

TEST(ControllerChainRelease, ReleasingTheObjectFreesAChainHeldOnlyByIt) {
  const int live = Object::GetLiveObjectCount();
  {
    RefPtr<Object> object(new Object());
    // The chain holds the sole reference to each new controller. With the object itself that makes
    // four more live objects, and releasing the object must free them together.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(object->AttachController(new TestController()));
    EXPECT_EQ(live + 4, Object::GetLiveObjectCount());
  }
  EXPECT_EQ(live, Object::GetLiveObjectCount());
}

}  // namespace
