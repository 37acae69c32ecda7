#include "platform/thread_queue.h"

namespace platform {

void ThreadQueueC::post(unsigned message, uintptr_t wparam, intptr_t lparam) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(ThreadMessage{message, wparam, lparam});
  }
  ready_.notify_one();
}

bool ThreadQueueC::try_take(ThreadMessage& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (messages_.empty()) return false;
  out = messages_.front();
  messages_.pop_front();
  return true;
}

ThreadMessage ThreadQueueC::take() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return !messages_.empty(); });
  ThreadMessage m = messages_.front();
  messages_.pop_front();
  return m;
}

}  // namespace platform
