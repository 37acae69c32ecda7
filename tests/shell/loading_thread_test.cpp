/*
 * Checks the loading thread's three parts: the percentage calculation, the message queue, and
 * starting, reporting to and stopping the thread itself. No test here looks at the window's
 * picture.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>
#include <vector>

#include "platform/thread_queue.h"
#include "shell/loading_thread.h"

namespace {

TEST(LoadingThreadTest, PercentageTruncatesFollowsTheFurtherMeasureAndNeverPassesAHundred) {
  // The expected values fit the larger of count / 45 and fraction, as a percentage cut to a whole
  // number: 10 with 0.1 gives 22.2, so 22; 9 with 0.505 gives 50.5 over 20, so 50.
  struct Case {
    int count;
    float fraction;
    int percent;
  } cases[] = {
      {1, 0.0f, 2},      {10, 0.1f, 22},  {44, 0.8f, 97},  {45, 0.8f, 100}, {55, 1.0f, 100},
      {1000, 0.5f, 100}, {18, 1.0f, 100}, {9, 0.505f, 50}, {3, -2.0f, 6},   {2, 7.0f, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shell::progress_percentage(c.count, c.fraction), c.percent) << c.count << " " << c.fraction;
  // Not-a-number must not win the comparison: the count's 2 stands.
  EXPECT_EQ(shell::progress_percentage(1, std::numeric_limits<float>::quiet_NaN()), 2);
}

TEST(LoadingThreadTest, QueueKeepsEveryPostMadeBeforeTheReceiverStarts) {
  platform::ThreadQueueC queue;
  std::vector<std::thread> senders;
  for (int s = 0; s < 4; ++s)
    senders.emplace_back([&queue, s] {
      for (int i = 0; i < 500; ++i) queue.post(0x401, static_cast<uintptr_t>(i), s);
    });
  for (std::thread& t : senders) t.join();
  // Posted after the joins, so it follows all 2000 numbered messages and ends the receiver last.
  queue.post(platform::kThreadMessageQuit, 7, 0);

  std::vector<int> next(4, 0);
  uintptr_t quit_code = 0;
  std::thread receiver([&] {
    for (;;) {
      const platform::ThreadMessage m = queue.take();
      if (m.message == platform::kThreadMessageQuit) {
        quit_code = m.wparam;
        return;
      }
      // Senders may interleave, but each one's numbers must arrive in order without gaps or
      // repeats.
      EXPECT_EQ(m.wparam, static_cast<uintptr_t>(next[static_cast<size_t>(m.lparam)]++));
    }
  });
  receiver.join();
  EXPECT_EQ(next, std::vector<int>(4, 500));
  EXPECT_EQ(quit_code, 7u);
}

TEST(LoadingThreadTest, ReportsBeforeAndAfterStartEndWithTheThreadOnStop) {
  shell::LoadingThreadC thread;
  thread.report_progress(0.0f);  // queued before the window's thread exists
  thread.start();
  for (int i = 0; i < 60; ++i) thread.report_progress(i / 60.0f);
  thread.stop();
  EXPECT_FALSE(thread.running());
  thread.stop();  // a second stop does nothing
}

}  // namespace
