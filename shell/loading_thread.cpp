/*
 * Runs the loading window on its own thread and moves its bar through a message queue, so the
 * loading code does not touch the dialog itself. start() returns once the thread has signalled,
 * report_progress() posts percentages, and stop() posts the quit message and joins.
 */
#include "shell/loading_thread.h"

#include <future>

#include "platform/dialogs.h"
#include "shell/setup_dialog.h"

namespace shell {

// Report 9 with fraction 0.1 gives 9 x 100 / 45 = 20; with fraction 0.5 it gives 50. A NaN
// fraction fails the comparison with itself and leaves the count's value.
int progress_percentage(int count, float fraction) {
  double percentage = count * 100.0 / PROGRESS_DIVISOR;
  // The divisor suits one document's chunk count; the loader's own fraction keeps
  // the bar true for any other.
  if (fraction == fraction && fraction * 100.0 > percentage) percentage = fraction * 100.0;
  if (percentage > 100.0) return 100;
  return percentage < 0.0 ? 0 : static_cast<int>(percentage);
}

void LoadingThreadC::start() {
  if (m_thread.joinable()) return;
  std::promise<void> shown;
  std::future<void> ready = shown.get_future();
  // The promise is a local of start(), so the wait below must stay: returning earlier would leave
  // the thread with a dangling reference.
  m_thread = std::thread([this, &shown] {
    platform::run_dialog_message_loop(
        loading_window_template(), m_queue,
        [](platform::DialogC* dialog) {
          if (dialog) dialog->set_window_text(WINDOW_TEXT);
        },
        [&shown] { shown.set_value(); },
        [](platform::DialogC* dialog, const platform::ThreadMessage& m) {
          if (!dialog || m.message != LOADING_PROGRESS_MESSAGE) return;
          dialog->progress_set_position(IDC_PROGRESS, static_cast<int>(m.wparam));
          dialog->progress_set_colour(IDC_PROGRESS, PROGRESS_BAR_COLOUR);
        });
  });
  ready.wait();
}

void LoadingThreadC::stop() {
  if (!m_thread.joinable()) return;
  m_queue.post(platform::kThreadMessageQuit, 0, 0);
  m_thread.join();
}

void LoadingThreadC::report_progress(float fraction) {
  ++m_count;
  m_queue.post(LOADING_PROGRESS_MESSAGE, static_cast<uintptr_t>(progress_percentage(m_count, fraction)), 0);
}

LoadingThreadC& loading_thread() {
  static LoadingThreadC thread;
  return thread;
}

void report_load_progress(float fraction) {
  loading_thread().report_progress(fraction);
}

}  // namespace shell
