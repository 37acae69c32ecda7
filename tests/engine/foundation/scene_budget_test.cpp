/*
 * Checks the two limits of a scene's budget: the bytes held through SceneCharge, which count until
 * they are given back, and the work taken through TakeFrameWork, which counts until the next frame
 * begins. ScopedSceneBudget makes a budget the current one, and a charge takes its bytes from
 * whichever is current. Time and the player's frame clock are driven by hand, and the captured
 * debug output shows that a scene reports a limit once however often it is hit.
 */
#include "engine/foundation/scene_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/player/frame_clock.h"
#include "engine/foundation/scene_charge.h"
#include "platform/debug_output.h"
#include "tests/support/count_lines.h"
#include "tests/support/fake_frame_time.h"

namespace {

constexpr std::size_t MB = std::size_t{1} << 20;

TEST(SceneBudget, ChargesStayWithinTheSceneAndTheProcess) {
  const auto a = std::make_shared<SceneBudget>("a.oxa");
  const auto b = std::make_shared<SceneBudget>("b.oxa");
  a->SetByteLimit(10 * MB);
  b->SetByteLimit(10 * MB);
  // The limit is set 15 MB above what is in use now, so bytes held elsewhere in the process do not
  // change the sums. It is restored at the end, since it is shared by the whole process.
  const std::size_t old_total = SceneBudget::SetTotalByteLimit(SceneBudget::GetTotalBytesInUse() + 15 * MB);
  platform::DebugOutputCapture capture;
  {
    SceneCharge first;
    SceneCharge second;
    SceneCharge third;
    {
      const ScopedSceneBudget scope(a);
      EXPECT_TRUE(first.Hold(8 * MB));
      // 8 MB and 3 MB make 11 MB, past the 10 MB of the scene, while the 2 MB asked for next fill
      // it exactly.
      EXPECT_FALSE(second.Hold(3 * MB)) << "past the scene's own limit";
      EXPECT_EQ(second.GetBytes(), 0u);
      EXPECT_TRUE(second.Hold(2 * MB));
      EXPECT_EQ(a->GetBytesInUse(), 10 * MB);
    }
    {
      const ScopedSceneBudget scope(b);
      // Scene a holds 10 of the 15 MB, so 6 more are refused although b's own limit would allow
      // them, and 5 fit.
      EXPECT_FALSE(third.Hold(6 * MB)) << "past the process total";
      EXPECT_TRUE(third.Hold(5 * MB));
      EXPECT_FALSE(third.Hold(SIZE_MAX)) << "a refused resize holds nothing";
      EXPECT_EQ(b->GetBytesInUse(), 0u);
      EXPECT_TRUE(third.Hold(5 * MB));
    }
    // No scope is active now, yet a falls from 10 MB to 3 MB: the 8 MB are swapped for 1 MB beside
    // the 2 MB of second.
    first.Hold(1 * MB);
    EXPECT_EQ(a->GetBytesInUse(), 3 * MB) << "a charge keeps the budget it took from";
  }
  EXPECT_EQ(a->GetBytesInUse(), 0u);
  EXPECT_EQ(b->GetBytesInUse(), 0u);
  SceneBudget::SetTotalByteLimit(old_total);
  const std::string text = capture.text();
  EXPECT_EQ(CountLines(text, "Scene 'a.oxa'"), 1) << text;
  // Scene b was refused twice, for 6 MB and for SIZE_MAX, but has one line.
  EXPECT_EQ(CountLines(text, "Scene 'b.oxa'"), 1) << text;
}

TEST(SceneBudget, FrameVerticesCountUntilTheNextFrame) {
  const auto budget = std::make_shared<SceneBudget>("v.oxa");
  budget->SetFrameWorkLimit(100);
  platform::DebugOutputCapture capture;
  const ScopedSceneBudget scope(budget);
  SceneBudget& current = *SceneBudget::Current();
  EXPECT_TRUE(current.TakeFrameWork(60));
  EXPECT_TRUE(current.TakeFrameWork(40));
  EXPECT_FALSE(current.TakeFrameWork(1));
  // Adding SIZE_MAX to the 100 units already taken would wrap round to 99, so the check must not
  // rely on the plain sum.
  EXPECT_FALSE(current.TakeFrameWork(SIZE_MAX));
  current.BeginFrame();
  EXPECT_TRUE(current.TakeFrameWork(100));
  EXPECT_FALSE(current.TakeFrameWork(1));
  EXPECT_EQ(CountLines(capture.text(), "Scene 'v.oxa'"), 1);
}

TEST(SceneBudget, AFrameIsSpentOnceItsTimeIsOverAndTheNextFrameIsWhole) {
  // A scene drawn alone times its frame from BeginFrame; inside a frame of the
  // player, the player's frame counts, begun before the scene's.
  for (const bool in_player_frame : {false, true}) {
    SCOPED_TRACE(in_player_frame ? "inside a frame of the player" : "alone");
    const auto budget = std::make_shared<SceneBudget>(in_player_frame ? "played.oxa" : "alone.oxa");
    // The clock moves only by advance, so the limit is met at exact times: 900 ms by the first
    // check, as 900 or as 400 + 500, and 1001 ms after the extra 101.
    FakeFrameTimeC time;
    platform::DebugOutputCapture capture;
    FrameClockC& player = FrameClockC::player();
    for (int frame = 0; frame < 3; ++frame) {
      SCOPED_TRACE(frame);
      if (in_player_frame) {
        player.begin_frame();
        time.advance(400);
      }
      budget->BeginFrame();
      time.advance(in_player_frame ? 500 : 900);
      // Time is read every few steps of work: within a step of the limit.
      for (std::size_t i = 0; i < FrameClockC::POLL_STEPS; ++i) EXPECT_TRUE(budget->TakeFrameWork(1));
      EXPECT_FALSE(budget->IsFrameSpent());
      // The second frame takes no longer.
      if (frame != 1) time.advance(101);
      bool taken = true;
      // A single unit might not read the clock, so up to POLL_STEPS units are taken, stopping at
      // the first refusal.
      for (std::size_t i = 0; i < FrameClockC::POLL_STEPS && taken; ++i) taken = budget->TakeFrameWork(1);
      EXPECT_EQ(taken, frame == 1);
      EXPECT_EQ(budget->IsFrameSpent(), frame != 1);
      // Even a request for no units is refused once the frame is spent.
      EXPECT_EQ(budget->TakeFrameWork(0), frame == 1) << "the rest of a frame cut short";
      if (in_player_frame) player.end_frame();
    }
    EXPECT_EQ(CountLines(capture.text(), in_player_frame ? "Scene 'played.oxa': what a frame draws past 1000 ms"
                                                         : "Scene 'alone.oxa': what a frame draws past 1000 ms"),
              1)
        << capture.text();
    // The refusals must come from the time limit, not from the limit on units.
    EXPECT_EQ(CountLines(capture.text(), "units of work"), 0) << capture.text();
  }
}

TEST(SceneBudget, LayersDrawingOneSceneShareTheFrameOfThePlayer) {
  const auto budget = std::make_shared<SceneBudget>("shared.oxa");
  budget->SetFrameWorkLimit(100);
  platform::DebugOutputCapture capture;
  FrameClockC& player = FrameClockC::player();
  // Outside a frame of the player each layer starts a frame of its own.
  for (int layer = 0; layer < 3; ++layer) {
    budget->BeginSharedFrame();
    EXPECT_TRUE(budget->TakeFrameWork(60));
  }
  // In one frame of the player, the three layers share its work.
  player.begin_frame();
  for (int layer = 0; layer < 3; ++layer) {
    budget->BeginSharedFrame();
    // The first layer takes 60 of 100 units. BeginSharedFrame does not reset them within one
    // player frame, so the next 60 would make 120 and are refused.
    EXPECT_EQ(budget->TakeFrameWork(60), layer == 0) << layer;
  }
  player.end_frame();
  player.begin_frame();
  budget->BeginSharedFrame();
  EXPECT_FALSE(budget->IsFrameSpent()) << "the next frame of the player starts anew";
  EXPECT_TRUE(budget->TakeFrameWork(60));
  player.end_frame();
  EXPECT_EQ(CountLines(capture.text(), "Scene 'shared.oxa'"), 1);
}

TEST(SceneBudget, OutsideAnySceneOnlyBytesCount) {
  // With no scope active, Current still gives a budget. Two takes of SIZE_MAX / 2 show that its
  // work is not limited, while its bytes are.
  SceneBudget& process = *SceneBudget::Current();
  EXPECT_TRUE(process.TakeFrameWork(SIZE_MAX / 2));
  EXPECT_TRUE(process.TakeFrameWork(SIZE_MAX / 2));
  SceneCharge charge;
  EXPECT_FALSE(charge.Hold(SceneBudget::DEFAULT_BYTE_LIMIT + 1));
}

TEST(SceneBudget, ResizeChargedEmptiesWhatItCannotHold) {
  const auto budget = std::make_shared<SceneBudget>("r.oxa");
  budget->SetByteLimit(1000);
  platform::DebugOutputCapture capture;
  const ScopedSceneBudget scope(budget);
  SceneCharge charge;
  std::vector<std::uint32_t> values(10, 7);
  struct Case {
    std::size_t count;
    // Each value takes 4 bytes: 250 fill the 1000 exactly, 251 need 1004, and the bytes for
    // SIZE_MAX / 2 values do not fit in a size_t. The cases share one vector and charge, so the
    // last shows that 3 values (12 bytes) fit again after the refusals.
    bool fits;
    std::size_t held;
  } cases[] = {{250, true, 1000}, {251, false, 0}, {SIZE_MAX / 2, false, 0}, {3, true, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(ResizeCharged(values, c.count, charge), c.fits);
    EXPECT_EQ(values.size(), c.fits ? c.count : 0u);
    EXPECT_EQ(charge.GetBytes(), c.held);
    EXPECT_EQ(budget->GetBytesInUse(), c.held);
  }
}

}  // namespace
