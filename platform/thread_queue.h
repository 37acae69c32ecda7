// A queue of thread messages (a message number and two words) that exists before
// its receiving thread starts, so no post is ever lost. Any thread may post; one
// thread takes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {

constexpr unsigned kThreadMessageQuit = 0x0012;  // ends the receiving thread's loop

struct ThreadMessage {
  unsigned message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

class ThreadQueueC {
 public:
  void post(unsigned message, uintptr_t wparam, intptr_t lparam);
  // Takes the oldest message; false when there is none.
  bool try_take(ThreadMessage& out);
  // Waits for a message and takes it.
  ThreadMessage take();

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<ThreadMessage> m_messages;
};

}  // namespace platform
