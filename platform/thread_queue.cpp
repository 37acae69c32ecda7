/*
 * Passes messages between threads in posting order through a deque, with one mutex guarding it and
 * a condition variable waking the waiting taker.
 */
#include "platform/thread_queue.h"

namespace platform {

void ThreadQueueC::post(unsigned message, uintptr_t wparam, intptr_t lparam) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(ThreadMessage{message, wparam, lparam});
  }
  m_ready.notify_one();
}

bool ThreadQueueC::try_take(ThreadMessage& out) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_messages.empty()) return false;
  out = m_messages.front();
  m_messages.pop_front();
  return true;
}

ThreadMessage ThreadQueueC::take() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // The predicate covers messages posted before the wait and wake-ups without a message.
  m_ready.wait(lock, [this] { return !m_messages.empty(); });
  ThreadMessage m = m_messages.front();
  m_messages.pop_front();
  return m;
}

}  // namespace platform
