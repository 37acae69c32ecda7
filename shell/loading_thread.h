// The loading window's thread and the progress reports that move its bar.
#pragma once

#include <thread>

#include "platform/thread_queue.h"

namespace shell {

constexpr unsigned LOADING_PROGRESS_MESSAGE = 0x401;
constexpr int PROGRESS_DIVISOR = 45;
constexpr unsigned PROGRESS_BAR_COLOUR = 0x11EEFF;  // red 255, green 238, blue 17

// The percentage shown for the count-th report, whose loader fraction (0 to 1) is
// given: count x 100 / 45, or the fraction when that is further; never above 100.
int progress_percentage(int count, float fraction);

// One loading window at a time; start and stop come from the main thread.
class LoadingThreadC {
 public:
  LoadingThreadC() = default;
  ~LoadingThreadC() { stop(); }
  LoadingThreadC(const LoadingThreadC&) = delete;
  LoadingThreadC& operator=(const LoadingThreadC&) = delete;

  // Starts the thread and waits until its window is on the screen (or known to be
  // missing), so the window shows for the whole of the loading.
  void start();
  // Posts the quit message and waits for the thread; nothing when it is not running.
  void stop();
  bool running() const { return m_thread.joinable(); }
  // Counts a report and posts its percentage.
  void report_progress(float fraction);
  platform::ThreadQueueC& queue() { return m_queue; }

 private:
  platform::ThreadQueueC m_queue;  // exists before the thread starts: no post is lost
  std::thread m_thread;
  int m_count = 0;
};

// The process-wide loading thread used by the start-up sequence.
LoadingThreadC& loading_thread();
// The player's progress callback: report_progress on the process-wide thread.
void report_load_progress(float fraction);

}  // namespace shell
